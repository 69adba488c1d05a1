// The layout of the main form as the view grows: up to the form's first size
// every control stays where the template put it; extra height is shared by
// the table-of-contents list and the trace window, extra width goes to the
// wide controls and the list's title column.
#include <QPlainTextEdit>
#include <QRect>
#include <QTreeWidget>
#include <algorithm>

#include "resources/Dialog101.h"
#include "resources/DlgItem.h"
#include "resources/resource.h"
#include "view/KalvoView.h"
#include "view/TocColumns.h"

namespace {

// The template's width, and the view's size in a frame of its first size
// (640 x 480): up to it the controls stand where the template has them.
constexpr int kFormWidth = 630;
constexpr int kFirstViewWidth = 640;
constexpr int kFirstViewHeight = 436;

// Controls that keep their left edge and stretch to the right.
struct Stretch {
    int id;
    int margin;   // right edge = view width - margin
};
constexpr Stretch kStretch[] = {
    {IDC_STATIC_GRADUATION, 12}, {IDC_SLIDER_POSITION, 0}, {IDC_LIST_TOC, 10}, {IDC_GROUP_TOC, 5}};

// Controls that take the list's share of the extra height; every control
// whose template top lies below the list's bottom moves down by it.
constexpr int kGrowDown[] = {IDC_LIST_TOC, IDC_GROUP_TOC, IDC_BUTTON_READ_TOC};

// The list's part of the extra height, in percent; the trace gets the rest.
constexpr int kListShare = 50;

// The gap between the status line and the trace window, and where the
// hidden trace window waits.
constexpr int kTraceGap = 7;
constexpr int kHiddenTraceTop = 330;

bool Contains(const int* first, const int* last, int id) { return std::find(first, last, id) != last; }

} // namespace

void CKalvoView::LayoutControls()
{
    if (!m_TraceWnd)
        return;
    const int w = width();
    const int h = height();
    // A hidden trace leaves all of it to the list.
    const int listGrowth = std::max(0, h - kFirstViewHeight) * (m_ShowTrace ? kListShare : 100) / 100;

    const QWidget* list = GetDlgItem(IDC_LIST_TOC);
    const int listBottom = list ? list->property(kTemplateRectProperty).toRect().bottom() : 0;
    const auto controls = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* c : controls) {
        const QVariant t = c->property(kTemplateRectProperty);
        if (!t.isValid())
            continue;
        QRect g = t.toRect();
        const int id = GetCtrlId(c);
        if (Contains(std::begin(kGrowDown), std::end(kGrowDown), id))
            g.setHeight(g.height() + listGrowth);
        else if (g.top() > listBottom)
            g.translate(0, listGrowth);
        for (const Stretch& s : kStretch)
            if (s.id == id)
                g.setWidth(std::max(0, std::max(w, kFormWidth) - s.margin - g.x()));
        c->setGeometry(g);
    }

    // The title column takes the list's extra width.
    if (m_lstTOC)
        m_lstTOC->setColumnWidth(0, kTocColumns[0].width + std::max(0, w - kFirstViewWidth));

    // The trace window below the status line, over the rest of the view.
    int top = kHiddenTraceTop + listGrowth;
    if (QWidget* time = GetDlgItem(IDC_STATIC_TIME))
        top = time->geometry().bottom() + 1 + kTraceGap;
    const QRect trace = m_ShowTrace ? QRect(0, top, w > 50 ? w : kFormWidth, std::max(0, h - top))
                                    : QRect(0, kHiddenTraceTop, 0, 0);
    m_TraceWnd->setGeometry(trace);
    m_TraceWnd->setVisible(m_ShowTrace != 0);
}

void CKalvoView::resizeEvent(QResizeEvent* event)
{
    LayoutControls();
    QWidget::resizeEvent(event);
}
