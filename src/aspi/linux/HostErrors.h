#pragma once
// What the kernel says when it, not the drive, ended a command: the host
// byte of SG_IO (DID_*), the driver byte's time-out and the ioctl's errno,
// each mapped to the layer's host status with the kernel's name and cause.
#include <cstdint>
#include <string>

namespace aspi {

struct CHostError {
    uint8_t m_HaStat = 0;     // HASTAT_*
    std::string m_Cause;      // "DID_ERROR (an internal error of the host adapter's driver)"
};

// The host byte of an SG_IO answer (not DID_OK).
CHostError HostByteError(uint8_t hostStatus);
// An SG_IO ioctl that failed with errno err (positive).
CHostError IoctlError(int err);
// The kernel's own time-out (DRIVER_TIMEOUT in the driver byte).
CHostError DriverTimeOut();

} // namespace aspi
