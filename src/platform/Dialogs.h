#pragma once
// Every modal dialog of the program (own dialogs, file dialogs, the folder
// browser) runs through RunModal, so a test can fill a dialog and accept or
// reject it without a display loop.
#include <QString>
#include <functional>

class QDialog;
class QWidget;

namespace platform {

// Returns QDialog::Accepted or QDialog::Rejected (or the dialog's done() code).
int RunModal(QDialog& dialog);

// A test hook gets the dialog before it would be shown and returns the code
// that exec() would have returned. An empty hook restores exec().
using ModalHook = std::function<int(QDialog&)>;
void SetModalHook(ModalHook hook);

class ScopedModalHook {
public:
    explicit ScopedModalHook(ModalHook hook) { SetModalHook(std::move(hook)); }
    ~ScopedModalHook() { SetModalHook({}); }
    ScopedModalHook(const ScopedModalHook&) = delete;
    ScopedModalHook& operator=(const ScopedModalHook&) = delete;
};

// File dialogs built on RunModal (Qt's own widget dialog, so a hook can
// select a file). They return the empty string when cancelled.
QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& path, const QString& filter);
QString BrowseForFolder(QWidget* parent, const QString& caption, const QString& dir);

} // namespace platform
