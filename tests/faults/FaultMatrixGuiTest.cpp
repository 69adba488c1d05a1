// The fault matrix through the program: F12 Record (and Edit CD-Info OK) on a
// started view over a virtual drive, on the manual clock, offscreen.
#include "app/EditCDInfoCommand.h"
#include "faults/FaultMatrix.h"
#include "faults/FaultSupport.h"
#include "view/RecordFixture.h"

#include <QLineEdit>

#include "discinfo/DiscInfo.h"
#include "discinfo/EditCDInfoDlg.h"
#include "discinfo/resource_discinfo.h"
#include "platform/PrivateProfile.h"

namespace {

using faults::Fault;

constexpr uint32_t kTrackBlocks = 150;

// The layer and the real encoder, or no encoder at all.
class EncoderSwitch : public platform::LibraryLoader {
public:
    LayerAndEncoderLoader* inner = nullptr;
    bool missing = false;
    platform::HMODULE Load(const std::string& name) override
    {
        return missing && name == "BLADEENC.DLL" ? nullptr : inner->Load(name);
    }
    void* GetProc(platform::HMODULE m, const std::string& s) override { return inner->GetProc(m, s); }
    bool Free(platform::HMODULE m) override { return inner->Free(m); }
    std::string LastError() override { return missing ? "libbladeenc.so: cannot open" : inner->LastError(); }
};
EncoderSwitch g_encoder;   // outlives every view, which frees the layer through it

// Ejects the drive at the first message pump of the record progress dialog.
class TrayOpener {
public:
    explicit TrayOpener(aspi::DrivePtr drive) : m_drive(std::move(drive))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (!m_opened && dynamic_cast<CRecordProgressDlg*>(w) && w->isVisible()) {
                    m_drive->Eject();
                    m_opened = true;
                }
        });
        m_timer.start(0);
    }
    bool Opened() const { return m_opened; }

private:
    aspi::DrivePtr m_drive;
    QTimer m_timer;
    bool m_opened = false;
};

class GuiRun : public RecordTest {
public:
    void TestBody() override {}

    faults::Observed Run(const faults::Row& row)
    {
        g_encoder.inner = &loader;
        g_encoder.missing = row.fault == Fault::EncoderMissing;
        v.s.loader.reset();   // before the next one: a scoped loader restores the system's on its way out
        v.s.loader = std::make_unique<platform::ScopedLibraryLoader>(g_encoder);
        StartOn(aspi::MakeGeneratedDisc(2, kTrackBlocks));
        v.Click(0);
        v.s.boxes.Clear();
        v.View().OnViewCleanTrace();
        v.View().m_LastRecordResult = faults::kNotReached;

        aspi::CFaults f;
        const uint32_t start = disc->m_Tracks[0].m_Start;
        SaveAnswer answer{.mode = row.mode};
        std::unique_ptr<faults::ScopedFileSizeLimit> limit;
        std::unique_ptr<faults::HeldFile> held;
        std::unique_ptr<faults::SpecialUnderName> special;
        std::unique_ptr<TrayOpener> opener;
        switch (row.fault) {
        case Fault::ReadErrorClears:
            f.m_ReadErrors.push_back({start + 30, start + 31, 0x03, 0x11, 0x05, 2});
            break;
        case Fault::ReadErrorStays:
            f.m_ReadErrors.push_back({start + 30, start + 30, 0x03, 0x11, 0x05, 0});
            break;
        case Fault::BecomingReady:
        case Fault::BecomingReadyAtOnce:
            f.m_BecomingReadyMs = 3000;
            break;
        case Fault::NoMedium:
            f.m_NoMedium = true;
            break;
        case Fault::NeverCompletes:
            f.m_NeverComplete = {0xBE};
            break;
        case Fault::DiskFullWav:
            limit = std::make_unique<faults::ScopedFileSizeLimit>(faults::kWavLimit);
            break;
        case Fault::DiskFullMp3:
            limit = std::make_unique<faults::ScopedFileSizeLimit>(faults::kMp3Limit);
            break;
        case Fault::FolderUnwritable:
            answer.path = faults::kUnwritableFolder + QStringLiteral("KALVO01.wav");
            break;
        case Fault::TargetHeld:
        case Fault::TargetHeldMp3:
            settings::SafetyRequestWAVExist.Write(0);
            settings::SafetyRequestMP3Exist.Write(0);
            held = std::make_unique<faults::HeldFile>(Path(row.mode ? "KALVO01.mp3" : "KALVO01.wav"));
            break;
        case Fault::TagFull:
            limit = std::make_unique<faults::ScopedFileSizeLimit>(faults::kTagLimit);
            break;
        case Fault::DanglingLink:
        case Fault::FifoUnderName:
            special = std::make_unique<faults::SpecialUnderName>(Path("KALVO01.wav"), row.fault == Fault::FifoUnderName);
            break;
        default:
            break;
        }
        v.drive->SetFaults(f);
        if (row.fault == Fault::BecomingReady || row.fault == Fault::BecomingReadyAtOnce) {
            v.drive->Eject();
            v.drive->Load();
        }
        if (row.fault == Fault::BecomingReady) {
            v.ReadToc();   // F2 waits for the drive
            v.Click(0);
            v.View().OnViewCleanTrace();
        }
        if (row.fault == Fault::TrayOpened)
            opener = std::make_unique<TrayOpener>(v.drive);

        faults::Observed seen;
        if (row.fault == Fault::CdPlayerIniFull) {
            seen.code = EditCdInfo(limit);
        } else {
            PressF12(answer);
            seen.code = v.View().m_LastRecordResult;
        }
        limit.reset();
        if (opener) {
            EXPECT_TRUE(opener->Opened());
        }
        for (const auto& b : Boxes())
            seen.messages << b.text;
        seen.trace = Trace();
        std::reverse(seen.trace.begin(), seen.trace.end());   // the window shows the newest line first
        seen.files = Files();
        if (held)
            seen.heldIntact = held->Intact();
        if (special)
            seen.notThrough = special->NothingWrittenThrough();
        if (row.mode == 0 && seen.files.contains("KALVO01.wav") && !held)
            seen.complete = WavData(Path("KALVO01.wav")) == ImageBytes(1, 0, kTrackBlocks);
        return seen;
    }

private:
    // Edit CD-Info with new titles and OK while no file may grow; the
    // dialog's result. cdplayer.ini held other titles before.
    int EditCdInfo(std::unique_ptr<faults::ScopedFileSizeLimit>& limit)
    {
        const QString ini = platform::PrivateProfilePath(QString::fromLatin1(kCdPlayerIni));
        const QString section = v.View().m_Toc.MediaIdentity;
        EXPECT_TRUE(platform::WritePrivateProfileString(section, "artist", "Old Artist", kCdPlayerIni));
        QFile f(ini);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray before = f.readAll();
        f.close();
        limit = std::make_unique<faults::ScopedFileSizeLimit>(16);
        platform::ScopedModalHook hook([](QDialog& dlg) {
            auto& d = static_cast<CEditCDInfoDlg&>(dlg);
            GetDlgItemAs<QLineEdit>(&dlg, IDC_CDINFO_ARTIST)->setText("New Artist");
            GetDlgItemAs<QLineEdit>(&dlg, IDC_CDINFO_TITLE)->setText("New Disc");
            d.OnOK();
            return d.result();
        });
        const int result = RunEditCDInfo(&v.View());
        limit.reset();
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before) << "cdplayer.ini keeps its old contents";
        EXPECT_EQ(v.View().m_Toc.Artist, "New Artist") << "the view keeps the typed titles";
        return result;
    }
};

} // namespace

TEST(FaultMatrix, ThroughTheProgram)
{
    faults::IgnoreFileSizeSignal();
    faults::MarkdownTable table("F12 in the program");
    for (int i = 0; i < faults::kRowCount; ++i) {
        const faults::Row& row = faults::kRows[i];
        SCOPED_TRACE(row.name);
        faults::Observed seen;
        {
            GuiRun run;
            seen = run.Run(row);
        }
        table.Add(row, row.gui, seen);
        faults::ExpectOutcome(row.gui, seen);
    }
    table.Print();
}

namespace {

class FullDiskRun : public GuiRun {
public:
    // F12 on every track of a disc of three while no file may grow past the first track's start.
    void RecordAll()
    {
        g_encoder.inner = &loader;
        g_encoder.missing = false;
        v.s.loader.reset();
        v.s.loader = std::make_unique<platform::ScopedLibraryLoader>(g_encoder);
        StartOn(aspi::MakeGeneratedDisc(3, kTrackBlocks));
        v.Click(0);
        v.Click(1, Qt::ControlModifier);
        v.Click(2, Qt::ControlModifier);
        v.s.boxes.Clear();
        const faults::ScopedFileSizeLimit limit(faults::kWavLimit);
        PressF12();
    }
    using RecordTest::Boxes;
    using RecordTest::Files;
    using RecordTest::Trace;
};

} // namespace

TEST(FaultMatrix, AFullDiskIsSaidOncePerRecording)
{
    faults::IgnoreFileSizeSignal();
    FullDiskRun run;
    run.RecordAll();
    const auto boxes = run.Boxes();
    ASSERT_EQ(boxes.size(), 1u);   // the first track's, naming the folder and the reason
    EXPECT_TRUE(boxes[0].text.contains(": File too large")) << boxes[0].text.toStdString();
    EXPECT_TRUE(run.Trace().filter("is full: the remaining tracks are not recorded").size() == 1)
        << run.Trace().join("\n").toStdString();
    EXPECT_EQ(run.Files().filter(".wav"), QStringList());
}
