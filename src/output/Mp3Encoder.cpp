#include "output/Mp3Encoder.h"

#include "output/FileIo.h"
#include "platform/MessageBox.h"
#include "settings/SettingsTable.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

const char kLibraryName[] = "BLADEENC.DLL";

QString LoadFailureMessage()
{
    return QStringLiteral(
        "ERROR: Can't load BLADEENC.DLL\n"
        "Make sure BLADEENC.DLL is placed in WINDOWS, WNDOWS/SYSTEM or KALVO.exe-directory.\n\n"
        "On this system the encoder is LAME, written by the LAME project (lame.sourceforge.io).\n"
        "Install it with the Debian package libmp3lame0 (apt-get install libmp3lame0).\n\n"
        "Pay attention to the copyright of the owner of the codec!\n"
        "The author of KALVO claims no responsibility of copyrightviolations!");
}

} // namespace

CMp3Encoder::CMp3Encoder() = default;

CMp3Encoder::~CMp3Encoder()
{
    if (m_dialog) {
        if (m_progress == m_dialog.get())
            m_progress = nullptr;
        m_dialog->Close();
        m_dialog.reset();
    }
    CloseFiles();
}

QString CMp3Encoder::Mp3PathFor(const QString& inputPath)
{
    const qsizetype slash = inputPath.lastIndexOf('/');
    const qsizetype dot = inputPath.lastIndexOf('.');
    if (dot < 0 || dot < slash)
        return inputPath + QStringLiteral(".mp3");
    return inputPath.left(dot) + QStringLiteral(".mp3");
}

bool CMp3Encoder::LoadEncoder(bool showMessage)
{
    // Loaded again on every call (the loader counts); never freed, so it
    // stays loaded until the program ends.
    platform::HMODULE handle = platform::LoadLibraryA(kLibraryName);
    if (!handle) {
        m_errorText = QStringLiteral("Can't load BLADEENC.DLL !");
        if (showMessage)
            platform::MessageBox(LoadFailureMessage(), QStringLiteral("KALVO"), platform::MB_OK);
        return false;
    }
    m_library = handle;
    return true;
}

bool CMp3Encoder::BindEncoder(bool showMessage)
{
    if (!LoadEncoder(showMessage))
        return false;
    m_beInitStream = reinterpret_cast<BEINITSTREAM>(platform::GetProcAddress(m_library, TEXT_BEINITSTREAM));
    m_beEncodeChunk = reinterpret_cast<BEENCODECHUNK>(platform::GetProcAddress(m_library, TEXT_BEENCODECHUNK));
    m_beDeinitStream = reinterpret_cast<BEDEINITSTREAM>(platform::GetProcAddress(m_library, TEXT_BEDEINITSTREAM));
    m_beCloseStream = reinterpret_cast<BECLOSESTREAM>(platform::GetProcAddress(m_library, TEXT_BECLOSESTREAM));
    m_beVersion = reinterpret_cast<BEVERSION>(platform::GetProcAddress(m_library, TEXT_BEVERSION));
    m_beWriteInfoTag = reinterpret_cast<BEWRITEINFOTAG>(platform::GetProcAddress(m_library, TEXT_BEWRITEINFOTAG));
    if (!m_beInitStream || !m_beEncodeChunk || !m_beDeinitStream || !m_beCloseStream || !m_beVersion) {
        m_errorText = QStringLiteral("Unable to get BLADEENC interface.");
        return false;
    }
    m_beVersion(&m_version);
    return true;
}

bool CMp3Encoder::IsOpenInput(const QString& path) const
{
    struct stat in {}, out {};
    return m_inFd >= 0 && ::fstat(m_inFd, &in) == 0 && ::stat(QFile::encodeName(path).constData(), &out) == 0
        && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

bool CMp3Encoder::CreateOutput(const QString& inputPath, const QString& mp3Path)
{
    m_mp3Path = mp3Path.isEmpty() ? Mp3PathFor(inputPath) : mp3Path;
    m_writeError = 0;
    if (m_progress)
        m_progress->ShowOutput(m_mp3Path);

    // The open input named as the output would be truncated before it is read.
    if (IsOpenInput(m_mp3Path)) {
        m_errorText = QStringLiteral("Can't create file %1.\nPerhaps an other application uses this file!").arg(m_mp3Path);
        return false;
    }
    m_askOverwrite = settings::SafetyRequestMP3Exist.Read() != 0;
    bool answeredYes = false;
    if (m_askOverwrite && platform::CheckOutputName(QFile::encodeName(m_mp3Path).toStdString()) == EEXIST) {
        const int answer = platform::MessageBox(
            QStringLiteral("The file %1 already exist. Do you want to overwrite it?").arg(m_mp3Path),
            QStringLiteral("Overwrite existing file?"), platform::MB_YESNO);
        if (answer != platform::IDYES) {
            m_errorText = QStringLiteral("Cant't create MP3-file. The file already exists.");
            return false;
        }
        answeredYes = true;
    }
    const int error = output::FileHeldElsewhere(m_mp3Path)
        ? output::kFileInUse
        : m_file.Create(QFile::encodeName(m_mp3Path).toStdString(), answeredYes || (m_mayReplace && !m_askOverwrite));
    if (error == EEXIST || error == ELOOP) {
        m_errorText = QStringLiteral("Can't create file %1: %2.")
                          .arg(m_mp3Path, QString::fromStdString(platform::OutputErrorText(error)));
        return false;
    }
    if (error != 0) {
        m_errorText = QStringLiteral("Can't create file %1.\nPerhaps an other application uses this file!").arg(m_mp3Path);
        return false;
    }
    m_outFd = m_file.Fd();
    m_out.Attach(m_outFd, 0);
    if (m_tagged) {
        const QByteArray tag = output::RenderId3Tags(
            m_tags, output::EncoderText(m_version.byDLLMajorVersion, m_version.byDLLMinorVersion,
                                        m_version.byMajorVersion, m_version.byMinorVersion));
        WriteOutput(reinterpret_cast<const uint8_t*>(tag.constData()), static_cast<uint32_t>(tag.size()));
    }
    return true;
}

bool CMp3Encoder::InitStream(unsigned bitrate)
{
    std::memset(&m_config, 0, sizeof m_config);
    m_config.dwConfig = BE_CONFIG_MP3;
    m_config.dwSampleRate = 44100;
    m_config.byMode = BE_MP3_MODE_STEREO;
    m_config.wBitrate = static_cast<uint16_t>(bitrate);
    const BE_ERR r = m_beInitStream(&m_config, &m_samplesPerChunk, &m_outputBufferSize, &m_stream);
    if (r != BE_ERR_SUCCESSFUL) {
        m_errorText = QString::asprintf("Error opening encoding stream (%lu)", static_cast<unsigned long>(r));
        return false;
    }
    m_streamOpen = true;
    m_outputBuffer.reset(new (std::nothrow) uint8_t[m_outputBufferSize]);
    if (!m_outputBuffer) {
        m_errorText = QStringLiteral("Can't allocate memory for pMP3Buffer!");
        return false;
    }
    m_chunkBuffer.reset(new (std::nothrow) int16_t[m_samplesPerChunk]);
    if (!m_chunkBuffer) {
        m_outputBuffer.reset();
        m_errorText = QStringLiteral("Can't allocate memory for pBuffer!");
        return false;
    }
    return true;
}

bool CMp3Encoder::WriteOutput(const uint8_t* data, uint32_t bytes)
{
    if (bytes == 0)
        return true;
    const int error = m_outFd >= 0 ? m_out.WriteGathered(data, bytes) : EBADF;
    if (error != 0 && m_writeError == 0)
        m_writeError = error;
    return error == 0;
}

QString CMp3Encoder::WriteErrorText() const
{
    if (m_writeError == 0)
        return QStringLiteral("Write error");
    return QStringLiteral("Write error in %1: %2")
        .arg(QFileInfo(m_mp3Path).absolutePath(), QString::fromStdString(platform::OutputErrorText(m_writeError)));
}

void CMp3Encoder::CloseFiles()
{
    if (m_inFd >= 0)
        ::close(m_inFd);
    m_file.Discard();   // an output not finished leaves no file (nor what is still gathered)
    m_out.Attach(-1, 0);
    m_inFd = -1;
    m_outFd = -1;
}

void CMp3Encoder::FreeBuffers()
{
    m_outputBuffer.reset();
    m_chunkBuffer.reset();
}

bool CMp3Encoder::FinishStream(bool keep)
{
    uint32_t bytes = 0;
    const BE_ERR r = m_beDeinitStream(m_stream, m_outputBuffer.get(), &bytes);
    if (r != BE_ERR_SUCCESSFUL) {
        m_beCloseStream(m_stream);
        m_streamOpen = false;
        FreeBuffers();
        CloseFiles();   // a stream that did not end leaves no MP3 file
        m_errorText = QString::asprintf("beExitStream failed (%lu)", static_cast<unsigned long>(r));
        return false;
    }
    bool written = bytes == 0 || WriteOutput(m_outputBuffer.get(), bytes);
    if (written) {
        const int flushed = m_out.Flush();
        if (flushed != 0 && m_writeError == 0)
            m_writeError = flushed;
        written = flushed == 0;
    }
    // A layer that can, fills in LAME's information frame now that the file
    // is complete, so decoders drop the encoder's delay and padding. Without
    // it the file only loses gapless playback, so a failure here is not one
    // of the file.
    if (written && keep && !m_cancel && m_beWriteInfoTag)
        m_beWriteInfoTag(m_stream, m_file.TempPath().c_str());
    m_beCloseStream(m_stream);
    m_streamOpen = false;
    FreeBuffers();
    if (!written || !keep || m_cancel) {
        CloseFiles();   // a cancelled or cut conversion leaves no MP3 file
        if (!written)
            m_errorText = WriteErrorText();
        return false;
    }
    return PutInPlace();
}

bool CMp3Encoder::PutInPlace()
{
    if (m_inFd >= 0)
        ::close(m_inFd);
    m_inFd = -1;
    m_out.Attach(-1, 0);
    const int error = m_file.Commit();
    m_outFd = -1;
    if (error != 0) {
        m_errorText = QStringLiteral("Can't put %1 in its place: %2")
                          .arg(m_mp3Path, QString::fromStdString(platform::OutputErrorText(error)));
        return false;
    }
    return true;
}

bool CMp3Encoder::OpenStream(const QString& path, uint32_t blockBytes, unsigned bitrate)
{
    if (!BindEncoder(true))
        return false;
    CloseFiles();
    if (!CreateOutput(path, QString()) || !InitStream(bitrate)) {
        CloseFiles();
        return false;
    }
    try {
        m_pending.assign(size_t(m_samplesPerChunk) + blockBytes, 0);
    } catch (const std::bad_alloc&) {
        m_errorText = QStringLiteral("Can't allocate memory for pBuffer!");
        CloseFiles();
        return false;
    }
    m_pendingCount = 0;
    return true;
}

bool CMp3Encoder::EncodeBlock(const void* buffer, uint32_t bytes)
{
    m_errorText.clear();
    if (!m_streamOpen) {
        m_errorText = QStringLiteral("Write error");
        return false;
    }
    const uint32_t samples = bytes / 2;
    if (m_pending.size() < size_t(m_pendingCount) + samples)
        m_pending.resize(size_t(m_pendingCount) + samples); // a block larger than announced
    std::memcpy(m_pending.data() + m_pendingCount, buffer, size_t(samples) * 2);
    m_pendingCount += samples;

    uint32_t done = 0;
    while (done + m_samplesPerChunk < m_pendingCount) {
        std::memcpy(m_chunkBuffer.get(), m_pending.data() + done, size_t(m_samplesPerChunk) * 2);
        uint32_t outBytes = 0;
        const BE_ERR r = m_beEncodeChunk(m_stream, m_samplesPerChunk, m_chunkBuffer.get(), m_outputBuffer.get(), &outBytes);
        if (r != BE_ERR_SUCCESSFUL) {
            m_beCloseStream(m_stream);
            m_streamOpen = false;
            m_errorText = QString::asprintf("beEncodeChunk() failed (%lu)", static_cast<unsigned long>(r));
            return false;
        }
        if (!WriteOutput(m_outputBuffer.get(), outBytes)) {
            m_errorText = WriteErrorText();
            return false;
        }
        done += m_samplesPerChunk;
    }
    std::memmove(m_pending.data(), m_pending.data() + done, size_t(m_pendingCount - done) * 2);
    m_pendingCount -= done;
    return true;
}

bool CMp3Encoder::FlushOutput()
{
    const int flushed = m_out.Flush();
    if (flushed == 0)
        return true;
    if (m_writeError == 0)
        m_writeError = flushed;
    m_errorText = WriteErrorText();
    return false;
}

bool CMp3Encoder::CloseStream()
{
    if (!m_streamOpen) { // the stream already ended with a failed chunk
        CloseFiles();
        FreeBuffers();
        return false;
    }
    m_errorText.clear();
    uint32_t outBytes = 0;
    const BE_ERR r = m_beEncodeChunk(m_stream, m_pendingCount, m_pending.data(), m_outputBuffer.get(), &outBytes);
    if (r != BE_ERR_SUCCESSFUL) {
        m_beCloseStream(m_stream);
        m_streamOpen = false;
        m_errorText = QString::asprintf("beEncodeChunk() failed (%lu)", static_cast<unsigned long>(r));
        CloseFiles();
        FreeBuffers();
        return false;
    }
    const bool written = WriteOutput(m_outputBuffer.get(), outBytes);
    if (!written) {
        m_errorText = WriteErrorText();
        CloseFiles();   // FinishStream still ends the stream; the file goes
    }
    m_pendingCount = 0;
    const bool finished = FinishStream();
    return written && finished;
}
