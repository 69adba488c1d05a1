// The table-of-contents list: columns and icons, Read TOC, the rows, and the
// selection that makes one entry current (single-track mode) or several
// (multi-track mode).
#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QTreeWidget>

#include "app/KalvoDoc.h"
#include "discinfo/CdTextTitles.h"
#include "discinfo/DiscInfo.h"
#include "extraction/HiddenTrack.h"
#include "resources/DlgItem.h"
#include "resources/Icons.h"
#include "resources/resource.h"
#include "settings/SettingsTable.h"
#include "view/KalvoView.h"
#include "view/TocColumns.h"

namespace {

constexpr int kFilledSentinel = 254;   // matches no row: the next change is taken

constexpr int kAudioTrackButtons[] = {
    IDC_BUTTON_RECORD,      IDC_BUTTON_PLAY,      IDC_BUTTON_NEXT,         IDC_BUTTON_PREV,
    IDC_BUTTON_STOP_PAUSE,  IDC_BUTTON_PLAY_START, IDC_SLIDER_FIRST_BLOCKS, IDC_CHECK_LOOP,
};

QString MsfWithBlocks(const MSF& m) { return QString::asprintf("%s (%06u)", m.Format(), unsigned(m.GetFrames())); }

bool IsUnknown(const QString& identity) { return identity == QLatin1String(kUnknownIdentity); }

} // namespace

TocRowTexts TocEntryColumns(const TOCEntry& e, int row)
{
    TocRowTexts r;
    const bool whole = e.Number == kWholeCdNumber;
    const unsigned number = unsigned(row + 1);
    r.image = whole ? kImageWholeCD : (e.Audio ? kImageAudioTrack : kImageDataTrack);
    r.text[0] = e.Audio ? QString::asprintf("%02u - ", number) + e.Title : QString::asprintf("%02u - Data track", number);
    if (e.Audio) {
        r.text[1] = MsfWithBlocks(e.Start);
        r.text[2] = MsfWithBlocks(e.Length);
    }
    const uint32_t bytesPerBlock = e.Audio ? 2352u : 2048u;
    r.text[3] = QString::asprintf("%u", uint32_t(e.Length.GetFrames()) * bytesPerBlock / 1024u);
    r.text[4] = QString::fromLatin1(e.CopyPermitted ? "Yes" : "No");
    r.text[5] = QString::fromLatin1(e.Audio ? "Yes" : "No");
    return r;
}

void CKalvoView::CreateTocColumns()
{
    if (!m_lstTOC)
        return;
    m_lstTOC->setColumnCount(kTocColumnCount);
    // The headers are set a little smaller, so they fit their fixed widths.
    QFont headerFont = m_lstTOC->header()->font();
    headerFont.setPointSizeF(7.0);
    m_lstTOC->header()->setFont(headerFont);
    QTreeWidgetItem* header = m_lstTOC->headerItem();
    for (int c = 0; c < kTocColumnCount; ++c) {
        header->setText(c, QString::fromLatin1(kTocColumns[c].header));
        header->setTextAlignment(c, kTocColumns[c].alignment);
        m_lstTOC->setColumnWidth(c, kTocColumns[c].width);
    }
    m_ImageList = {LoadIconResource(IDI_DATA_TRACK), LoadIconResource(IDI_AUDIO_TRACK),
                   LoadIconResource(IDI_WHOLE_CD)};
    m_lstTOC->setIconSize(QSize(16, 16));
    // The title column takes what the list has grown beyond the form.
    LayoutControls();
}

void CKalvoView::ConnectTocList()
{
    if (!m_lstTOC)
        return;
    // Selection changes are handled as they are made. A click moves the
    // focus before it changes the selection, so a focus change is handled
    // once the click is done; otherwise a Ctrl-click would first make the
    // clicked row current on its own.
    connect(m_lstTOC, &QTreeWidget::itemSelectionChanged, this, &CKalvoView::OnItemChangedTOC);
    connect(m_lstTOC, &QTreeWidget::currentItemChanged, this, &CKalvoView::OnItemChangedTOC, Qt::QueuedConnection);
}

void CKalvoView::SetTocCaption(const QString& text)
{
    if (auto* g = GetDlgItemAs<QGroupBox>(this, IDC_GROUP_TOC))
        g->setTitle(text);
}

bool CKalvoView::AddWholeCDEntry()
{
    const int count = m_Toc.TrackCount();
    int a = 0;
    while (a < count && !m_Toc.Entries[a].Audio)
        ++a;
    if (a == count || count >= kMaxTocEntries)
        return false;
    int b = a;
    while (b + 1 < count && m_Toc.Entries[b + 1].Audio)
        ++b;

    // Written over the lead-out, whose other fields stay.
    m_Toc.Last = static_cast<uint8_t>(m_Toc.Last + 1);
    TOCEntry& whole = m_Toc.Entries[m_Toc.Last];
    whole.Number = kWholeCdNumber;
    whole.Audio = 1;
    whole.CopyPermitted = 0;
    whole.Start = m_Toc.Entries[a].Start;
    whole.End = m_Toc.Entries[b].End;
    whole.Length.SetFrames(whole.End.GetFrames() - whole.Start.GetFrames() + 1);
    whole.Title = QStringLiteral("Whole CD");
    return true;
}

void CKalvoView::OnButtonReadTOC()
{
    StopPositionTimer();
    m_Playing = 0;
    m_Paused = 0;
    m_TocRead = 0;
    m_MultiSelect = 0;

    EnableRecordControls(0);
    EnableControl(IDC_BUTTON_SELECT_ALL, false);
    EnableControl(IDC_BUTTON_EDIT_CD_INFO, false);
    EnableControl(IDC_SLIDER_POSITION, false);

    SetTocCaption(QStringLiteral("Table Of Content"));
    m_EntryCount = 0;
    m_HiddenTrackBlocks = 0;
    if (m_lstTOC)
        m_lstTOC->clear();
    SetRecordSelection(0, 0);

    if (!m_AspiReady || !m_pDoc)
        return;
    const CdRomDevice device = m_pDoc->m_SelectedDevice;
    m_Device.StopPause(device, false);
    if (m_Device.ReadTOC(device, m_Toc) != 1)
        return;
    Trace("Read TOC");
    // Quiet: a disc without CD-Text or a drive that refuses it leaves the text empty.
    CdTextInfo cdText;
    m_Device.ReadCdText(device, cdText);

    ReadMediaIdentity(device.m_DriveLetter, m_Toc.MediaIdentity);
    TitleSource source = TitleSource::None;
    const int audioEntries = LookupTitles(m_Toc, cdText, source);
    Trace("%s", TitleSourceLine(source));
    m_TitleLookup.reset();
    if (!IsUnknown(m_Toc.MediaIdentity)) {
        SetTocCaption(QStringLiteral("Media Identity: %1, %2, %3").arg(m_Toc.MediaIdentity, m_Toc.Artist, m_Toc.Title));
        if (audioEntries > 0)
            EnableControl(IDC_BUTTON_EDIT_CD_INFO, true);
    }

    m_HiddenTrackBlocks = extraction::FindHiddenTrack(m_Device, device, m_Toc);
    if (settings::AddWholeCDAsTrack.Read() == 1)
        AddWholeCDEntry();

    m_EntryCount = m_Toc.Last - m_Toc.First + 1;
    int n = 0;
    for (int i = m_Toc.First; i < m_EntryCount; ++i) {
        TOCEntry& e = m_Toc.Entries[i];
        if (e.Audio)
            e.SongNumber = e.Number == kWholeCdNumber ? kWholeCdNumber : static_cast<uint8_t>(++n);
        else
            e.SongNumber = 0;
    }
    if (n != 0)
        EnableControl(IDC_BUTTON_SELECT_ALL, true);

    FillTocList();
    m_TocRead = 1;
    OnItemChangedTOC();
    if (source != TitleSource::Database)
        StartTitleLookup();
}

void CKalvoView::FillTocList()
{
    if (!m_lstTOC)
        return;
    m_lstTOC->clear();
    int firstAudio = -1;
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < m_EntryCount; ++i) {
        const TOCEntry& e = m_Toc.Entries[i];
        const TocRowTexts r = TocEntryColumns(e, i);
        auto* item = new QTreeWidgetItem;
        for (int c = 0; c < kTocColumnCount; ++c) {
            item->setText(c, r.text[c]);
            item->setTextAlignment(c, kTocColumns[c].alignment);
        }
        if (r.image < m_ImageList.size())
            item->setIcon(0, m_ImageList[r.image]);
        rows << item;
        if (firstAudio < 0 && e.Audio && e.Number != kWholeCdNumber)
            firstAudio = i;
    }
    m_lstTOC->addTopLevelItems(rows);
    // A hidden track hangs under track 1's row, so every row keeps its place.
    if (m_HiddenTrackBlocks && !rows.isEmpty() && m_Toc.Entries[0].Audio) {
        TOCEntry hidden;
        hidden.Audio = 1;
        hidden.Title = QStringLiteral("Hidden track before track 1");
        hidden.Start.SetFrames(kLbaOffset);
        hidden.Length.SetFrames(static_cast<int32_t>(m_HiddenTrackBlocks));
        const TocRowTexts r = TocEntryColumns(hidden, -1);
        auto* item = new QTreeWidgetItem;
        for (int c = 0; c < kTocColumnCount; ++c) {
            item->setText(c, r.text[c]);
            item->setTextAlignment(c, kTocColumns[c].alignment);
        }
        item->setFlags(Qt::ItemIsEnabled);   // recorded with every track, never on its own
        rows.front()->addChild(item);
        rows.front()->setExpanded(true);
    }

    if (firstAudio >= 0) {
        m_SelectedTrack = firstAudio;
        QTreeWidgetItem* item = m_lstTOC->topLevelItem(firstAudio);
        m_lstTOC->setCurrentItem(item);   // selected and focused
        m_lstTOC->setFocus();
    }
    m_SelectedTrack = kFilledSentinel;
}

void CKalvoView::OnItemChangedTOC()
{
    if (!m_lstTOC)
        return;
    // 1. First selected row and focused row.
    int sel = -1;
    int selected = 0;
    for (int i = 0; i < m_lstTOC->topLevelItemCount(); ++i) {
        if (m_lstTOC->topLevelItem(i)->isSelected()) {
            if (sel < 0)
                sel = i;
            ++selected;
        }
    }
    QTreeWidgetItem* current = m_lstTOC->currentItem();
    const int focus = current ? m_lstTOC->indexOfTopLevelItem(current) : -1;

    const int previous = m_SelectedTrack;
    // 2.
    bool multi = false;
    if (selected > 1) {
        m_SelectedTrack = -1;
        multi = true;
    } else {
        // Back from several rows to one: that row is taken as a new current
        // track even when it was the first of the multiple selection.
        if (m_MultiSelect)
            m_SelectedTrack = -1;
        m_MultiSelect = 0;
    }
    // 3. and 4.
    if (focus < 0 || focus == m_SelectedTrack)
        return;
    // 5. The Whole CD entry never takes part in a multiple selection.
    if (multi && focus < m_EntryCount && m_Toc.Entries[focus].SongNumber == kWholeCdNumber) {
        m_lstTOC->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        current->setSelected(false);
        // A single current track stays current, focused again.
        if (!m_MultiSelect && previous >= 0 && previous < m_EntryCount) {
            m_SelectedTrack = previous;
            m_lstTOC->selectionModel()->setCurrentIndex(m_lstTOC->model()->index(previous, 0),
                                                        QItemSelectionModel::NoUpdate);
        }
        return;
    }
    // 6.
    if (m_MultiSelect)
        return;

    // 7. Leaving the old mode or track.
    m_MultiSelect = multi ? 1 : 0;
    m_LastPlayMode = 0;
    SetRecordSelection(0, 0);
    EnableRecordControls(0);
    m_SelectedTrack = sel;
    m_Playing = 0;
    if (auto* b = GetDlgItemAs<QAbstractButton>(this, IDC_BUTTON_STOP_PAUSE))
        b->setText(QStringLiteral("F6 Stop/Pause"));
    m_Paused = 0;
    PauseSelectedDrive();

    // 8. Multi-track mode.
    if (m_MultiSelect) {
        EnableControl(IDC_SLIDER_POSITION, false);
        for (int id : kAudioTrackButtons)
            EnableControl(id, true);
        SetTocCaption(QString::asprintf("Media Identity: %s, %s, %s; More than one of %02d tracks selected",
                                        m_Toc.MediaIdentity.toUtf8().constData(), m_Toc.Artist.toUtf8().constData(),
                                        m_Toc.Title.toUtf8().constData(), m_EntryCount));
        return;
    }

    // 9. to 12. Single-track mode.
    if (m_SelectedTrack < 0 || m_SelectedTrack >= m_EntryCount)
        return;
    const TOCEntry& e = m_Toc.Entries[m_SelectedTrack];
    m_lstTOC->scrollToItem(m_lstTOC->topLevelItem(m_SelectedTrack));
    EnableControl(IDC_SLIDER_POSITION, e.Audio != 0);
    if (!e.Audio) {
        EnableControl(IDC_BUTTON_NEXT, false);
        EnableControl(IDC_BUTTON_PREV, false);
        Trace("Selected Track is a Data Track");
        return;
    }
    SetRecordSelection(0, e.Length.GetFrames());
    EnableRecordControls(1);
    QString caption = QStringLiteral("Media Identity: ") + m_Toc.MediaIdentity;
    if (!IsUnknown(m_Toc.MediaIdentity))
        caption += QStringLiteral(", ") + m_Toc.Artist + QStringLiteral(", ") + m_Toc.Title;
    caption += QString::asprintf("; Choosen Track: %02d of %02d", m_SelectedTrack + 1, m_EntryCount);
    SetTocCaption(caption);
    Trace("Select track# %02i -> Update Data", m_SelectedTrack + 1);
}
