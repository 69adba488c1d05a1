// MusicBrainz titles in the list: the lookup watched from the view, the
// choice between releases, and the titles put in.
#include "view/TitleLookup.h"

#include "discinfo/ChooseReleaseDlg.h"
#include "discinfo/DiscInfo.h"
#include "discinfo/MusicBrainzTitles.h"
#include "platform/Dialogs.h"
#include "view/KalvoView.h"

#include <QApplication>

namespace {
constexpr int kPollMs = 50;
}

CTitleLookup::CTitleLookup(const QString& discId, std::function<void()> done)
    : m_Lookup(discId), m_Done(std::move(done))
{
    m_Timer.setInterval(kPollMs);
    m_Timer.setSingleShot(true);
    connect(&m_Timer, &QTimer::timeout, this, [this] {
        if (m_Lookup.Done())
            m_Done();
        else
            m_Timer.start();
    });
    m_Timer.start();
}

void CKalvoView::StartTitleLookup()
{
    m_TitleLookup.reset();
    const QString discId = MusicBrainzDiscIdOf(m_Toc);
    if (discId.isEmpty())
        return;
    m_TitleLookup = std::make_unique<CTitleLookup>(discId, [this] { OnTitleLookupDone(); });
    if (m_TitleLookup->Lookup().GetState() == lookup::CMusicBrainzLookup::State::Off)
        m_TitleLookup.reset();
}

void CKalvoView::OnTitleLookupDone()
{
    // the list was emptied meanwhile (another drive): the titles have no place
    if (!m_TitleLookup || !m_TocRead)
        return;
    // never in the middle of a recording (its files are named from the list)
    // or of another dialog
    if (IsRecording() || QApplication::activeModalWidget()) {
        m_TitleLookup->Later();
        return;
    }
    lookup::CMusicBrainzLookup& mb = m_TitleLookup->Lookup();
    mb.Wait();
    if (!mb.FailureLine().isEmpty()) {
        Trace("%s", mb.FailureLine().toUtf8().constData());
        return;
    }
    const std::vector<lookup::MbRelease>& releases = mb.Releases();
    if (releases.empty())
        return;
    size_t chosen = 0;
    if (releases.size() > 1) {
        CChooseReleaseDlg dlg(this, releases);
        if (platform::RunModal(dlg) != QDialog::Accepted) {
            Trace("MusicBrainz: no release chosen");
            return;
        }
        chosen = std::min(releases.size() - 1, static_cast<size_t>(dlg.m_Chosen));
    }
    m_TitleLookup->m_Release = releases[chosen];
    if (!ApplyMusicBrainzRelease(m_Toc, *m_TitleLookup->m_Release))
        return;
    Trace("Titles from MusicBrainz");
    if (m_Toc.MediaIdentity != QLatin1String(kUnknownIdentity))
        SetTocCaption(QStringLiteral("Media Identity: %1, %2, %3").arg(m_Toc.MediaIdentity, m_Toc.Artist, m_Toc.Title));
    FillTocList();
    OnItemChangedTOC();
}

output::Mp3Tags CKalvoView::TagsFor(int index) const
{
    output::Mp3Tags tags = output::Mp3TagsFor(m_Toc, index);
    if (m_TitleLookup && m_TitleLookup->m_Release)
        AddMusicBrainzTags(tags, *m_TitleLookup->m_Release, tags.Track - 1, m_TitleLookup->Lookup().DiscId());
    return tags;
}
