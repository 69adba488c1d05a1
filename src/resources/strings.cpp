#include "resources/Strings.h"

#include <QStringList>
#include <algorithm>
#include <iterator>

#include "resources/resource.h"

namespace {

struct StringEntry {
    int id;
    const char* text;
};

// Sorted by id.
constexpr StringEntry kStrings[] = {
    {IDR_MAINFRAME, "Soundwell by Brellwick\nKALVO\nKALVO\n\n\nKALVO.Document\nKALVO Document"},
    {IDC_LIST_TOC, "Show the Table Of Content"},
    {IDC_BUTTON_READ_TOC, "Read the Table Of Content"},
    {IDC_BUTTON_SELECT_ALL, "Select all audio tracks shown in the TOC window "},
    {IDC_BUTTON_EDIT_CD_INFO, "Edit the songtitle, artist and CD-title"},
    {IDC_BUTTON_RECORD, "Recording the song with settings made in the 'Record' box"},
    {IDC_BUTTON_PREV, "Skip to the previous track"},
    {IDC_BUTTON_PLAY, "Playinging the song with settings made in the 'Record' box"},
    {IDC_BUTTON_NEXT, "Skip to the next track"},
    {IDC_BUTTON_STOP_PAUSE, "Stop or resume playing song"},
    {IDC_BUTTON_PLAY_START, "Play the start of the record selection"},
    {IDC_BUTTON_PLAY_END, "Play the end of the record selection"},
    {IDC_BUTTON_SET_START, "Set the start time of record selection to the current playing  position "},
    {IDC_BUTTON_SET_END, "Set the end time of record selection to the current playing  position"},
    {IDC_BUTTON_RESET_SELECTION, "Set the start and end time of record selection to default values"},
    {IDC_SLIDER_FIRST_BLOCKS, "Set the number of blocks to play from start"},
    {IDC_SLIDER_LAST_BLOCKS, "Set the number of blocks to play till end"},
    {IDC_CHECK_LOOP, "Start chosen play function automatically again"},
    {IDC_TRACE_WINDOW, "Show status information"},
    {IDC_SLIDER_POSITION, "SLIDER:current playing position; BACKGROUND: current record selection"},
    {ID_DEVICE_RESET, "Reset the CD-ROM "},
    {ID_DEVICE_SELECT_CDROM, "Open the Select CD-ROM Dialog"},
    {32782, "Select first available CD-ROM devicce"},
    {32783, "Select second available CD-ROM devicce"},
    {32784, "Select third available CD-ROM devicce"},
    {32785, "Select fourth available CD-ROM devicce"},
    {32786, "Select fifth available CD-ROM devicce"},
    {ID_FILE_LOAD_MEDIUM, "Load the CD-ROM medium."},
    {ID_FILE_EJECT_MEDIUM, "Eject the CD-ROM medium."},
    {ID_FILE_CONVERT_WAV_MP3, "Convert a wave-file to a mp3-file"},
    {ID_APP_ABOUT, "Show information about the program.\nAbout..."},
    {ID_VIEW_TOOLTIPS, "Show or hide the tooltips"},
    {ID_VIEW_SELECT_CDROM_ON_STARTUP, "Show or hide the 'Select CD-ROM' dialog on startup"},
    {ID_VIEW_TRACE_WINDOW, "Show or hide the trace window"},
    {ID_OPTIONS, "Settings for default path, filename, ..."},
    {ID_VIEW_CLEAN_TRACE, "Delete the contents of the Trace window."},
    {ID_HELP_CONTENTS, "Help contents"},
    {ID_FILE_OPEN_DISC_IMAGE, "Put a .cue disc image into a virtual drive until KALVO ends"},
    {AFX_IDS_APP_TITLE, "KALVO"},
    {AFX_IDS_IDLEMESSAGE, "May I serve you"},
    {ID_APP_EXIT, "Quit the application.\nQuit"},
    {ID_HELP, "Display help for current task or command\nHelp"},
    {ID_INDICATOR_CAPS, "UF"},
    {ID_INDICATOR_NUM, "NUM"},
    {ID_VIEW_STATUS_BAR, "Show or hide the status bar\nShow or hide the status bar"},
};

static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const StringEntry& a, const StringEntry& b) { return a.id < b.id; }),
              "string table must be sorted by id");

const StringEntry* Find(int id)
{
    auto it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                               [](const StringEntry& e, int v) { return e.id < v; });
    return (it != std::end(kStrings) && it->id == id) ? it : nullptr;
}

} // namespace

QString LoadStringResource(int id)
{
    const StringEntry* e = Find(id);
    return e ? QString::fromUtf8(e->text) : QString();
}

bool HasStringResource(int id) { return Find(id) != nullptr; }

QString StringPrompt(int id)
{
    const QString s = LoadStringResource(id);
    const qsizetype nl = s.indexOf('\n');
    return nl < 0 ? s : s.left(nl);
}

QString StringTip(int id)
{
    const QString s = LoadStringResource(id);
    const qsizetype nl = s.indexOf('\n');
    return nl < 0 ? s : s.mid(nl + 1);
}

QString DocString(int index)
{
    const QStringList parts = LoadStringResource(IDR_MAINFRAME).split('\n');
    return index >= 0 && index < parts.size() ? parts[index] : QString();
}
