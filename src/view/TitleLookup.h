#pragma once
// Titles looked up in MusicBrainz for the disc in the list, in the
// background: the view reads the TOC as always, and when the answer comes
// (or the lookup's time-out), OnTitleLookupDone puts the titles in.
#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>

#include "lookup/MusicBrainzLookup.h"

class CTitleLookup : public QObject {
public:
    // Starts the lookup and watches it; done runs once, on this thread,
    // when the answer is there.
    CTitleLookup(const QString& discId, std::function<void()> done);

    lookup::CMusicBrainzLookup& Lookup() { return m_Lookup; }
    // Polls again later (a modal dialog is open).
    void Later() { m_Timer.start(); }

    std::optional<lookup::MbRelease> m_Release;   // the release whose titles the list shows

private:
    lookup::CMusicBrainzLookup m_Lookup;
    std::function<void()> m_Done;
    QTimer m_Timer;
};
