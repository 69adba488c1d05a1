#include "scsi/Msf.h"

#include <cstdio>

void MSF::SetFrames(int32_t n)
{
    if (n < 0)
        return;
    const int32_t min = n / 4500;
    m_Min = static_cast<uint8_t>(min);
    n -= min * 4500;
    m_Sec = static_cast<uint8_t>(n / 75);
    m_Frame = static_cast<uint8_t>(n - m_Sec * 75);
}

const char* MSF::Format() const
{
    thread_local char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u.%02u", unsigned(m_Min), unsigned(m_Sec), unsigned(m_Frame));
    return text;
}

QString MSF::FormatString() const
{
    return QString::asprintf("%02u:%02u.%02u", unsigned(m_Min), unsigned(m_Sec), unsigned(m_Frame));
}
