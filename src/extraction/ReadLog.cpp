#include "extraction/ReadLog.h"

#include "extraction/RecordProgress.h"
#include "extraction/TrackExtractor.h"

namespace extraction {

namespace {

constexpr uint32_t kSamples = kSectorBytes / 4;
constexpr size_t kMostPositionLines = 100;

QString Crc(uint32_t v) { return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper(); }

QString Signed(int v) { return v > 0 ? QStringLiteral("+%1").arg(v) : QString::number(v); }

} // namespace

QString CopyVerdict(const TrackReport& r)
{
    const size_t n = r.Read.Suspicious.size();
    if (n == 0)
        return QStringLiteral("Copy OK");
    return QStringLiteral("Copy finished with %1 suspicious position%2").arg(n).arg(n == 1 ? "" : "s");
}

QString SuspiciousText(const TrackReport& r, size_t i)
{
    const SuspiciousSector& s = r.Read.Suspicious[i];
    const uint32_t block = s.Lba - r.FirstLba;
    const int64_t inFile = int64_t(block) * kSamples + s.Sample - int64_t(r.LeadingTrimmed / 4);
    const QString where = inFile >= 0 ? QStringLiteral("sample %1 in the file").arg(inFile)
                                      : QStringLiteral("in the silence trimmed before the file");
    return QStringLiteral("%1 (%2)").arg(FramesToMsfText(block), where);
}

QStringList TrackReadLines(const TrackReport& r)
{
    if (r.ReadEarlier)
        return {QStringLiteral("Read: by the interrupted run that left the file (its reads are not known)")};
    const ReadStats& s = r.Read;
    QStringList l;
    l << QStringLiteral("Read method: %1%2").arg(QString::fromLatin1(ReadMethodTitle(s.Method)),
                                                  s.C2 ? QStringLiteral(" (C2 error pointers used)") : QString());
    if (s.C2Refused)
        l << QStringLiteral("C2 error pointers: claimed by the drive, but refused by READ CD; every range read twice");
    if (s.C2Wrong)
        l << QStringLiteral("C2 error pointers: they missed damage at %1; every range read twice from there")
                 .arg(FramesToMsfText(s.C2Missed - r.FirstLba));
    l << QStringLiteral("Reads: %1 per sector (%2 blocks read for %3), %4 sectors re-read, at most %5 read%6 of one sector")
             .arg(s.ReadsPerSector(), 0, 'f', 2).arg(s.BlockReads).arg(s.Blocks).arg(s.RereadSectors).arg(s.MostReads)
             .arg(s.MostReads == 1 ? "" : "s");
    if (s.HasTestCrc)
        l << QStringLiteral("Test CRC: %1").arg(Crc(s.TestCrc))
          << QStringLiteral("Copy CRC: %1%2").arg(Crc(s.CopyCrc),
                                                  s.TestCrc == s.CopyCrc ? QString()
                                                                         : QStringLiteral(" (differs: %1 ranges read securely)")
                                                                               .arg(s.DifferingWindows));
    if (s.SilencedSamples > 0)
        l << QStringLiteral("Silence: %1 samples the drive does not reach (no overread)").arg(s.SilencedSamples);
    if (s.Method != ReadMethod::Burst) {
        if (s.Suspicious.empty())
            l << QStringLiteral("Suspicious positions: none");
        else
            l << QStringLiteral("Suspicious positions: %1").arg(s.Suspicious.size());
        for (size_t i = 0; i < s.Suspicious.size() && i < kMostPositionLines; ++i)
            l << QStringLiteral("  Suspicious position %1").arg(SuspiciousText(r, i));
        if (s.Suspicious.size() > kMostPositionLines)
            l << QStringLiteral("  ... and %1 more").arg(s.Suspicious.size() - kMostPositionLines);
        l << CopyVerdict(r);
    }
    return l;
}

QStringList TraceReadLines(const TrackReport& r, const ReadOptions& options)
{
    if (r.Read.Method == ReadMethod::Burst && options.Offset == 0 && r.Read.SilencedSamples == 0)
        return {};
    return TrackReadLines(r);
}

QStringList DiscReadLines(const ReadOptions& o, const std::vector<TrackReport>& tracks)
{
    QStringList l;
    l << QStringLiteral("Read method: %1").arg(QString::fromLatin1(ReadMethodTitle(o.Method)));
    QString from = o.OffsetFromRun ? QStringLiteral("given for this run") : QStringLiteral("the drive's setting");
    if (o.StoredOffsetBad)
        from = QStringLiteral("the drive's setting is out of range, 0 used");
    if (o.Offset == 0)
        l << QStringLiteral("Read offset correction: 0 samples (%1; nothing shifted)").arg(from);
    else
        l << QStringLiteral("Read offset correction: %1 samples (%2), applied by reading the neighbouring blocks and "
                            "shifting the samples")
                 .arg(Signed(o.Offset), from);
    uint64_t silenced = 0;
    for (const TrackReport& t : tracks)
        silenced += t.Read.SilencedSamples;
    if (silenced > 0)
        l << QStringLiteral("Overread: the drive does not read the lead-in or lead-out; %1 samples are silence")
                 .arg(silenced);
    else if (o.Offset != 0)
        l << QStringLiteral("Overread: no sample lay outside what the drive reads");
    return l;
}

} // namespace extraction
