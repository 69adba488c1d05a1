// The fault matrix through kalvo-rip: the built binary on a configured
// virtual drive over a disc image, its own profile, its steady clock made
// fast (FastTime.c) so retries and time-outs cost no real time.
#include "faults/FaultMatrix.h"
#include "faults/FaultSupport.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "aspi/virtual/DiscImage.h"
#include "aspi/virtual/VirtualHost.h"
#include "common/TempProfile.h"
#include "settings/SettingsTable.h"

namespace {

using faults::Fault;

// The drive's faults as virtual-drives.ini writes them.
struct IniFault {
    Fault fault;
    const char* keys;
};
const IniFault kIniFaults[] = {
    {Fault::ReadErrorClears, "readerror1=30-31 03/11/05 2\n"},
    {Fault::ReadErrorStays, "readerror1=30 03/11/05\n"},
    {Fault::NoMedium, "nomedium=1\n"},
    {Fault::NeverCompletes, "nevercomplete=BE\n"},
};

class RipRun {
public:
    RipRun()
    {
        settings::DeleteNullSamplesStart.Write(0);
        settings::DeleteNullSamplesEnd.Write(0);
        settings::WriteLogAndCue.Write(0);
        m_out = m_dir.filePath("out");
        QDir().mkpath(m_out);
        m_cue = m_dir.filePath("disc.cue");
        std::string error;
        EXPECT_EQ(aspi::WriteCueSheet(*aspi::MakeGeneratedDisc(2, 150), m_cue.toStdString(), &error), 0) << error;
    }

    faults::Observed Run(const faults::Row& row)
    {
        QString keys;
        for (const IniFault& f : kIniFaults)
            if (f.fault == row.fault)
                keys = QString::fromLatin1(f.keys);
        QDir().mkpath(m_profile.ConfigDir());
        QFile ini(m_profile.ConfigDir() + "virtual-drives.ini");
        EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(("[Drive1]\nimage=" + m_cue + "\n" + keys).toUtf8());
        ini.close();

        QString program = QStringLiteral(KALVO_RIP);
        if (row.fault == Fault::EncoderMissing) {   // the binary alone, without libbladeenc.so beside it
            program = m_dir.filePath("kalvo-rip");
            EXPECT_TRUE(QFile::copy(QStringLiteral(KALVO_RIP), program));
        }
        const QString out = row.fault == Fault::FolderUnwritable ? faults::kUnwritableFolder : m_out;
        std::unique_ptr<faults::HeldFile> held;
        if (row.fault == Fault::TargetHeld || row.fault == Fault::TargetHeldMp3)
            held = std::make_unique<faults::HeldFile>(m_out + (row.mode ? "/KALVO01.mp3" : "/KALVO01.wav"));
        std::unique_ptr<faults::SpecialUnderName> special;
        if (row.fault == Fault::DanglingLink || row.fault == Fault::FifoUnderName)
            special = std::make_unique<faults::SpecialUnderName>(m_out + "/KALVO01.wav", row.fault == Fault::FifoUnderName);
        rlim_t limit = RLIM_INFINITY;
        if (row.fault == Fault::TagFull)
            limit = faults::kTagLimit;
        if (row.fault == Fault::DiskFullWav)
            limit = faults::kWavLimit;
        if (row.fault == Fault::DiskFullMp3)
            limit = faults::kMp3Limit;

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_CONFIG_HOME", m_profile.Path());
        env.insert("LD_PRELOAD", KALVO_FASTTIME);
        // Under AddressSanitizer the preloaded clock comes before its runtime.
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        p.setProcessEnvironment(env);
        // The limit is the child's own; the signal gets its default action
        // back (this process ignores it), so kalvo-rip must see to it itself.
        p.setChildProcessModifier([limit] {
            std::signal(SIGXFSZ, SIG_DFL);
            const struct rlimit l = {limit, RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &l);
        });
        p.start(program, {"--drive", "D", "--tracks", "1", "--mode", row.mode ? "mp3" : "wav", "--out", out,
                          "--verbose"});
        const bool finished = p.waitForFinished(60000);
        EXPECT_TRUE(finished) << "kalvo-rip hangs";
        if (!finished)
            p.kill();

        faults::Observed seen;
        seen.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1000 - p.exitCode();
        const QStringList err = QString::fromUtf8(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        if (!err.isEmpty())
            seen.messages << err.last();   // the line kalvo-rip ends with
        for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
            if (line.startsWith("| "))
                seen.trace << line.mid(2);
        seen.files = QDir(m_out).entryList(QDir::Files);
        if (held)
            seen.heldIntact = held->Intact();
        if (special)
            seen.notThrough = special->NothingWrittenThrough();
        if (row.mode == 0 && seen.files.contains("KALVO01.wav") && !held) {
            std::string error;
            const aspi::DiscPtr disc = aspi::LoadCueSheet(m_cue.toStdString(), &error);
            QByteArray image(150 * 2352, '\0');
            disc->ReadBlocks(0, 150, reinterpret_cast<uint8_t*>(image.data()));
            QFile wav(m_out + "/KALVO01.wav");
            seen.complete = wav.open(QIODevice::ReadOnly) && wav.readAll().mid(46, image.size()) == image;
        }
        return seen;
    }

private:
    TempProfile m_profile;
    QTemporaryDir m_dir;
    QString m_out, m_cue;
};

} // namespace

TEST(FaultMatrix, ThroughKalvoRip)
{
    faults::MarkdownTable table("kalvo-rip");
    for (int i = 0; i < faults::kRowCount; ++i) {
        const faults::Row& row = faults::kRows[i];
        SCOPED_TRACE(row.name);
        if (row.rip.code == faults::kNoPath) {
            table.AddSkipped(row, row.rip.message);
            continue;
        }
        RipRun run;
        const faults::Observed seen = run.Run(row);
        table.Add(row, row.rip, seen);
        faults::ExpectOutcome(row.rip, seen);
    }
    table.Print();
}
