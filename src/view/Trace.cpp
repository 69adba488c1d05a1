// The trace window: the log (newest line first), its control, and the
// tooltips.
#include <QPlainTextEdit>
#include <QTextCursor>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/KalvoDoc.h"
#include "resources/DlgItem.h"
#include "resources/Strings.h"
#include "resources/resource.h"
#include "settings/SettingsTable.h"
#include "view/KalvoView.h"

QString CTraceText::Text() const
{
    qsizetype size = 0;
    for (const QString& l : m_lines)
        size += l.size();
    QString text;
    text.reserve(size);
    for (auto it = m_lines.rbegin(); it != m_lines.rend(); ++it)
        text += *it;
    return text;
}

namespace {

constexpr int kTraceExtra = 1024;   // the line buffer: strlen(format) + 1024

// The longest prefix of at most `limit` bytes that ends on a character
// boundary; s[limit] must be readable (the first byte that would be cut).
size_t Utf8Boundary(const char* s, size_t limit)
{
    size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

} // namespace

void CKalvoView::Trace(const char* format, ...)
{
    // The line buffer holds strlen(format) + 1024 characters with its
    // terminating zero; a longer line is cut at a character boundary. A few
    // bytes more are formatted to see where that boundary lies.
    const size_t limit = std::strlen(format) + kTraceExtra - 1;
    std::vector<char> buffer(limit + 4, '\0');
    va_list args;
    va_start(args, format);
    const int needed = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    size_t length = needed < 0 ? 0 : static_cast<size_t>(needed);
    if (length > limit)
        length = Utf8Boundary(buffer.data(), limit);
    const QString line = QString::fromUtf8(buffer.data(), static_cast<qsizetype>(length)) + '\n';

    m_strTrace.Prepend(line);
    if (m_TraceWnd) {
        // Only the new line goes into the control: the cost of a line does
        // not grow with the log.
        QTextCursor cursor(m_TraceWnd->document());
        cursor.movePosition(QTextCursor::Start);
        cursor.insertText(line);
    }
}

void CKalvoView::TraceText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    Trace("%s", bytes.constData());
}

void CKalvoView::CreateTraceWindow()
{
    if (m_TraceWnd)
        return;
    m_TraceWnd = new QPlainTextEdit(this);
    SetCtrlId(m_TraceWnd, IDC_TRACE_WINDOW);
    m_TraceWnd->setReadOnly(true);
    m_TraceWnd->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_TraceWnd->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_TraceWnd->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_TraceWnd->setUndoRedoEnabled(false);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    font.setBold(false);
    m_TraceWnd->setFont(font);
    m_TraceWnd->setGeometry(0, 330, 630, 0);
    m_TraceWnd->setPlainText(m_strTrace.Text());
    m_TraceWnd->show();
}

QString CKalvoView::ToolTipText(int ctrlId)
{
    return ctrlId != 0 && ctrlId != IDC_STATIC ? LoadStringResource(ctrlId) : QString();
}

void CKalvoView::EnableToolTips(bool enable)
{
    m_ToolTips = enable;
    const auto controls = findChildren<QWidget*>();
    for (QWidget* c : controls) {
        const int id = GetCtrlId(c);
        if (id != 0)
            c->setToolTip(enable ? ToolTipText(id) : QString());
    }
}

void CKalvoView::OnViewCleanTrace()
{
    m_strTrace.Clear();
    if (m_TraceWnd)
        m_TraceWnd->clear();
    const QByteArray version = m_pDoc ? m_pDoc->m_strVersion.toUtf8() : QByteArray();
    Trace("Soundwell (KALVO) V %s", version.constData());
}

void CKalvoView::OnViewTraceWindow()
{
    m_ShowTrace = m_ShowTrace ? 0 : 1;
    settings::ShowTraceWindow.Write(m_ShowTrace);
    LayoutControls();
}

void CKalvoView::OnViewToolTips()
{
    const int enabled = settings::EnableToolTip.Read() ? 0 : 1;
    settings::EnableToolTip.Write(enabled);
    EnableToolTips(enabled != 0);
}
