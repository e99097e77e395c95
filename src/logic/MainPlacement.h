#pragma once
// Where the main window goes on the screens attached now: the stored position
// at start, brought wholly onto a screen when the screens do not show all of
// it (a monitor that went away between runs, a smaller screen, a larger scale).

#include <vector>

// A rectangle in screen pixels.
struct TScreenRect {
  int m_nLeft = 0, m_nTop = 0, m_nWidth = 0, m_nHeight = 0;
  bool operator==(const TScreenRect&) const = default;
};

// The screen of AScreens (their available areas) that AWindow belongs on: the
// one that shows most of it, else the nearest. -1 without screens.
int ScreenOfWindow(const TScreenRect& AWindow, const std::vector<TScreenRect>& AScreens);
// AWindow where it is when the screens show all of it (one screen, or
// monitors side by side); otherwise moved onto ScreenOfWindow, inside it as
// far as it fits (its top-left corner first). Unchanged without screens.
TScreenRect PlaceOnScreens(const TScreenRect& AWindow, const std::vector<TScreenRect>& AScreens);
