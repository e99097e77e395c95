#include "MainPlacement.h"

#include <algorithm>
#include <climits>

namespace {

// So much of the top edge must show to grab the window by its title bar.
constexpr int GRAB_WIDTH = 64;

bool ShowsTopEdge(const TScreenRect& AWindow, const TScreenRect& AScreen) {
  const int left = std::max(AWindow.m_nLeft, AScreen.m_nLeft);
  const int right = std::min(AWindow.m_nLeft + AWindow.m_nWidth, AScreen.m_nLeft + AScreen.m_nWidth);
  const bool topInside = AWindow.m_nTop >= AScreen.m_nTop && AWindow.m_nTop < AScreen.m_nTop + AScreen.m_nHeight;
  return topInside && right - left >= std::min(GRAB_WIDTH, AWindow.m_nWidth);
}

// How far the rectangles lie apart (0 when they overlap), squared.
long long Distance2(const TScreenRect& A, const TScreenRect& B) {
  auto gap = [](int AStart, int AEnd, int BStart, int BEnd) {
    return static_cast<long long>(std::max({0, BStart - AEnd, AStart - BEnd}));
  };
  const long long dx = gap(A.m_nLeft, A.m_nLeft + A.m_nWidth, B.m_nLeft, B.m_nLeft + B.m_nWidth);
  const long long dy = gap(A.m_nTop, A.m_nTop + A.m_nHeight, B.m_nTop, B.m_nTop + B.m_nHeight);
  return dx * dx + dy * dy;
}

// AValue inside [AStart, AStart + ASpace - ASize], or AStart when it does not fit.
int Fit(int AValue, int ASize, int AStart, int ASpace) {
  return std::max(AStart, std::min(AValue, AStart + ASpace - ASize));
}

}  // namespace

TScreenRect PlaceOnScreens(const TScreenRect& AWindow, const std::vector<TScreenRect>& AScreens) {
  if (AScreens.empty()) return AWindow;
  for (const TScreenRect& screen : AScreens)
    if (ShowsTopEdge(AWindow, screen)) return AWindow;
  const TScreenRect* nearest = &AScreens.front();
  long long best = LLONG_MAX;
  for (const TScreenRect& screen : AScreens) {
    const long long d = Distance2(AWindow, screen);
    if (d < best) {
      best = d;
      nearest = &screen;
    }
  }
  TScreenRect placed = AWindow;
  placed.m_nLeft = Fit(AWindow.m_nLeft, AWindow.m_nWidth, nearest->m_nLeft, nearest->m_nWidth);
  placed.m_nTop = Fit(AWindow.m_nTop, AWindow.m_nHeight, nearest->m_nTop, nearest->m_nHeight);
  return placed;
}
