// The trace log and its window, the layout of the wide controls, tooltips.
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include "resources/resource.h"
#include "settings/SettingsTable.h"
#include "view/ViewFixture.h"

namespace {

QRect Geometry(const CKalvoView& v, int id) { return v.GetDlgItem(id)->geometry(); }
int RightEdge(const CKalvoView& v, int id) { return Geometry(v, id).x() + Geometry(v, id).width(); }

} // namespace

TEST(Trace, NewestLineOnTopInLogAndWindow)
{
    StartedView s;
    s.Start();
    s.view->OnViewCleanTrace();
    s.view->Trace("Track#%02i: play from %s to %s", 3, "00:00.00", "03:10.50");
    s.view->Trace("Read TOC");
    const QString expected = "Read TOC\nTrack#03: play from 00:00.00 to 03:10.50\nSoundwell (KALVO) V " +
                             s.doc->m_strVersion + "\n";
    EXPECT_EQ(s.view->m_strTrace.Text(), expected);
    EXPECT_EQ(s.view->m_TraceWnd->toPlainText(), expected);
}

TEST(Trace, CleanLeavesOnlyTheBanner)
{
    StartedView s;
    s.Start();
    ASSERT_GT(s.view->m_strTrace.LineCount(), 1u);
    s.view->OnCommand(ID_VIEW_CLEAN_TRACE);
    const QString banner = "Soundwell (KALVO) V " + s.doc->m_strVersion + "\n";
    EXPECT_EQ(s.view->m_strTrace.Text(), banner);
    EXPECT_EQ(s.view->m_TraceWnd->toPlainText(), banner);
}

TEST(Trace, PlainTextKeepsPercentSigns)
{
    StartedView s;
    s.Start();
    const QString text = QStringLiteral("100% of %s done, %d%% left %n");
    s.view->TraceText(text);
    EXPECT_EQ(s.view->m_strTrace.Line(0), text + '\n');
}

TEST(Trace, OverlongLineIsCutAtACharacterBoundary)
{
    StartedView s;
    s.Start();
    // "%s" gives a buffer of 2 + 1024 characters: at most 1025 bytes of text.
    s.view->Trace("%s", std::string(5000, 'x').c_str());
    EXPECT_EQ(s.view->m_strTrace.Line(0).size(), 1025 + 1);

    // Two-byte characters: 1025 bytes would split one, so 1024 are kept.
    const QByteArray umlauts = QString(3000, QChar(0x00E4)).toUtf8();
    s.view->Trace("%s", umlauts.constData());
    const QString line = s.view->m_strTrace.Line(0);
    EXPECT_EQ(line, QString(512, QChar(0x00E4)) + '\n');
}

TEST(TraceWindow, HidingGivesZeroSizeAndShowingFillsTheRest)
{
    StartedView s;
    s.Start(700, 500);
    CKalvoView& v = *s.view;
    const QRect time = Geometry(v, IDC_STATIC_TIME);
    const QRect shown(0, time.y() + time.height() + 7, 700, 500 - (time.y() + time.height() + 7));
    EXPECT_EQ(v.m_TraceWnd->geometry(), shown);

    v.OnCommand(ID_VIEW_TRACE_WINDOW);
    EXPECT_EQ(v.m_TraceWnd->geometry(), QRect(0, 330, 0, 0));
    EXPECT_EQ(settings::ShowTraceWindow.Read(), 0);
    bool checked = true;
    ASSERT_TRUE(v.OnUpdateCmdUI(ID_VIEW_TRACE_WINDOW, &checked, nullptr));
    EXPECT_FALSE(checked);
    // Still logging while hidden.
    v.Trace("hidden");
    EXPECT_EQ(v.m_strTrace.Line(0), QStringLiteral("hidden\n"));

    v.OnCommand(ID_VIEW_TRACE_WINDOW);
    EXPECT_EQ(v.m_TraceWnd->geometry(), shown);
    EXPECT_EQ(settings::ShowTraceWindow.Read(), 1);
}

TEST(TraceWindow, HiddenStateSurvivesARestart)
{
    StartedView s;
    s.Start();
    s.view->OnViewTraceWindow();
    s.Restart();
    EXPECT_EQ(s.view->m_ShowTrace, 0);
    EXPECT_EQ(s.view->m_TraceWnd->geometry(), QRect(0, 330, 0, 0));
}

TEST(LayoutControls, WideControlsFollowTheRightEdgeDownToTheirMinimum)
{
    struct Case {
        int width;
        int graduation, slider, list, group;
    };
    for (const Case& c : {Case{600, 618, 630, 620, 625}, Case{631, 619, 631, 621, 626},
                          Case{1000, 988, 1000, 990, 995}}) {
        StartedView s;
        s.Start(c.width, 436);
        const CKalvoView& v = *s.view;
        EXPECT_EQ(RightEdge(v, IDC_STATIC_GRADUATION), c.graduation) << c.width;
        EXPECT_EQ(RightEdge(v, IDC_SLIDER_POSITION), c.slider) << c.width;
        EXPECT_EQ(RightEdge(v, IDC_LIST_TOC), c.list) << c.width;
        EXPECT_EQ(RightEdge(v, IDC_GROUP_TOC), c.group) << c.width;
        // Left, top and height stay where the form put them.
        EXPECT_EQ(Geometry(v, IDC_LIST_TOC).topLeft(), QPoint(74, 18));
    }
}

TEST(ToolTips, TextsByControlIdAndNoneWithoutAString)
{
    StartedView s;
    s.Start();
    const CKalvoView& v = *s.view;
    EXPECT_EQ(v.GetDlgItem(IDC_BUTTON_SET_START)->toolTip(),
              QStringLiteral("Set the start time of record selection to the current playing  position "));
    EXPECT_EQ(v.GetDlgItem(IDC_SLIDER_POSITION)->toolTip(),
              QStringLiteral("SLIDER:current playing position; BACKGROUND: current record selection"));
    EXPECT_EQ(v.GetDlgItem(IDC_TRACE_WINDOW)->toolTip(), QStringLiteral("Show status information"));
    EXPECT_TRUE(v.GetDlgItem(IDC_BUTTON_SAVE)->toolTip().isEmpty());
    EXPECT_TRUE(v.GetDlgItem(IDC_EDIT_START_MIN)->toolTip().isEmpty());
}

TEST(ToolTips, SwitchedOffStaysOffAfterARestart)
{
    StartedView s;
    s.Start();
    s.view->OnCommand(ID_VIEW_TOOLTIPS);
    EXPECT_EQ(settings::EnableToolTip.Read(), 0);
    EXPECT_TRUE(s.view->GetDlgItem(IDC_BUTTON_RECORD)->toolTip().isEmpty());

    s.Restart();
    EXPECT_FALSE(s.view->ToolTipsEnabled());
    EXPECT_TRUE(s.view->GetDlgItem(IDC_BUTTON_RECORD)->toolTip().isEmpty());
    bool checked = true;
    ASSERT_TRUE(s.view->OnUpdateCmdUI(ID_VIEW_TOOLTIPS, &checked, nullptr));
    EXPECT_FALSE(checked);

    s.view->OnCommand(ID_VIEW_TOOLTIPS);
    EXPECT_EQ(s.view->GetDlgItem(IDC_BUTTON_RECORD)->toolTip(),
              QStringLiteral("Recording the song with settings made in the 'Record' box"));
}
