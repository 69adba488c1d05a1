#pragma once
// Base of the two modeless progress dialogs (record progress, Save MP3):
// the dialog disables its owner (the main window) while it exists, takes
// the owner along when it is minimised and restored, and never closes
// itself: Enter does nothing, Escape and the close button mean Cancel.
// Every control carries its numeric id as the dynamic property "ctrlId".
#include <QDialog>
#include <QPointer>

#include "resources/DlgItem.h"

namespace output {

// The program's main window: the first top-level QMainWindow, else null.
QWidget* MainWindow();
// Gives a widget its id and returns it.
template <class W>
W* WithId(W* widget, int ctrlId)
{
    SetCtrlId(widget, ctrlId);
    return widget;
}

// Shows text in a read-only path field, widening the field (up to maxWidth)
// so that a path of ordinary length is seen whole; longer ones scroll.
void SetPathText(QWidget* field, const QString& text, int maxWidth = 640);

class CProgressDialog : public QDialog {
public:
    CProgressDialog();

    // owner = the top level window of parentHint, else the main window.
    // Disables an enabled owner, builds the controls and shows the dialog
    // (minimised when the owner is). False when it cannot be made.
    bool Create(QWidget* parentHint);
    // Enables the owner again (only when this dialog disabled it, unless
    // always is set) and hides the window; the creator deletes the object.
    void DestroyWindow(bool enableOwnerAlways = false);

    QWidget* Owner() const { return m_owner; }
    bool OwnerDisabled() const { return m_ownerDisabled; }
    bool Minimized() const { return m_minimized; }
    QWidget* GetDlgItem(int ctrlId) const { return ::GetDlgItem(this, ctrlId); }

    // Message pump: processes every pending event of the thread.
    static void PumpMessages();

protected:
    virtual void BuildControls() = 0;
    virtual void OnCancel() = 0;

    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void accept() override {}             // the OK action is empty
    void reject() override { OnCancel(); } // Escape is Cancel

private:
    void CenterOverOwner();

    QPointer<QWidget> m_owner;
    bool m_ownerDisabled = false;
    bool m_minimized = false;
    bool m_built = false;
};

} // namespace output
