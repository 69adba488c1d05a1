#include "scsi/SenseInfo.h"

#include "platform/MessageBox.h"
#include "scsi/AspiDevice.h"

const char* const kAspiErrorCaption = "KALVO detected an ASPI-error";
const char* const kErrorCaption = "KALVO detected an error";

namespace {

const char* const kSenseKeyNames[16] = {
    "No Sense", "Recovered Error", "Not Ready", "Medium Error",
    "Hardware Error", "Illegal Request", "Unit Attention", "Data Protect",
    "Blank Check", "Vendor Specific", "Copy Aborted", "Aborted Command",
    "Equal", "Volume Overflow", "Miscompare", "",
};

constexpr int kAnyAscq = -1;

struct AscText {
    uint8_t asc;
    int ascq;   // kAnyAscq: not compared
    const char* text;
};

const AscText kAscTexts[] = {
    {0x02, 0x00, "NO SEEK COMPLETE"},
    {0x11, 0x00, "UNRECOVERED READ ERROR"},
    {0x20, 0x00, "INVALID COMMAND OPERATION CODE"},
    {0x24, 0x00, "INVALID FIELD IN CDB"},
    {0x3A, kAnyAscq, "MEDIUM NOT PRESENT"},
    {0x64, 0x00, "ILLEGAL MODE FOR THIS TRACK"},
};

const AscText kNotReadyTexts[] = {
    {0x04, 0x01, "Logical unit is in process of becoming ready.\nTry again later!"},
    {0x04, 0x03, "Logical unit not ready.\nTry again later!"},
    {0x28, 0x00, "Not ready to ready transition (Medium may have changed)\nTry again later!"},
    {0x3A, kAnyAscq, "No CD-ROM in drive"},
};

struct HostStatus {
    uint8_t haStat;
    const char* text;
};

const HostStatus kHostStatusTexts[] = {
    {HASTAT_TIMEOUT, "the drive did not answer within 5 s"},
    {HASTAT_COMMAND_TIMEOUT, "the command was aborted"},
    {HASTAT_MESSAGE_REJECT, "message rejected"},
    {HASTAT_BUS_RESET, "the bus or the drive was reset"},
    {HASTAT_PARITY_ERROR, "parity error"},
    {HASTAT_REQUEST_SENSE_FAILED, "the sense data could not be read"},
    {HASTAT_SEL_TO, "the drive is not there (selection time-out)"},
    {HASTAT_DO_DU, "data overrun or underrun"},
    {HASTAT_BUS_FREE, "the connection to the drive broke"},
    {HASTAT_PHASE_ERR, "the host adapter failed the command"},
};

template <size_t N>
const char* Lookup(const AscText (&table)[N], uint8_t asc, uint8_t ascq)
{
    for (const AscText& row : table)
        if (row.asc == asc && (row.ascq == kAnyAscq || row.ascq == ascq))
            return row.text;
    return "";
}

} // namespace

SenseInfo DecodeSenseBytes(const uint8_t* sense, uint8_t targStat)
{
    SenseInfo info;
    info.ErrorCode = sense[0] & 0x7F;
    info.SenseKey = sense[2] & 0x0F;
    info.ASC = sense[12];
    info.ASCQ = sense[13];
    info.TargStat = targStat;
    info.KeyName = QString::fromLatin1(kSenseKeyNames[info.SenseKey]);
    info.ASCText = QString::fromLatin1(Lookup(kAscTexts, info.ASC, info.ASCQ));
    return info;
}

QString HostStatusText(uint8_t haStat)
{
    if (haStat == HASTAT_OK)
        return QString();
    for (const HostStatus& h : kHostStatusTexts)
        if (h.haStat == haStat)
            return QString::fromLatin1(h.text);
    return QStringLiteral("host adapter status not known to this program");
}

QString ShortNotReadyText(uint8_t asc, uint8_t ascq)
{
    return QString::fromLatin1(Lookup(kNotReadyTexts, asc, ascq));
}

QString AspiErrorHeader(const QString& module, const QString& function, const QString& action)
{
    return QStringLiteral("Modul: \t\t%1\nFunction: \t\t%2\nAction: \t\t%3\n\n").arg(module, function, action);
}

QString AspiErrorText(int status, const SenseInfo& sense, const QString& header, bool allowShort)
{
    if (allowShort) {
        const QString shortText = ShortNotReadyText(sense.ASC, sense.ASCQ);
        if (!shortText.isEmpty())
            return shortText;
    }
    QString text = header;
    text += QStringLiteral("An error occured during execution of an ASPI-Command!\n\n");
    text += QString::asprintf("ASPI-Status:\t%02X\n", unsigned(status));
    if (sense.HaStat != HASTAT_OK)
        text += QString::asprintf("Host-Status:\t%02X - ", unsigned(sense.HaStat)) + HostStatusText(sense.HaStat) + "\n";
    text += QString::asprintf("Target-Status:\t%02X\n\n", unsigned(sense.TargStat));
    text += QString::asprintf("Error-Code\t%2X\nSense-Key\t%02X - ", unsigned(sense.ErrorCode), unsigned(sense.SenseKey));
    text += sense.KeyName + QStringLiteral("\n");
    text += QString::asprintf("ASC\t\t%02X\nASCQ\t\t%02X\n\n", unsigned(sense.ASC), unsigned(sense.ASCQ));
    if (!sense.ASCText.isEmpty())
        text += QStringLiteral("Error Description\t") + sense.ASCText;
    return text;
}

int ReportError(const QString& module, const QString& function, const QString& action, int number)
{
    // One arg() call per part: a chained arg() would replace a "%1" inside the
    // action text (a file name) instead of the number's place holder.
    const QString text = QStringLiteral("Modul: \t\t%1\nFunction: \t\t%2\n").arg(module, function)
        + QStringLiteral("Action: \t\t%1\nErrornumber: \t%2\n\n").arg(action, QString::number(number));
    platform::MessageBox(text, QString::fromLatin1(kErrorCaption), platform::MB_OK);
    return number;
}

void AspiDevice::DecodeSense(SenseInfo& info) const
{
    info = DecodeSense();
}

SenseInfo AspiDevice::DecodeSense() const
{
    SenseInfo info = DecodeSenseBytes(m_SRB.SenseArea, m_SRB.SRB_TargStat);
    info.HaStat = m_SRB.SRB_HaStat;
    return info;
}

void AspiDevice::ShowAspiErrorBox(int status, const SenseInfo& sense, const QString& header, bool allowShort)
{
    const QString text = AspiErrorText(status, sense, header, allowShort);
    platform::MessageBox(text, QString::fromLatin1(kAspiErrorCaption), platform::MB_ICONERROR);
}

void AspiDevice::ShowAspiErrorBox(int status, const QString& header, bool allowShort)
{
    ShowAspiErrorBox(status, DecodeSense(), header, allowShort);
}

void AspiDevice::ShowAspiError(int status, const QString& module, const QString& function, const QString& action)
{
    ShowAspiErrorBox(status, AspiErrorHeader(module, function, action), true);
}

void AspiDevice::ShowAspiError(int status, const SenseInfo& sense, const QString& module, const QString& function,
                               const QString& action)
{
    ShowAspiErrorBox(status, sense, AspiErrorHeader(module, function, action), true);
}
