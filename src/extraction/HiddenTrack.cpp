#include "extraction/HiddenTrack.h"

#include "extraction/TrackExtractor.h"
#include "scsi/AspiDevice.h"
#include "scsi/Toc.h"

#include <algorithm>
#include <vector>

namespace extraction {

uint32_t HiddenTrackBlocks(const TOCInfo& toc)
{
    if (toc.TrackCount() == 0 || !toc.Entries[0].Audio)
        return 0;
    const int32_t lba = toc.Entries[0].Start.GetFrames() - kLbaOffset;
    return lba >= static_cast<int32_t>(kHiddenTrackMinBlocks) ? static_cast<uint32_t>(lba) : 0;
}

uint32_t FindHiddenTrack(AspiDevice& device, const CdRomDevice& dev, const TOCInfo& toc)
{
    const uint32_t blocks = HiddenTrackBlocks(toc);
    if (blocks == 0)
        return 0;
    std::vector<uint8_t> buffer(size_t(kMaxSectorsPerRead) * kSectorBytes);
    bool sound = false;
    bool read = true;
    device.SetAudioReadMode(dev, true);
    for (uint32_t lba = 0; lba < blocks && read && !sound; lba += kMaxSectorsPerRead) {
        const int n = static_cast<int>(std::min<uint32_t>(kMaxSectorsPerRead, blocks - lba));
        read = device.ReadCD(dev, lba, n, buffer.data()) == 1;
        sound = read && std::any_of(buffer.begin(), buffer.begin() + n * kSectorBytes, [](uint8_t b) { return b != 0; });
    }
    device.SetAudioReadMode(dev, false);
    return sound ? blocks : 0;
}

} // namespace extraction
