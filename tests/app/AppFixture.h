#pragma once
// The whole program started as at launch, on a fake layer with its own
// profile and a fixed screen; boxes are recorded.
#include <QSize>
#include <memory>

#include "app/KalvoApp.h"
#include "app/KalvoDoc.h"
#include "app/MainFrame.h"
#include "app/WindowPlacement.h"
#include "common/TempProfile.h"
#include "platform/MessageBox.h"
#include "view/FakeAspiLayer.h"
#include "view/KalvoView.h"

struct ScopedScreen {
    explicit ScopedScreen(QSize size) { SetScreenSizeQuery([size] { return size; }); }
    ~ScopedScreen() { SetScreenSizeQuery({}); }
};

struct ScopedRunner {
    explicit ScopedRunner(CMainFrame::SelectCDROMRunner r) { CMainFrame::SetSelectCDROMRunner(std::move(r)); }
    ~ScopedRunner() { CMainFrame::SetSelectCDROMRunner({}); }
};

struct StartedApp {
    TempProfile profile;
    FakeAspiLayer layer;
    platform::RecordingMessageBox boxes;
    platform::ScopedLibraryLoader loader{layer};
    platform::ScopedMessageBoxHandler boxHandler{boxes};
    ScopedScreen screen{QSize(1024, 768)};
    std::unique_ptr<CKalvoApp> app;

    bool Start()
    {
        app = std::make_unique<CKalvoApp>();
        return app->InitInstance();
    }
    CMainFrame& Frame() { return *app->Frame(); }
    CKalvoDoc& Doc() { return *app->Doc(); }
    CKalvoView& View() { return *app->View(); }
    ~StartedApp() { app.reset(); }
};

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
