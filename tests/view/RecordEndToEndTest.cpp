// The whole program as a user runs it: a profile whose virtual drive holds a
// generated three-track image (the layer loaded by name), start-up, F2,
// tracks 1 and 3 selected, F12, the save dialog accepted. Two WAV files
// named from the database's titles hold the image's bytes, and the trace
// has its summary lines. Also writes a picture of the record progress
// dialog during the recording (KALVO_SCREENSHOT_DIR keeps it).
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "aspi/virtual/DiscImage.h"
#include "aspi/virtual/VirtualHost.h"
#include "app/KalvoApp.h"
#include "app/KalvoDoc.h"
#include "app/MainFrame.h"
#include "common/RecordedBoxes.h"
#include "common/TempProfile.h"
#include "devices/SelectCDROMDlg.h"
#include "view/SelectCDROMCommand.h"
#include "discinfo/DiscInfo.h"
#include "extraction/RecordProgressDlg.h"
#include "platform/Dialogs.h"
#include "platform/DriveMap.h"
#include "platform/Registry.h"
#include "resources/resource.h"
#include "resources/resource_output.h"
#include "settings/SaveFileDialog.h"
#include "settings/SettingsTable.h"
#include "view/KalvoView.h"
#include "view/RecordFixture.h"

namespace {

QString PictureFolder(const TempProfile& profile)
{
    const QByteArray dir = qgetenv("KALVO_SCREENSHOT_DIR");
    const QString folder = dir.isEmpty() ? profile.Path() : QString::fromLocal8Bit(dir);
    QDir().mkpath(folder);
    return folder;
}

// Grabs the record progress dialog of the last track once half of it is read.
class ProgressPicture {
public:
    explicit ProgressPicture(QString file) : m_file(std::move(file))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start(0);
    }
    bool Taken() const { return m_taken; }

private:
    void Look()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dlg = dynamic_cast<CRecordProgressDlg*>(w);
            if (m_taken || !dlg || !dlg->isVisible() || !dlg->windowTitle().endsWith("track 03"))
                continue;
            auto* bar = qobject_cast<QProgressBar*>(dlg->GetDlgItem(IDC_REC_PROGRESS));
            if (!bar || bar->value() * 2 < bar->maximum())
                continue;
            dlg->adjustSize();
            QApplication::processEvents();
            for (QLabel* l : dlg->findChildren<QLabel*>())
                EXPECT_GE(l->width(), l->sizeHint().width()) << l->text().toStdString();
            m_taken = dlg->grab().save(m_file);
        }
    }
    QString m_file;
    bool m_taken = false;
    QTimer m_timer;
};

struct ProgramOnImage {
    TempProfile profile;
    RecordedBoxes boxes;
    QTemporaryDir out;
    aspi::DiscPtr image = aspi::MakeGeneratedDisc(3, 750);
    std::unique_ptr<CKalvoApp> app;
    std::vector<QString> dialogs;

    ProgramOnImage()
    {
        // The profile's one virtual drive over the image, at 4x, so the dialog shows a real speed.
        const QString cue = profile.Path() + "/disc.cue";
        std::string error;
        EXPECT_EQ(aspi::WriteCueSheet(*image, cue.toStdString(), &error), 0) << error;
        QDir().mkpath(profile.ConfigDir());
        QFile ini(profile.ConfigDir() + "virtual-drives.ini");
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[Drive1]\nimage=" + cue + "\nspeedlimit=4\n").toUtf8());
        ini.close();
        settings::DefaultSavePath.Write(out.path() + "/");
        CMainFrame::SetSelectCDROMRunner([](CMainFrame& frame, CKalvoDoc& doc) {
            return RunSelectCDROMDialog(doc, frame.GetActiveView(), &frame);
        });
    }
    ~ProgramOnImage()
    {
        app.reset();
        CMainFrame::SetSelectCDROMRunner({});
        platform::GetDriveMap().Clear();
        platform::SetRegistry(nullptr);
    }
    CKalvoView& View() { return *app->View(); }
    void ClickRow(int row, Qt::KeyboardModifiers mods)
    {
        QTreeWidget& list = *View().m_lstTOC;
        QTest::mouseClick(list.viewport(), Qt::LeftButton, mods, list.visualItemRect(list.topLevelItem(row)).center());
        QCoreApplication::processEvents();
    }
    QByteArray ImageBytes(int track) const
    {
        const aspi::CDiscTrack& t = image->m_Tracks[track - 1];
        const uint32_t count = (track < 3 ? image->m_Tracks[track].m_Start : image->m_LeadOut) - t.m_Start;
        QByteArray bytes(static_cast<qsizetype>(count) * 2352, '\0');
        image->ReadBlocks(t.m_Start, count, reinterpret_cast<uint8_t*>(bytes.data()));
        return bytes;
    }
};

} // namespace

TEST(RecordEndToEnd, TwoSelectedTracksBecomeTitledWavFiles)
{
    ProgramOnImage p;
    settings::DeleteNullSamplesStart.Write(0);
    settings::DeleteNullSamplesEnd.Write(0);
    // The start-up's drive choice confirmed, then the save dialog accepted as it opens.
    platform::ScopedModalHook hook([&](QDialog& d) {
        if (auto* save = dynamic_cast<CSaveFileDialog*>(&d)) {
            p.dialogs.push_back(save->selectedFiles().value(0));
            return int(QDialog::Accepted);
        }
        static_cast<CSelectCDROMDlg&>(d).OnOK();
        return d.result();
    });
    p.app = std::make_unique<CKalvoApp>();
    ASSERT_TRUE(p.app->InitInstance());
    ASSERT_EQ(p.app->Doc()->m_SelectedDevice.m_VendorID, "KALVO   ");

    // Titles the user gave this disc earlier are in the database.
    CMainFrame& frame = *p.app->Frame();
    frame.OnCommand(IDC_BUTTON_READ_TOC);
    QCoreApplication::processEvents();
    TOCInfo titled = p.View().m_Toc;
    ASSERT_NE(titled.MediaIdentity, "unknown");
    titled.Artist = "Kalvo Trio";
    titled.Title = "Früh am Morgen";
    titled.Entries[0].Title = "Erster Satz";
    titled.Entries[1].Title = "Zweiter Satz";
    titled.Entries[2].Title = "Dritter Satz / Coda";
    StoreDiscInfo(titled, p.View().m_EntryCount);

    // F2, tracks 1 and 3, F12 (keys go to the active window).
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame, 2000));
    QTest::keyClick(&frame, Qt::Key_F2);
    QCoreApplication::processEvents();
    ASSERT_EQ(p.View().m_lstTOC->topLevelItemCount(), 3);
    ASSERT_EQ(p.View().m_lstTOC->topLevelItem(2)->text(0), "03 - Dritter Satz / Coda");
    p.ClickRow(0, Qt::NoModifier);
    p.ClickRow(2, Qt::ControlModifier);
    ASSERT_EQ(p.View().m_MultiSelect, 1);
    ProgressPicture picture(PictureFolder(p.profile) + "/record-progress-recording.png");
    QTest::keyClick(&frame, Qt::Key_F12);
    QCoreApplication::processEvents();

    ASSERT_EQ(p.dialogs.size(), 1u);
    EXPECT_EQ(p.dialogs[0], p.out.filePath("KALVO"));   // several tracks: the default name in the folder
    const QStringList files = QDir(p.out.path()).entryList(QDir::Files);
    // The rip log and the cue sheet, named after the disc, beside the tracks.
    ASSERT_EQ(files, (QStringList{"Dritter Satz _ Coda.wav", "Erster Satz.wav", "Früh am Morgen.cue",
                                  "Früh am Morgen.log"}))
        << files.join("|").toStdString();
    QFile cueFile(p.out.filePath("Früh am Morgen.cue")), logFile(p.out.filePath("Früh am Morgen.log"));
    ASSERT_TRUE(cueFile.open(QIODevice::ReadOnly) && logFile.open(QIODevice::ReadOnly));
    const QString cueText = QString::fromUtf8(cueFile.readAll());
    EXPECT_TRUE(cueText.contains("FILE \"Erster Satz.wav\" WAVE")) << cueText.toStdString();
    EXPECT_TRUE(cueText.contains("FILE \"Dritter Satz _ Coda.wav\" WAVE")) << cueText.toStdString();
    const QStringList logLines = QString::fromUtf8(logFile.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(logLines.size(), 2);
    EXPECT_EQ(logLines[logLines.size() - 2], "Every track was read without an error.");
    EXPECT_TRUE(logLines.last().startsWith("Log SHA-256: "));
    EXPECT_EQ(WavData(p.out.filePath("Erster Satz.wav")), p.ImageBytes(1));
    EXPECT_EQ(WavData(p.out.filePath("Dritter Satz _ Coda.wav")), p.ImageBytes(3));

    const QStringList trace = p.View().m_strTrace.Text().split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(trace.contains("Track#01: record from 00:00.00 to 00:10.00")) << trace.join("|").toStdString();
    EXPECT_TRUE(trace.contains("Track#03: record from 00:00.00 to 00:10.00"));
    EXPECT_EQ(trace.filter(QRegularExpression("^Record successfully in \\d+ s, speed: +\\d+\\.\\d KBytes/s$")).size(), 2)
        << trace.join("|").toStdString();
    EXPECT_TRUE(p.boxes.Boxes().empty());
    EXPECT_TRUE(picture.Taken());
    // The window title is the program's again.
    EXPECT_EQ(p.app->Doc()->GetTitle(), "KALVO " + p.app->Doc()->m_strVersion);
}
