#include "extraction/ReadOffset.h"

#include "settings/SettingsTable.h"

namespace extraction {

bool ValidReadOffset(long samples) { return samples >= -kMaxReadOffset && samples <= kMaxReadOffset; }

int DriveReadOffset(const CdRomDevice& dev, bool* valid)
{
    const int stored = settings::DriveReadOffset.Read(dev.m_Section);
    const bool ok = ValidReadOffset(stored);
    if (valid)
        *valid = ok;
    return ok ? stored : 0;
}

bool SetDriveReadOffset(const CdRomDevice& dev, int samples)
{
    if (!ValidReadOffset(samples))
        return false;
    settings::DriveReadOffset.Write(dev.m_Section, samples);
    return true;
}

} // namespace extraction
