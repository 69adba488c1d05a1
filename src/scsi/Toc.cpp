#include "scsi/Toc.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "scsi/AspiDevice.h"
#include "scsi/BigEndian.h"

namespace {

constexpr int kTocResponseSize = 4 + 100 * 8;   // header + 100 descriptors
// The last address a time mm:ss:ff can give (99:59:74 with the 2 seconds
// before LBA 0): the model keeps minutes in 8 bits, and no disc is longer.
constexpr int32_t kLastTocLba = 100 * kFramesPerMinute - 1 - kLbaOffset;
// Lead-out (1:30) and lead-in (1:00) of the first session: they lie between
// the end of its last audio track and the next session's first track.
constexpr int32_t kSessionLeadOutIn = (90 + 60) * kFramesPerSecond;
constexpr uint32_t kReadyPollMs = 500;
constexpr uint32_t kReadyWaitMs = 6000;

int32_t DescriptorLba(const uint8_t* response, int i)
{
    return static_cast<int32_t>(Be32(response + 4 + 8 * i + 4));
}

bool BecomingReady(const SenseInfo& sense)
{
    return sense.ASC == 0x04 && (sense.ASCQ == 0x01 || sense.ASCQ == 0x03);
}

} // namespace

QString CheckTocResponse(const uint8_t* response, int size)
{
    const int firstTrack = response[2];
    const int lastTrack = response[3];
    if (lastTrack < firstTrack)
        return QStringLiteral("The last track number (%1) is below the first (%2).").arg(lastTrack).arg(firstTrack);
    const int descriptors = lastTrack - firstTrack + 2;   // tracks and lead-out
    if (descriptors > kMaxTocEntries)
        return QStringLiteral("It claims %1 tracks; at most %2 can be held.").arg(descriptors - 1).arg(kMaxTocEntries - 1);
    // Drives get the header's data length wrong, so it is not trusted: the
    // answer carries what the request returned (at most the buffer). What a
    // drive left out reads as zeros and fails the order check below.
    const int carried = std::max(size - 4, 0) / 8;
    if (descriptors > carried)
        return QStringLiteral("It claims %1 tracks, which need %2 descriptors with the lead-out, but carries only %3.")
            .arg(descriptors - 1)
            .arg(descriptors)
            .arg(carried);
    for (int i = 0; i < descriptors; ++i) {
        const int32_t lba = DescriptorLba(response, i);
        if (lba < 0 || (i > 0 && lba <= DescriptorLba(response, i - 1)))
            return QStringLiteral("The start addresses of its tracks run backwards (entry %1).").arg(i + 1);
        if (lba > kLastTocLba)
            return QStringLiteral("The start address of entry %1 lies beyond 99:59.74.").arg(i + 1);
    }
    return QString();
}

void ModelToc(const uint8_t* response, TOCInfo& toc)
{
    toc.First = 0;
    toc.Last = static_cast<uint8_t>(response[3] - response[2]);
    toc.FirstNumber = response[2];
    for (int i = 0; i <= toc.Last + 1; ++i) {
        const uint8_t ctl = response[4 + 8 * i + 1];
        TOCEntry& e = toc.Entries[i];
        e.Control = ctl;
        e.CopyPermitted = (ctl & 2) != 0;
        e.Audio = (ctl & 4) == 0;
        e.Number = static_cast<uint8_t>(i);
        e.Start.SetFrames(DescriptorLba(response, i));
        if (e.Audio)
            e.Start.AddFrames(kLbaOffset);
    }
    for (int i = 0; i <= toc.Last; ++i) {
        TOCEntry& e = toc.Entries[i];
        const TOCEntry& next = toc.Entries[i + 1];
        e.End.SetFrames(next.Start.GetFrames() - 1);
        if (e.Audio && !next.Audio) {
            // A data track's address is its LBA: the audio ends before the
            // 2:32.00 gap to a data session, else where the data begins.
            if (next.Start.GetFrames() > e.Start.GetFrames() + kSessionLeadOutIn)
                e.End.AddFrames(-kSessionLeadOutIn);
            else
                e.End.AddFrames(kLbaOffset);
        }
        e.Length.SetDifference(e.End, e.Start);
        e.Length.AddFrames(1);
    }
}

int AspiDevice::ReadTOC(CdRomDevice dev, TOCInfo& toc)
{
    int status = TestUnitReady(dev);
    if (status != 1) {
        if (BecomingReady(DecodeSense())) {
            platform::Clock& clock = platform::GetClock();
            const uint32_t t0 = clock.TickCount();
            for (uint32_t next = kReadyPollMs;; next += kReadyPollMs) {
                const uint32_t elapsed = clock.TickCount() - t0;
                if (elapsed < next)
                    clock.Sleep(next - elapsed);
                if (clock.TickCount() - t0 >= kReadyWaitMs)
                    break;
                status = TestUnitReady(dev);
                if (status == 1)
                    break;
            }
        }
        if (status != 1) {
            ShowAspiError(status, "AspiDevice", "ReadTOC", "TestUnitReady");
            return -2;
        }
    }

    AspiEvent ev;
    if (!ev.Create())
        return -1;
    toc.Clear();

    uint8_t response[kTocResponseSize] = {};
    uint8_t cdb[10] = {SCSIOP_READ_TOC};
    PutBe16(cdb + 7, kTocResponseSize);
    status = Run(ev, dev, cdb, SRB_DIR_IN | SRB_EVENT_NOTIFY, response, kTocResponseSize);
    if (status != 1) {
        toc.First = toc.Last = kTocInvalid;
        ShowAspiError(status, "AspiDevice", "ReadTOC", "ExecSCSICmd");
        return status;
    }

    // The pass-through reports no transfer count: the whole buffer is what returned.
    const QString problem = CheckTocResponse(response, kTocResponseSize);
    if (!problem.isEmpty()) {
        toc.First = toc.Last = kTocInvalid;
        platform::MessageBox(QStringLiteral("The drive reported a table of contents that cannot be right:\n%1\n\n"
                                            "The disc's tracks could not be read.")
                                 .arg(problem),
                             QString::fromLatin1(kErrorCaption), platform::MB_ICONERROR);
        return kTocRefused;
    }
    ModelToc(response, toc);
    return 1;
}
