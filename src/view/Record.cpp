// F12 Record: the target and save mode from the save-file dialog, the
// overwrite questions, then one recording of the current track's selection
// or one of each selected row. RecordTrack runs the extraction loop with
// the view as its trace, title and progress windows.
#include <QAbstractButton>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <QTreeWidget>
#include <cstdlib>
#include <algorithm>
#include <memory>

#include "app/KalvoDoc.h"
#include "extraction/OutputFolder.h"
#include "extraction/RecordEncoders.h"
#include "extraction/RecordProgressDlg.h"
#include "naming/FileNames.h"
#include "naming/RepeatedNames.h"
#include "output/FlacEncoder.h"
#include "output/Id3Tags.h"
#include "output/Mp3Encoder.h"
#include "platform/MessageBox.h"
#include "platform/OutputFile.h"
#include "resources/DlgItem.h"
#include "resources/resource.h"
#include "settings/SaveFileDialog.h"
#include "settings/SettingsTable.h"
#include "view/KalvoView.h"
#include "view/SaveFolder.h"

namespace {

constexpr uint16_t kDefaultBitrate = 128;

// The bit-rate text as a number (leading digits, as atoi reads them); 0, a
// text that is no number and a value out of range give 128.
uint16_t BitrateOf(const QString& text)
{
    const long value = std::strtol(text.trimmed().toLatin1().constData(), nullptr, 10);
    return value > 0 && value <= 0xFFFF ? static_cast<uint16_t>(value) : kDefaultBitrate;
}

bool OnlyAudioTrack(const TOCInfo& toc, int index)
{
    if (index < 0 || index >= toc.TrackCount() || !toc.Entries[index].Audio || toc.Entries[index].Number == kWholeCdNumber)
        return false;
    for (int i = 0; i < toc.TrackCount(); ++i)
        if (i != index && toc.Entries[i].Audio && toc.Entries[i].Number != kWholeCdNumber)
            return false;
    return true;
}

// False when the user does not want the existing file at path replaced.
bool MayWrite(const QString& path)
{
    // Only a regular file can be replaced; the writer refuses anything else itself.
    if (settings::SafetyRequestWAVExist.Read() == 0 ||
        platform::CheckOutputName(QFile::encodeName(path).toStdString()) != EEXIST)
        return true;
    return platform::MessageBox(QString::asprintf("The file %s already exist. Do you want to overwrite it?",
                                                  path.toUtf8().constData()),
                                QStringLiteral("Overwrite existing file?"), platform::MB_YESNO) == platform::IDYES;
}

} // namespace

void CKalvoView::ChooseTrackRange(int32_t length, MSF selStart, MSF selEnd, MSF* start, MSF* end)
{
    const int32_t a = selStart.GetFrames();
    const int32_t b = selEnd.GetFrames();
    if (a == b) {                      // no selection: the whole track
        start->SetFrames(0);
        end->SetFrames(length);
    } else if (a < length) {           // the selection, cut at the track's end
        start->SetFrames(a);
        end->SetFrames(std::min(b, length));
    } else {                           // the track's last part, as long as the selection
        const int32_t selLength = b - a;
        end->SetFrames(length);
        start->SetFrames(selLength > length ? 0 : length - selLength);
    }
}

void CKalvoView::OnButtonRecord()
{
    // 1. Nothing to record without a table of contents (or a current track).
    if (!m_TocRead || !m_pDoc)
        return;
    if (!m_MultiSelect && (m_SelectedTrack < 0 || m_SelectedTrack >= m_EntryCount))
        return;

    // 2. to 5.
    StopPositionTimer();
    UpdateSelectionData(true);
    const CdRomDevice device = m_pDoc->m_SelectedDevice;
    m_Device.StopPause(device, false);
    // A play paused here is paused as F6 leaves it, so that one F6 goes on
    // when nothing was recorded.
    if (m_Playing && !m_Paused) {
        m_Paused = 1;
        if (auto* b = GetDlgItemAs<QAbstractButton>(this, IDC_BUTTON_STOP_PAUSE))
            b->setText(QStringLiteral("F6 Resume"));
    }
    int status = m_Device.TestUnitReady(device);
    if (status != 1) {
        m_Device.ShowAspiError(status, "KalvoView", "OnButtonRecord", "TestUnitReady");
        return;
    }

    // 6. and 7.
    bool waitForDrive = settings::StartDrive.Read() != 0;
    const QString defaultSavePath = settings::DefaultSavePath.Read();
    const QString defaultSaveName = settings::DefaultSaveName.Read();
    const int filenameMode = settings::FilenameMode.Read();
    const QString proposal = naming::BuildProposal(filenameMode, defaultSavePath, defaultSaveName, m_Toc,
                                                   m_SelectedTrack, m_MultiSelect != 0);

    // 8. Target and save mode.
    CSaveFileDialog dlg(false, QStringLiteral("*.wav"), proposal, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                        QStringLiteral("Wave-file|*.wav|| "), nullptr);
    const int answer = dlg.DoModal();
    if (answer == platform::IDCANCEL)
        return;
    if (answer != platform::IDOK) {
        platform::MessageBox(QStringLiteral("An error occurred during open the file dialog. Perhaps the spelling of "
                                            "the file is wrong."),
                             QStringLiteral("KALVO"), platform::MB_OK);
        return;
    }

    // 9. The MP3 modes need the encoder library.
    const uint8_t saveMode = static_cast<uint8_t>(dlg.m_nSaveMode);
    CMp3Encoder encoder;
    if (settings::SaveModeTakesBitrate(saveMode) && !encoder.LoadEncoder(true)) {
        Trace("Can't save a MP3-file because the BLADEENC.DLL is missing.");
        return;
    }

    // 10.
    const QString path = dlg.GetPathName();
    const uint16_t bitrate = BitrateOf(dlg.m_strBitrate);

    // A folder that takes no file: one message for the whole recording.
    const QString problem =
        SaveFolderProblem(m_MultiSelect ? naming::FolderOfChosenPath(path) : QFileInfo(path).absolutePath());
    if (!problem.isEmpty()) {
        TraceText(problem.section(QLatin1Char('\n'), 0, 0));
        platform::MessageBox(problem, QStringLiteral("KALVO detected an error"),
                             platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return;
    }

    // From here on the window asks before it closes (RecordingClose.cpp).
    m_Recording = true;
    struct Ended {
        CKalvoView* view;
        ~Ended() { view->EndRecording(); }
    } ended{this};

    // A FLAC recording asks about its own file.
    const auto target = [saveMode](const QString& wav) {
        return saveMode == extraction::SaveFlac ? output::CFlacEncoder::FlacPathFor(wav) : wav;
    };
    if (!m_MultiSelect) {
        if (!MayWrite(target(path)))
            return;
        // The whole of the only audio track is a rip of the disc: it gets its log too.
        const bool wholeDisc = OnlyAudioTrack(m_Toc, m_SelectedTrack) && m_RecordStart.GetFrames() == 0 &&
                               m_RecordEnd.GetFrames() == m_Toc.Entries[m_SelectedTrack].Length.GetFrames();
        if (wholeDisc)
            m_RipLog = BeginRipLog(device, naming::FolderOfChosenPath(path), saveMode, true);
        RecordTrack(path, m_RecordStart, m_RecordEnd, static_cast<uint8_t>(m_SelectedTrack + 1), saveMode,
                    waitForDrive, bitrate);
        EndRipLog();
        return;
    }

    // Several tracks: one file of each selected row in the chosen folder,
    // and the rip log and cue sheet beside them.
    const QString folder = naming::FolderOfChosenPath(path);
    // The names of every selected row first: a repeated one is numbered.
    // Every audio track, whole: the hidden track before track 1 (row -1) first.
    std::vector<int> rows;
    bool everyAudioTrack = true;
    for (int i = 0; m_lstTOC && i < m_lstTOC->topLevelItemCount() && i < m_EntryCount; ++i)
        if (m_lstTOC->topLevelItem(i)->isSelected())
            rows.push_back(i);
        else if (m_Toc.Entries[i].Audio && m_Toc.Entries[i].Number != kWholeCdNumber)
            everyAudioTrack = false;
    if (m_HiddenTrackBlocks && everyAudioTrack && m_RecordStart.GetFrames() == m_RecordEnd.GetFrames())
        rows.insert(rows.begin(), -1);
    std::vector<QString> names;
    for (int i : rows)
        names.push_back(naming::BuildTrackName(filenameMode, defaultSaveName, i, m_Toc));
    naming::NumberRepeatedNames(names);
    m_RipLog = BeginRipLog(device, folder, saveMode);
    extraction::CAlbumGain album;
    m_AlbumGain = &album;
    // To MP3 or FLAC the encoders work on every core while the drive reads the next tracks.
    if (extraction::EncodedWhileRead(saveMode) && rows.size() > 1)
        m_Encoders = std::make_unique<extraction::CRecordEncoders>(
            extraction::EncoderWorkers(settings::EncoderThreads.Read()), this, &album);
    bool cancelAll = false;
    for (size_t row = 0; row < rows.size(); ++row) {
        const int i = rows[row];
        const QString trackPath = naming::BuildTrackPath(folder, names[row]);
        if (trackPath.isEmpty()) {
            Trace("Skipping record track# %02i, because the path is too long for the system", i + 1);
            continue;
        }
        if (!MayWrite(target(trackPath)))
            continue;
        status = m_Device.TestUnitReady(device);
        if (status != 1) {
            m_Device.ShowAspiError(status, "KalvoView", "OnButtonRecord", "TestUnitReady");
            EndEncoders(false);   // what was read is encoded to its end
            m_AlbumGain = nullptr;
            EndRipLog();
            return;
        }
        MSF start, end;
        const int32_t length = i < 0 ? static_cast<int32_t>(m_HiddenTrackBlocks) : m_Toc.Entries[i].Length.GetFrames();
        ChooseTrackRange(length, m_RecordStart, m_RecordEnd, &start, &end);
        const int result = RecordTrack(trackPath, start, end, static_cast<uint8_t>(i + 1), saveMode, waitForDrive,
                                       bitrate);
        if (result == extraction::kRecordCancelAll || m_CloseAfterRecording) {
            cancelAll = true;
            break;
        }
        // A full disk was said once; the tracks after it would only say it again.
        if (m_LastDiskFull) {
            Trace("%s is full: the remaining tracks are not recorded", folder.toUtf8().constData());
            break;
        }
        // Only the conversions of the WAV then MP3 modes let the drive stop.
        waitForDrive = waitForDrive &&
                       (saveMode == extraction::SaveWavThenMp3 || saveMode == extraction::SaveWavThenMp3DeleteWav);
    }
    EndEncoders(cancelAll);
    m_AlbumGain = nullptr;
    if (album.Tracks() > 1)
        for (const QString& f : album.Write())
            Trace("Can't write the album's ReplayGain into %s", f.toUtf8().constData());
    EndRipLog();
}

std::unique_ptr<extraction::CRipLog> CKalvoView::BeginRipLog(const CdRomDevice& device, const QString& folder,
                                                             uint8_t saveMode, bool wholeDisc)
{
    // Several rows, or every audio track of the disc.
    int selected = 0;
    bool everyAudioTrack = true;
    for (int i = 0; m_lstTOC && i < m_lstTOC->topLevelItemCount() && i < m_EntryCount; ++i) {
        const bool on = m_lstTOC->topLevelItem(i)->isSelected();
        selected += on ? 1 : 0;
        everyAudioTrack = everyAudioTrack && (on || !m_Toc.Entries[i].Audio || m_Toc.Entries[i].Number == kWholeCdNumber);
    }
    if ((selected < 2 && !everyAudioTrack && !wholeDisc) || settings::WriteLogAndCue.Read() == 0)
        return nullptr;

    QString existing;
    auto log = extraction::CRipLog::Begin(m_Device, device, m_Toc, QStringLiteral("KALVO"), saveMode, folder,
                                          settings::DefaultSaveName.Read(), &existing);
    if (!log)   // an earlier rip's log is never replaced
        Trace("%s exists and is kept: no rip log and cue sheet for this recording", existing.toUtf8().constData());
    return log;
}

void CKalvoView::EndEncoders(bool cancelAll)
{
    if (!m_Encoders)
        return;
    m_Encoders->Finish(this, cancelAll);
    if (m_RipLog)
        for (const auto& [track, report] : m_Encoders->Reports())
            m_RipLog->TrackDone(report);
    m_Encoders.reset();
}

void CKalvoView::EndRipLog()
{
    if (!m_RipLog)
        return;
    QString why;
    if (m_RipLog->EndDisc(&why) != 0)
        Trace("%s", why.toUtf8().constData());
    else
        Trace("Rip log %s, cue sheet %s: %s", m_RipLog->LogPath().toUtf8().constData(),
              m_RipLog->CuePath().toUtf8().constData(), m_RipLog->Verdict().toUtf8().constData());
    m_RipLog.reset();
}

int CKalvoView::RecordTrack(const QString& path, MSF start, MSF end, uint8_t track, uint8_t saveMode,
                            bool waitForDrive, uint16_t bitrate)
{
    if (!m_pDoc)
        return extraction::kRecordError;
    // The loop's 63504-byte buffer lives on the heap, not on this stack.
    auto extractor = std::make_unique<extraction::CTrackExtractor>(m_Device, m_pDoc->m_SelectedDevice, m_Toc,
                                                                  m_RetryRead != 0, *this, this, this);
    extractor->SetReplaceFiles(true);   // the overwrite question was asked, or turned off
    extraction::RemoveLeftovers(QFileInfo(path).absolutePath(), this);
    extractor->SetAlbumGain(m_AlbumGain);
    extractor->SetEncoderPool(m_Encoders ? &m_Encoders->Pool() : nullptr);
    // An MP3 file gets the track's titles as its tags.
    const int result = extractor->RecordTrack(path, start, end, track, saveMode, waitForDrive, bitrate,
                                              TagsFor(track - 1));
    if (m_Encoders) {   // the log takes its report once the encoding is over
        m_Encoders->TrackRead(extractor->LastPoolJob(), result, extractor->LastReport());
        m_Encoders->Collect();
    } else if (m_RipLog) {
        m_RipLog->TrackDone(extractor->LastReport());
    }
    m_LastRecordResult = result;
    m_LastDiskFull = result < 0 && extractor->LastReport().DiskFull;
    return result;
}

extraction::IRecordProgress* CKalvoView::CreateProgress(const MSF& start, const MSF& end, uint32_t trackStart,
                                                        const QString& path, int track)
{
    auto* dlg = new CRecordProgressDlg;
    dlg->Create(this);
    dlg->SetRange(start, end, trackStart, path, track);
    if (m_Encoders)
        dlg->SetEncoderPool(&m_Encoders->Pool());
    m_pRecordProgress = dlg;
    // The window was closed between two tracks (during an overwrite
    // question): this one stops at once, as Cancel All.
    if (m_CloseAfterRecording)
        dlg->OnButtonCancelAll();
    return dlg;
}

void CKalvoView::DestroyProgress(extraction::IRecordProgress* progress)
{
    auto* dlg = static_cast<CRecordProgressDlg*>(progress);
    if (m_pRecordProgress == dlg)
        m_pRecordProgress = nullptr;
    dlg->DestroyWindow();
    delete dlg;
}

void CKalvoView::BeginConversion(CMp3Encoder& encoder)
{
    m_pConversion = &encoder;
    encoder.CreateProgress(this, this);
    if (m_CloseAfterRecording)   // stopped between the track and its conversion
        encoder.OnCancel();
}

void CKalvoView::EndConversion(CMp3Encoder& encoder)
{
    m_pConversion = nullptr;
    encoder.DestroyProgress();
}

void CKalvoView::SetTitle(const QString& title)
{
    if (m_pDoc)
        m_pDoc->SetTitle(title);
}
