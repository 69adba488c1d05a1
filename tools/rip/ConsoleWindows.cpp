#include "ConsoleWindows.h"

#include "output/Mp3Encoder.h"
#include "platform/Clock.h"

#include <QStringList>
#include <algorithm>
#include <cstdio>

volatile std::sig_atomic_t g_RipInterrupted = 0;

namespace {

void OnInterrupt(int) { g_RipInterrupted = 1; }

constexpr int kBarWidth = 30;
constexpr uint32_t kRedrawMs = 100;

// "  encoding 3 (12.5 MB waiting) 41%": what the pool's workers hold.
QByteArray EncodingText(const extraction::CEncoderPool* pool)
{
    if (!pool)
        return QByteArray();
    const extraction::CEncoderPool::Status s = pool->GetStatus();
    if (s.Unfinished == 0)
        return QByteArray();
    const double share = s.Expected ? 100.0 * static_cast<double>(s.Encoded) / static_cast<double>(s.Expected) : 0.0;
    return QByteArray("  encoding ") + QByteArray::number(s.Unfinished) + " (" +
           QByteArray::number(static_cast<double>(s.Waiting + s.Spilled) / (1 << 20), 'f', 1) + " MB waiting) " +
           QByteArray::number(share, 'f', 0) + "%";
}

} // namespace

void InstallInterruptHandler()
{
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);
    // A file-size limit (ulimit -f) makes a write fail with EFBIG, which the
    // writers clean up after; its signal would kill the process and leave
    // the half-written file behind.
    std::signal(SIGXFSZ, SIG_IGN);
}

void CConsoleProgress::Begin(int track, uint32_t total, bool terminal, bool verbose)
{
    m_verbose = verbose;
    m_track = track;
    m_total = total;
    m_done = 0;
    m_terminal = terminal;
    m_drawn = false;
    m_shownRetry = 0;
    m_elapsed = 0;
    m_speed = 0;
    m_percent = QStringLiteral("0.00%");
}

void CConsoleProgress::End()
{
    if (m_drawn)
        std::fputs("\r\033[K", stderr);
    m_drawn = false;
}

void CConsoleProgress::SetStatusText(const QString& text)
{
    if (m_terminal && !text.isEmpty())
        std::fprintf(stderr, "\r\033[K%s", text.toUtf8().constData());
    m_drawn = m_drawn || (m_terminal && !text.isEmpty());
}

void CConsoleProgress::StartClock()
{
    m_startTick = platform::GetTickCount();
    m_lastDraw = m_startTick;
}

void CConsoleProgress::UpdateProgress(uint32_t blocksDone)
{
    m_done = blocksDone;
    const uint32_t now = platform::GetTickCount();
    m_elapsed = (now - m_startTick) / 1000.0;
    if (m_elapsed > 0)
        m_speed = static_cast<float>(blocksDone / m_elapsed * 2.0);
    const double fraction = m_total ? static_cast<double>(blocksDone) / m_total : 1.0;
    m_percent = QString::asprintf("%.2f%%", fraction * 100.0);
    if (m_terminal && now - m_lastDraw >= kRedrawMs) {
        m_lastDraw = now;
        Draw();
    }
}

void CConsoleProgress::Draw()
{
    const double fraction = m_total ? static_cast<double>(m_done) / m_total : 1.0;
    const int filled = static_cast<int>(fraction * kBarWidth);
    char bar[kBarWidth + 1];
    for (int i = 0; i < kBarWidth; ++i)
        bar[i] = i < filled ? '#' : '.';
    bar[kBarWidth] = '\0';
    std::fprintf(stderr, "\r\033[KTrack %02i [%s] %6.2f%%  %7.1f KB/s (%4.1fx)%s", m_track, bar, fraction * 100.0,
                 static_cast<double>(m_speed), static_cast<double>(m_speed) / 150.0, EncodingText(m_pool).constData());
    std::fflush(stderr);
    m_drawn = true;
}

void CConsoleProgress::DrawEncoding(bool terminal)
{
    const QByteArray text = EncodingText(m_pool);
    if (!terminal || text.isEmpty())
        return;
    std::fprintf(stderr, "\r\033[KRead.%s", text.constData());
    std::fflush(stderr);
    m_drawn = true;
}

void CConsoleProgress::ShowRetry(int retryCount, const extraction::RetrySense& sense)
{
    // The retries of a block, with --verbose (the box of a read that fails for good says the rest).
    // The loop reports each attempt twice (when it fails and when the pause is over): one line each.
    const bool fresh = retryCount != m_shownRetry;
    m_shownRetry = retryCount;
    if (retryCount > 0 && m_verbose && fresh)
        std::fprintf(stderr, "%sTrack %02i: read error in blocks %u-%u (sense %X/%X/%X/%X), try %i\n",
                     m_drawn ? "\r\033[K" : "", m_track, sense.lba, sense.lba + std::max(sense.blocks, 1u) - 1,
                     sense.errorCode, sense.senseKey, sense.asc, sense.ascq, retryCount + 1);
    if (retryCount > 0 && m_verbose && fresh)
        m_drawn = false;
}

int CConsoleProgress::PollCancel() { return g_RipInterrupted ? -2 : 0; }

extraction::IRecordProgress* CConsoleWindows::CreateProgress(const MSF& start, const MSF& end, uint32_t,
                                                             const QString&, int track)
{
    m_progress.Begin(track, static_cast<uint32_t>(std::max(0, end.GetFrames() - start.GetFrames())), m_terminal,
                     m_verbose);
    return &m_progress;
}

void CConsoleWindows::DestroyProgress(extraction::IRecordProgress*) { m_progress.End(); }

void CConsoleWindows::BeginConversion(CMp3Encoder& encoder)
{
    m_encoder = &encoder;
    m_converting = false;
    encoder.SetProgress(this);
}

void CConsoleWindows::EndConversion(CMp3Encoder& encoder)
{
    encoder.SetProgress(nullptr);
    if (m_converting)
        std::fputs("\r\033[K", stderr);
    m_converting = false;
    m_encoder = nullptr;
}

void CConsoleWindows::ShowDone(const QString& text)
{
    if (!m_terminal)
        return;
    std::fprintf(stderr, "\r\033[KConverting to MP3: %s", text.toUtf8().constData());
    std::fflush(stderr);
    m_converting = true;
}

void CConsoleWindows::Pump()
{
    if (g_RipInterrupted && m_encoder)
        m_encoder->OnCancel();
}

QByteArray Shown(const QString& text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && !(u >= 0x7F && u <= 0x9F))
            kept += c;
    }
    return kept.toUtf8();
}

void CConsoleTrace::TraceLine(const QString& line)
{
    if (!m_print)
        return;
    for (const QString& part : line.split(QLatin1Char('\n')))
        std::printf("| %s\n", Shown(part).constData());
    std::fflush(stdout);
}

int CConsoleBoxes::Show(const QString& text, const QString&, unsigned style)
{
    m_last = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
    if (m_print)
        std::fprintf(stderr, "kalvo-rip: %s\n", Shown(m_last).constData());
    const std::vector<int>& answers = platform::AnswersOf(style);
    for (int safe : {platform::IDNO, platform::IDCANCEL})
        for (int a : answers)
            if (a == safe)
                return a;
    return answers.front();
}

QString CConsoleBoxes::TakeLast()
{
    QString last = m_last;
    m_last.clear();
    return last;
}
