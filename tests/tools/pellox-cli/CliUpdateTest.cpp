// pellox-cli check-update in-process against the local HTTPS server: what it
// prints, as text and as JSON, and its exit status.

#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "UpdateFixture.h"
#include "cliArgs.h"
#include "cliCheckUpdate.h"
#include "cliOutput.h"

namespace {

// Each test publishes a manifest on the HTTPS server, passes CmdCheckUpdate through RunReported
// with string streams for the two outputs, and compares the exit code and both texts. The command
// reads its address and time limit from m_oSettings, so a test reaches another server path by
// changing that member before it calls Run. JSON output is parsed before it is compared, so key
// order and spacing don't matter.
class CliUpdateTest : public testing::Test {
protected:
  struct TRun {
    int m_nExit;
    std::string m_sOut, m_sErr;
  };
  // AManifest is always stored as cli-manifest.json, but the command fetches whatever
  // m_sManifestUrl names. Tests that point the URL elsewhere therefore pass an empty manifest,
  // which is not the one fetched.
  TRun Run(const std::string& AManifest, bool AJson) {
    m_oServer.Put("cli-manifest.json", AManifest);
    std::ostringstream out, err;
    const int code = RunReported(AJson, out, err, [&] { return CmdCheckUpdate(m_oSettings); });
    return {code, out.str(), err.str()};
  }

  const THttpsServer& m_oServer = THttpsServer::Get();
  // An asterisk exempts every host from proxies, so a proxy set in the environment can't come
  // between the command and the local server.
  TScopedEnv m_oNoProxy{"no_proxy", "*"};
  TShellRecorder m_oShell;
  // Must stay below m_oServer and m_oShell: members are initialized in declaration order, and this
  // initializer uses both.
  TUpdateSettings m_oSettings = m_oShell.Settings(nullptr, m_oServer.Url("/files/cli-manifest.json"));
};

TEST_F(CliUpdateTest, ReportsTheNewestVersionAndItsAddress) {
  const std::string manifest = OneVersionManifest("99.2.1", "https://localhost/p.zip");
  const TRun text = Run(manifest, false);
  EXPECT_EQ(text.m_nExit, 0);
  EXPECT_EQ(text.m_sOut, "99.2.1 https://localhost/p.zip\n");
  EXPECT_EQ(text.m_sErr, "");
  const TRun json = Run(manifest, true);
  EXPECT_EQ(json.m_nExit, 0);
  EXPECT_EQ(nlohmann::json::parse(json.m_sOut),
            (nlohmann::json{{"update", true}, {"version", "99.2.1"}, {"downloadLink", "https://localhost/p.zip"}}));
  // Checked after both runs, so it covers the text and the JSON form.
  EXPECT_TRUE(m_oShell.m_aCalls.empty()) << "the command never installs";
}

TEST_F(CliUpdateTest, NoNewerVersionIsNoUpdates) {
  const std::string manifest = OneVersionManifest("0.9", "https://localhost/p.zip");
  EXPECT_EQ(Run(manifest, false).m_sOut, "No updates.\n");
  // A body that isn't JSON at all counts as no update and exits with 0, unlike the well-formed
  // manifest with a wrongly typed field in the next test, which exits with 1.
  const TRun json = Run("not json", true);
  EXPECT_EQ(json.m_nExit, 0);
  EXPECT_EQ(nlohmann::json::parse(json.m_sOut), (nlohmann::json{{"update", false}, {"message", "No updates."}}));
}

TEST_F(CliUpdateTest, NetworkAndManifestErrorsExitWithOne) {
  const TRun typeError = Run(R"({"kind": "updates", "items": 5})", false);
  EXPECT_EQ(typeError.m_nExit, 1);
  EXPECT_EQ(typeError.m_sOut, "");
  EXPECT_EQ(typeError.m_sErr, "The update manifest is not valid: wrong type at /items.\n");

  m_oSettings.m_sManifestUrl = m_oServer.Url("/status/500");
  // With JSON on, the error appears twice: as a plain line on stderr and as an object on stdout.
  const TRun status = Run("", true);
  EXPECT_EQ(status.m_nExit, 1);
  const std::string message = "The server answered " + m_oSettings.m_sManifestUrl + " with HTTP status 500.";
  EXPECT_EQ(status.m_sErr, message + "\n");
  EXPECT_EQ(nlohmann::json::parse(status.m_sOut), (nlohmann::json{{"error", message}}));
}

struct TLinkCase {
  const char* m_sName;
  std::string m_sJsonLink;  // as written in the manifest
  std::string m_sPrinted;   // the line of the text output
  std::string m_sLink;      // the JSON output's downloadLink
};
// GoogleTest uses this to show a parameter, so a failing case is identified by its name instead of
// a dump of its strings.
void PrintTo(const TLinkCase& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

class CliUpdateLinkTest : public CliUpdateTest, public testing::WithParamInterface<TLinkCase> {};

TEST_P(CliUpdateLinkTest, TheLinkIsPrintedEscaped) {
  const std::string manifest = OneVersionManifest("99.2.1", GetParam().m_sJsonLink);
  // A raw line end in the link would put "No updates." on a line of its own, which a script could
  // take for the command's answer.
  EXPECT_EQ(Run(manifest, false).m_sOut, "99.2.1 " + GetParam().m_sPrinted + "\n");
  EXPECT_EQ(nlohmann::json::parse(Run(manifest, true).m_sOut)["downloadLink"], GetParam().m_sLink);
}

// In ForgedLine the manifest holds the characters \r\n as a JSON escape; parsing turns them into
// CR and LF, the text output shows them as \x0D\x0A, and the parsed JSON output gives back the two
// raw bytes.
INSTANTIATE_TEST_SUITE_P(
    Links, CliUpdateLinkTest,
    testing::Values(TLinkCase{"Plain", "https://h/p.zip", "https://h/p.zip", "https://h/p.zip"},
                    TLinkCase{"ForgedLine", "https://h/p.zip\\r\\nNo updates.", "https://h/p.zip\\x0D\\x0ANo updates.",
                              "https://h/p.zip\r\nNo updates."},
                    TLinkCase{"TerminalEscape", "https://h/\\u001b]0;title\\u0007\\u001b[2J",
                              "https://h/\\x1B]0;title\\x07\\x1B[2J", "https://h/\x1b]0;title\x07\x1b[2J"},
                    TLinkCase{"LongLinkIsWhole", "https://h/" + std::string(5000, 'a'),
                              "https://h/" + std::string(5000, 'a'), "https://h/" + std::string(5000, 'a')}),
    [](const testing::TestParamInfo<TLinkCase>& AInfo) { return AInfo.param.m_sName; });

TEST_F(CliUpdateTest, ASlowManifestEndsAtTheDeadline) {
  // Stored separately because Run only fills cli-manifest.json. The manifest is valid and offers a
  // newer version, so the empty output comes from the deadline and not from the content.
  m_oServer.Put("slow-manifest.json", OneVersionManifest("99.2.1", "https://localhost/p.zip"));
  m_oSettings.m_sManifestUrl = m_oServer.Url("/trickle/slow-manifest.json");
  m_oSettings.m_nManifestSeconds = 1;
  const TRun run = Run("", false);
  EXPECT_EQ(run.m_nExit, 1);
  EXPECT_EQ(run.m_sOut, "");
  EXPECT_EQ(run.m_sErr, "Download of " + m_oSettings.m_sManifestUrl + " failed: not done within 1 s\n");
}

TEST_F(CliUpdateTest, TheCommandTakesNoArguments) {
  EXPECT_EQ(ParseCliArgs({"--json", "check-update"}).m_sCommand, "check-update");
  EXPECT_THROW(ParseCliArgs({"check-update", "now"}), ECliUsage);
}

}  // namespace
