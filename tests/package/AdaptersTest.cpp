// The readers' USB adapters that the package names in its udev rule are those
// that the port list ranks first; its AppStream metainfo claims none of them.

#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "TestSupport.h"
#include "uPortLibrary.h"
#include "vdlPortList.h"

namespace {

using TIds = std::set<std::pair<uint16_t, uint16_t>>;

TIds Found(const std::string& AText, const std::regex& APattern) {
  TIds ids;
  for (auto it = std::sregex_iterator(AText.begin(), AText.end(), APattern); it != std::sregex_iterator(); ++it)
    ids.emplace(static_cast<uint16_t>(std::stoul((*it)[1], nullptr, 16)),
                static_cast<uint16_t>(std::stoul((*it)[2], nullptr, 16)));
  return ids;
}

TIds RankedFirst() {
  RegisterReaderAdapters();
  TIds ids;
  for (const TVdlUsbId& id : VdlUsbIds()) ids.emplace(id.m_nVendor, id.m_nProduct);
  return ids;
}

// The ids of the rule's lines that do AAction.
TIds RuleIds(const std::string& AAction) {
  std::istringstream rule(ReadFile(PELLOX_UDEV_RULE));
  const std::regex id(R"re(ATTRS\{idVendor\}=="([0-9a-f]{4})", ATTRS\{idProduct\}=="([0-9a-f]{4})")re");
  TIds ids;
  for (std::string line; std::getline(rule, line);)
    if (line.rfind('#', 0) != 0 && line.find(AAction) != std::string::npos) ids.merge(Found(line, id));
  return ids;
}

TEST(PackageAdapters, SeatUserMayOpenThem) {
  const TIds ranked = RankedFirst();
  ASSERT_FALSE(ranked.empty());
  EXPECT_EQ(RuleIds("TAG+=\"uaccess\""), ranked);
}

TEST(PackageAdapters, ModemManagerLeavesThemAlone) {
  EXPECT_EQ(RuleIds("ENV{ID_MM_DEVICE_IGNORE}=\"1\""), RankedFirst());
}

// The adapters carry FTDI's own ids, as every FT232R does: a software centre
// would offer the program for each of them.
TEST(PackageAdapters, MetainfoClaimsNoGenericAdapter) {
  const std::string metainfo = ReadFile(PELLOX_METAINFO);
  ASSERT_NE(metainfo.find("<provides>"), std::string::npos);
  EXPECT_EQ(Found(metainfo, std::regex("<modalias>usb:v([0-9A-Fa-f]{4})p([0-9A-Fa-f]{4})[^<]*</modalias>")), TIds());
}

}  // namespace
