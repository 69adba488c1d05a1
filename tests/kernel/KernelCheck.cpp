// kalvo-kernelcheck: what KALVO sees of the drives of a real kernel, printed
// one value a line for the kernel test to set beside the reference tools'.
// It scans as the program does and sends the program's own commands.
//   drives                 one line per CD-ROM: letter, address, identity, read mode, TOC
//   tur D | eject D | load D | reset D
//   request D CDB-HEX LEN  a raw command: status, host status, sense bytes
//   timeout D LBA          READ (10) of one block waited for as the program
//                          waits: status, time taken, the box; then what the
//                          layer heard from the kernel when it ended it
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "aspi/aspi.h"
#include "aspi/virtual/VirtualHost.h"
#include "devices/BusScan.h"
#include "devices/DriveMapProbe.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/MessageBox.h"
#include "scsi/AspiBinding.h"
#include "scsi/AspiDevice.h"
#include "scsi/ReadModes.h"
#include "scsi/SenseInfo.h"

namespace {

CBusTables g_Tables;
platform::RecordingMessageBox g_Boxes;   // answers Yes to the reset question

const CdRomDevice* Drive(const char* letter)
{
    for (uint8_t i = 0; i < g_Tables.m_CdRomCount; ++i)
        if (g_Tables.m_CdRoms[i].m_DriveLetter == letter[0])
            return &g_Tables.m_CdRoms[i];
    std::fprintf(stderr, "kalvo-kernelcheck: no drive %s\n", letter);
    std::exit(2);
}

QString Sense(const AspiDevice& aspi)
{
    const SenseInfo s = aspi.DecodeSense();
    return QString::asprintf("%02X/%02X/%02X", s.SenseKey, s.ASC, s.ASCQ);
}

int Drives()
{
    for (uint8_t i = 0; i < g_Tables.m_CdRomCount; ++i) {
        const CdRomDevice& d = g_Tables.m_CdRoms[i];
        char node[64] = {};
        aspi::GetDeviceNode(d.m_HA, d.m_Target, d.m_LUN, node, sizeof node);
        AspiDevice aspi;
        TOCInfo toc;
        QString disc = QStringLiteral("no disc");
        if (aspi.ReadTOC(d, toc) == 1) {
            disc = QStringLiteral("tracks %1 leadout %2").arg(toc.TrackCount())
                       .arg(toc.Entries[toc.TrackCount()].Start.GetFrames());
        }
        const ReadModeInfo* mode = FindReadMode(d.m_CDRType);
        std::printf("%c|%s|%u:%u:%u|%s|%s|%s|ansi %u|atapi %d|mode %s|%s\n", d.m_DriveLetter, node, d.m_HA,
                    d.m_Target, d.m_LUN, d.m_VendorID.trimmed().toUtf8().constData(),
                    d.m_ProductID.trimmed().toUtf8().constData(), d.m_ProductVer.trimmed().toUtf8().constData(),
                    d.m_AnsiVersion, d.m_IsATAPI, mode ? mode->Name : "?", disc.toUtf8().constData());
    }
    return 0;
}

struct CAnswer {
    SRB_ExecSCSICmd m_Srb {};
    uint32_t m_Ms = 0;
};

// A command as given, through the layer, waited for as the program waits.
CAnswer Send(const CdRomDevice& d, const QString& hex, uint32_t length)
{
    const QByteArray cdb = QByteArray::fromHex(hex.toLatin1());
    static std::vector<uint8_t> buffer;   // an aborted request's buffer stays
    buffer.assign(length, 0);
    auto event = platform::CreateEvent();
    CAnswer a;
    SRB_ExecSCSICmd& srb = a.m_Srb;
    srb.SRB_Cmd = SC_EXEC_SCSI_CMD;
    srb.SRB_HaId = d.m_HA;
    srb.SRB_Target = d.m_Target;
    srb.SRB_Lun = d.m_LUN;
    srb.SRB_Flags = SRB_DIR_IN | SRB_EVENT_NOTIFY;
    srb.SRB_BufLen = length;
    srb.SRB_BufPointer = length ? buffer.data() : nullptr;
    srb.SRB_SenseLen = SENSE_LEN;
    srb.SRB_CDBLen = uint8_t(std::min<qsizetype>(cdb.size(), 16));
    srb.SRB_PostProc = event.get();
    std::copy(cdb.begin(), cdb.begin() + srb.SRB_CDBLen, srb.CDBByte);
    const uint32_t start = platform::GetTickCount();
    if (aspi::SendCommand(&srb) == SS_PENDING && event->Wait(5000) != platform::WAIT_OBJECT_0) {
        SRB_Abort abort {};
        abort.SRB_Cmd = SC_ABORT_SRB;
        abort.SRB_ToAbort = &srb;
        aspi::SendCommand(&abort);
    }
    a.m_Ms = platform::GetTickCount() - start;
    return a;
}

int Request(const CdRomDevice& d, const QString& hex, uint32_t length)
{
    const CAnswer a = Send(d, hex, length);
    QString sense;
    for (int i = 0; i < SENSE_LEN; ++i)
        sense += QString::asprintf(i ? " %02x" : "%02x", a.m_Srb.SenseArea[i]);
    std::printf("status %02X|host %02X|target %02X|sense %s\n", a.m_Srb.SRB_Status, a.m_Srb.SRB_HaStat,
                a.m_Srb.SRB_TargStat, a.m_Srb.SRB_TargStat == STATUS_CHKCOND ? sense.toUtf8().constData() : "none");
    return 0;
}

int TimeOut(const CdRomDevice& d, uint32_t lba)
{
    const CAnswer a = Send(d, QString::asprintf("28000000%04x00000100", lba & 0xFFFF), 2048);
    SenseInfo sense = DecodeSenseBytes(a.m_Srb.SenseArea, a.m_Srb.SRB_TargStat);
    sense.HaStat = a.m_Srb.SRB_HaStat;
    QString box = AspiErrorText(a.m_Srb.SRB_Status, sense, AspiErrorHeader("KalvoView", "Record", "Read CD-ROM"));
    box.replace('\n', QStringLiteral(" / ")).replace('\t', ' ');
    std::printf("status %02X|host %02X|ms %u|box %s\n", a.m_Srb.SRB_Status, a.m_Srb.SRB_HaStat, a.m_Ms,
                box.toUtf8().constData());
    std::fflush(stdout);
    // The kernel ends the command in its own time; the layer names how.
    for (int i = 0; i < 100 && aspi::Messages().empty(); ++i)
        platform::Sleep(100);
    for (const std::string& m : aspi::Messages())
        std::printf("layer: %s\n", m.c_str());
    if (aspi::Messages().empty())
        std::printf("layer: the kernel's late answer came without a host error and was dropped\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("BRELLWICK"));
    QCoreApplication::setApplicationName(QStringLiteral("KALVO"));
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fputs("usage: kalvo-kernelcheck drives | tur|eject|load|reset D | request D CDB-HEX LEN | timeout D LBA\n",
                   stderr);
        return 2;
    }
    platform::SetMessageBoxHandler(&g_Boxes);
    g_SendASPI32Command = aspi::SendCommand;
    const uint32_t info = aspi::GetSupportInfo();
    g_Tables.m_HostAdapterCount = (info >> 8) == SS_COMP ? uint8_t(info & 0xFF) : 0;
    RefreshDriveMap(g_Tables.m_HostAdapterCount, aspi::GetDeviceNode);
    ScanBus(g_Tables, nullptr);

    const QString command = args[0];
    if (command == "drives")
        return Drives();
    if (args.size() < 2)
        return 2;
    const CdRomDevice& d = *Drive(argv[2]);
    AspiDevice aspi;
    int status = 0;
    if (command == "tur")
        status = aspi.TestUnitReady(d);
    else if (command == "eject" || command == "load")
        status = aspi.LoadEject(d, command == "load");
    else if (command == "reset")
        status = aspi.ResetDevice(d);
    else if (command == "caps") {
        CdRomDevice copy = d;
        copy.m_ModeType = 1;
        CapabilitiesInfo caps;
        status = aspi.ReadCapabilities(copy, caps);
        std::printf("caps valid %d cdr %d cdda %d haStat %02X\n", caps.Valid, caps.CDRRead, caps.CDDASupported,
                    aspi.m_SRB.SRB_HaStat);
    } else if (command == "request" && args.size() >= 4)
        return Request(d, args[2], args[3].toUInt());
    else if (command == "timeout" && args.size() >= 3)
        return TimeOut(d, args[2].toUInt());
    else
        return 2;
    std::printf("status %02X|sense %s\n", status, Sense(aspi).toUtf8().constData());
    return 0;
}
