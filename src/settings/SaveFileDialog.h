#pragma once
// CSaveFileDialog: the "KALVO: Save file" dialog of the Record command. Qt's
// own (non-native) file dialog with a "Save Options" area added below its
// controls: the four save modes and the MP3 bit rate of this one recording.
// Both start from the profile and are never written back to it.
#include <QFileDialog>
#include <QString>

class QButtonGroup;
class QComboBox;
class QGroupBox;

// Dialog template 112 and its controls.
constexpr int IDD_SAVE_OPTIONS = 112;
constexpr int IDC_SAVE_OPTIONS_GROUP = 1211;
constexpr int IDC_BITRATE_LIST = 1210;
constexpr int IDC_BITRATE_LABEL = 1220;
constexpr int IDC_RADIO_SAVE_WAV = 1212;
constexpr int IDC_RADIO_SAVE_MP3 = 1216;
constexpr int IDC_RADIO_SAVE_WAV_MP3 = 1213;
constexpr int IDC_RADIO_SAVE_WAV_MP3_DELETE = 1215;
constexpr int IDC_RADIO_SAVE_FLAC = 1271;

// The save mode that writes only an MP3 file.
constexpr int kSaveModeMp3 = 1;

// Option flags of the constructor.
constexpr unsigned OFN_OVERWRITEPROMPT = 0x00000002;
constexpr unsigned OFN_HIDEREADONLY = 0x00000004;
constexpr unsigned OFN_PATHMUSTEXIST = 0x00000800;
constexpr unsigned OFN_ENABLETEMPLATE = 0x00000040;

// DoModal's answers besides IDOK (1) and IDCANCEL (2): the dialog could not
// give a usable path (empty, a missing folder, a name or path past the
// system's limits).
constexpr int kSaveDialogFailed = -1;

class CSaveFileDialog : public QFileDialog {
    Q_OBJECT
public:
    // filter in the "name|pattern|name|pattern||" form; fileName may hold a
    // folder ("/home/u/Music/KALVO01"); defaultExt "wav" or "*.wav".
    CSaveFileDialog(bool openFileDialog, const QString& defaultExt, const QString& fileName, unsigned flags,
                    const QString& filter, QWidget* parent = nullptr);

    // Runs the dialog through the program's modal hook: IDOK, IDCANCEL or
    // kSaveDialogFailed.
    int DoModal();
    // The chosen full path: a name typed with ".wav" (or ".mp3" with Save as
    // MP3, ".flac" with Save as FLAC) keeps it, any other gets the default
    // extension.
    QString GetPathName() const { return m_strPathName; }

    QString m_strBitrate;
    int m_nSaveMode = 0;

    // The bit rates of list 1210, in their order.
    static const QStringList& Bitrates();

    // OK: a path the dialog cannot give (a missing folder, a name too long)
    // is told and the dialog stays open.
    void accept() override;

private:
    void OnInitDialog();
    void OnSaveMode();
    void OnSelChangeBitrate();
    // save: controls -> members; otherwise members -> controls.
    void UpdateData(bool save);
    // The path the dialog's controls hold now, with its extension.
    QString ChosenPath() const;
    // "Files of type": MP3 files for Save as MP3, FLAC files for Save as
    // FLAC, else the caller's filter.
    void ShowModeFilter();
    // Empty when path can be written to as far as the dialog can tell,
    // otherwise the reason.
    QString CheckPath(const QString& path) const;

    unsigned m_flags;
    QString m_defaultExt;
    QStringList m_filters;
    QString m_strPathName;
    QGroupBox* m_options = nullptr;
    QButtonGroup* m_modes = nullptr;
    QComboBox* m_bitrates = nullptr;
};
