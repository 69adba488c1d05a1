#include "aspi/linux/HostErrors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "aspi/aspi.h"

namespace aspi {

namespace {

struct HostByte {
    uint8_t m_Did;
    const char* m_Name;
    uint8_t m_HaStat;
    const char* m_Cause;
};

// The host bytes of include/scsi/scsi_status.h.
constexpr HostByte kHostBytes[] = {
    {0x01, "DID_NO_CONNECT", HASTAT_SEL_TO, "the drive could not be reached"},
    {0x02, "DID_BUS_BUSY", HASTAT_PHASE_ERR, "the bus stayed busy"},
    {0x03, "DID_TIME_OUT", HASTAT_TIMEOUT, "the kernel's time-out for the command ran out"},
    {0x04, "DID_BAD_TARGET", HASTAT_SEL_TO, "no drive at this address"},
    {0x05, "DID_ABORT", HASTAT_COMMAND_TIMEOUT, "the kernel aborted the command"},
    {0x06, "DID_PARITY", HASTAT_PARITY_ERROR, "a parity error on the bus"},
    {0x07, "DID_ERROR", HASTAT_PHASE_ERR, "an internal error of the host adapter's driver"},
    {0x08, "DID_RESET", HASTAT_BUS_RESET, "the bus or the drive was reset"},
    {0x09, "DID_BAD_INTR", HASTAT_PHASE_ERR, "an interrupt nobody expected"},
    {0x0A, "DID_PASSTHROUGH", HASTAT_PHASE_ERR, "the command was passed through without a result"},
    {0x0B, "DID_SOFT_ERROR", HASTAT_PHASE_ERR, "the driver asks to retry the command"},
    {0x0C, "DID_IMM_RETRY", HASTAT_PHASE_ERR, "the driver asks to retry the command at once"},
    {0x0D, "DID_REQUEUE", HASTAT_PHASE_ERR, "the driver asks to queue the command again"},
    {0x0E, "DID_TRANSPORT_DISRUPTED", HASTAT_BUS_FREE, "the connection to the drive was disrupted"},
    {0x0F, "DID_TRANSPORT_FAILFAST", HASTAT_BUS_FREE, "the connection to the drive is lost"},
    {0x10, "DID_TARGET_FAILURE", HASTAT_PHASE_ERR, "the drive failed the command for good"},
    {0x11, "DID_NEXUS_FAILURE", HASTAT_PHASE_ERR, "the drive is reserved by another host"},
    {0x12, "DID_ALLOC_FAILURE", HASTAT_PHASE_ERR, "the kernel ran out of memory for the command"},
    {0x13, "DID_MEDIUM_ERROR", HASTAT_PHASE_ERR, "a medium error the driver cannot recover from"},
    {0x14, "DID_TRANSPORT_MARGINAL", HASTAT_BUS_FREE, "the connection to the drive is unreliable"},
};

struct Errno {
    int m_Err;
    uint8_t m_HaStat;
};

constexpr Errno kErrnos[] = {
    {ENODEV, HASTAT_SEL_TO}, {ENXIO, HASTAT_SEL_TO}, {ETIMEDOUT, HASTAT_TIMEOUT},
    {EIO, HASTAT_PHASE_ERR}, {ENOMEM, HASTAT_PHASE_ERR}, {EBUSY, HASTAT_PHASE_ERR},
};

} // namespace

CHostError HostByteError(uint8_t hostStatus)
{
    for (const HostByte& h : kHostBytes)
        if (h.m_Did == hostStatus)
            return {h.m_HaStat, std::string(h.m_Name) + " (" + h.m_Cause + ")"};
    char text[64];
    std::snprintf(text, sizeof text, "host status 0x%02X (not known to this program)", unsigned(hostStatus));
    return {HASTAT_PHASE_ERR, text};
}

CHostError IoctlError(int err)
{
    // Refusals of the kernel itself (a command a read-only node does not
    // pass, a transfer too long) have no host status: the drive never saw them.
    uint8_t haStat = HASTAT_OK;
    for (const Errno& e : kErrnos)
        if (e.m_Err == err)
            haStat = e.m_HaStat;
    return {haStat, std::string("an SG_IO error (") + std::strerror(err) + ")"};
}

CHostError DriverTimeOut()
{
    return {HASTAT_TIMEOUT, "DRIVER_TIMEOUT (the kernel's time-out for the command ran out)"};
}

} // namespace aspi
