// The C entry points of libwnaspi32.so.
#include "aspi/aspi.h"
#include "aspi/Layer.h"
#include "aspi/virtual/VirtualHost.h"

extern "C" __attribute__((visibility("default"))) uint32_t GetASPI32SupportInfo(void)
{
    return aspi::GetSupportInfo();
}

extern "C" __attribute__((visibility("default"))) uint32_t SendASPI32Command(void* srb)
{
    return aspi::SendCommand(srb);
}

extern "C" __attribute__((visibility("default"))) uint32_t GetASPI32DeviceNode(uint8_t ha, uint8_t target, uint8_t lun,
                                                                              char* buf, uint32_t size)
{
    return aspi::GetDeviceNode(ha, target, lun, buf, size);
}

extern "C" __attribute__((visibility("default"))) uint32_t SetASPI32DigitalPlayback(uint8_t ha, uint8_t target,
                                                                                   uint8_t lun, uint8_t on,
                                                                                   uint8_t readCommand,
                                                                                   uint8_t earlyRelative)
{
    return aspi::SetDigitalPlayback(ha, target, lun, on, readCommand, earlyRelative);
}

extern "C" __attribute__((visibility("default"))) uint32_t GetASPI32DeviceImage(uint8_t ha, uint8_t target, uint8_t lun,
                                                                               char* buf, uint32_t size)
{
    return aspi::GetDeviceImage(ha, target, lun, buf, size);
}

extern "C" __attribute__((visibility("default"))) uint32_t LoadASPI32DiscImage(uint8_t ha, uint8_t target, uint8_t lun,
                                                                              const char* path, char* error,
                                                                              uint32_t size)
{
    return aspi::LoadDiscImage(ha, target, lun, path, error, size);
}

extern "C" __attribute__((visibility("default"))) uint32_t GetASPI32Message(uint32_t index, uint8_t* ha, uint8_t* target,
                                                                           uint8_t* lun, char* buf, uint32_t size)
{
    return aspi::GetMessage(index, ha, target, lun, buf, size);
}
