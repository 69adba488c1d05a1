// Playback on the virtual drive with the manual clock: the four play modes
// and their trace lines, what the position timer shows of the drive's
// sub-channel, dragging and releasing the thumb, Stop/Pause, Next and Prev,
// Loop, Select All, and the ATAPI correction.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include "resources/Controls.h"
#include "resources/DlgItem.h"
#include "view/DiscViewFixture.h"

namespace {

constexpr uint8_t kPlayAudioMsf = 0x47;

// A disc of tracks at the given LBAs ('a' audio, 'd' data); pregap[i] blocks
// of index 0 before track i.
aspi::DiscPtr DiscWithPregaps(const char* kinds, std::vector<uint32_t> starts, std::vector<uint32_t> pregaps,
                              uint32_t leadOut)
{
    auto disc = std::make_shared<aspi::CDiscImage>();
    for (size_t i = 0; i < starts.size(); ++i) {
        aspi::CDiscTrack t;
        t.m_Number = static_cast<uint8_t>(i + 1);
        t.m_Audio = kinds[i] == 'a';
        t.m_Control = t.m_Audio ? 0 : 4;
        t.m_Start = starts[i];
        t.m_Index0 = starts[i] - (i < pregaps.size() ? pregaps[i] : 0);
        disc->m_Tracks.push_back(t);
    }
    disc->m_LeadOut = leadOut;
    disc->m_Segments.push_back({0, leadOut, nullptr, 0});
    return disc;
}

struct PlayView : DiscView {
    // Three audio tracks of 12000 blocks (02:40.00) each unless told.
    void StartOn(aspi::DiscPtr disc = DiscOf("aaa", {0, 12000, 24000}, 36000), int wholeCd = 0)
    {
        Start(std::move(disc), wholeCd);
        ReadToc();
    }
    // Time passes on the drive, then the timer ticks once.
    void Tick(uint32_t ms = 40)
    {
        clock.Advance(ms);
        View().OnTimer(kPositionTimerId);
    }
    void Key(int id) { View().OnCommand(id); }
    unsigned Plays() const { return drive->CommandCount(kPlayAudioMsf); }
    // LBAs [from, to) of the last PLAY AUDIO MSF, while it is the last command.
    std::pair<int, int> Played() const
    {
        const std::vector<uint8_t> c = drive->LastCdb();
        EXPECT_EQ(c.at(0), kPlayAudioMsf);
        return {c[3] * 4500 + c[4] * 75 + c[5] - 150, c[6] * 4500 + c[7] * 75 + c[8] - 150};
    }
    bool Traced(const QString& line) { return View().m_strTrace.Text().contains(line + "\n"); }
    int Thumb() { return View().m_sliderPos->value(); }
    int Units(int blocks) { return static_cast<int>(static_cast<float>(blocks) * View().m_Scale); }
    bool TimerRuns() { return View().m_TimerId != 0; }
    // The labels the timer fills: time, block, track and index.
    std::tuple<QString, QString, QString> Position()
    {
        return {Text(IDC_STATIC_TIME), Text(IDC_STATIC_BLOCK), Text(IDC_STATIC_TRACK_INDEX)};
    }
    void Drag(int units)
    {
        View().m_sliderPos->setSliderDown(true);
        View().m_sliderPos->setSliderPosition(units);
    }
    void Release() { View().m_sliderPos->setSliderDown(false); }
};

using Pos = std::tuple<QString, QString, QString>;

} // namespace

TEST(Playback, F4PlaysTheSelectionAndTheTimerShowsTheDrivesPosition)
{
    PlayView p;
    p.StartOn();
    CKalvoView& v = p.View();
    v.SetRecordStart(MSF::FromFrames(750));
    v.SetRecordEnd(MSF::FromFrames(3000));

    p.Key(IDC_BUTTON_PLAY);
    EXPECT_EQ(p.Played(), std::make_pair(750, 3000));
    EXPECT_TRUE(p.Traced("Track#01: play from 00:10.00 to 00:40.00"));
    EXPECT_EQ(v.m_Playing, 1);
    EXPECT_EQ(v.m_LastPlayMode, 1);
    EXPECT_TRUE(p.TimerRuns());
    EXPECT_TRUE(p.Enabled(IDC_BUTTON_SET_START));

    p.Tick(2000);   // 150 blocks on
    EXPECT_EQ(p.Position(), Pos("00:12.00", "   900", "Track: 1, Index: 1"));
    EXPECT_EQ(p.Thumb(), p.Units(900));
    p.Tick(1000);
    EXPECT_EQ(p.Position(), Pos("00:13.00", "   975", "Track: 1, Index: 1"));
    EXPECT_EQ(p.Thumb(), p.Units(975));

    // Past the end: the drive reports completed (the last block shown),
    // then no status: the timer stops, nothing restarts without Loop.
    p.Tick(60000);
    EXPECT_EQ(p.Text(IDC_STATIC_BLOCK), "  2999");
    p.Tick();
    EXPECT_FALSE(p.TimerRuns());
    EXPECT_EQ(v.m_Playing, 0);
    EXPECT_EQ(p.Plays(), 1u);
}

TEST(Playback, PlayStartAndPlayEndOnShortAndLongSelections)
{
    PlayView p;
    p.StartOn();
    CKalvoView& v = p.View();

    // The default 750 blocks on a selection of 500 blocks: the 500.
    v.SetRecordEnd(MSF::FromFrames(500));
    p.Key(IDC_BUTTON_PLAY_START);
    EXPECT_EQ(p.Played(), std::make_pair(0, 500));
    EXPECT_TRUE(p.Traced("Track#01: play first 6.67 s (500 blocks) from 00:00.00"));
    EXPECT_EQ(v.m_LastPlayMode, 2);
    EXPECT_EQ(v.focusWidget(), v.GetDlgItem(IDC_SLIDER_FIRST_BLOCKS));

    // 10000 blocks from block 1000: the last 750, from 10250 to the end.
    v.SetRecordEnd(MSF::FromFrames(11000));
    v.SetRecordStart(MSF::FromFrames(1000));
    p.Key(IDC_BUTTON_PLAY_END);
    EXPECT_EQ(p.Played(), std::make_pair(10250, 11000));
    EXPECT_TRUE(p.Traced("Track#01: play last 10.00 s (750 blocks) till 02:26.50"));
    EXPECT_EQ(v.focusWidget(), v.GetDlgItem(IDC_SLIDER_LAST_BLOCKS));
    p.Tick(1000);
    EXPECT_EQ(p.Text(IDC_STATIC_TIME), "02:17.50");   // block 10325

    // The block sliders lower the counts and their buttons say so.
    GetDlgItemAs<CSelSlider>(&v, IDC_SLIDER_FIRST_BLOCKS)->setValue(150);
    GetDlgItemAs<CSelSlider>(&v, IDC_SLIDER_LAST_BLOCKS)->setValue(75);
    EXPECT_EQ(p.Text(IDC_BUTTON_PLAY_START), "F7 Play first 2.00 s");
    EXPECT_EQ(p.Text(IDC_BUTTON_PLAY_END), "F8 Play last 1.00 s");
    p.Key(IDC_BUTTON_PLAY_START);
    EXPECT_EQ(p.Played(), std::make_pair(1000, 1150));
    p.Key(IDC_BUTTON_PLAY_END);
    EXPECT_EQ(p.Played(), std::make_pair(10925, 11000));
    EXPECT_TRUE(p.Traced("Track#01: play last 1.00 s (75 blocks) till 02:26.50"));
    EXPECT_EQ(settings::FirstFrame.Read(), 750);   // the profile keeps the maxima
}

TEST(Playback, DraggingTheThumbShowsTheNewPositionAndReleasingPlaysFromThere)
{
    PlayView p;
    p.StartOn();
    CKalvoView& v = p.View();
    v.SetRecordEnd(MSF::FromFrames(6000));
    p.Key(IDC_BUTTON_PLAY);
    p.Tick(1000);
    ASSERT_EQ(p.Thumb(), p.Units(75));

    // While dragged the thumb stays where the user holds it.
    p.Drag(p.Units(3000) + 1);
    EXPECT_EQ(p.Text(IDC_STATIC_NEW_POSITION), "New position: 00:40.00");
    EXPECT_EQ(v.m_DragPos, p.Units(3000) + 1);
    p.Tick(1000);
    EXPECT_EQ(p.Text(IDC_STATIC_TIME), "00:02.00");   // the labels follow the drive
    EXPECT_EQ(p.Thumb(), p.Units(3000) + 1);

    // Released inside the selection: from there to the selection's end.
    p.Release();
    EXPECT_EQ(p.Played(), std::make_pair(3000, 6000));
    EXPECT_TRUE(p.Traced("Track#01: play from 00:40.00 to 01:20.00"));
    EXPECT_EQ(p.Text(IDC_STATIC_NEW_POSITION), "");
    EXPECT_EQ(v.m_LastPlayMode, 4);
    EXPECT_EQ(v.m_DragPos, 0);
    p.Tick(2000);
    EXPECT_EQ(p.Position(), Pos("00:42.00", "  3150", "Track: 1, Index: 1"));
    EXPECT_EQ(p.Thumb(), p.Units(3150));

    // Beyond the selection's end: to the end of the track.
    p.Drag(p.Units(9000) + 1);
    p.Release();
    EXPECT_EQ(p.Played(), std::make_pair(9000, 12000));
    EXPECT_TRUE(p.Traced("Track#01: play from 02:00.00 to 02:40.00"));

    // At 0: from the start of the entry.
    p.Drag(0);
    EXPECT_EQ(p.Text(IDC_STATIC_NEW_POSITION), "New position: 00:00.00");
    p.Release();
    EXPECT_EQ(p.Played(), std::make_pair(0, 6000));
    EXPECT_TRUE(p.Traced("Track#01: play from 00:00.00 to 01:20.00"));
    // A drag that reported 0 is no drag for the timer.
    p.Drag(p.Units(50));
    p.Drag(0);
    p.Tick(1000);
    EXPECT_EQ(p.Thumb(), p.Units(75));
    EXPECT_EQ(v.m_DragPos, 0);
    p.Release();

    // Without a table of contents the slider plays nothing.
    const unsigned plays = p.Plays();
    v.m_TocRead = 0;
    p.Drag(p.Units(100));
    p.Release();
    EXPECT_EQ(p.Plays(), plays);
    EXPECT_EQ(p.Text(IDC_STATIC_NEW_POSITION), "");
}

// A click on the groove or the arrow keys move the thumb in steps; holding
// the button or the key repeats the step. Only letting go plays, once, from
// where the thumb then is; a click steps a fifth of the range.
TEST(Playback, SteppingTheThumbPlaysOnceWhenLetGo)
{
    PlayView p;
    p.StartOn();
    CKalvoView& v = p.View();
    CSelSlider& slider = *v.m_sliderPos;
    p.Key(IDC_BUTTON_PLAY);
    p.Tick(1000);
    ASSERT_EQ(p.Thumb(), p.Units(75));
    const unsigned plays = p.Plays();
    EXPECT_EQ(slider.pageStep(), slider.maximum() / 5);

    // Pressed on the groove right of the thumb, held for two more steps.
    const QPoint groove(slider.width() * 9 / 10, slider.height() / 2);
    QTest::mousePress(&slider, Qt::LeftButton, Qt::NoModifier, groove);
    slider.triggerAction(QAbstractSlider::SliderPageStepAdd);
    slider.triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(p.Plays(), plays);
    EXPECT_GE(slider.value(), p.Units(75) + 2 * slider.pageStep());
    // Held on, the thumb jumps to the pointer.
    slider.setSliderPosition(slider.maximum() * 9 / 10);
    const int at = slider.value();
    EXPECT_EQ(at, slider.maximum() * 9 / 10);
    // As during a drag, the label shows where and the timer leaves the thumb.
    const int from = static_cast<int>(static_cast<float>(at) / v.m_Scale);
    EXPECT_EQ(p.Text(IDC_STATIC_NEW_POSITION), "New position: " + MSF::FromFrames(from).FormatString());
    p.Tick(1000);
    EXPECT_EQ(slider.value(), at);
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, groove);
    EXPECT_EQ(p.Plays(), plays + 1);
    EXPECT_EQ(p.Played(), std::make_pair(from, 12000));
    EXPECT_EQ(p.Text(IDC_STATIC_NEW_POSITION), "");

    // A key held down: one play when it comes up.
    slider.setFocus();
    QTest::keyPress(&slider, Qt::Key_Left);
    QTest::keyPress(&slider, Qt::Key_Left);
    EXPECT_EQ(p.Plays(), plays + 1);
    QTest::keyRelease(&slider, Qt::Key_Left);
    EXPECT_EQ(p.Plays(), plays + 2);
    EXPECT_EQ(p.Played().first, static_cast<int>(static_cast<float>(slider.value()) / v.m_Scale));
}

TEST(Playback, StopPauseTextsAndTimer)
{
    PlayView p;
    p.StartOn();
    CKalvoView& v = p.View();
    EXPECT_EQ(p.Text(IDC_BUTTON_STOP_PAUSE), "F6 Stop/Pause");
    p.Key(IDC_BUTTON_STOP_PAUSE);   // nothing plays: nothing happens
    EXPECT_EQ(p.Text(IDC_BUTTON_STOP_PAUSE), "F6 Stop/Pause");
    EXPECT_EQ(v.m_Paused, 0);

    p.Key(IDC_BUTTON_PLAY);
    p.Tick(2000);
    p.Key(IDC_BUTTON_STOP_PAUSE);
    EXPECT_EQ(p.Text(IDC_BUTTON_STOP_PAUSE), "F6 Resume");
    EXPECT_TRUE(p.Traced("Playing song stopped"));
    EXPECT_EQ(v.m_Paused, 1);
    EXPECT_EQ(v.m_Playing, 1);
    EXPECT_FALSE(p.TimerRuns());
    EXPECT_FALSE(p.Enabled(IDC_BUTTON_SET_START));

    p.clock.Advance(5000);   // paused: the drive does not move
    p.Key(IDC_BUTTON_STOP_PAUSE);
    EXPECT_EQ(p.Text(IDC_BUTTON_STOP_PAUSE), "F6 Stop/Pause");
    EXPECT_TRUE(p.Traced("Resuming stopped song"));
    EXPECT_EQ(v.m_Paused, 0);
    EXPECT_TRUE(p.TimerRuns());
    p.Tick(1000);
    EXPECT_EQ(p.Text(IDC_STATIC_TIME), "00:03.00");

    // A new play while paused resets the text.
    p.Key(IDC_BUTTON_STOP_PAUSE);
    p.Key(IDC_BUTTON_PLAY);
    EXPECT_EQ(p.Text(IDC_BUTTON_STOP_PAUSE), "F6 Stop/Pause");
    EXPECT_EQ(v.m_Paused, 0);
}

TEST(Playback, NextAndPrevWrapAroundTheRows)
{
    PlayView p;
    p.StartOn(DiscOf("aad", {0, 1500, 14400}, 15900));   // an enhanced CD
    CKalvoView& v = p.View();
    ASSERT_EQ(v.m_SelectedTrack, 0);

    // Not playing: the row moves, nothing plays.
    p.Key(IDC_BUTTON_NEXT);
    EXPECT_EQ(v.m_SelectedTrack, 1);
    EXPECT_EQ(p.SelectedRows(), std::vector<int>{1});
    EXPECT_EQ(p.Plays(), 0u);

    // Playing: the next row plays whole.
    p.Key(IDC_BUTTON_PREV);
    p.Key(IDC_BUTTON_PLAY);
    p.Key(IDC_BUTTON_NEXT);
    EXPECT_EQ(v.m_SelectedTrack, 1);
    EXPECT_EQ(p.Played(), std::make_pair(1500, 3000));
    EXPECT_TRUE(p.Traced("Track#02: play from 00:00.00 to 00:20.00"));
    p.Tick(2000);
    EXPECT_EQ(p.Position(), Pos("00:02.00", "   150", "Track: 2, Index: 1"));

    // Next on the last row goes to row 0 (the data row is passed on the way).
    p.Key(IDC_BUTTON_NEXT);
    EXPECT_EQ(v.m_SelectedTrack, 2);
    EXPECT_EQ(v.m_Playing, 0);
    p.Key(IDC_BUTTON_NEXT);
    EXPECT_EQ(v.m_SelectedTrack, 0);
    EXPECT_EQ(p.SelectedRows(), std::vector<int>{0});

    // Prev on row 0 goes to the last row, a data row: nothing plays.
    p.Key(IDC_BUTTON_PLAY);
    const unsigned plays = p.Plays();
    p.Key(IDC_BUTTON_PREV);
    EXPECT_EQ(v.m_SelectedTrack, 2);
    EXPECT_EQ(p.SelectedRows(), std::vector<int>{2});
    EXPECT_TRUE(p.Traced("Selected Track is a Data Track"));
    EXPECT_EQ(p.Plays(), plays);
    EXPECT_EQ(v.m_Playing, 0);
    p.Key(IDC_BUTTON_PLAY);   // the function key works on a data row too: nothing
    EXPECT_EQ(p.Plays(), plays);
}

// One row: Next and Prev come back to the row they start on, which stays
// selected and current and plays again.
TEST(Playback, NextAndPrevOnADiscOfOneTrackStayOnIt)
{
    for (int key : {IDC_BUTTON_NEXT, IDC_BUTTON_PREV}) {
        SCOPED_TRACE(key);
        PlayView p;
        p.StartOn(DiscOf("a", {0}, 1500));
        CKalvoView& v = p.View();
        p.Key(IDC_BUTTON_PLAY);
        p.Tick(1000);
        p.Key(key);
        EXPECT_EQ(v.m_SelectedTrack, 0);
        EXPECT_EQ(p.SelectedRows(), std::vector<int>{0});
        EXPECT_EQ(p.List().currentItem(), p.List().topLevelItem(0));
        EXPECT_EQ(v.m_RecordEnd.GetFrames(), 1500);
        EXPECT_TRUE(p.Enabled(IDC_BUTTON_PLAY));
        EXPECT_EQ(p.Plays(), 2u);
        EXPECT_EQ(p.Played(), std::make_pair(0, 1500));
        EXPECT_EQ(v.m_Playing, 1);
    }
}

// Ejecting the disc ends a play, running or paused: the drive can tell no
// position any more, so the timer would stand on the last one for good.
TEST(Playback, EjectEndsThePlay)
{
    for (bool paused : {false, true}) {
        SCOPED_TRACE(paused);
        PlayView p;
        p.StartOn();
        CKalvoView& v = p.View();
        p.Key(IDC_BUTTON_PLAY);
        p.Tick(1000);
        if (paused)
            p.Key(IDC_BUTTON_STOP_PAUSE);
        v.LoadEjectSelectedDrive(false);
        EXPECT_FALSE(p.TimerRuns());
        EXPECT_EQ(v.m_Playing, 0);
        EXPECT_EQ(v.m_Paused, 0);
        EXPECT_EQ(p.Text(IDC_BUTTON_STOP_PAUSE), "F6 Stop/Pause");
        EXPECT_FALSE(p.Enabled(IDC_BUTTON_SET_START));
        const std::string trace = v.m_strTrace.Text().toStdString();
        p.Key(IDC_BUTTON_STOP_PAUSE);   // nothing plays: nothing to pause
        EXPECT_EQ(v.m_strTrace.Text().toStdString(), trace);
    }
}

// The disc is out: its rows go, and nothing records or plays until the next
// Read TOC; a refused eject leaves the list as it was.
TEST(Playback, EjectEmptiesTheListAndTurnsTheControlsOff)
{
    PlayView p;
    p.StartOn(DiscOf("aa", {0, 1500}, 3000));
    CKalvoView& v = p.View();
    ASSERT_TRUE(p.Enabled(IDC_BUTTON_RECORD));
    ASSERT_EQ(v.LoadEjectSelectedDrive(false), 1);
    EXPECT_EQ(p.List().topLevelItemCount(), 0);
    EXPECT_EQ(p.Caption(), "Table Of Content");
    for (int id : {IDC_BUTTON_RECORD, IDC_BUTTON_PLAY, IDC_BUTTON_NEXT, IDC_BUTTON_PREV, IDC_BUTTON_PLAY_START,
                   IDC_BUTTON_PLAY_END, IDC_BUTTON_SELECT_ALL, IDC_SLIDER_POSITION, IDC_EDIT_START_MIN})
        EXPECT_FALSE(p.Enabled(id)) << id;
    const unsigned plays = p.Plays();
    p.Key(IDC_BUTTON_PLAY);   // the key does nothing either
    EXPECT_EQ(p.Plays(), plays);

    // Loaded again and read: the list is back.
    ASSERT_EQ(v.LoadEjectSelectedDrive(true), 1);
    p.ReadToc();
    EXPECT_EQ(p.List().topLevelItemCount(), 2);
    EXPECT_TRUE(p.Enabled(IDC_BUTTON_RECORD));
}

TEST(Playback, LoopRestartsASingleTrackInTheSameMode)
{
    PlayView p;
    p.StartOn();
    CKalvoView& v = p.View();
    GetDlgItemAs<QCheckBox>(&v, IDC_CHECK_LOOP)->click();
    EXPECT_EQ(v.m_Loop, 1);
    EXPECT_EQ(settings::Loop.Read(), 1);

    v.SetRecordStart(MSF::FromFrames(300));
    p.Key(IDC_BUTTON_PLAY_START);   // 750 blocks from 300
    p.Tick(11000);   // completed
    EXPECT_TRUE(p.TimerRuns());
    p.Tick();        // no status any more: again
    EXPECT_EQ(p.Plays(), 2u);
    EXPECT_EQ(p.Played(), std::make_pair(300, 1050));
    EXPECT_TRUE(p.TimerRuns());
    EXPECT_EQ(v.m_LastPlayMode, 2);

    // Loop off: the end is the end.
    GetDlgItemAs<QCheckBox>(&v, IDC_CHECK_LOOP)->click();
    EXPECT_EQ(settings::Loop.Read(), 0);
    p.Tick(11000);
    p.Tick();
    EXPECT_EQ(p.Plays(), 2u);
    EXPECT_FALSE(p.TimerRuns());
}

TEST(Playback, MultiTrackPlaysEachSelectedRowAndLoopsToTheFirst)
{
    PlayView p;
    p.StartOn(DiscOf("aaaa", {0, 1500, 3000, 4500}, 6000));
    CKalvoView& v = p.View();
    p.Click(1, Qt::ControlModifier);
    p.Click(3, Qt::ControlModifier);
    ASSERT_EQ(v.m_MultiSelect, 1);
    ASSERT_EQ(p.SelectedRows(), (std::vector<int>{0, 1, 3}));

    p.Key(IDC_BUTTON_PLAY);
    EXPECT_EQ(v.m_SelectedTrack, 0);
    EXPECT_EQ(p.Played(), std::make_pair(0, 1500));
    EXPECT_FALSE(p.Enabled(IDC_BUTTON_SET_START));
    // A track whose play ended is followed by the next selected row.
    auto runOut = [&] {
        p.Tick(21000);
        p.Tick();
    };
    runOut();
    EXPECT_EQ(v.m_SelectedTrack, 1);
    EXPECT_EQ(p.Played(), std::make_pair(1500, 3000));
    EXPECT_EQ(v.m_RecordEnd.GetFrames(), 1500);   // each row's whole length
    p.Tick(2000);
    EXPECT_EQ(p.Position(), Pos("00:02.00", "   150", "Track: 2, Index: 1"));
    runOut();
    EXPECT_EQ(v.m_SelectedTrack, 3);
    EXPECT_EQ(p.Played(), std::make_pair(4500, 6000));
    // After the last: nothing without Loop.
    runOut();
    EXPECT_FALSE(p.TimerRuns());
    EXPECT_EQ(v.m_SelectedTrack, -1);
    EXPECT_EQ(p.Plays(), 3u);

    // With Loop the first selected row follows the last one.
    GetDlgItemAs<QCheckBox>(&v, IDC_CHECK_LOOP)->click();
    p.Key(IDC_BUTTON_PLAY);
    runOut();
    runOut();
    EXPECT_EQ(v.m_SelectedTrack, 3);
    runOut();
    EXPECT_EQ(v.m_SelectedTrack, 0);
    EXPECT_EQ(p.Played(), std::make_pair(0, 1500));

    // Next and Prev among the selected rows while playing.
    p.Key(IDC_BUTTON_NEXT);
    EXPECT_EQ(v.m_SelectedTrack, 1);
    EXPECT_EQ(p.Played(), std::make_pair(1500, 3000));
    EXPECT_EQ(v.m_Paused, 0);
    p.Key(IDC_BUTTON_PREV);
    EXPECT_EQ(v.m_SelectedTrack, 0);
    p.Key(IDC_BUTTON_PREV);
    EXPECT_EQ(v.m_SelectedTrack, 3);   // below the first: the highest
    p.Key(IDC_BUTTON_NEXT);
    EXPECT_EQ(v.m_SelectedTrack, 0);   // past the last: the first
}

TEST(Playback, SelectAllSelectsTheAudioTracksAndTogglesThePlayback)
{
    // Three audio tracks, a data track and the Whole CD row.
    PlayView p;
    p.StartOn(DiscOf("aaad", {0, 1500, 3000, 15000}, 16500), 1);
    CKalvoView& v = p.View();
    ASSERT_EQ(p.List().topLevelItemCount(), 5);
    p.Key(IDC_BUTTON_PLAY);
    p.Key(IDC_BUTTON_SELECT_ALL);
    EXPECT_EQ(p.SelectedRows(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(v.m_MultiSelect, 1);
    EXPECT_EQ(v.m_SelectedTrack, 0);
    EXPECT_TRUE(p.Traced("Playing song stopped"));
    EXPECT_EQ(v.m_Playing, 0);   // a new mode: nothing plays
    p.Key(IDC_BUTTON_PLAY);
    EXPECT_EQ(p.Played(), std::make_pair(0, 1500));

    // One audio track stays in single-track mode; while paused Select All
    // resumes.
    PlayView one;
    one.StartOn(DiscOf("ad", {0, 14000}, 15500));
    CKalvoView& w = one.View();
    one.Key(IDC_BUTTON_PLAY);
    one.Tick(1000);
    one.Key(IDC_BUTTON_STOP_PAUSE);
    ASSERT_EQ(one.Text(IDC_BUTTON_STOP_PAUSE), "F6 Resume");
    one.Key(IDC_BUTTON_SELECT_ALL);
    EXPECT_EQ(w.m_MultiSelect, 0);
    EXPECT_EQ(one.SelectedRows(), std::vector<int>{0});
    EXPECT_EQ(w.m_SelectedTrack, 0);
    EXPECT_EQ(one.Text(IDC_BUTTON_STOP_PAUSE), "F6 Stop/Pause");
    EXPECT_TRUE(one.Traced("Resuming stopped song"));
    EXPECT_EQ(w.m_Playing, 1);
    EXPECT_TRUE(one.TimerRuns());
    one.Tick(1000);
    EXPECT_EQ(one.Text(IDC_STATIC_TIME), "00:02.00");
}

TEST(Playback, AtapiDriveShowsTheRelativeAddressPlus150)
{
    // Track 2 has a two-second pregap.
    PlayView p;
    p.Start(DiscWithPregaps("aa", {0, 1650}, {0, 150}, 3000));
    p.drive->SetPersonality(aspi::PersonalityPreset("ATAPI"));
    p.s.doc->m_SelectedDevice.m_IsATAPI = 1;
    p.ReadToc();
    CKalvoView& v = p.View();
    ASSERT_EQ(v.m_Toc.Entries[0].Length.GetFrames(), 1650);
    p.Key(IDC_BUTTON_PLAY);
    p.Tick(2000);
    EXPECT_EQ(p.Position(), Pos("00:02.00", "   150", "Track: 1, Index: 1"));
    EXPECT_EQ(p.Thumb(), p.Units(150));

    // In the next track's pregap: counted down to it; a position before the
    // track is no time (not a wrapped 24-bit number).
    p.Tick(18000);   // block 1500, the pregap's first
    EXPECT_EQ(p.Position(), Pos("-00:00.00", "  1650", "Track: 2, Index: 0"));
    EXPECT_EQ(p.Thumb(), p.Units(1650));

    // The same drive without the correction shows what it reports.
    p.s.doc->m_SelectedDevice.m_IsATAPI = 0;
    v.SetRecordStart(MSF::FromFrames(0));
    p.Key(IDC_BUTTON_PLAY);
    p.Tick(4000);   // block 300, reported as 150
    EXPECT_EQ(p.Position(), Pos("00:02.00", "   150", "Track: 1, Index: 1"));
    p.s.doc->m_SelectedDevice.m_IsATAPI = 1;
    p.Tick(0);
    EXPECT_EQ(p.Position(), Pos("00:04.00", "   300", "Track: 1, Index: 1"));
}

TEST(Playback, WholeCdEntryShowsTheAbsolutePosition)
{
    PlayView p;
    p.StartOn(DiscOf("aa", {0, 1500}, 3000), 1);
    CKalvoView& v = p.View();
    p.Click(2);
    ASSERT_EQ(v.m_SelectedTrack, 2);
    p.Key(IDC_BUTTON_PLAY);
    EXPECT_EQ(p.Played(), std::make_pair(0, 3000));
    p.Tick(22000);   // block 1650, in track 2
    EXPECT_EQ(p.Position(), Pos("00:22.00", "  1650", "Track: 2, Index: 1"));
    EXPECT_TRUE(p.TimerRuns());
}
