#include "output/ProgressDialog.h"

#include "resources/Icons.h"
#include "resources/resource.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QWindow>
#include <algorithm>

namespace output {

QWidget* MainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w))
            return w;
    return nullptr;
}

void SetPathText(QWidget* field, const QString& text, int maxWidth)
{
    auto* edit = qobject_cast<QLineEdit*>(field);
    if (!edit)
        return;
    edit->setText(text);
    edit->setCursorPosition(0);
    const int needed = edit->fontMetrics().horizontalAdvance(text) + 16; // frame and text margins
    if (needed > edit->minimumWidth())
        edit->setMinimumWidth(std::min(needed, maxWidth));
}

CProgressDialog::CProgressDialog() : QDialog(nullptr)
{
    // A window of its own, not a child of the owner: a disabled owner must
    // not disable the dialog with it.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setModal(false);
}

bool CProgressDialog::Create(QWidget* parentHint)
{
    m_owner = parentHint ? parentHint->window() : MainWindow();
    if (m_owner && m_owner->isEnabled()) {
        m_owner->setEnabled(false);
        m_ownerDisabled = true;
    }
    if (!m_built) {
        BuildControls();
        // Enter does nothing, also on a focused button (the focus starts on one).
        for (QPushButton* button : findChildren<QPushButton*>())
            button->installEventFilter(this);
        m_built = true;
    }
    const QIcon icon = LoadIconResource(IDR_MAINFRAME);
    setWindowIcon(icon.isNull() ? QApplication::windowIcon() : icon);
    winId(); // make the native window, so it can be tied to its owner
    if (m_owner && m_owner->windowHandle() && windowHandle())
        windowHandle()->setTransientParent(m_owner->windowHandle());
    if (m_owner && m_owner->isMinimized())
        showMinimized();
    else
        show();
    return true;
}

void CProgressDialog::DestroyWindow(bool enableOwnerAlways)
{
    if (m_owner && (m_ownerDisabled || enableOwnerAlways))
        m_owner->setEnabled(true);
    m_ownerDisabled = false;
    hide();
}

void CProgressDialog::PumpMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

void CProgressDialog::CenterOverOwner()
{
    if (!m_owner)
        return;
    QRect r = frameGeometry();
    r.moveCenter(m_owner->frameGeometry().center());
    move(r.topLeft());
}

void CProgressDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    if (isMinimized()) {
        m_minimized = true;
        if (m_owner) {
            m_owner->setEnabled(true);
            m_owner->showMinimized();
        }
    } else if (m_minimized) {
        m_minimized = false;
        if (m_owner) {
            m_owner->showNormal();
            m_owner->setEnabled(false);
            m_ownerDisabled = true; // so that DestroyWindow enables it again
        }
        CenterOverOwner();
        setEnabled(true);
    }
}

bool CProgressDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CProgressDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept(); // Enter does nothing
        return;
    }
    QDialog::keyPressEvent(event);
}

void CProgressDialog::closeEvent(QCloseEvent* event)
{
    event->ignore(); // the operation ends the dialog, not the user
    OnCancel();
}

} // namespace output
