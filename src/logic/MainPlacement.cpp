#include "MainPlacement.h"

#include <algorithm>
#include <climits>

namespace {

long long Area(const TScreenRect& A) { return static_cast<long long>(A.m_nWidth) * A.m_nHeight; }

long long Overlap(const TScreenRect& A, const TScreenRect& B) {
  const long long w = std::min(A.m_nLeft + A.m_nWidth, B.m_nLeft + B.m_nWidth) - std::max(A.m_nLeft, B.m_nLeft);
  const long long h = std::min(A.m_nTop + A.m_nHeight, B.m_nTop + B.m_nHeight) - std::max(A.m_nTop, B.m_nTop);
  return w > 0 && h > 0 ? w * h : 0;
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

// All of AWindow shows: the monitors' areas are added up once each, so that
// two that mirror each other count as one.
bool Shown(const TScreenRect& AWindow, const std::vector<TScreenRect>& AScreens) {
  long long shown = 0;
  for (size_t i = 0; i < AScreens.size(); ++i)
    if (std::find(AScreens.begin(), AScreens.begin() + i, AScreens[i]) == AScreens.begin() + i)
      shown += Overlap(AWindow, AScreens[i]);
  return shown >= Area(AWindow);
}

// AValue inside [AStart, AStart + ASpace - ASize], or AStart when it does not fit.
int Fit(int AValue, int ASize, int AStart, int ASpace) {
  return std::max(AStart, std::min(AValue, AStart + ASpace - ASize));
}

}  // namespace

int ScreenOfWindow(const TScreenRect& AWindow, const std::vector<TScreenRect>& AScreens) {
  int best = -1;
  long long mostShown = 0, nearest = LLONG_MAX;
  for (size_t i = 0; i < AScreens.size(); ++i) {
    const long long shown = Overlap(AWindow, AScreens[i]), distance = Distance2(AWindow, AScreens[i]);
    if (shown > mostShown || (mostShown == 0 && shown == 0 && distance < nearest)) {
      best = static_cast<int>(i);
      mostShown = shown;
      nearest = distance;
    }
  }
  return best;
}

TScreenRect PlaceOnScreens(const TScreenRect& AWindow, const std::vector<TScreenRect>& AScreens) {
  if (AScreens.empty() || Shown(AWindow, AScreens)) return AWindow;
  const TScreenRect& screen = AScreens[ScreenOfWindow(AWindow, AScreens)];
  TScreenRect placed = AWindow;
  placed.m_nLeft = Fit(AWindow.m_nLeft, AWindow.m_nWidth, screen.m_nLeft, screen.m_nWidth);
  placed.m_nTop = Fit(AWindow.m_nTop, AWindow.m_nHeight, screen.m_nTop, screen.m_nHeight);
  return placed;
}
