#pragma once
// Where the main window goes at start: the stored position, brought back onto
// a screen when the screens attached now do not show it (a monitor that went
// away between runs).

#include <vector>

// A rectangle in screen pixels.
struct TScreenRect {
  int m_nLeft = 0, m_nTop = 0, m_nWidth = 0, m_nHeight = 0;
  bool operator==(const TScreenRect&) const = default;
};

// AWindow where it is when one of AScreens (their available areas) shows its
// top edge over a width that can be grabbed; otherwise moved onto the screen
// nearest to it, inside it as far as the window fits (its top-left corner
// first). Unchanged without screens.
TScreenRect PlaceOnScreens(const TScreenRect& AWindow, const std::vector<TScreenRect>& AScreens);
