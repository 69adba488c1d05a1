#include "aspi/linux/DigitalPlayer.h"

#include <algorithm>

#include "aspi/scsi_opcodes.h"
#include "aspi/virtual/BigEndian.h"
#include "aspi/virtual/Frames.h"
#include "platform/Clock.h"

namespace aspi {

namespace {

constexpr uint8_t kAscLbaOutOfRange = 0x21;
constexpr uint8_t kAscInvalidField = 0x24;
constexpr uint8_t kAscSequence = 0x2C;
constexpr uint8_t kAscIllegalMode = 0x64;
constexpr uint32_t kTocLength = 4 + 100 * 8;

void PutMsf(uint8_t* p, uint32_t frames)
{
    const CMsfTime t = SplitFrames(frames);
    p[0] = 0;
    p[1] = static_cast<uint8_t>(t.m_Min);
    p[2] = static_cast<uint8_t>(t.m_Sec);
    p[3] = static_cast<uint8_t>(t.m_Frame);
}

CResult Answer(std::vector<uint8_t> data, uint32_t allocation)
{
    CResult r;
    data.resize(std::min<size_t>(data.size(), allocation));
    r.m_Data = std::move(data);
    return r;
}

} // namespace

CDigitalPlayer::CDigitalPlayer(Transfer transfer) : m_Transfer(std::move(transfer)) {}

CDigitalPlayer::~CDigitalPlayer()
{
    if (m_Feeder)
        m_Feeder->Stop();
}

bool CDigitalPlayer::Handle(const uint8_t* cdb, uint8_t cdbLength, uint32_t dataIn, CResult* result)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    Update();
    switch (cdb[0]) {
    case SCSIOP_PLAY_AUDIO_MSF: {
        if (cdbLength < 10 || cdb[4] > 59 || cdb[5] > 74 || cdb[7] > 59 || cdb[8] > 74) {
            *result = CheckCondition(0x05, kAscInvalidField, 0x00);
            return true;
        }
        *result = Play(MsfFrames(cdb[3], cdb[4], cdb[5]) - kLbaOffset, MsfFrames(cdb[6], cdb[7], cdb[8]) - kLbaOffset);
        break;
    }
    case 0x45: {   // PLAY AUDIO (10)
        const int64_t start = static_cast<int32_t>(Be32(cdb + 2));
        *result = Play(start, start + Be16(cdb + 7));
        break;
    }
    case SCSIOP_PAUSE_RESUME:
        *result = PauseResume(cdb[8] & 0x01);
        return true;
    case SCSIOP_STOP_PLAY_SCAN:
        Stop();
        *result = CResult();
        return true;
    case SCSIOP_READ_SUB_CHANNEL:
        // The position of a play of the player's; without one (a SEEK to
        // find an index, say), the catalogue number and the ISRC the drive's.
        if ((cdb[2] & 0x40) && cdb[3] == 0x01 && m_State != State::Idle && !m_EndReported) {
            *result = Position(cdb[1] & 0x02, std::min<uint32_t>(Be16(cdb + 7), dataIn));
            return true;
        }
        return false;
    case SCSIOP_READ_CD:
    case SCSIOP_READ10:
    case SCSIOP_READ_CDDA:
    case SCSIOP_READ_CDDA_NEC:
    case SCSIOP_START_STOP_UNIT:
    case SCSIOP_SEEK10:
        Stop();   // as a drive's play ends when it is asked to read, seek or eject
        return false;
    default:
        return false;
    }
    // a play started: the feeder follows it
    if (result->m_Status == SS_COMP && m_State == State::Playing) {
        if (!m_Feeder)
            m_Feeder = std::make_unique<CSoundFeeder>([this] { return Progress(); });
        lock.unlock();
        m_Feeder->Wake();
    }
    return true;
}

void CDigitalPlayer::Reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Update();
    Stop();
}

void CDigitalPlayer::SetReadCommand(uint8_t opcode, bool earlyRelative)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_EarlyRelative = earlyRelative;
    m_ReadCommand = opcode == SCSIOP_READ_CDDA || opcode == SCSIOP_READ_CDDA_NEC ? opcode : SCSIOP_READ_CD;
}

void CDigitalPlayer::SettleSound()
{
    if (m_Feeder)
        m_Feeder->Settle();
}

bool CDigitalPlayer::ReadToc()
{
    const std::vector<uint8_t> cdb = {SCSIOP_READ_TOC, 0, 0, 0, 0, 0, 0, uint8_t(kTocLength >> 8), uint8_t(kTocLength), 0};
    const CResult r = m_Transfer(cdb, kTocLength);
    m_Tracks.clear();
    if (r.m_Status != SS_COMP || r.m_Data.size() < 4)
        return false;
    const size_t length = std::min<size_t>(r.m_Data.size(), 2 + Be16(r.m_Data.data()));
    for (size_t at = 4; at + 8 <= length; at += 8) {
        const uint8_t* d = &r.m_Data[at];
        m_Tracks.push_back({d[2], static_cast<uint8_t>(d[1] & 0x0F), Be32(d + 4)});
    }
    return m_Tracks.size() >= 2 && m_Tracks.back().m_Number == 0xAA;
}

CResult CDigitalPlayer::Play(int64_t start, int64_t end)
{
    if (!ReadToc())
        return CheckCondition(0x02, 0x3A, 0x00);   // the drive holds no disc the player can read
    if (start == end) {
        Stop();
        return CResult();
    }
    if (start > end)
        return CheckCondition(0x05, kAscInvalidField, 0x00);
    const uint32_t leadOut = m_Tracks.back().m_Start;
    if (start < 0 || end > leadOut)
        return CheckCondition(0x05, kAscLbaOutOfRange, 0x00);
    const auto from = static_cast<uint32_t>(start);
    auto to = static_cast<uint32_t>(end);
    for (size_t i = 0; i + 1 < m_Tracks.size(); ++i) {
        const Track& t = m_Tracks[i];
        const bool data = t.m_Control & 0x04;
        const uint32_t next = m_Tracks[i + 1].m_Start;
        if (data && from >= t.m_Start && from < next)
            return CheckCondition(0x05, kAscIllegalMode, 0x00, from);
        if (data && t.m_Start > from && t.m_Start < to)
            to = t.m_Start;   // a play stops where a data track begins
    }
    m_State = State::Playing;
    m_From = m_Position = m_PlayStart = from;
    m_End = to;
    m_EndReported = false;
    m_Tick = platform::GetTickCount();
    ++m_Session;
    return CResult();
}

CResult CDigitalPlayer::PauseResume(bool resume)
{
    if (resume && m_State == State::Paused) {
        m_State = State::Playing;
        m_From = m_Position;
        m_Tick = platform::GetTickCount();
    } else if (!resume && m_State == State::Playing) {
        m_State = State::Paused;
    } else if (!(resume && m_State == State::Playing) && !(!resume && m_State == State::Paused)) {
        return CheckCondition(0x05, kAscSequence, 0x00);
    }
    if (m_Feeder)
        m_Feeder->Wake();
    return CResult();
}

CResult CDigitalPlayer::Position(bool msf, uint32_t allocation)
{
    std::vector<uint8_t> d(16, 0);
    switch (m_State) {
    case State::Playing: d[1] = 0x11; break;
    case State::Paused: d[1] = 0x12; break;
    case State::Completed: d[1] = 0x13; m_EndReported = true; break;   // said once, then the drive answers
    default: d[1] = 0x15; break;
    }
    PutBe16(&d[2], 12);
    d[4] = 0x01;
    if (m_Session == 0)
        return Answer(std::move(d), allocation);
    const uint32_t pos = m_Position;
    const Track* t = &m_Tracks.front();
    for (size_t i = 0; i + 1 < m_Tracks.size(); ++i)
        if (m_Tracks[i].m_Start <= pos)
            t = &m_Tracks[i];
    d[5] = static_cast<uint8_t>(0x10 | t->m_Control);
    d[6] = t->m_Number;
    d[7] = 1;
    int64_t rel = int64_t(pos) - int64_t(t->m_Start);
    if (m_EarlyRelative)
        rel -= kLbaOffset;
    if (msf) {
        PutMsf(&d[8], pos + kLbaOffset);
        PutMsf(&d[12], static_cast<uint32_t>(rel < 0 ? -rel : rel));
    } else {
        PutBe32(&d[8], pos);
        PutBe32(&d[12], static_cast<uint32_t>(rel));
    }
    return Answer(std::move(d), allocation);
}

void CDigitalPlayer::Update()
{
    if (m_State != State::Playing)
        return;
    const uint64_t pos = m_From + uint64_t(platform::GetTickCount() - m_Tick) * kFramesPerSecond / 1000;
    if (pos >= m_End) {
        m_State = State::Completed;
        m_Position = m_End - 1;
    } else {
        m_Position = static_cast<uint32_t>(pos);
    }
}

void CDigitalPlayer::Stop()
{
    if (m_State == State::Idle)
        return;
    m_State = State::Idle;
    if (m_Feeder)
        m_Feeder->Wake();
}

CPlayProgress CDigitalPlayer::Progress()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    Update();
    CPlayProgress p;
    p.m_Session = m_Session;
    p.m_From = m_PlayStart;
    p.m_Until = m_State == State::Completed ? m_End : m_Position;
    switch (m_State) {
    case State::Playing: p.m_State = CPlayProgress::State::Playing; break;
    case State::Paused: p.m_State = CPlayProgress::State::Paused; break;
    case State::Completed: p.m_State = CPlayProgress::State::Ended; break;
    default: p.m_State = CPlayProgress::State::Idle; break;
    }
    p.m_Read = [this](uint32_t lba, uint32_t count, uint8_t* out) { return ReadAudio(lba, count, out); };
    return p;
}

bool CDigitalPlayer::ReadAudio(uint32_t lba, uint32_t count, uint8_t* out)
{
    uint8_t opcode;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        opcode = m_ReadCommand;
    }
    std::vector<uint8_t> cdb;
    if (opcode == SCSIOP_READ_CD) {   // CD-DA sectors, user data only (2352 bytes a block)
        cdb = {SCSIOP_READ_CD, 0x04, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0};
        PutBe32(&cdb[2], lba);
        PutBe24(&cdb[6], count);
    } else if (opcode == SCSIOP_READ_CDDA) {
        cdb = {SCSIOP_READ_CDDA, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        PutBe32(&cdb[2], lba);
        PutBe32(&cdb[6], count);
    } else {
        cdb = {SCSIOP_READ_CDDA_NEC, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        PutBe24(&cdb[3], lba);
        PutBe16(&cdb[7], count);
    }
    const uint32_t bytes = count * kBlockBytes;
    const CResult r = m_Transfer(cdb, bytes);
    if (r.m_Status != SS_COMP || r.m_Data.size() != bytes)
        return false;
    std::copy(r.m_Data.begin(), r.m_Data.end(), out);
    return true;
}

} // namespace aspi
