#pragma once
// CMp3Encoder: the binding of the MP3 encoder layer (BLADEENC.DLL, here
// libbladeenc.so), one encoder stream, the MP3 output file and its buffers.
// Two users: the extraction loop feeds blocks of audio while reading
// (OpenStream, EncodeBlock, CloseStream); ConvertFile encodes a WAV file,
// showing its progress through an IMp3Progress (the "KALVO: Save MP3"
// dialog, made by CreateProgress). Every failure leaves its text in
// ErrorText(); the caller decides how to show it. The encoder's frames go to
// the file in large pieces; a file given tags starts with them.
#include "bladeenc/bladeenc.h"
#include "output/ChunkWriter.h"
#include "output/Id3Tags.h"
#include "platform/OutputFile.h"
#include "output/Mp3Progress.h"
#include "platform/Library.h"

#include <QString>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

class QWidget;


class CMp3Encoder {
public:
    CMp3Encoder();
    ~CMp3Encoder();
    CMp3Encoder(const CMp3Encoder&) = delete;
    CMp3Encoder& operator=(const CMp3Encoder&) = delete;

    // The ID3v2 tag (with the encoder's name) that the next MP3 file begins
    // with, before the audio, so the file is never rewritten for it.
    void SetId3Tags(const output::Mp3Tags& tags)
    {
        m_tags = tags;
        m_tagged = true;
    }

    // The MP3 file is written under a temporary name and renamed into place
    // when it is complete, never before: a failure or a cancel leaves no
    // file. Whether a regular file under the MP3 name may be replaced
    // without the overwrite question (asked when "SafetyRequestMP3Exist" is
    // on): on by default.
    void SetMayReplace(bool mayReplace) { m_mayReplace = mayReplace; }
    int WriteError() const { return m_writeError; }   // errno of the first write that failed, or 0

    // Binding
    bool LoadEncoder(bool showMessage);
    bool BindEncoder(bool showMessage);

    // Stream
    bool CreateOutput(const QString& inputPath, const QString& mp3Path);
    bool InitStream(unsigned bitrate);
    bool FinishStream(bool keep = true);   // keep: false after a failure, the file goes

    // Encoding while reading
    bool OpenStream(const QString& path, uint32_t blockBytes, unsigned bitrate);
    bool EncodeBlock(const void* buffer, uint32_t bytes);
    // Writes the frames gathered so far (after the last block, so that a full
    // disk shows as a failure of the encoding); false: "Write error".
    bool FlushOutput();
    bool CloseStream();

    // WAV to MP3: 0 success, -1 encoder, input or output not opened,
    // -3 stream not started, conversion failed or cancelled.
    int ConvertFile(const QString& wavPath, const QString& mp3Path, unsigned bitrate);
    bool OpenInput(const QString& wavPath);
    bool CreateProgress(QWidget* ownerHint, output::IDocumentTitle* document);
    void DestroyProgress();
    // The dialog's Cancel: the conversion stops before its next chunk.
    void OnCancel();

    // For a progress display of the caller's own (tests, a console tool).
    void SetProgress(output::IMp3Progress* progress) { m_progress = progress; }
    void SetDocument(output::IDocumentTitle* document) { m_document = document; }
    output::IMp3Progress* Progress() const { return m_progress; }

    const QString& ErrorText() const { return m_errorText; }
    const QString& Mp3Path() const { return m_mp3Path; }
    double Elapsed() const { return m_elapsed; }
    uint32_t SamplesPerChunk() const { return m_samplesPerChunk; }
    uint32_t PendingCount() const { return m_pendingCount; }
    bool Cancelled() const { return m_cancel; }
    const BE_VERSION& Version() const { return m_version; }

    // inputPath up to its last "." in the file name, then ".mp3"; a name
    // without "." gets ".mp3" appended, so the file stays beside the input.
    static QString Mp3PathFor(const QString& inputPath);

private:
    void CloseFiles();
    bool IsOpenInput(const QString& path) const;
    void FreeBuffers();
    bool WriteOutput(const uint8_t* data, uint32_t bytes);
    QString WriteErrorText() const;   // "Write error", with the folder and the reason when known
    bool PutInPlace();                // the rename

    QString m_errorText;
    QString m_mp3Path;
    bool m_cancel = false;
    bool m_askOverwrite = true;
    int m_inFd = -1;
    int m_outFd = -1;
    output::CChunkWriter m_out;   // gathers the frames into large writes
    platform::COutputFile m_file; // the file under its temporary name
    bool m_mayReplace = true;
    int m_writeError = 0;         // errno of the first write that failed
    bool m_tagged = false;
    output::Mp3Tags m_tags;

    platform::HMODULE m_library = nullptr;
    BEINITSTREAM m_beInitStream = nullptr;
    BEENCODECHUNK m_beEncodeChunk = nullptr;
    BEDEINITSTREAM m_beDeinitStream = nullptr;
    BECLOSESTREAM m_beCloseStream = nullptr;
    BEVERSION m_beVersion = nullptr;
    BEWRITEINFOTAG m_beWriteInfoTag = nullptr;   // optional
    BE_VERSION m_version{};
    BE_CONFIG m_config{};

    uint32_t m_samplesPerChunk = 0;
    uint32_t m_outputBufferSize = 0;
    HBE_STREAM m_stream = 0;
    bool m_streamOpen = false;
    std::unique_ptr<uint8_t[]> m_outputBuffer;
    std::unique_ptr<int16_t[]> m_chunkBuffer;
    std::vector<int16_t> m_pending;
    uint32_t m_pendingCount = 0;

    // Conversion
    output::IMp3Progress* m_progress = nullptr;
    output::IDocumentTitle* m_document = nullptr;
    std::unique_ptr<output::IMp3Progress> m_dialog;   // the dialog of CreateProgress
    uint64_t m_dataStart = 0;
    uint32_t m_dataLength = 0;
    bool m_lengthKnown = false;   // m_dataLength holds the audio bytes, even when 0
    std::time_t m_startTime = 0;
    double m_lastShown = 0;
    double m_elapsed = 0;
};
