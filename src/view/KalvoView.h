#pragma once
// The main view: the form on dialog 101 with the table-of-contents list,
// the record selection, the playback controls and the trace window. One
// file per concern: KalvoView.cpp (state, start-up, shared operations),
// Trace.cpp, FormLayout.cpp, StartupChecks.cpp, TocList.cpp,
// RecordSelection.cpp, Playback.cpp, PositionTimer.cpp, DriveCommands.cpp,
// Commands.cpp, Record.cpp (with SaveFolder.cpp and RecordingClose.cpp),
// VerifyRipCommand.cpp, OpenDiscImageCommand.cpp, SelectCDROMCommand.cpp.
#include <QBasicTimer>
#include <QIcon>
#include <QList>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include <memory>

#include "extraction/AlbumGain.h"
#include "extraction/RipLog.h"
#include "extraction/TrackExtractor.h"
#include "output/Mp3Progress.h"
#include "platform/TraceSink.h"
#include "scsi/AspiDevice.h"
#include "scsi/Toc.h"
#include "settings/SettingsStore.h"
#include "view/TitleLookup.h"
#include "view/TraceText.h"

class CKalvoDoc;
namespace extraction {
class CRecordEncoders;
}
class CMp3Encoder;
class CProfile;
class CRecordProgressDlg;
class CSelSlider;
class QPlainTextEdit;
class QTreeWidget;

inline constexpr int kPositionTimerId = 1;
inline constexpr int kPositionTimerInterval = 40; // ms

// Scroll codes of the horizontal sliders: the thumb is being dragged, and
// the end of a move (the thumb released, or a key or page step done).
inline constexpr int kScrollThumbTrack = 5;
inline constexpr int kScrollEndTrack = 8;

class CKalvoView : public QWidget,
                   public platform::ITraceSink,
                   public extraction::IRecordWindows,
                   public output::IDocumentTitle {
    Q_OBJECT
public:
    explicit CKalvoView(QWidget* parent = nullptr);
    ~CKalvoView() override;

    // Start-up: trace window, tooltips, list columns, play settings,
    // selection display, then the checks of the pass-through layer.
    void OnInitialUpdate(CKalvoDoc* doc);

    QWidget* GetDlgItem(int id) const;

    // --- Shared operations
    void EnableRecordControls(int enable);
    void StartPositionTimer();
    void StopPositionTimer();
    void ReportStartupError(const QString& text);

    // --- Trace window
    // One printf-style line at the top of the log (cut at strlen(format) +
    // 1024 bytes). Arguments of %s are UTF-8.
    void Trace(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A ready-made text, never read as a format.
    void TraceText(const QString& text);
    // The trace sink of the work classes (extraction, conversion).
    void TraceLine(const QString& line) override { TraceText(line); }
    void CreateTraceWindow();
    void LayoutControls();
    void EnableToolTips(bool enable);
    bool ToolTipsEnabled() const { return m_ToolTips; }
    // The tooltip of a control: the string of the same number, if any.
    static QString ToolTipText(int ctrlId);

    // --- Commands (menu, buttons, accelerators)
    // Runs the view's handler of `id`; false when the view has none.
    bool OnCommand(int id);
    // Check mark and enabled state of the view's menu commands; false when
    // the view does not handle `id`.
    bool OnUpdateCmdUI(int id, bool* checked, bool* enabled) const;

    void OnViewCleanTrace();
    void OnViewTraceWindow();
    void OnViewToolTips();

    // --- Table-of-contents list (TocList.cpp)
    // F2: reads the disc in the selected drive, its identity and titles, and
    // lists every entry (and the Whole CD entry when configured).
    void OnButtonReadTOC();
    // MusicBrainz titles for a disc cdplayer.ini has no section for: the
    // lookup starts after the TOC is read, and its answer (the chosen
    // release, when there are several) fills the list.
    void StartTitleLookup();
    void OnTitleLookupDone();
    // The MP3 tags of entry index: the TOC's, with the release's fields.
    output::Mp3Tags TagsFor(int index) const;
    // Rebuilds the rows from m_Toc; leaves m_SelectedTrack at 254.
    void FillTocList();
    // The list's selection changed (also called once after Read TOC): single-
    // or multi-track mode, record selection, controls and caption.
    void OnItemChangedTOC();

    // --- Record selection (RecordSelection.cpp); positions in blocks
    // relative to the current entry's start.
    void SetRecordStart(MSF msf);   // kept only below the end
    void SetRecordEnd(MSF msf);     // kept only above the start, up to the range
    // Any pair (also 0, 0: nothing selected); the range becomes b - a.
    void SetRecordSelection(int32_t a, int32_t b);
    void SetupPositionSlider(int32_t range, int32_t start, int32_t end);
    void ShowPosition(int32_t blocks);   // -1 clears the labels
    void UpdateSelectionLength();
    void OnButtonSetStart();
    void OnButtonSetEnd();
    // The drive's play position in the track, for Set Start / Set End; false
    // (after the box) when nothing plays.
    bool ReadPlayPosition(MSF* at);
    void OnButtonResetSelection();
    void OnButtonSave();
    void OnButtonLoad();
    // An edit of the selection lost the keyboard focus: its value is applied.
    void OnKillFocusSelectionEdit(int ctrlId);
    // A spin of the selection was clicked; pos is -1 or +1.
    void OnSpinSelection(int ctrlId, int pos);
    // Data exchange of the eight edits: save reads them into m_StartMin ..
    // m_EndBlock, otherwise they show those values.
    void UpdateSelectionData(bool save);

    // --- Recording (Record.cpp)
    // F12: target and save mode from the save-file dialog, then the current
    // track's selection or every selected row, one file each.
    void OnButtonRecord();
    // One range of track (1-based) into path through the extraction loop;
    // its result code (-2 Cancel All).
    int RecordTrack(const QString& path, MSF start, MSF end, uint8_t track, uint8_t saveMode, bool waitForDrive,
                    uint16_t bitrate);
    // The range of a track of `length` frames in a multi-track recording:
    // the whole track without a selection, else the selection cut at the
    // track's end, or the track's last part as long as the selection when
    // the selection starts at or after the end.
    static void ChooseTrackRange(int32_t length, MSF selStart, MSF selEnd, MSF* start, MSF* end);
    // The rip log and cue sheet of a recording of several tracks: begun
    // before the first track (null when switched off or a file of that name
    // is there), fed by RecordTrack, written after the last.
    std::unique_ptr<extraction::CRipLog> BeginRipLog(const CdRomDevice& device, const QString& folder,
                                                     uint8_t saveMode, bool wholeDisc = false);
    void EndRipLog();
    // Waits for the encoders of several tracks (the encoding dialog while
    // they work on; cancelAll stops them), then gives the log their reports.
    void EndEncoders(bool cancelAll);
    // The windows of a recording: the record progress dialog, the Save MP3
    // dialog of a conversion, and the document's title.
    extraction::IRecordProgress* CreateProgress(const MSF& start, const MSF& end, uint32_t trackStart,
                                                const QString& path, int track) override;
    void DestroyProgress(extraction::IRecordProgress* progress) override;
    void BeginConversion(CMp3Encoder& encoder) override;
    void EndConversion(CMp3Encoder& encoder) override;
    void SetTitle(const QString& title) override;

    // --- Closing while recording (RecordingClose.cpp)
    // The frame is about to close: true when nothing records; during a
    // recording the user is asked, and yes stops it and closes the window
    // once it has stopped. False keeps the window open for now.
    bool MayClose();
    bool IsRecording() const { return m_Recording; }

    // --- Start-up steps of the list, playback and record selection
    void CreateTocColumns();
    void LoadPlaySettings();
    void InitRecordSelection();
    // The position timer's tick (PositionTimer.cpp): the drive's position
    // on the labels and the slider, the end of a play, loop and next track.
    void OnTimer(int nIDEvent);

    // --- Playback (Playback.cpp)
    // Plays the current entry: 1 the selection, 2 its first m_FirstFrame
    // blocks, 3 its last m_LastFrame blocks, 4 from m_PlayFrom.
    void Play(int mode);
    void OnButtonPlay();
    void OnButtonPlayStart();
    void OnButtonPlayEnd();
    void OnButtonStopPause();
    void OnButtonNext();
    void OnButtonPrev();
    // F5 / F3: the next or previous row, or selected row in multi-track mode.
    void StepRow(bool forward);
    void OnButtonSelectAll();
    void OnCheckLoop();
    // A slider moved (code kScrollThumbTrack or kScrollEndTrack; others are
    // ignored) to pos.
    void OnHScroll(int ctrlId, int code, int pos);

    // --- The view's other commands (Commands.cpp)
    void OnDeviceSelectCDROM();
    // A drive of the Device menu's quick entries (ID_DEVICE_CDROM1 + i).
    void OnDeviceQuickSelect(int id);
    void OnButtonEditCDInfo();
    void OnCheckSpecialRecord();
    // The Edit CD-Info dialog lives above the view; the application hands
    // its runner in (RunEditCDInfo: QDialog::Accepted with *row set, or
    // Rejected). Without one the command does nothing.
    using EditCDInfoRunner = std::function<int(CKalvoView*, int* row)>;
    void SetEditCDInfoRunner(EditCDInfoRunner runner) { m_EditCDInfo = std::move(runner); }

    // --- Drive commands on the selected drive of the document (results as
    // the drive commands give them)
    int PauseSelectedDrive();
    int ResetSelectedDrive();
    int LoadEjectSelectedDrive(bool load);
    // File > Verify rip: asks for a rip log, reads its tracks again from the
    // selected drive and shows each track "same" or "differs".
    void OnFileVerifyRip();
    // File > Open disc image: a .cue put into a virtual drive (the selected
    // one, else the first), which becomes the selected drive, and read.
    void OnFileOpenDiscImage();

    // --- State shared by the view's parts. Playback and recording work on
    // what the list leaves here:
    //  m_Toc           entries 0 .. m_EntryCount - 1 with addresses, Audio,
    //                  SongNumber (audio ordinal from 1, 101 for the Whole
    //                  CD entry, 0 for data) and Title; MediaIdentity
    //                  ("unknown" when it could not be read), Artist, Title.
    //  m_SelectedTrack the current entry in single-track mode; -1 while
    //                  several rows (or none) are selected, 254 right after
    //                  the list was filled.
    //  m_MultiSelect   1: several rows are selected (multi-track mode); the
    //                  rows are those selected in m_lstTOC.
    //  m_RecordStart / m_RecordEnd  the record selection below.
    CKalvoDoc* m_pDoc = nullptr;
    CProfile* m_pApp = nullptr;
    CSettingsStore m_Settings;
    AspiDevice m_Device;        // every drive command goes through here
    int32_t m_AspiReady = 0;
    int32_t m_RetryRead = 1;
    TOCInfo m_Toc;              // entries start with cleared addresses
    std::unique_ptr<extraction::CRipLog> m_RipLog;   // while several tracks are recorded
    std::unique_ptr<CTitleLookup> m_TitleLookup;     // the MusicBrainz titles of the disc in the list
    extraction::CAlbumGain* m_AlbumGain = nullptr;   // the same, for the album's ReplayGain
    // Several tracks to MP3 or FLAC: their encoders on worker threads.
    std::unique_ptr<extraction::CRecordEncoders> m_Encoders;
    int m_LastRecordResult = 0;  // RecordTrack's last result code
    bool m_LastDiskFull = false; // its file failed for want of space
    int m_EntryCount = 0;
    uint32_t m_HiddenTrackBlocks = 0;   // audio before track 1 (track 00), shown under its row
    int m_SelectedTrack = -1;
    int32_t m_TocRead = 0;
    int32_t m_MultiSelect = 0;
    int32_t m_Playing = 0;
    int32_t m_Paused = 0;
    uint8_t m_LastPlayMode = 0;
    int m_TimerId = 0;

    // Trace window
    CTraceText m_strTrace;
    QPlainTextEdit* m_TraceWnd = nullptr;
    int32_t m_ShowTrace = 1;

    // Table-of-contents list
    QTreeWidget* m_lstTOC = nullptr;
    QList<QIcon> m_ImageList;   // 0 data, 1 audio, 2 Whole CD

    // Playback
    int32_t m_Loop = 0;
    int m_FirstFrame = 750;
    int m_LastFrame = 750;
    MSF m_PlayFrom;              // where the position slider was released
    int m_DragPos = 0;           // the thumb's position while dragged; 0: no drag
    int m_SliderPos = 0;         // last position given to or taken from the slider

    // Record selection: blocks m_RecordStart up to, not including,
    // m_RecordEnd of the current entry (0 to 0: nothing selected; in
    // multi-track mode it is always 0 to 0). Start < end <= m_RangeLength
    // for every value the setters accept.
    MSF m_RecordStart;
    MSF m_RecordEnd;
    MSF m_RecordLength;          // end - start
    MSF m_RangeLength;           // the current entry's length, 0 without one
    CSelSlider* m_sliderPos = nullptr;
    float m_Scale = 0.0f;        // slider units per block
    int m_StartMin = 0, m_StartSec = 0, m_StartFrame = 0, m_StartBlock = 0;   // edits 1050-1053
    int m_EndMin = 0, m_EndSec = 0, m_EndFrame = 0, m_EndBlock = 0;           // edits 1054-1057

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // True when the layer is ready for use.
    bool RunStartupChecks();
    void EnableControl(int id, bool enable);
    void ConnectButtons();
    void ConnectTocList();
    void ConnectRecordSelection();
    void ConnectPlayback();
    // Moves the selected and focused states from the current row to row and
    // runs the selection handler, as a click on that row would.
    void MoveCurrentRow(int row);
    // The Whole CD entry after the last one, over the first run of audio
    // entries; false when the disc has no audio entry.
    bool AddWholeCDEntry();
    void SetTocCaption(const QString& text);
    // Another drive was chosen: pauses the previous one and empties the
    // list, the selection and the slider until the next Read TOC.
    void ForgetDisc(const CdRomDevice& previous);
    // The disc is gone (another drive, an eject): no rows, no selection, the
    // controls that act on it off until the next Read TOC.
    void ClearDisc();

    // F12 runs: the progress dialog of the track or the conversion now
    // under way, and whether the window closes when it has stopped.
    void StopRecording();
    void EndRecording();
    bool m_Recording = false;
    bool m_CloseAfterRecording = false;
    CRecordProgressDlg* m_pRecordProgress = nullptr;
    CMp3Encoder* m_pConversion = nullptr;

    QBasicTimer m_PositionTimer;
    EditCDInfoRunner m_EditCDInfo;
    bool m_ToolTips = true;
};
