#pragma once
// Where the main window opens: the stored placement corrected to the screen.
#include <QRect>
#include <QSize>
#include <functional>

struct WindowPlacement {
    int left = 0;
    int top = 0;
    int width = 640;
    int height = 480;
};

// Cut the size to the screen, reset far-off or negative positions, and
// centre on an axis where the window would leave the screen.
WindowPlacement CorrectPlacement(WindowPlacement p, QSize screen);

// The stored placement ("Window"/"left", "top", "width", "height").
WindowPlacement ReadStoredPlacement();
// Stores a normal-position rectangle; the top is stored 2 pixels lower.
void StorePlacement(const QRect& normal);

// The screen size; tests replace the query.
QSize ScreenSize();
void SetScreenSizeQuery(std::function<QSize()> query); // empty: the primary screen
