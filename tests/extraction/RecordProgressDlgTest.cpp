#include "extraction/RecordProgressDlg.h"
#include "platform/Clock.h"
#include "resources/resource_output.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>

namespace {

QString TextOf(const CRecordProgressDlg& dlg, int id)
{
    QWidget* w = dlg.GetDlgItem(id);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    if (auto* g = qobject_cast<QGroupBox*>(w))
        return g->title();
    ADD_FAILURE() << "no text control " << id;
    return {};
}

class RecordProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_frame.show();
        ASSERT_TRUE(m_dlg.Create(nullptr));
    }
    void TearDown() override { m_dlg.DestroyWindow(); }
    int BarPos() const { return qobject_cast<QProgressBar*>(m_dlg.GetDlgItem(IDC_REC_PROGRESS))->value(); }

    platform::ManualClock m_clock;
    platform::ScopedClock m_scopedClock{m_clock};
    QMainWindow m_frame;
    CRecordProgressDlg m_dlg;
};

TEST_F(RecordProgressTest, RangeFillsEveryField)
{
    // Track 3 starts at block 20000; the range is 00:02.00 to 01:00.10 of it.
    m_dlg.SetRange(MSF(0, 2, 0), MSF(1, 0, 10), 20000, "/music/03 Song.wav", 3);
    const std::pair<int, QString> expected[] = {
        {IDC_REC_TIME_START, "00:02.00"}, {IDC_REC_TIME_END, "01:00.10"}, {IDC_REC_TIME_SIZE, "00:58.10"},
        {IDC_REC_ABS_START, "20150"},     {IDC_REC_ABS_END, "24510"},     {IDC_REC_ABS_TOTAL, "4360"},
        {IDC_REC_SIZE_KB, "10014 kB"},    {IDC_REC_TARGET, "/music/03 Song.wav"},
        {IDC_REC_NOW_READING, "Now reading track 03 ..."},
    };
    for (const auto& [id, text] : expected)
        EXPECT_EQ(TextOf(m_dlg, id), text) << id;
    EXPECT_EQ(m_dlg.windowTitle(), "KALVO: Read digital audio from track 03");
    EXPECT_EQ(BarPos(), 0);
    m_dlg.SetTargetText("/music/other.mp3");
    EXPECT_EQ(TextOf(m_dlg, IDC_REC_TARGET), "/music/other.mp3");
}

TEST_F(RecordProgressTest, ProgressNumbers)
{
    m_dlg.SetRange(0, 1000, 0, "/tmp/t.wav", 1);
    m_dlg.StartClock();

    // Within the first second: positions, bar and percentage, but no time, amount or speed.
    m_dlg.UpdateProgress(1);
    EXPECT_EQ(TextOf(m_dlg, IDC_REC_PERCENT), "0.10%");
    EXPECT_EQ(m_dlg.PercentText(), "0.10%");
    EXPECT_EQ(BarPos(), 65);
    EXPECT_EQ(TextOf(m_dlg, IDC_REC_REL_BLOCKS), "1");
    EXPECT_EQ(TextOf(m_dlg, IDC_REC_ELAPSED), "");
    EXPECT_EQ(TextOf(m_dlg, IDC_REC_TRANSFERRED), "");
    EXPECT_EQ(TextOf(m_dlg, IDC_REC_SPEED), "");
    EXPECT_EQ(m_dlg.Elapsed(), 0.0);
    EXPECT_EQ(m_dlg.Speed(), 0.0f);

    m_clock.Advance(5000);
    m_dlg.UpdateProgress(750);
    EXPECT_EQ(TextOf(m_dlg, IDC_REC_ELAPSED), "Elapsed time 5 s");
    EXPECT_EQ(TextOf(m_dlg, IDC_REC_TRANSFERRED), "Transfered Data 1722 kB");
    EXPECT_EQ(TextOf(m_dlg, IDC_REC_SPEED), "Speed 300.0 KBytes/s ( 2.0x)");
    EXPECT_EQ(TextOf(m_dlg, IDC_REC_ABS_BLOCKS), "750");
    EXPECT_EQ(TextOf(m_dlg, IDC_REC_ABS_TIME), "00:10.00");
    EXPECT_EQ(TextOf(m_dlg, IDC_REC_REL_TIME), "00:10.00");
    EXPECT_EQ(TextOf(m_dlg, IDC_REC_PERCENT), "75.00%");
    EXPECT_EQ(m_dlg.Speed(), 300.0f);

    // Within the same second the time, amount and speed stay.
    m_dlg.UpdateProgress(800);
    EXPECT_EQ(TextOf(m_dlg, IDC_REC_TRANSFERRED), "Transfered Data 1722 kB");
    m_dlg.UpdateProgress(1000);
    EXPECT_EQ(BarPos(), 65535);
    EXPECT_EQ(TextOf(m_dlg, IDC_REC_PERCENT), "100.00%");
}

TEST_F(RecordProgressTest, RetryMessages)
{
    SenseInfo decoded;
    decoded.ErrorCode = 0x70;
    decoded.SenseKey = 0x03;
    decoded.ASC = 0x11;
    decoded.ASCQ = 0x05;
    const auto sense = extraction::RetrySense::Of(decoded);
    const std::pair<int, QString> cases[] = {
        {1, "Read error, try second time\nPlease check the recorded file!\nErrorCode: 70, SenseKey: 3, ASC: 11, ASCQ: 5"},
        {2, "Read error, try third time\nPlease check the recorded file!\nErrorCode: 70, SenseKey: 3, ASC: 11, ASCQ: 5"},
        {3, "Read error, try 4th time\nPlease check the recorded file!\nErrorCode: 70, SenseKey: 3, ASC: 11, ASCQ: 5"},
        {0, ""},
    };
    for (const auto& [count, text] : cases) {
        m_dlg.ShowRetry(count, sense);
        EXPECT_EQ(TextOf(m_dlg, IDC_REC_STATUS), text) << count;
    }
    m_dlg.ShowRetry(4, {0x70, 0x0B, 0xAB, 0x0F});
    EXPECT_TRUE(TextOf(m_dlg, IDC_REC_STATUS).endsWith("ErrorCode: 70, SenseKey: B, ASC: AB, ASCQ: F"));
    m_dlg.SetStatusText("Wait 3 seconds for spin-up");
    EXPECT_EQ(TextOf(m_dlg, IDC_REC_STATUS), "Wait 3 seconds for spin-up");
}

TEST_F(RecordProgressTest, CancelButtonsSetTheirFlags)
{
    EXPECT_EQ(m_dlg.PollCancel(), 0);
    // Enter does nothing; the buttons and Escape act only through the pump.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&m_dlg, &enter);
    EXPECT_EQ(m_dlg.PollCancel(), 0);
    EXPECT_TRUE(m_dlg.isVisible());

    auto* cancel = qobject_cast<QPushButton*>(m_dlg.GetDlgItem(IDCANCEL_BUTTON));
    auto* cancelAll = qobject_cast<QPushButton*>(m_dlg.GetDlgItem(IDC_REC_CANCEL_ALL));
    ASSERT_TRUE(cancel && cancelAll);
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_TRUE(cancel->isDefault());
    EXPECT_EQ(cancelAll->text(), "Cancel &All");
    // Nor with the focus on a button, where it starts when the dialog opens.
    for (QPushButton* button : {cancel, cancelAll}) {
        button->setFocus();
        for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(button, &press);
        }
        EXPECT_EQ(m_dlg.PollCancel(), 0) << button->text().toStdString();
    }

    QMetaObject::invokeMethod(cancel, "click", Qt::QueuedConnection);
    EXPECT_FALSE(m_dlg.CancelPressed()); // not before the pump ran
    EXPECT_EQ(m_dlg.PollCancel(), -1);
    EXPECT_TRUE(m_dlg.isVisible()); // the dialog stays open

    QMetaObject::invokeMethod(cancelAll, "click", Qt::QueuedConnection);
    EXPECT_EQ(m_dlg.PollCancel(), -2);
    EXPECT_TRUE(m_dlg.CancelPressed());
    EXPECT_TRUE(m_dlg.CancelAllPressed());
}

TEST_F(RecordProgressTest, EscapeAndCloseMeanCancel)
{
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&m_dlg, &escape);
    EXPECT_EQ(m_dlg.PollCancel(), -1);
    m_dlg.close();
    EXPECT_TRUE(m_dlg.isVisible());
}

TEST_F(RecordProgressTest, OwnerIsDisabledAndFollowsMinimiseAndRestore)
{
    EXPECT_EQ(m_dlg.Owner(), &m_frame);
    EXPECT_FALSE(m_frame.isEnabled());
    EXPECT_TRUE(m_dlg.isEnabled());
    EXPECT_TRUE(m_dlg.OwnerDisabled());

    m_dlg.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(m_dlg.Minimized());
    EXPECT_TRUE(m_frame.isEnabled());
    EXPECT_TRUE(m_frame.isMinimized());

    m_dlg.setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(m_dlg.Minimized());
    EXPECT_FALSE(m_frame.isMinimized());
    EXPECT_FALSE(m_frame.isEnabled());
    EXPECT_TRUE(m_dlg.isEnabled());

    m_dlg.DestroyWindow();
    EXPECT_TRUE(m_frame.isEnabled());
    EXPECT_FALSE(m_dlg.isVisible());
}

TEST(RecordProgressOwner, AlreadyDisabledOwnerStaysDisabled)
{
    QMainWindow frame;
    frame.show();
    frame.setEnabled(false);
    CRecordProgressDlg dlg;
    ASSERT_TRUE(dlg.Create(&frame));
    EXPECT_FALSE(dlg.OwnerDisabled());
    dlg.DestroyWindow();
    EXPECT_FALSE(frame.isEnabled());
}

} // namespace
