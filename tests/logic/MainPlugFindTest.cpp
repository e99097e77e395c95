// Plug and find's decisions: a burst with a device that came starts one
// search, only while the document's port is automatic and no reader is
// connected, and waits while the window is busy; the connection's own device
// is gone when its line failed or a removal took its port off the list, and
// the list is read again only to learn that.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "MainPlugFind.h"
#include "uAppDoc.h"

namespace {

// The window ready for a search of its own: nothing open over it, a document
// whose port is automatic, no reader connected.
TPlugScene Ready() { return {false, true, DOC_PORT_AUTO, false}; }

TPlugScene With(void (*AChange)(TPlugScene&)) {
  TPlugScene scene = Ready();
  AChange(scene);
  return scene;
}

struct TSettleCase {
  const char* m_sName;
  std::vector<bool> m_aChanges;  // the burst's changes: whether a device came
  TPlugScene m_oScene;
  TSettleStep m_nStep;
  TSettleStep m_nNext;  // at the next quiet time, with the window ready
};
void PrintTo(const TSettleCase& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

class PlugFindSettled : public ::testing::TestWithParam<TSettleCase> {};

TEST_P(PlugFindSettled, SearchesOncePerBurst) {
  const TSettleCase& c = GetParam();
  TPlugFind plug;
  for (const bool came : c.m_aChanges) plug.Changed(came);
  EXPECT_EQ(plug.Settled(c.m_oScene), c.m_nStep);
  EXPECT_EQ(plug.Settled(Ready()), c.m_nNext);
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, PlugFindSettled,
    ::testing::Values(
        TSettleCase{"DeviceCame", {true}, Ready(), ss_Search, ss_None},
        TSettleCase{"CameWithinTheBurst", {false, true, false}, Ready(), ss_Search, ss_None},
        TSettleCase{"OnlyWent", {false, false}, Ready(), ss_None, ss_None},
        TSettleCase{"NoChange", {}, Ready(), ss_None, ss_None},
        TSettleCase{"Busy", {true}, With([](TPlugScene& V) { V.m_fBusy = true; }), ss_Wait, ss_Search},
        TSettleCase{
            "BusyWithoutADeviceThatCame", {false}, With([](TPlugScene& V) { V.m_fBusy = true; }), ss_None, ss_None},
        // The device that came is spent: it does not search later, when the port is automatic again.
        TSettleCase{"FixedPort", {true}, With([](TPlugScene& V) { V.m_sDocPort = "/dev/ttyUSB0"; }), ss_None, ss_None},
        TSettleCase{"NoPort", {true}, With([](TPlugScene& V) { V.m_sDocPort.clear(); }), ss_None, ss_None},
        TSettleCase{"Connected", {true}, With([](TPlugScene& V) { V.m_fConnected = true; }), ss_None, ss_None},
        TSettleCase{"NoDocument", {true}, With([](TPlugScene& V) { V.m_fDocOpened = false; }), ss_None, ss_None}),
    [](const ::testing::TestParamInfo<TSettleCase>& AInfo) { return std::string(AInfo.param.m_sName); });

struct TGoneCase {
  const char* m_sName;
  bool m_fLineFailed;
  bool m_fRemoval;
  bool m_fListed;
  std::optional<bool> m_oListedAgain;
  bool m_fGone;
  bool m_fReadAgain;  // the list is read again
};
void PrintTo(const TGoneCase& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

class ConnectionDevice : public ::testing::TestWithParam<TGoneCase> {};

TEST_P(ConnectionDevice, IsGoneWhenItsLineFailedOrItLeftTheList) {
  const TGoneCase& c = GetParam();
  int reads = 0;
  const bool gone = ConnectionDeviceGone(c.m_fLineFailed, c.m_fRemoval, c.m_fListed, [&] {
    ++reads;
    return c.m_oListedAgain;
  });
  EXPECT_EQ(gone, c.m_fGone);
  EXPECT_EQ(reads, c.m_fReadAgain ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ConnectionDevice,
    ::testing::Values(TGoneCase{"LineFailed", true, false, true, std::nullopt, true, false},
                      TGoneCase{"LineFailedOfAPortNotListed", true, true, false, std::nullopt, true, false},
                      TGoneCase{"OwnDeviceWent", false, true, true, false, true, true},
                      TGoneCase{"OtherDeviceWent", false, true, true, true, false, true},
                      TGoneCase{"NoListNow", false, true, true, std::nullopt, false, true},
                      // A network port, or one that the list never showed: its line tells.
                      TGoneCase{"NotListed", false, true, false, false, false, false},
                      TGoneCase{"DeviceCame", false, false, true, false, false, false}),
    [](const ::testing::TestParamInfo<TGoneCase>& AInfo) { return std::string(AInfo.param.m_sName); });

TEST(ConnectionDevice, AutomaticPortIsSearchedAgainAndAFixedOneTriedAgain) {
  EXPECT_EQ(PortAfterDeviceGone(DOC_PORT_AUTO, "/dev/ttyUSB0"), "");
  EXPECT_EQ(PortAfterDeviceGone("/dev/serial/by-id/usb-FTDI-if00", "/dev/serial/by-id/usb-FTDI-if00"),
            "/dev/serial/by-id/usb-FTDI-if00");
}

}  // namespace
