// The main form as the window grows: at the first size every control stands
// where the template put it; a taller view shows more rows of the list and a
// taller trace, a wider one a wider title column.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QScrollBar>

#include "resources/Dialog101.h"
#include "resources/DlgItem.h"
#include "view/DiscViewFixture.h"
#include "view/TocColumns.h"

namespace {

// Rows of the list shown whole in its viewport.
int WholeRowsShown(QTreeWidget& list)
{
    int rows = 0;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        if (list.viewport()->rect().contains(list.visualItemRect(list.topLevelItem(i))))
            ++rows;
    return rows;
}

} // namespace

TEST(FormLayout, FirstSizeKeepsTheTemplateAndALargerViewGrowsListTraceAndTitleColumn)
{
    DiscView d;
    d.Start(aspi::MakeGeneratedDisc(15, 750));
    d.ReadToc();
    CKalvoView& v = d.View();
    ASSERT_EQ(d.List().topLevelItemCount(), 15);

    // 640 x 436, the view in a 640 x 480 frame: nothing moves down or grows.
    for (QWidget* c : v.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect t = c->property(kTemplateRectProperty).toRect();
        if (!t.isValid())
            continue;
        EXPECT_EQ(c->y(), t.y()) << GetCtrlId(c);
        EXPECT_EQ(c->height(), t.height()) << GetCtrlId(c);
    }
    EXPECT_EQ(d.List().columnWidth(0), kTocColumns[0].width);
    const int smallRows = WholeRowsShown(d.List());
    const int smallTrace = v.m_TraceWnd->height();
    EXPECT_LE(smallRows, 4);

    v.resize(1000, 760);
    // Ten rows and more, a taller trace, and the controls below the list
    // moved down together, the status line still right above the trace.
    EXPECT_GE(WholeRowsShown(d.List()), 10);
    EXPECT_GT(v.m_TraceWnd->height(), smallTrace + 100);
    const int moved = v.GetDlgItem(IDC_BUTTON_RECORD)->y() - 150;
    EXPECT_GT(moved, 100);
    for (int id : {IDC_BUTTON_SELECT_ALL, IDC_GROUP_RECORD_SELECTION, IDC_EDIT_END_BLOCK, IDC_SLIDER_POSITION,
                   IDC_STATIC_TIME})
        EXPECT_EQ(v.GetDlgItem(id)->y(), v.GetDlgItem(id)->property(kTemplateRectProperty).toRect().y() + moved)
            << id;
    EXPECT_EQ(d.List().geometry().bottom() + 5, v.GetDlgItem(IDC_BUTTON_SELECT_ALL)->y());
    EXPECT_EQ(v.GetDlgItem(IDC_STATIC_TIME)->geometry().bottom() + 8, v.m_TraceWnd->y());
    EXPECT_EQ(v.m_TraceWnd->geometry().bottom() + 1, v.height());
    // The extra width is the title column's; the others keep theirs.
    EXPECT_EQ(d.List().columnWidth(0), kTocColumns[0].width + 360);
    for (int c = 1; c < kTocColumnCount; ++c)
        EXPECT_EQ(d.List().columnWidth(c), kTocColumns[c].width) << c;
    EXPECT_FALSE(d.List().horizontalScrollBar()->isVisible());

    // With the trace hidden the list takes all of the extra height.
    const int listHeight = d.List().height();
    v.OnCommand(ID_VIEW_TRACE_WINDOW);
    EXPECT_EQ(d.List().height(), listHeight + (760 - 436) / 2);
    v.OnCommand(ID_VIEW_TRACE_WINDOW);
    EXPECT_EQ(d.List().height(), listHeight);

    // Back to the first size: the template again.
    v.resize(640, 436);
    EXPECT_EQ(v.GetDlgItem(IDC_BUTTON_RECORD)->y(), 150);
    EXPECT_EQ(d.List().height(), 88);
    EXPECT_EQ(d.List().columnWidth(0), kTocColumns[0].width);
}
