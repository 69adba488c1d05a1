#pragma once
// What the recording shows on a console: a progress bar with speed on a
// terminal (nothing between the track lines otherwise), the trace lines
// with --verbose, message boxes as remembered lines, and Ctrl+C as Cancel All.
#include "extraction/EncoderPool.h"
#include "extraction/TrackExtractor.h"
#include "output/Mp3Progress.h"
#include "platform/MessageBox.h"
#include "platform/TraceSink.h"

#include <QString>
#include <csignal>
#include <cstdint>

// Set by SIGINT/SIGTERM; the only thing the handler touches.
extern volatile std::sig_atomic_t g_RipInterrupted;
// SIGINT and SIGTERM set it; SIGXFSZ is ignored (the failed write is handled).
void InstallInterruptHandler();

class CConsoleProgress : public extraction::IRecordProgress {
public:
    void Begin(int track, uint32_t total, bool terminal, bool verbose);
    void End();
    // The encoders' share of the bar, while a pool encodes.
    void SetEncoderPool(const extraction::CEncoderPool* pool) { m_pool = pool; }
    // The bar of the encoders alone, once the reading is over.
    void DrawEncoding(bool terminal);

    void SetStatusText(const QString& text) override;
    void SetTargetText(const QString&) override {}
    void StartClock() override;
    void UpdateProgress(uint32_t blocksDone) override;
    void ShowRetry(int retryCount, const extraction::RetrySense& sense) override;
    int PollCancel() override;
    double Elapsed() const override { return m_elapsed; }
    float Speed() const override { return m_speed; }
    QString PercentText() const override { return m_percent; }

private:
    void Draw();

    int m_track = 0;
    uint32_t m_total = 0;
    uint32_t m_done = 0;
    bool m_terminal = false;
    bool m_verbose = false;
    bool m_drawn = false;
    int m_shownRetry = 0;   // the attempt whose line was printed
    uint32_t m_startTick = 0;
    uint32_t m_lastDraw = 0;
    double m_elapsed = 0;
    float m_speed = 0;
    QString m_percent;
    const extraction::CEncoderPool* m_pool = nullptr;
};

class CConsoleWindows : public extraction::IRecordWindows, public output::IMp3Progress {
public:
    CConsoleWindows(bool terminal, bool verbose) : m_terminal(terminal), m_verbose(verbose) {}
    extraction::IRecordProgress* CreateProgress(const MSF& start, const MSF& end, uint32_t trackStart,
                                                const QString& path, int track) override;
    void DestroyProgress(extraction::IRecordProgress* progress) override;
    void BeginConversion(CMp3Encoder& encoder) override;
    void EndConversion(CMp3Encoder& encoder) override;
    void SetEncoderPool(const extraction::CEncoderPool* pool) { m_progress.SetEncoderPool(pool); }
    void DrawEncoding() { m_progress.DrawEncoding(m_terminal); }
    void EndEncoding() { m_progress.End(); }

    // The conversion's display: a bar on a terminal.
    void ShowInput(const QString&) override {}
    void ShowOutput(const QString&) override {}
    void ShowBitrate(const QString&) override {}
    void ShowDone(const QString& text) override;
    void ShowElapsed(const QString&) override {}
    void SetProgressRange(int, int) override {}
    void SetProgressPos(int) override {}
    void Pump() override;

private:
    bool m_terminal;
    bool m_verbose;
    CConsoleProgress m_progress;
    CMp3Encoder* m_encoder = nullptr;
    bool m_converting = false;
};

// --verbose: every trace line on stdout, with a "| " in front.
class CConsoleTrace : public platform::ITraceSink {
public:
    explicit CConsoleTrace(bool print) : m_print(print) {}
    void TraceLine(const QString& line) override;

private:
    bool m_print;
};

// Boxes become lines: the last one is kept for the failure message, and
// questions are answered with their safe button (No, Cancel).
class CConsoleBoxes : public platform::MessageBoxHandler {
public:
    explicit CConsoleBoxes(bool print) : m_print(print) {}
    int Show(const QString& text, const QString& caption, unsigned style) override;
    QString TakeLast();

private:
    bool m_print;
    QString m_last;
};

// Text from a disc, a drive or a file name as kalvo-rip prints it: UTF-8
// without control characters, so a title cannot move the cursor or change
// the terminal.
QByteArray Shown(const QString& text);
