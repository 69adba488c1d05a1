#pragma once
// Select CD-ROM's Find Offset: the drive's read offset found with the
// AccurateRip database on the disc in the drive, shown in a box whose OK
// stores it as the drive's ReadOffset. The window stays painted while the
// database is asked.
struct CdRomDevice;

// platform::IDOK when an offset was stored, else IDCANCEL.
int RunFindOffset(const CdRomDevice& dev);
