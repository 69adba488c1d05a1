// The C entry points of libwnaspi32.so.
#include "aspi/aspi.h"
#include "aspi/virtual/VirtualHost.h"

extern "C" __attribute__((visibility("default"))) uint32_t GetASPI32SupportInfo(void)
{
    return aspi::GetSupportInfo();
}

extern "C" __attribute__((visibility("default"))) uint32_t SendASPI32Command(void* srb)
{
    return aspi::SendCommand(srb);
}
