/*
 * The SCSI pass-through interface shared by the program and libwnaspi32.so:
 * request blocks, command codes, flags and status values, byte-packed.
 *
 * Pointers are 64 bits wide here; the blocks keep their sizes (60, 84, 64
 * bytes) and the sense area of SRB_ExecSCSICmd stays at byte 64 by taking
 * the extra pointer bytes from the reserved fields.
 *
 * Completion: an SC_EXEC_SCSI_CMD or SC_RESET_DEV request with
 * SRB_EVENT_NOTIFY may return SS_PENDING; the layer then finishes it on a
 * worker thread, writes SRB_Status (and the data buffer, sense area and
 * SRB_TargStat) and signals SRB_PostProc, which holds a platform::Event*
 * (the layer calls its Set()).
 *
 * SRB_Status is the last thing the layer writes into a finished block, and it
 * reads nothing from the block after it: a caller that polls the status may
 * free the block as soon as it reads a final status. The event is signalled
 * just after, so a caller that asked for SRB_EVENT_NOTIFY keeps its event
 * until the wait ends (or the request was aborted).
 *
 * Abandoned requests: a caller that stops waiting sends SC_ABORT_SRB with
 * SRB_ToAbort = the pending block. When SendASPI32Command returns from the
 * abort, the layer has let go of that block and its buffer: it never writes
 * them again and never signals its event. An aborted request's SRB_Status
 * stays SS_PENDING, except a real drive's request the layer has given up
 * waiting for (4.5 s passed: the caller's 5 s wait and the layer's ran out
 * together, as after the machine was suspended): the abort ends it as the
 * time-out it is, SS_ERR with HASTAT_TIMEOUT, before it returns. Aborting a
 * request that already completed is harmless (SS_COMP, nothing changes).
 */
#ifndef KALVO_ASPI_H
#define KALVO_ASPI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Commands */
#define SC_HA_INQUIRY 0x00
#define SC_GET_DEV_TYPE 0x01
#define SC_EXEC_SCSI_CMD 0x02
#define SC_ABORT_SRB 0x03
#define SC_RESET_DEV 0x04

/* Flags */
#define SRB_DIR_IN 0x08
#define SRB_DIR_OUT 0x10
#define SRB_EVENT_NOTIFY 0x40

/* Status */
#define SS_PENDING 0x00
#define SS_COMP 0x01
#define SS_ABORTED 0x02
#define SS_ABORT_FAIL 0x03
#define SS_ERR 0x04
#define SS_INVALID_CMD 0x80
#define SS_INVALID_HA 0x81
#define SS_NO_DEVICE 0x82
#define SS_INVALID_SRB 0xE0
#define SS_FAILED_INIT 0xE4
#define SS_ASPI_IS_BUSY 0xE5
#define SS_BUFFER_TOO_BIG 0xE6
#define SS_NO_ADAPTERS 0xE8

/* Host adapter status (SRB_HaStat) */
#define HASTAT_OK 0x00
#define HASTAT_TIMEOUT 0x09              /* no answer in time */
#define HASTAT_COMMAND_TIMEOUT 0x0B      /* the command was aborted */
#define HASTAT_MESSAGE_REJECT 0x0D
#define HASTAT_BUS_RESET 0x0E
#define HASTAT_PARITY_ERROR 0x0F
#define HASTAT_REQUEST_SENSE_FAILED 0x10
#define HASTAT_SEL_TO 0x11               /* no such drive, or it is gone */
#define HASTAT_DO_DU 0x12
#define HASTAT_BUS_FREE 0x13             /* the connection to the drive broke */
#define HASTAT_PHASE_ERR 0x14            /* any other failure of the host */

/* Target status (SRB_TargStat) */
#define STATUS_GOOD 0x00
#define STATUS_CHKCOND 0x02
#define STATUS_BUSY 0x08

/* Peripheral device types */
#define DTYPE_DASD 0x00
#define DTYPE_CDROM 0x05
#define DTYPE_UNKNOWN 0x1F

#define SENSE_LEN 18

#pragma pack(push, 1)

typedef struct {
    uint8_t SRB_Cmd;        /* SC_HA_INQUIRY */
    uint8_t SRB_Status;
    uint8_t SRB_HaId;
    uint8_t SRB_Flags;
    uint32_t SRB_Hdr_Rsvd;
    uint8_t HA_Count;
    uint8_t HA_SCSI_ID;
    uint8_t HA_ManagerId[16];
    uint8_t HA_Identifier[16];
    uint8_t HA_Unique[16];
    uint16_t HA_Rsvd1;
} SRB_HAInquiry;

typedef struct {
    uint8_t SRB_Cmd;        /* SC_GET_DEV_TYPE */
    uint8_t SRB_Status;
    uint8_t SRB_HaId;
    uint8_t SRB_Flags;
    uint32_t SRB_Hdr_Rsvd;
    uint8_t SRB_Target;
    uint8_t SRB_Lun;
    uint8_t SRB_DeviceType;
    uint8_t SRB_Rsvd1;
} SRB_GDEVBlock;

typedef struct {
    uint8_t SRB_Cmd;        /* SC_EXEC_SCSI_CMD */
    uint8_t SRB_Status;
    uint8_t SRB_HaId;
    uint8_t SRB_Flags;
    uint32_t SRB_Hdr_Rsvd;
    uint8_t SRB_Target;
    uint8_t SRB_Lun;
    uint16_t SRB_Rsvd1;
    uint32_t SRB_BufLen;
    uint8_t* SRB_BufPointer;
    uint8_t SRB_SenseLen;
    uint8_t SRB_CDBLen;
    uint8_t SRB_HaStat;
    uint8_t SRB_TargStat;
    void* SRB_PostProc;     /* platform::Event* */
    uint8_t SRB_Rsvd2[12];
    uint8_t CDBByte[16];
    uint8_t SenseArea[SENSE_LEN + 2];
} SRB_ExecSCSICmd;

typedef struct {
    uint8_t SRB_Cmd;        /* SC_ABORT_SRB */
    uint8_t SRB_Status;
    uint8_t SRB_HaId;
    uint8_t SRB_Flags;
    uint32_t SRB_Hdr_Rsvd;
    void* SRB_ToAbort;
} SRB_Abort;

typedef struct {
    uint8_t SRB_Cmd;        /* SC_RESET_DEV */
    uint8_t SRB_Status;
    uint8_t SRB_HaId;
    uint8_t SRB_Flags;
    uint32_t SRB_Hdr_Rsvd;
    uint8_t SRB_Target;
    uint8_t SRB_Lun;
    uint8_t SRB_Rsvd1[12];
    uint8_t SRB_HaStat;
    uint8_t SRB_TargStat;
    void* SRB_PostProc;     /* platform::Event* */
    uint8_t SRB_Rsvd2[28];
    uint8_t SRB_Pad[4];
} SRB_BusDeviceReset;

#pragma pack(pop)

/* Entry points. GetASPI32SupportInfo: bits 8-15 status (SS_COMP or
 * SS_NO_ADAPTERS), bits 0-7 the number of host adapters. */
typedef uint32_t (*PFN_GetASPI32SupportInfo)(void);
typedef uint32_t (*PFN_SendASPI32Command)(void* srb);

uint32_t GetASPI32SupportInfo(void);
uint32_t SendASPI32Command(void* srb);

/* Optional entry point (look it up by name; older layers lack it): the
 * device node of a drive, such as "/dev/sg1". Returns the node's length, or
 * 0 for a virtual drive or an unknown address. Like snprintf, it writes at
 * most size - 1 characters and a NUL into buf; a return value of size or
 * more means the node was cut. */
typedef uint32_t (*PFN_GetASPI32DeviceNode)(uint8_t ha, uint8_t target, uint8_t lun, char* buf, uint32_t size);

uint32_t GetASPI32DeviceNode(uint8_t ha, uint8_t target, uint8_t lun, char* buf, uint32_t size);

/* Optional entry point (look it up by name; older layers lack it): the
 * layer's messages for the user about its configuration and devices (lines of
 * virtual-drives.ini it cannot use, device nodes it may not open), numbered
 * from 0 in the order they arose. Writes message index into buf like
 * snprintf and returns its length; 0 when there is no such message. *ha,
 * *target and *lun (each may be NULL) receive the drive the message concerns;
 * 0xFF in target (and lun) for a message about a whole host adapter, 0xFF in
 * all three for one that concerns no adapter. */
typedef uint32_t (*PFN_GetASPI32Message)(uint32_t index, uint8_t* ha, uint8_t* target, uint8_t* lun, char* buf,
                                         uint32_t size);

uint32_t GetASPI32Message(uint32_t index, uint8_t* ha, uint8_t* target, uint8_t* lun, char* buf, uint32_t size);

/* Optional entry point (look it up by name; older layers lack it): digital
 * playback of a real drive. With on = 1 (the default of every real drive)
 * the layer answers PLAY AUDIO MSF, PLAY AUDIO (10), PAUSE/RESUME, STOP
 * PLAY/SCAN and READ SUB-CHANNEL's current position itself, as the drive
 * would, and plays by reading the blocks with readCommand (BEh READ CD, D8h
 * or D4h; any other value: BEh) and sending them to the desktop's sound
 * server; a read, seek, eject or reset ends such a play. earlyRelative = 1:
 * the relative address is reported 150 blocks early, as by the ATAPI drives
 * a caller corrects for. With on = 0 the drive plays through its own audio
 * output. Returns 1 for a real drive, 0 for a virtual drive (it always plays
 * to the sound server) or an unknown address. */
typedef uint32_t (*PFN_SetASPI32DigitalPlayback)(uint8_t ha, uint8_t target, uint8_t lun, uint8_t on,
                                                 uint8_t readCommand, uint8_t earlyRelative);

uint32_t SetASPI32DigitalPlayback(uint8_t ha, uint8_t target, uint8_t lun, uint8_t on, uint8_t readCommand,
                                  uint8_t earlyRelative);

/* Optional entry point (look it up by name; older layers lack it): the disc
 * image a virtual drive holds: the path of its .cue sheet, "built-in demo
 * disc", or "no disc" for an empty tray. Returns the text's length, 0 for a
 * real drive or an unknown address; writes buf like GetASPI32DeviceNode. */
typedef uint32_t (*PFN_GetASPI32DeviceImage)(uint8_t ha, uint8_t target, uint8_t lun, char* buf, uint32_t size);

uint32_t GetASPI32DeviceImage(uint8_t ha, uint8_t target, uint8_t lun, char* buf, uint32_t size);

/* Optional entry point (look it up by name; older layers lack it): puts the
 * .cue image at path (UTF-8) into the virtual drive at the address, in
 * memory only: virtual-drives.ini is not changed, and the drive holds it
 * until the layer is unloaded or another image is put in. Returns SS_COMP,
 * or SS_ERR with the reason written into error like snprintf. */
typedef uint32_t (*PFN_LoadASPI32DiscImage)(uint8_t ha, uint8_t target, uint8_t lun, const char* path, char* error,
                                            uint32_t size);

uint32_t LoadASPI32DiscImage(uint8_t ha, uint8_t target, uint8_t lun, const char* path, char* error, uint32_t size);

#ifdef __cplusplus
}

static_assert(sizeof(SRB_HAInquiry) == 60, "SRB_HAInquiry is 60 bytes");
static_assert(sizeof(SRB_ExecSCSICmd) == 84, "SRB_ExecSCSICmd is 84 bytes");
static_assert(offsetof(SRB_ExecSCSICmd, SenseArea) == 64, "sense area at byte 64");
static_assert(offsetof(SRB_ExecSCSICmd, CDBByte) == 48, "CDB at byte 48");
static_assert(sizeof(SRB_BusDeviceReset) == 64, "SRB_BusDeviceReset is 64 bytes");
#endif

#endif
