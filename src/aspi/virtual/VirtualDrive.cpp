#include "aspi/virtual/VirtualDrive.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "aspi/scsi_opcodes.h"
#include "aspi/virtual/BigEndian.h"
#include "aspi/virtual/CdTextPacks.h"
#include "aspi/virtual/Frames.h"
#include "platform/Clock.h"

namespace aspi {

namespace {

void PutMsf(uint8_t* p, uint32_t frames)   // 4 bytes: reserved, M, S, F
{
    const CMsfTime t = SplitFrames(frames);
    p[0] = 0;
    p[1] = uint8_t(t.m_Min);
    p[2] = uint8_t(t.m_Sec);
    p[3] = uint8_t(t.m_Frame);
}
void PutText(uint8_t* p, const std::string& text, size_t width)
{
    std::memset(p, ' ', width);
    std::memcpy(p, text.data(), std::min(text.size(), width));
}

CResult Ok(std::vector<uint8_t> data = {}, uint32_t allocation = 0xFFFFFFFF)
{
    CResult r;
    if (data.size() > allocation)
        data.resize(allocation);
    r.m_Data = std::move(data);
    return r;
}

CResult IllegalRequest(uint8_t asc, uint8_t ascq = 0) { return CheckCondition(0x05, asc, ascq); }

constexpr uint8_t kAscInvalidOpcode = 0x20;
constexpr uint8_t kAscLbaOutOfRange = 0x21;
constexpr uint8_t kAscInvalidField = 0x24;
constexpr uint8_t kAscInvalidParameter = 0x26;
constexpr uint8_t kAscParameterLength = 0x1A;
constexpr uint8_t kAscSequence = 0x2C;
constexpr uint8_t kAscSavingNotSupported = 0x39;
constexpr uint8_t kAscIllegalMode = 0x64;
constexpr uint8_t kTocFormatCdText = 0x05;

} // namespace

const CVirtualDrive::Command CVirtualDrive::kCommands[] = {
    {SCSIOP_TEST_UNIT_READY, true, &CVirtualDrive::TestUnitReady},
    {SCSIOP_INQUIRY, false, &CVirtualDrive::Inquiry},
    {SCSIOP_MODE_SELECT6, false, &CVirtualDrive::ModeSelect},
    {SCSIOP_MODE_SENSE6, false, &CVirtualDrive::ModeSense},
    {SCSIOP_START_STOP_UNIT, false, &CVirtualDrive::StartStopUnit},
    {SCSIOP_MEDIUM_REMOVAL, false, &CVirtualDrive::PreventAllow},
    {SCSIOP_READ_CAPACITY, true, &CVirtualDrive::ReadCapacity},
    {SCSIOP_READ10, true, &CVirtualDrive::Read10},
    {SCSIOP_SEEK10, true, &CVirtualDrive::Seek10},
    {SCSIOP_READ_SUB_CHANNEL, true, &CVirtualDrive::ReadSubChannel},
    {SCSIOP_READ_TOC, true, &CVirtualDrive::ReadToc},
    {SCSIOP_PLAY_AUDIO_MSF, true, &CVirtualDrive::PlayAudioMsf},
    {SCSIOP_PAUSE_RESUME, true, &CVirtualDrive::PauseResume},
    {SCSIOP_STOP_PLAY_SCAN, true, &CVirtualDrive::StopPlayScan},
    {SCSIOP_MODE_SELECT10, false, &CVirtualDrive::ModeSelect},
    {SCSIOP_MODE_SENSE10, false, &CVirtualDrive::ModeSense},
    {SCSIOP_SET_CD_SPEED, false, &CVirtualDrive::SetCdSpeed},
    {SCSIOP_READ_CD, true, &CVirtualDrive::ReadCd},
    {SCSIOP_READ_CDDA_NEC, true, &CVirtualDrive::ReadNec},
    {SCSIOP_READ_CDDA, true, &CVirtualDrive::ReadCdda},
};

CVirtualDrive::CVirtualDrive(DiscPtr disc, const CPersonality& personality, const CFaults& faults)
    : m_Disc(std::move(disc)), m_Personality(personality), m_Faults(faults),
      m_FaultHits(faults.m_ReadErrors.size(), 0), m_Density(personality.m_DataDensity)
{
    if (m_Disc && !m_Disc->m_Tracks.empty())
        m_Position = m_Disc->m_Tracks[0].m_Start;
}

CVirtualDrive::~CVirtualDrive()
{
    if (m_Feeder)
        m_Feeder->Stop();
}

bool CVirtualDrive::Accepts(uint8_t opcode) const
{
    switch (opcode) {
    case SCSIOP_READ10: return m_Personality.m_Read10;
    case SCSIOP_READ_CD: return m_Personality.m_ReadBE;
    case SCSIOP_READ_CDDA_NEC: return m_Personality.m_ReadD4;
    case SCSIOP_READ_CDDA: return m_Personality.m_ReadD8;
    default: return true;
    }
}

CResult CVirtualDrive::Execute(const CCommand& command)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    const uint8_t opcode = command.m_Cdb[0];
    m_BufLen = command.m_BufLen;
    m_Direct = command.m_DirectIn;
    ++m_Counts[opcode];
    m_LastCdb.assign(command.m_Cdb, command.m_Cdb + command.m_CdbLen);
    if (m_Faults.m_NeverCompleteAll
        || std::find(m_Faults.m_NeverComplete.begin(), m_Faults.m_NeverComplete.end(), opcode) != m_Faults.m_NeverComplete.end()) {
        CResult never;
        never.m_Never = true;
        return never;
    }
    const Command* entry = nullptr;
    for (const Command& c : kCommands)
        if (c.m_Opcode == opcode)
            entry = &c;
    if (!entry || !Accepts(opcode))
        return IllegalRequest(kAscInvalidOpcode);
    if (entry->m_NeedsMedium) {
        if (!MediumPresent())
            return CheckCondition(0x02, 0x3A, 0x00);
        if (m_Becoming) {
            if (static_cast<int32_t>(platform::GetTickCount() - m_ReadyAt) < 0)
                return CheckCondition(0x02, 0x04, 0x01);
            m_Becoming = false;
        }
    }
    return (this->*entry->m_Handler)(command);
}

void CVirtualDrive::Reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    UpdatePlay();
    m_Play = Play::Idle;
    m_StatusReported = true;
    m_Density = m_Personality.m_DataDensity;
    m_BlockLength = 2048;
    m_Speed = 0xFFFF;
}

// ---- tray ----

void CVirtualDrive::Eject()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    UpdatePlay();
    m_Play = Play::Idle;
    m_TrayOpen = true;
    m_Becoming = false;
}

void CVirtualDrive::Load()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    LoadLocked();
}

void CVirtualDrive::LoadLocked()
{
    if (!m_TrayOpen)
        return;
    m_TrayOpen = false;
    m_ReadFaults.Clear();   // a disc put in again is read afresh
    m_Becoming = m_Faults.m_BecomingReadyMs > 0;
    m_ReadyAt = platform::GetTickCount() + m_Faults.m_BecomingReadyMs;
    m_Position = m_Disc && !m_Disc->m_Tracks.empty() ? m_Disc->m_Tracks[0].m_Start : 0;
    m_BlockLength = 2048;
    m_Density = m_Personality.m_DataDensity;
}

void CVirtualDrive::Insert(DiscPtr disc)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Disc = std::move(disc);
        m_ReadFaults.Clear();
        m_TrayOpen = true;
    }
    Load();
}

bool CVirtualDrive::TrayOpen() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_TrayOpen;
}

DiscPtr CVirtualDrive::Disc() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Disc;
}

void CVirtualDrive::SetFaults(const CFaults& faults)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Faults = faults;
    m_FaultHits.assign(faults.m_ReadErrors.size(), 0);
    m_ReadFaults.Clear();
}

CFaults CVirtualDrive::Faults() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Faults;
}

void CVirtualDrive::SetPersonality(const CPersonality& personality)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Personality = personality;
}

CPersonality CVirtualDrive::Personality() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Personality;
}

void CVirtualDrive::HoldCompletions(bool hold)
{
    {
        std::lock_guard<std::mutex> lock(m_HoldMutex);
        m_Hold = hold;
    }
    m_HoldCv.notify_all();
}

bool CVirtualDrive::Held()
{
    std::lock_guard<std::mutex> lock(m_HoldMutex);
    return m_Hold;
}

void CVirtualDrive::WaitWhileHeld()
{
    std::unique_lock<std::mutex> lock(m_HoldMutex);
    m_HoldCv.wait(lock, [this] { return !m_Hold; });
}

unsigned CVirtualDrive::CommandCount(uint8_t opcode) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    auto it = m_Counts.find(opcode);
    return it == m_Counts.end() ? 0 : it->second;
}

std::vector<uint8_t> CVirtualDrive::LastCdb() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_LastCdb;
}

uint8_t CVirtualDrive::Density() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Density;
}

uint32_t CVirtualDrive::BlockLength() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_BlockLength;
}

uint16_t CVirtualDrive::ReadSpeed() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Speed;
}

// ---- play ----

void CVirtualDrive::UpdatePlay()
{
    if (m_Play != Play::Playing)
        return;
    const uint32_t elapsed = platform::GetTickCount() - m_PlayTick;
    const uint64_t pos = m_PlayFrom + static_cast<uint64_t>(elapsed) * kFramesPerSecond / 1000;
    if (pos >= m_PlayEnd) {
        m_Play = Play::Completed;
        m_StatusReported = false;
        m_Position = m_PlayEnd - 1;
        m_PlayedUntil = m_PlayEnd;
    } else {
        m_Position = static_cast<uint32_t>(pos);
        m_PlayedUntil = m_Position;
    }
}

uint32_t CVirtualDrive::Position()
{
    UpdatePlay();
    return m_Position;
}

uint8_t CVirtualDrive::TakeAudioStatus()
{
    UpdatePlay();
    switch (m_Play) {
    case Play::Playing: return 0x11;
    case Play::Paused: return 0x12;
    case Play::Completed:
    case Play::Error:
        if (!m_StatusReported) {
            m_StatusReported = true;
            return m_Play == Play::Completed ? 0x13 : 0x14;
        }
        return 0x15;
    default: return 0x15;
    }
}

// ---- reads ----

uint32_t CVirtualDrive::SpeedDelay(uint32_t blocks)
{
    double factor = m_Faults.m_SpeedLimit;
    if (factor <= 0)
        return 0;
    if (m_Speed != 0xFFFF)
        factor = std::min(factor, std::max(1.0, m_Speed / 176.4));
    const double ms = blocks * 1000.0 / (kFramesPerSecond * factor) + m_DelayCarry;
    const double whole = std::floor(ms + 1e-6);
    m_DelayCarry = std::max(0.0, ms - whole);
    return static_cast<uint32_t>(whole);
}

CResult CVirtualDrive::Read(uint32_t lba, uint32_t count, ReadKind kind, uint32_t c2Bytes)
{
    StopPlay();
    const CDiscImage& disc = *m_Disc;
    if (count == 0)
        return Ok();
    const uint64_t bytes = uint64_t(count) * ((kind == ReadKind::UserData ? 2048 : kBlockBytes) + c2Bytes);
    if (bytes > m_BufLen) {
        // the transfer would overrun the caller's buffer
        CResult overrun;
        overrun.m_Status = SS_ERR;
        overrun.m_HaStat = HASTAT_DO_DU;
        return overrun;
    }
    // Audio of a drive with faults: the address is signed (the lead-in), and
    // an overreading drive reaches past both ends of the disc.
    const bool faulty = (kind == ReadKind::Audio || kind == ReadKind::AudioSwapped) && (m_Faults.AudioFaults() || c2Bytes > 0);
    const int64_t first = faulty ? int64_t(int32_t(lba)) : int64_t(lba);
    const int64_t margin = faulty && m_Faults.m_Overread ? kOverreadBlocks : 0;
    if (first < -margin || first + count > int64_t(disc.m_LeadOut) + margin)
        return CheckCondition(0x05, kAscLbaOutOfRange, 0x00, lba);
    const bool audio = kind == ReadKind::Audio || kind == ReadKind::AudioSwapped;
    const int64_t from = std::max<int64_t>(first, 0), to = std::min<int64_t>(first + count, disc.m_LeadOut);
    if (kind != ReadKind::Raw && from < to)
        if (const uint32_t other = disc.FirstOfOtherKind(uint32_t(from), uint32_t(to - from), audio); other != to)
            return CheckCondition(0x05, kAscIllegalMode, 0x00, other);
    for (size_t i = 0; i < m_Faults.m_ReadErrors.size(); ++i) {
        const CReadError& e = m_Faults.m_ReadErrors[i];
        if (e.m_Last < first || e.m_First >= first + count)
            continue;
        if (e.m_Attempts > 0 && m_FaultHits[i] >= e.m_Attempts)
            continue;
        ++m_FaultHits[i];
        return CheckCondition(e.m_Key, e.m_Asc, e.m_Ascq, std::max<int64_t>(first, e.m_First));
    }
    if (faulty)
        return ReadWithFaults(first, count, kind == ReadKind::AudioSwapped, c2Bytes);
    // The blocks go straight from the image into the buffer the result hands
    // over; the buffer is the one the last read used (see RecycleBuffer), so
    // a rip allocates and clears nothing per request.
    // A request completed at once on the caller's thread of a drive that
    // takes no time gets its blocks straight into the caller's buffer.
    CResult r;
    const size_t rawBytes = static_cast<size_t>(count) * kBlockBytes;
    const bool direct = m_Direct && kind != ReadKind::UserData && m_Faults.m_SpeedLimit <= 0;
    uint8_t* raw = m_Direct;
    if (!direct) {
        r.m_Data.swap(m_ReadBuffer);
        r.m_Data.resize(rawBytes);
        raw = r.m_Data.data();
    }
    if (!disc.ReadBlocks(lba, count, raw)) {
        if (!direct)
            r.m_Data.swap(m_ReadBuffer);
        return CheckCondition(0x03, 0x11, 0x00, lba);
    }
    if (kind == ReadKind::UserData) {
        for (uint32_t b = 0; b < count; ++b)   // in place, front to back
            std::memmove(raw + static_cast<size_t>(b) * 2048, raw + static_cast<size_t>(b) * kBlockBytes + 16, 2048);
        r.m_Data.resize(static_cast<size_t>(count) * 2048);
    } else if (kind == ReadKind::AudioSwapped) {
        for (size_t i = 0; i + 1 < rawBytes; i += 2)
            std::swap(raw[i], raw[i + 1]);
    }
    r.m_DelayMs = SpeedDelay(count);
    return r;
}

void CVirtualDrive::RecycleBuffer(std::vector<uint8_t> buffer)
{
    constexpr size_t kKeep = 1 << 20;   // a larger one came from an unusual request
    if (buffer.capacity() > kKeep)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (buffer.capacity() > m_ReadBuffer.capacity())
        m_ReadBuffer = std::move(buffer);
}

CResult CVirtualDrive::Read10(const CCommand& c)
{
    const uint32_t lba = Be32(c.m_Cdb + 2);
    const uint32_t count = Be16(c.m_Cdb + 7);
    if (m_BlockLength == 2048)
        return Read(lba, count, ReadKind::UserData);
    if (m_BlockLength != kBlockBytes || m_Density != m_Personality.m_AudioDensity) {
        StopPlay();
        return CheckCondition(0x05, kAscIllegalMode, 0x00, lba);
    }
    return Read(lba, count, m_Personality.m_ByteSwap ? ReadKind::AudioSwapped : ReadKind::Audio);
}

CResult CVirtualDrive::ReadCd(const CCommand& c)
{
    const uint8_t type = (c.m_Cdb[1] >> 2) & 0x07;
    const uint32_t lba = Be32(c.m_Cdb + 2);
    const uint32_t count = Be24(c.m_Cdb + 6);
    const uint8_t select = c.m_Cdb[9];
    if (select == 0)
        return Ok();
    if (select == 0xF8)
        return Read(lba, count, ReadKind::Raw);
    const uint8_t errorField = (select >> 1) & 0x03;   // C2 error pointers asked for
    if (!(select & 0x10) || errorField == 3 || (errorField && (m_Faults.m_C2 == C2Pointers::Absent || type > 1)))
        return IllegalRequest(kAscInvalidField);
    if (type == 0 || type == 1)
        return Read(lba, count, ReadKind::Audio, errorField == 0 ? 0 : errorField == 1 ? kC2Bytes : kC2Bytes + 2);
    if (type == 2)
        return Read(lba, count, ReadKind::UserData);
    return CheckCondition(0x05, kAscIllegalMode, 0x00, lba);
}

CResult CVirtualDrive::ReadNec(const CCommand& c) { return Read(Be32(c.m_Cdb + 2), Be16(c.m_Cdb + 7), ReadKind::Audio); }

CResult CVirtualDrive::ReadCdda(const CCommand& c)
{
    if (c.m_Cdb[10] != 0)   // sub-channel formats
        return IllegalRequest(kAscInvalidField);
    return Read(Be32(c.m_Cdb + 2), Be32(c.m_Cdb + 6), ReadKind::Audio);
}

// ---- identification and modes ----

CResult CVirtualDrive::TestUnitReady(const CCommand&) { return Ok(); }

CResult CVirtualDrive::Inquiry(const CCommand& c)
{
    if ((c.m_Cdb[1] & 0x01) || c.m_Cdb[2] != 0)
        return IllegalRequest(kAscInvalidField);
    std::vector<uint8_t> d(36, 0);
    d[0] = DTYPE_CDROM;
    d[1] = 0x80;                     // removable
    d[2] = m_Personality.m_AnsiVersion;
    d[3] = 0x02;                     // response data format
    d[4] = 31;                       // additional length
    d[7] = m_Personality.m_InquiryFlags;
    PutText(&d[8], m_Personality.m_Vendor, 8);
    PutText(&d[16], m_Personality.m_Product, 16);
    PutText(&d[32], m_Personality.m_Revision, 4);
    return Ok(std::move(d), c.m_Cdb[4]);
}

std::vector<uint8_t> CVirtualDrive::Pages(uint8_t page, uint8_t control) const
{
    std::vector<uint8_t> out;
    const bool changeable = control == 1;
    auto add = [&](std::vector<uint8_t> p) {
        if (changeable)
            std::fill(p.begin() + 2, p.end(), 0);
        out.insert(out.end(), p.begin(), p.end());
    };
    if (page == 0x01 || page == 0x3F)   // read error recovery
        add({0x01, 0x0A, 0x00, 0x05, 0, 0, 0, 0, 0x05, 0, 0, 0});
    if (page == 0x0E || page == 0x3F)   // CD audio control
        add({0x0E, 0x0E, 0x04, 0, 0, 0, 0, 0, 0x01, 0xFF, 0x02, 0xFF, 0, 0, 0, 0});
    if ((page == 0x2A || page == 0x3F) && m_Personality.m_HasCapabilities) {
        const CPersonality& p = m_Personality;
        std::vector<uint8_t> caps(22, 0);
        caps[0] = 0x2A;
        caps[1] = 0x14;
        caps[2] = p.m_CdrRead ? 0x01 : 0x00;
        caps[4] = 0x71;                            // audio play, multi-session, mode 2
        caps[5] = static_cast<uint8_t>((p.m_CddaCommands ? 0x01 : 0) | (p.m_StreamAccurate ? 0x02 : 0)
                                       | (m_Faults.m_C2 != C2Pointers::Absent ? 0x10 : 0));
        caps[6] = 0x29;                            // tray, eject, lock
        caps[7] = 0x03;                            // separate volume and mute
        PutBe16(&caps[8], p.m_MaxSpeedKBs);
        PutBe16(&caps[10], 0x0100);                  // volume levels
        PutBe16(&caps[12], CacheKBytes());           // buffer, kB
        PutBe16(&caps[14], m_Speed == 0xFFFF ? p.m_MaxSpeedKBs : std::min<uint16_t>(m_Speed, p.m_MaxSpeedKBs));
        add(caps);
    }
    return out;
}

CResult CVirtualDrive::ModeSense(const CCommand& c)
{
    const bool ten = c.m_Cdb[0] == SCSIOP_MODE_SENSE10;
    const bool noDescriptor = (c.m_Cdb[1] & 0x08) != 0;
    const uint8_t page = c.m_Cdb[2] & 0x3F;
    const uint8_t control = c.m_Cdb[2] >> 6;
    const uint32_t allocation = ten ? Be16(c.m_Cdb + 7) : c.m_Cdb[4];
    if (control == 3)
        return IllegalRequest(kAscSavingNotSupported);
    const std::vector<uint8_t> pages = Pages(page, control);
    if (pages.empty())
        return IllegalRequest(kAscInvalidField);
    uint8_t medium = 0x70;   // no disc
    if (MediumPresent()) {
        bool audio = false, data = false;
        for (const CDiscTrack& t : m_Disc->m_Tracks)
            (t.m_Audio ? audio : data) = true;
        medium = audio && data ? 0x03 : (audio ? 0x02 : 0x01);
    }
    std::vector<uint8_t> d(ten ? 8 : 4, 0);
    if (!noDescriptor) {
        uint8_t desc[8] = {};
        desc[0] = m_Density;
        PutBe24(desc + 5, m_BlockLength);
        d.insert(d.end(), desc, desc + 8);
    }
    d.insert(d.end(), pages.begin(), pages.end());
    if (ten) {
        PutBe16(&d[0], static_cast<uint32_t>(d.size() - 2));
        d[2] = medium;
        d[7] = noDescriptor ? 0 : 8;
    } else {
        d[0] = static_cast<uint8_t>(d.size() - 1);
        d[1] = medium;
        d[3] = noDescriptor ? 0 : 8;
    }
    return Ok(std::move(d), allocation);
}

CResult CVirtualDrive::ModeSelect(const CCommand& c)
{
    const bool ten = c.m_Cdb[0] == SCSIOP_MODE_SELECT10;
    const uint32_t length = ten ? Be16(c.m_Cdb + 7) : c.m_Cdb[4];
    const size_t header = ten ? 8 : 4;
    if (length == 0)
        return Ok();
    if (length < header || c.m_DataOut.size() < length)
        return IllegalRequest(kAscParameterLength);
    const uint8_t* p = c.m_DataOut.data();
    const uint32_t descLen = ten ? Be16(p + 6) : p[3];
    if (descLen == 0)
        return Ok();
    if (descLen != 8 || header + descLen > length)
        return IllegalRequest(kAscInvalidParameter);
    const uint8_t* desc = p + header;
    const uint32_t block = Be24(desc + 5);
    if (block != 2048 && block != kBlockBytes && block != 2336 && block != 2340)
        return IllegalRequest(kAscInvalidParameter);
    m_Density = desc[0];
    m_BlockLength = block;
    return Ok();
}

CResult CVirtualDrive::SetCdSpeed(const CCommand& c)
{
    const uint16_t speed = Be16(c.m_Cdb + 2);
    m_Speed = speed == 0xFFFF ? 0xFFFF : std::max<uint16_t>(speed, 176);
    return Ok();
}

CResult CVirtualDrive::StartStopUnit(const CCommand& c)
{
    const bool start = c.m_Cdb[4] & 0x01;
    const bool loej = c.m_Cdb[4] & 0x02;
    UpdatePlay();
    m_Play = Play::Idle;
    if (!loej)
        return Ok();
    if (!start) {
        m_TrayOpen = true;
        m_Becoming = false;
    } else {
        LoadLocked();
    }
    return Ok();
}

CResult CVirtualDrive::PreventAllow(const CCommand&) { return Ok(); }

CResult CVirtualDrive::ReadCapacity(const CCommand&)
{
    std::vector<uint8_t> d(8, 0);
    PutBe32(&d[0], m_Disc->m_LeadOut - 1);
    PutBe32(&d[4], 2048);
    return Ok(std::move(d));
}

// ---- table of contents and sub-channel ----

CResult CVirtualDrive::ReadToc(const CCommand& c)
{
    const bool msf = c.m_Cdb[1] & 0x02;
    uint8_t format = c.m_Cdb[2] & 0x0F;
    if (format == 0)
        format = c.m_Cdb[9] >> 6;
    const uint8_t from = c.m_Cdb[6];
    const uint32_t allocation = Be16(c.m_Cdb + 7);
    const auto& tracks = m_Disc->m_Tracks;
    auto addr = [&](uint8_t* p, uint32_t lba) {
        if (msf)
            PutMsf(p, lba + kLbaOffset);
        else
            PutBe32(p, lba);
    };
    std::vector<uint8_t> d(4, 0);
    auto descriptor = [&](uint8_t control, uint8_t number, uint32_t lba) {
        uint8_t e[8] = {};
        e[1] = static_cast<uint8_t>(0x10 | control);
        e[2] = number;
        addr(e + 4, lba);
        d.insert(d.end(), e, e + 8);
    };
    if (format == 0) {
        if (from > tracks.back().m_Number && from != 0xAA)
            return IllegalRequest(kAscInvalidField);
        for (const CDiscTrack& t : tracks)
            if (t.m_Number >= from && from != 0xAA)
                descriptor(t.m_Control, t.m_Number, t.m_Start);
        descriptor(tracks.back().m_Control, 0xAA, m_Disc->m_LeadOut);
        d[2] = tracks.front().m_Number;
        d[3] = tracks.back().m_Number;
    } else if (format == 1) {
        const CDiscTrack& first = tracks[m_Disc->LastSessionFirstTrack()];
        descriptor(first.m_Control, first.m_Number, first.m_Start);
        d[2] = 1;
        d[3] = m_Disc->LastSessionFirstTrack() > 0 ? 2 : 1;
    } else if (format == kTocFormatCdText) {
        const std::vector<uint8_t> packs = EncodeCdTextPacks(*m_Disc);
        if (packs.empty())
            return IllegalRequest(kAscInvalidField);   // a disc without CD-Text
        d.insert(d.end(), packs.begin(), packs.end());
    } else {
        return IllegalRequest(kAscInvalidField);
    }
    PutBe16(&d[0], static_cast<uint32_t>(d.size() - 2));
    return Ok(std::move(d), allocation);
}

CResult CVirtualDrive::ReadSubChannel(const CCommand& c)
{
    const bool msf = c.m_Cdb[1] & 0x02;
    const bool subQ = c.m_Cdb[2] & 0x40;
    const uint8_t format = c.m_Cdb[3];
    const uint32_t allocation = Be16(c.m_Cdb + 7);
    std::vector<uint8_t> d(4, 0);
    if (subQ && (format < 1 || format > 3))
        return IllegalRequest(kAscInvalidField);
    const uint32_t pos = Position();
    const int ti = std::max(0, m_Disc->TrackAt(pos));
    const CDiscTrack& t = m_Disc->m_Tracks[static_cast<size_t>(ti)];
    if (subQ && format == 1) {
        d.resize(16, 0);
        d[4] = 0x01;
        d[5] = static_cast<uint8_t>(0x10 | t.m_Control);
        d[6] = t.m_Number;
        d[7] = t.IndexAt(pos);
        int32_t rel = static_cast<int32_t>(pos) - static_cast<int32_t>(t.m_Start);
        if (m_Personality.m_AtapiQuirk)
            rel -= static_cast<int32_t>(kLbaOffset);
        if (msf) {
            PutMsf(&d[8], pos + kLbaOffset);
            PutMsf(&d[12], static_cast<uint32_t>(std::abs(rel)));
        } else {
            PutBe32(&d[8], pos);
            PutBe32(&d[12], static_cast<uint32_t>(rel));
        }
    } else if (subQ && format == 2) {
        d.resize(24, 0);
        d[4] = 0x02;
        if (!m_Disc->m_Catalog.empty()) {
            d[8] = 0x80;
            std::memcpy(&d[9], m_Disc->m_Catalog.data(), std::min<size_t>(13, m_Disc->m_Catalog.size()));
        }
    } else if (subQ && format == 3) {
        const CDiscTrack* which = nullptr;
        for (const CDiscTrack& x : m_Disc->m_Tracks)
            if (x.m_Number == c.m_Cdb[6])
                which = &x;
        if (!which)
            return IllegalRequest(kAscInvalidField);
        d.resize(24, 0);
        d[4] = 0x03;
        d[5] = static_cast<uint8_t>(0x10 | which->m_Control);
        d[6] = which->m_Number;
        if (!which->m_Isrc.empty()) {
            d[8] = 0x80;
            std::memcpy(&d[9], which->m_Isrc.data(), std::min<size_t>(12, which->m_Isrc.size()));
        }
    }
    d[1] = TakeAudioStatus();
    PutBe16(&d[2], static_cast<uint32_t>(d.size() - 4));
    return Ok(std::move(d), allocation);
}

// ---- play ----

CResult CVirtualDrive::PlayAudioMsf(const CCommand& c)
{
    const uint8_t* s = c.m_Cdb + 3;
    const uint8_t* e = c.m_Cdb + 6;
    if (s[1] > 59 || s[2] > 74 || e[1] > 59 || e[2] > 74)
        return IllegalRequest(kAscInvalidField);
    const int64_t start = MsfFrames(s[0], s[1], s[2]) - kLbaOffset;
    const int64_t end = MsfFrames(e[0], e[1], e[2]) - kLbaOffset;
    UpdatePlay();
    if (start == end) {
        m_Play = Play::Idle;
        return Ok();
    }
    if (start > end)
        return IllegalRequest(kAscInvalidField);
    if (start < 0 || end > m_Disc->m_LeadOut)
        return CheckCondition(0x05, kAscLbaOutOfRange, 0x00);
    const auto from = static_cast<uint32_t>(start);
    if (!m_Disc->IsAudio(from))
        return CheckCondition(0x05, kAscIllegalMode, 0x00, from);
    uint32_t to = static_cast<uint32_t>(end);
    for (const CDiscTrack& t : m_Disc->m_Tracks)   // play stops where a data track begins
        if (!t.m_Audio && t.m_Index0 > from && t.m_Index0 < to)
            to = t.m_Index0;
    m_Play = Play::Playing;
    m_PlayFrom = from;
    m_PlayEnd = to;
    m_PlayTick = platform::GetTickCount();
    m_Position = from;
    m_StatusReported = true;
    ++m_PlaySession;
    m_PlayStart = from;
    m_PlayedUntil = from;
    if (m_Sound) {
        if (!m_Feeder)
            m_Feeder = std::make_shared<CSoundFeeder>([this] { return PlayProgress(); });
        m_Feeder->Wake();
    }
    return Ok();
}

CResult CVirtualDrive::PauseResume(const CCommand& c)
{
    UpdatePlay();
    const bool resume = c.m_Cdb[8] & 0x01;
    if (resume) {
        if (m_Play == Play::Paused) {
            m_Play = Play::Playing;
            m_PlayFrom = m_Position;
            m_PlayTick = platform::GetTickCount();
        } else if (m_Play != Play::Playing) {
            return IllegalRequest(kAscSequence);
        }
    } else {
        if (m_Play == Play::Playing)
            m_Play = Play::Paused;
        else if (m_Play != Play::Paused)
            return IllegalRequest(kAscSequence);
    }
    return Ok();
}

CResult CVirtualDrive::StopPlayScan(const CCommand&)
{
    StopPlay();
    return Ok();
}

// SEEK (10): the head goes to the block, a play ends, and READ SUB-CHANNEL
// then reports that block's track and index.
CResult CVirtualDrive::Seek10(const CCommand& c)
{
    const uint32_t lba = Be32(c.m_Cdb + 2);
    if (lba >= m_Disc->m_LeadOut)
        return CheckCondition(0x05, kAscLbaOutOfRange, 0x00, lba);
    StopPlay();
    m_Position = lba;
    return Ok();
}

} // namespace aspi
