// The start position of the main window on the screens attached now.
#include <gtest/gtest.h>

#include <vector>

#include "MainPlacement.h"

namespace {

struct TPlaceCase {
  const char* m_sName;
  TScreenRect m_oWindow;
  std::vector<TScreenRect> m_aScreens;
  TScreenRect m_oPlaced;
};
void PrintTo(const TPlaceCase& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

class Placement : public ::testing::TestWithParam<TPlaceCase> {};

TEST_P(Placement, BringsTheWholeWindowOntoAScreen) {
  const TScreenRect placed = PlaceOnScreens(GetParam().m_oWindow, GetParam().m_aScreens);
  EXPECT_EQ(placed.m_nLeft, GetParam().m_oPlaced.m_nLeft);
  EXPECT_EQ(placed.m_nTop, GetParam().m_oPlaced.m_nTop);
  EXPECT_EQ(placed.m_nWidth, GetParam().m_oWindow.m_nWidth);
  EXPECT_EQ(placed.m_nHeight, GetParam().m_oWindow.m_nHeight);
}

const TScreenRect kLeft{0, 0, 1920, 1050};      // a panel takes the bottom 30 px
const TScreenRect kRight{1920, 0, 1280, 1024};  // a second monitor to the right
const TScreenRect kSmall{0, 0, 1280, 800};

INSTANTIATE_TEST_SUITE_P(
    Cases, Placement,
    ::testing::Values(
        TPlaceCase{"Inside", {100, 50, 600, 400}, {kLeft}, {100, 50, 600, 400}},
        TPlaceCase{"CornerOnly", {1100, 700, 702, 456}, {kSmall}, {578, 344, 702, 456}},
        TPlaceCase{"PartlyBelowAndRight", {1800, 900, 600, 400}, {kLeft}, {1320, 650, 600, 400}},
        TPlaceCase{"OnTheSecondMonitor", {2500, 300, 600, 400}, {kLeft, kRight}, {2500, 300, 600, 400}},
        TPlaceCase{"AcrossTwoMonitors", {1700, 100, 600, 400}, {kLeft, kRight}, {1700, 100, 600, 400}},
        TPlaceCase{
            "AcrossIntoTheGapBelowTheSmallerMonitor", {1700, 700, 600, 340}, {kLeft, kRight}, {1920, 684, 600, 340}},
        TPlaceCase{"MirroredMonitorsCountOnce", {1000, 600, 600, 400}, {kSmall, kSmall}, {680, 400, 600, 400}},
        TPlaceCase{"SecondMonitorGone", {2500, 300, 600, 400}, {kLeft}, {1320, 300, 600, 400}},
        TPlaceCase{"TitleAboveTheScreen", {100, -200, 600, 400}, {kLeft}, {100, 0, 600, 400}},
        TPlaceCase{"FarLeftAndBelow", {-5000, 3000, 600, 400}, {kLeft, kRight}, {0, 650, 600, 400}},
        TPlaceCase{"MostlyOnTheSecond", {3000, 500, 600, 600}, {kLeft, kRight}, {2600, 424, 600, 600}},
        TPlaceCase{"LargerThanTheScreen", {3000, 100, 2000, 1200}, {kLeft}, {0, 0, 2000, 1200}},
        TPlaceCase{"NearestOfTwo", {3400, 2000, 600, 400}, {kLeft, kRight}, {2600, 624, 600, 400}},
        TPlaceCase{"NoScreens", {-5000, -5000, 600, 400}, {}, {-5000, -5000, 600, 400}}),
    [](const ::testing::TestParamInfo<TPlaceCase>& AInfo) { return std::string(AInfo.param.m_sName); });

}  // namespace
