#pragma once
// A started view on a fake layer with its own profile; boxes are recorded.
#include <QString>
#include <memory>
#include <ostream>

#include "app/KalvoDoc.h"
#include "common/TempProfile.h"
#include "platform/MessageBox.h"
#include "view/FakeAspiLayer.h"
#include "view/KalvoView.h"

struct StartedView {
    TempProfile profile;
    FakeAspiLayer layer;
    platform::RecordingMessageBox boxes;
    std::unique_ptr<platform::ScopedLibraryLoader> loader;
    std::unique_ptr<platform::ScopedMessageBoxHandler> boxHandler;
    std::unique_ptr<CKalvoDoc> doc;
    std::unique_ptr<CKalvoView> view;

    // The view as the frame holds it at 640 x 480.
    void Start(int width = 640, int height = 436)
    {
        if (!loader)
            loader = std::make_unique<platform::ScopedLibraryLoader>(layer);
        if (!boxHandler)
            boxHandler = std::make_unique<platform::ScopedMessageBoxHandler>(boxes);
        doc = std::make_unique<CKalvoDoc>();
        view = std::make_unique<CKalvoView>();
        view->resize(width, height);
        view->OnInitialUpdate(doc.get());
    }
    // A second run of the program on the same profile.
    void Restart()
    {
        view.reset();
        doc.reset();
        Start();
    }
    ~StartedView()
    {
        view.reset();
        doc.reset();
    }
};

// Readable QString values in failure messages.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
