// Drive personalities: what the INQUIRY says, which audio reads the drive
// takes, and what its capabilities page reports.
#include <strings.h>

#include "aspi/virtual/VirtualHost.h"

namespace aspi {

namespace {

// An old SCSI-2 drive: no capabilities page, vendor reads.
CPersonality Scsi(const char* vendor, const char* product, const char* revision)
{
    CPersonality p;
    p.m_Vendor = vendor;
    p.m_Product = product;
    p.m_Revision = revision;
    p.m_AnsiVersion = 2;
    p.m_InquiryFlags = 0x10;    // synchronous transfer
    p.m_ReadBE = false;
    p.m_Read10 = true;
    p.m_HasCapabilities = false;
    return p;
}

struct Preset {
    const char* m_Name;
    CPersonality (*m_Make)();
};

const Preset kPresets[] = {
    {"MMC", [] { return CPersonality(); }},
    {"ATAPI", [] {
         CPersonality p;
         p.m_Vendor = "KALVO";
         p.m_Product = "ATAPI CD-ROM";
         p.m_CddaCommands = false;
         p.m_StreamAccurate = false;
         p.m_AtapiQuirk = true;
         return p;
     }},
    {"SONY", [] {
         CPersonality p = Scsi("SONY", "CD-ROM CDU-76S", "1.1c");
         p.m_ReadD8 = true;
         return p;
     }},
    {"NEC", [] {
         CPersonality p = Scsi("NEC", "CD-ROM DRIVE:502", "3.0");
         p.m_ReadD4 = true;
         return p;
     }},
    {"TOSHIBA", [] {
         CPersonality p = Scsi("TOSHIBA", "CD-ROM XM-6201TA", "1037");
         p.m_AudioDensity = 0x82;
         return p;
     }},
    {"PHILIPS", [] {
         CPersonality p = Scsi("PHILIPS", "CDD2600", "1.07");
         p.m_ByteSwap = true;
         return p;
     }},
    {"PHILIPS2", [] {
         CPersonality p = Scsi("PHILIPS", "CDD3610 CD-R/RW", "3.01");
         p.m_ReadD8 = true;
         return p;
     }},
    {"YAMAHA", [] {
         CPersonality p = Scsi("YAMAHA", "CRW4416S", "1.0j");
         p.m_ReadD8 = true;
         return p;
     }},
};

} // namespace

CPersonality PersonalityPreset(const std::string& name, bool* known)
{
    for (const Preset& p : kPresets)
        if (strcasecmp(p.m_Name, name.c_str()) == 0) {
            if (known)
                *known = true;
            return p.m_Make();
        }
    if (known)
        *known = false;
    return CPersonality();
}

} // namespace aspi
