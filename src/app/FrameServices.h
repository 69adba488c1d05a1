#pragma once
// What the document and the view need of the main frame, so they can be
// built and tested without it.
#include <QString>
#include <QStringList>

class CFrameServices {
public:
    virtual ~CFrameServices() = default;
    // Text of status bar pane 0 to 3, repainted at once.
    virtual void SetPaneText(int pane, const QString& text) = 0;
    // The Device menu's drive entries: commands 32782 + i after a separator
    // (at most five; an empty list removes them and the separator).
    virtual void SetDeviceMenuEntries(const QStringList& entries) = 0;
    // The document title changed: compose the caption again.
    virtual void OnUpdateFrameTitle() = 0;
};
