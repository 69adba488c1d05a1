#include "platform/Dialogs.h"

#include <QDialog>
#include <QFileDialog>

namespace platform {

namespace {
ModalHook g_hook;

QString RunFileDialog(QFileDialog& dlg)
{
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    if (RunModal(dlg) != QDialog::Accepted)
        return {};
    const QStringList files = dlg.selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}
} // namespace

int RunModal(QDialog& dialog)
{
    if (g_hook)
        return g_hook(dialog);
    return dialog.exec();
}

void SetModalHook(ModalHook hook) { g_hook = std::move(hook); }

QString GetOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    QFileDialog dlg(parent, caption, dir, filter);
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
    return RunFileDialog(dlg);
}

QString GetSaveFileName(QWidget* parent, const QString& caption, const QString& path, const QString& filter)
{
    QFileDialog dlg(parent, caption, QString(), filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true); // the program asks itself
    dlg.selectFile(path);
    return RunFileDialog(dlg);
}

QString BrowseForFolder(QWidget* parent, const QString& caption, const QString& dir)
{
    QFileDialog dlg(parent, caption, dir);
    dlg.setFileMode(QFileDialog::Directory);
    dlg.setOption(QFileDialog::ShowDirsOnly, true);
    return RunFileDialog(dlg);
}

} // namespace platform
