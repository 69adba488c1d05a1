// Both progress dialogs laid out with typical contents: every text fits its
// control. With KALVO_SCREENSHOT_DIR set, the pictures are saved there.
#include "extraction/RecordProgressDlg.h"
#include "output/Mp3ProgressDlg.h"
#include "platform/Clock.h"
#include "resources/resource_output.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Labels and buttons show their whole text; fields are wide enough for their numbers.
void ExpectNothingClipped(QWidget& dlg)
{
    for (QLabel* l : dlg.findChildren<QLabel*>())
        EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
    for (QPushButton* b : dlg.findChildren<QPushButton*>())
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
    for (QLineEdit* e : dlg.findChildren<QLineEdit*>())
        EXPECT_GE(e->width(), e->fontMetrics().horizontalAdvance(e->text())) << e->text().toStdString();
}

void Save(QWidget& dlg, const char* name)
{
    const QImage image = dlg.grab().toImage();
    EXPECT_FALSE(image.isNull());
    const QByteArray dir = qgetenv("KALVO_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        EXPECT_TRUE(image.save(QString::fromLocal8Bit(dir) + "/" + name));
    }
}

TEST(DialogPictures, RecordProgress)
{
    platform::ManualClock clock;
    platform::ScopedClock scoped(clock);
    CRecordProgressDlg dlg;
    ASSERT_TRUE(dlg.Create(nullptr));
    dlg.SetRange(0, 18795, 61242, QDir::homePath() + "/Music/Artist - Album/07 A Rather Long Title.wav", 7);
    dlg.StartClock();
    clock.Advance(12000);
    dlg.UpdateProgress(9150);
    dlg.ShowRetry(1, {0x70, 0x03, 0x11, 0x05});
    dlg.adjustSize();
    QApplication::processEvents();
    ExpectNothingClipped(dlg);
    Save(dlg, "dialog102.png");
    dlg.DestroyWindow();
}

TEST(DialogPictures, SaveMp3)
{
    output::CMp3ProgressDlg dlg({});
    ASSERT_TRUE(dlg.Create(nullptr));
    dlg.SetText(IDC_MP3_INPUT, QDir::homePath() + "/Music/Artist - Album/07 A Rather Long Title.wav");
    dlg.SetText(IDC_MP3_OUTPUT, QDir::homePath() + "/Music/Artist - Album/07 A Rather Long Title.mp3");
    dlg.SetText(IDC_MP3_BITRATE, "128 kBit/sec");
    dlg.SetProgressRange(0, 65534);
    dlg.SetProgressPos(40000);
    dlg.SetText(IDC_MP3_DONE, "Done: 61.04%");
    dlg.SetText(IDC_MP3_ELAPSED, "Elapsed time 9 s");
    dlg.adjustSize();
    QApplication::processEvents();
    ExpectNothingClipped(dlg);
    Save(dlg, "dialog111.png");
    dlg.DestroyWindow();
}

} // namespace
