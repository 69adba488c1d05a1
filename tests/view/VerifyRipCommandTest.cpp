// File > Verify rip through the view: a progress window with the track and
// the block it reads and Cancel, the main window disabled (and painted)
// meanwhile, then the verdicts; Cancel stops it with no verdict box. With
// KALVO_SCREENSHOT_DIR set, a picture of the progress window is saved there.
#include "view/RecordFixture.h"

#include <QLabel>
#include <QProgressBar>

#include "common/AccurateRipFile.h"
#include "common/LoopbackHttpServer.h"
#include "extraction/VerifyProgressDlg.h"
#include "lookup/AccurateRipLookup.h"

#include <QRegularExpression>

namespace {

constexpr uint32_t kTrackBlocks = 150;

class VerifyRipCommand : public RecordTest {
protected:
    void SetUp() override
    {
        settings::WriteLogAndCue.Write(1);
        StartOn(aspi::MakeGeneratedDisc(2, kTrackBlocks));
        v.Click(0);
        v.Click(1, Qt::ControlModifier);
        PressF12();
        const QStringList logs = QDir(dir.path()).entryList({"*.log"}, QDir::Files);
        ASSERT_EQ(logs.size(), 1) << Files().join(",").toStdString();
        log = Path(logs[0]);
        v.s.boxes.Clear();
    }
    // File > Verify rip with the log chosen; at each look of the pump,
    // `look` sees the progress window.
    void Verify(std::function<void(CVerifyProgressDlg&)> look)
    {
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* dlg = dynamic_cast<CVerifyProgressDlg*>(w); dlg && dlg->isVisible())
                    look(*dlg);
        });
        timer.start(0);
        platform::ScopedModalHook hook([&](QDialog& d) {
            static_cast<QFileDialog&>(d).selectFile(log);
            return int(QDialog::Accepted);
        });
        v.View().OnFileVerifyRip();
    }
    QString log;
};

QString LabelText(CVerifyProgressDlg& d, int id) { return GetDlgItemAs<QLabel>(&d, id)->text(); }

} // namespace

TEST_F(VerifyRipCommand, ShowsProgressWhileTheMainWindowWaits)
{
    QStringList tracks;
    int looks = 0;
    bool ownerDisabled = true;
    const QByteArray pictures = qgetenv("KALVO_SCREENSHOT_DIR");
    Verify([&](CVerifyProgressDlg& d) {
        if (++looks == 3 && !pictures.isEmpty())
            d.grab().save(QString::fromLocal8Bit(pictures) + "/verify-rip-progress.png");
        if (!tracks.contains(LabelText(d, IDC_VERIFY_TRACK)))
            tracks << LabelText(d, IDC_VERIFY_TRACK);
        ownerDisabled = ownerDisabled && !v.View().isEnabled();
        EXPECT_EQ(d.windowTitle(), "KALVO: Verify rip");
        EXPECT_TRUE(LabelText(d, IDC_VERIFY_POSITION).endsWith(QString(" of %1").arg(kTrackBlocks)));
    });
    EXPECT_GE(looks, 4);   // the window is kept up to date while it reads
    EXPECT_EQ(tracks, (QStringList{"Track 01", "Track 02"}));
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(v.View().isEnabled());
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Track 01: same\nTrack 02: same\nEvery track is the same.");
}

TEST_F(VerifyRipCommand, CancelStopsItWithoutAVerdict)
{
    bool pressed = false;
    Verify([&](CVerifyProgressDlg& d) {
        if (!pressed && LabelText(d, IDC_VERIFY_TRACK) == "Track 02") {
            pressed = true;
            GetDlgItemAs<QPushButton>(&d, IDCANCEL_BUTTON)->click();
        }
    });
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_TRUE(Traced("Verify " + log + ": cancelled")) << Trace().join("|").toStdString();
    EXPECT_TRUE(v.View().isEnabled());
}

// With the AccurateRip database on the loopback address, the verdicts say
// what it holds of each track as read again.
TEST_F(VerifyRipCommand, TheVerdictsSayWhatTheDatabaseHolds)
{
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    const auto id = QRegularExpression("AccurateRip id: (\\d{3})-(\\w{8})-(\\w{8})-(\\w{8})").match(text);
    ASSERT_TRUE(id.hasMatch()) << text.toStdString();
    std::vector<ArTestEntry> entries;
    for (const auto& m : QRegularExpression("AccurateRip v1: (\\w{8})").globalMatch(text))
        entries.push_back({2, m.captured(1).toUInt(nullptr, 16), 0});
    ASSERT_EQ(entries.size(), 2u);
    entries[1].Crc ^= 1;
    const lookup::AccurateRipDisc disc{id.captured(1).toInt(), id.captured(2).toUInt(nullptr, 16),
                                       id.captured(3).toUInt(nullptr, 16), id.captured(4).toUInt(nullptr, 16)};
    CLoopbackHttpServer server;
    server.Set("/" + lookup::AccurateRipPath(disc).toUtf8(), {200, ArRecord(disc.Id1, disc.Id2, disc.FreedbId, entries)});
    settings::AccurateRipUrl.Write(server.Url());
    ScopedOnlineLookups online;

    Verify([](CVerifyProgressDlg&) {});
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Track 01: same\n  AccurateRip database: accurate (confidence 2, v1)\n"
                               "Track 02: same\n  AccurateRip database: not accurate (best confidence 2)\n"
                               "Every track is the same.");
}
