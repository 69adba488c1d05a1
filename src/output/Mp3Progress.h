#pragma once
// What the MP3 conversion needs of its progress display and of the document
// whose title shows the progress. The "KALVO: Save MP3" dialog implements
// the first, the document the second; tests put their own in.
#include <QString>

namespace output {

class IMp3Progress {
public:
    virtual ~IMp3Progress() = default;
    virtual void SetText(int ctrlId, const QString& text) = 0;
    virtual void SetProgressRange(int low, int high) = 0;
    virtual void SetProgressPos(int pos) = 0;
    // Processes pending window messages (so Cancel can be pressed).
    virtual void Pump() = 0;
};

class IDocumentTitle {
public:
    virtual ~IDocumentTitle() = default;
    virtual void SetTitle(const QString& title) = 0;
};

} // namespace output
