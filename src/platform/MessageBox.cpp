#include "platform/MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

namespace platform {

namespace {

struct ButtonSet {
    unsigned type;
    std::vector<std::pair<QMessageBox::StandardButton, int>> buttons;
};

const ButtonSet kButtonSets[] = {
    {MB_OK, {{QMessageBox::Ok, IDOK}}},
    {MB_OKCANCEL, {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}},
    {MB_ABORTRETRYIGNORE, {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}}},
    {MB_YESNOCANCEL, {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}}},
    {MB_YESNO, {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}},
    {MB_RETRYCANCEL, {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}},
};

const ButtonSet& ButtonsOf(unsigned style)
{
    for (const auto& set : kButtonSets)
        if (set.type == (style & MB_TYPEMASK))
            return set;
    return kButtonSets[0];
}

QMessageBox::Icon IconOf(unsigned style)
{
    switch (style & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

QtMessageBoxHandler g_qtHandler;
MessageBoxHandler* g_handler = &g_qtHandler;

} // namespace

int QtMessageBoxHandler::Show(const QString& text, const QString& caption, unsigned style)
{
    const ButtonSet& set = ButtonsOf(style);
    QMessageBox box(IconOf(style), caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    for (const auto& [button, id] : set.buttons)
        box.addButton(button);
    const size_t def = (style & MB_DEFBUTTON2) && set.buttons.size() > 1 ? 1 : 0;
    box.setDefaultButton(set.buttons[def].first);
    const int clicked = box.exec();
    for (const auto& [button, id] : set.buttons)
        if (clicked == button)
            return id;
    // Closed with Escape or the window's close button.
    return set.buttons.size() > 1 ? set.buttons.back().second : IDOK;
}

int RecordingMessageBox::Show(const QString& text, const QString& caption, unsigned style)
{
    m_boxes.push_back({text, caption, style});
    if (!m_script.empty()) {
        int answer = m_script.front();
        m_script.pop_front();
        return answer;
    }
    return ButtonsOf(style).buttons.front().second;
}

int MessageBox(const QString& text, const QString& caption, unsigned style)
{
    return g_handler->Show(text, caption, style);
}

void SetMessageBoxHandler(MessageBoxHandler* handler) { g_handler = handler ? handler : &g_qtHandler; }

} // namespace platform
