// pellox-cli apply: one document to many virtual readers at once, with a line
// per port, a summary or one JSON object, and the exit status of the batch.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

#include "CliFixture.h"
#include "CliRun.h"
#include "uAppDoc.h"

namespace {

using nlohmann::json;
using readersim::TReaderSim;
using readersim::TReaderSimOptions;

const char* const kNotResponding = "Device is not responding.";

const std::string& Doc() {
  static const std::string s_sDoc = TestData("pv2k-keys.rcf");
  return s_sDoc;
}

// What "Write" sends for the document, and its keys.
const std::array<uint8_t, 3> kDocConfig = {0x42, 0x01, 0x00};
TRdMfKeys DocKeys() {
  TAppDoc doc;
  doc.SetFileName(Doc());
  doc.Open();
  return doc.RdIntf()->m_aRdKeys;
}

TReaderSimOptions Silent() {
  TReaderSimOptions o;
  o.m_fSilent = true;
  return o;
}

// The configuration write answered with "Incorrect data.".
TReaderSimOptions RefusesConfig() {
  TReaderSimOptions o;
  o.m_aAnswerFor[0x1C] = {0x03};
  return o;
}

std::set<std::string> AsSet(const std::vector<std::string>& ALines) { return {ALines.begin(), ALines.end()}; }

class CliApplyTest : public CliTest {
protected:
  // The reader holds the document's configuration, key table and (ACodeKey)
  // code key.
  void ExpectConfigured(const TReaderSim& ASim, bool ACodeKey = true) {
    EXPECT_EQ(ASim.Config(), kDocConfig);
    EXPECT_EQ(ASim.Keys(), DocKeys());
    if (ACodeKey) {
      EXPECT_EQ(ASim.CodeKey(), (readersim::TKey{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}));
      EXPECT_EQ(ASim.CodeBlock(), 5);
    }
    EXPECT_EQ(ASim.FrameCount(0x5F), 32);
  }
  // Ports outside the test's folder (real serial ports of the machine) that
  // an automatic apply also meets: whether one of them failed.
  bool ForeignPortFailed(const json& AResults) {
    for (const json& r : AResults)
      if (r.at("port").get<std::string>().rfind(m_oTmp.Path(), 0) != 0 && r.at("status") == "failed") return true;
    return false;
  }
  json Ours(const json& AResults) {
    json ours = json::array();
    for (const json& r : AResults)
      if (r.at("port").get<std::string>().rfind(m_oTmp.Path(), 0) == 0) ours.push_back(r);
    return ours;
  }
};

TEST_F(CliApplyTest, FourReadersOneSilentOneRefusing) {
  TReaderSim& a = StartReader({}, "rdA");
  TReaderSimOptions lanyx;
  lanyx.m_nInfo = 0x00030201;  // Lanyx-K1, newer firmware
  TReaderSim& b = StartReader(lanyx, "rdB");
  TReaderSim& s = StartReader(Silent(), "rdS");
  TReaderSim& e = StartReader(RefusesConfig(), "rdE");
  const std::vector<std::string> args = {"apply", Doc(), Port(0), Port(1), Port(2), Port(3), "--keys", "--code-key"};

  std::vector<std::string> jsonArgs = args;
  jsonArgs.push_back("--json");
  const TCliRun j = RunCli(jsonArgs);
  EXPECT_EQ(j.m_nExit, 1) << j.m_sErr;
  const json expected = {
      {"results",
       {{{"port", Port(0)}, {"status", "configured"}, {"model", "Parvel 2K"}, {"version", "1.0.1.2"}},
        {{"port", Port(1)}, {"status", "configured"}, {"model", "Lanyx-K1"}, {"version", "0.3.2.1"}},
        {{"port", Port(2)}, {"status", "noReader"}, {"message", kNotResponding}},
        {{"port", Port(3)},
         {"status", "failed"},
         {"message", "Incorrect data."},
         {"model", "Parvel 2K"},
         {"version", "1.0.1.2"}}}},
      {"configured", 2},
      {"failed", 1},
      {"noReader", 1}};
  EXPECT_EQ(j.Json(), expected);
  // The lines go to standard error beside the JSON object.
  const std::set<std::string> lines = {Port(0) + ": configured", Port(1) + ": configured",
                                       Port(2) + ": " + kNotResponding, Port(3) + ": Incorrect data."};
  for (const std::string& line : lines) EXPECT_TRUE(Contains(j.m_sErr, line + "\n")) << line << "\n" << j.m_sErr;
  ExpectConfigured(a);
  ExpectConfigured(b);
  EXPECT_EQ(e.FrameCount(0x5F), 0);  // nothing after the refused configuration
  EXPECT_EQ(s.FrameCount(), 1);      // asked once, never again

  const TCliRun t = RunCli(args);
  EXPECT_EQ(t.m_nExit, 1) << t.m_sErr;
  std::vector<std::string> out = Lines(t.m_sOut);
  ASSERT_EQ(out.size(), 5u) << t.m_sOut;
  EXPECT_EQ(out.back(), "2 configured, 1 failed, 1 without a reader");
  out.pop_back();
  EXPECT_EQ(AsSet(out), lines);
}

// A reader that acknowledges every write and keeps nothing passes apply on
// its statuses alone; the read-back finds it out and lets the others pass.
TEST_F(CliApplyTest, VerifyFailsTheForgetfulReaderAlone) {
  TReaderSimOptions forgetful;
  forgetful.m_fForgetful = true;
  TReaderSimOptions lanyx;
  lanyx.m_nInfo = 0x00030201;
  TReaderSim& a = StartReader({}, "rdA");
  TReaderSim& b = StartReader(lanyx, "rdB");
  TReaderSim& f = StartReader(forgetful, "rdF");
  TReaderSim& c = StartReader({}, "rdC");
  const std::vector<std::string> ports = {Port(0), Port(1), Port(2), Port(3)};
  std::vector<std::string> args = {"apply", Doc(), "--keys", "--code-key", "--json"};
  args.insert(args.begin() + 2, ports.begin(), ports.end());

  const TCliRun trusting = RunCli(args);
  EXPECT_EQ(trusting.m_nExit, 0) << trusting.m_sErr;
  EXPECT_EQ(trusting.Json().at("configured"), 4);

  args.push_back("--verify");
  const TCliRun r = RunCli(args);
  EXPECT_EQ(r.m_nExit, 1) << r.m_sErr;
  const json results = r.Json().at("results");
  ASSERT_EQ(results.size(), 4u) << results;
  for (size_t i : {0u, 1u, 3u}) EXPECT_EQ(results[i].at("status"), "configured") << results[i];
  EXPECT_EQ(results[2], (json{{"port", Port(2)},
                              {"status", "failed"},
                              {"message", "The reader did not keep the configuration."},
                              {"model", "Parvel 2K"},
                              {"version", "1.0.1.2"}}));
  EXPECT_EQ(r.Json().at("failed"), 1);
  EXPECT_TRUE(Contains(r.m_sErr, Port(2) + ": The reader did not keep the configuration.\n")) << r.m_sErr;
  // The state read after the code key, then in the second run a read-back
  // after the write and one after the code key.
  for (TReaderSim* s : {&a, &b, &c}) {
    EXPECT_EQ(s->Config(), kDocConfig);
    EXPECT_EQ(s->FrameCount(0x5F), 64);  // two runs
    EXPECT_EQ(s->FrameCount(0x2A), 3);
  }
  // The forgetful reader fails at the first read-back: no key table follows.
  EXPECT_EQ(f.FrameCount(0x5F), 32);
  EXPECT_EQ(f.FrameCount(0x2A), 2);  // the trusting run's state read, then the read-back
}

// The batch of the README: every reader found gets the document at once.
TEST_F(CliApplyTest, EveryReaderFoundAtOnce) {
  TReaderSim& a = StartReader({}, "rdA");
  TReaderSim& b = StartReader({}, "rdB");
  StartReader(Silent(), "rdS");
  const TCliRun r = RunCli({"apply", Doc(), "--keys", "--code-key", "--json"});
  const json results = r.Json().at("results");
  // A port without a reader is only reported when no port was named.
  EXPECT_EQ(r.m_nExit, ForeignPortFailed(results) ? 1 : 0) << r.m_sErr;
  const json ours = Ours(results);
  ASSERT_EQ(ours.size(), 3u) << results;
  EXPECT_EQ(ours[0].at("status"), "configured");
  EXPECT_EQ(ours[1].at("status"), "configured");
  EXPECT_EQ(ours[2].at("status"), "noReader");
  ExpectConfigured(a);
  ExpectConfigured(b);
}

TEST_F(CliApplyTest, NoReaderAnywhereExits3) {
  StartReader(Silent(), "rdS");
  StartReader(Silent(), "rdT");
  const TCliRun named = RunCli({"apply", Doc(), Port(0), Port(1), m_oTmp.File("rdX")});
  EXPECT_EQ(named.m_nExit, 3) << named.m_sErr;
  EXPECT_TRUE(Contains(named.m_sOut, m_oTmp.File("rdX") + ": Port not exist.\n")) << named.m_sOut;
  EXPECT_TRUE(Contains(named.m_sOut, "0 configured, 0 failed, 3 without a reader\n")) << named.m_sOut;

  const TCliRun found = RunCli({"apply", Doc(), "auto", "--json"});
  const json results = found.Json().at("results");
  bool foreignReader = false;
  for (const json& r : results) foreignReader |= r.at("status") != "noReader";
  if (!foreignReader) {
    EXPECT_EQ(found.m_nExit, 3) << found.m_sErr;
  }
  EXPECT_EQ(Ours(results).size(), 2u);
}

TEST_F(CliApplyTest, UnpluggedAdapterFailsAloneTheOthersFinish) {
  TReaderSimOptions unplugged;
  unplugged.m_nDropAfter = 10;  // in the middle of the key table
  TReaderSim& a = StartReader({}, "rdA");
  StartReader(unplugged, "rdU");
  TReaderSim& b = StartReader({}, "rdB");
  const TCliRun r = RunCli({"apply", Doc(), Port(0), Port(1), Port(2), "--keys", "--code-key"});
  EXPECT_EQ(r.m_nExit, 1) << r.m_sErr;
  EXPECT_TRUE(Contains(r.m_sOut, Port(1) + ": Error port.\n")) << r.m_sOut;
  EXPECT_TRUE(Contains(r.m_sOut, "2 configured, 1 failed, 0 without a reader\n")) << r.m_sOut;
  ExpectConfigured(a);
  ExpectConfigured(b);
}

TEST_F(CliApplyTest, SecondRunOnTheSamePortsFindsThemBusy) {
  std::vector<TReaderSim*> sims;
  for (const char* name : {"rd0", "rd1", "rd2", "rd3"}) sims.push_back(&StartReader({}, name));
  const std::vector<std::string> args = {"apply", Doc(), Port(0), Port(1), Port(2), Port(3), "--keys"};
  TCliRun first;
  std::thread run([&] { first = RunCli(args); });
  // Once every reader has been asked, the first run holds all four ports
  // for the 32 keys that follow.
  const bool asked = WaitUntil([&] {
    return std::all_of(sims.begin(), sims.end(), [](const TReaderSim* s) { return s->FrameCount(0x1C) > 0; });
  });
  const TCliRun second = RunCli(args);
  run.join();
  ASSERT_TRUE(asked);
  EXPECT_EQ(first.m_nExit, 0) << first.m_sErr;
  EXPECT_EQ(second.m_nExit, 1) << second.m_sErr;
  for (size_t i = 0; i < sims.size(); ++i) {
    EXPECT_TRUE(Contains(first.m_sOut, Port(i) + ": configured\n")) << first.m_sOut;
    // The system tells who holds the port: the first run (beside the
    // virtual reader's own process, which holds its end of it).
    const std::string line = Port(i) + ": Port is busy. It is held by ";
    const size_t at = second.m_sOut.find(line);
    ASSERT_NE(at, std::string::npos) << second.m_sOut;
    EXPECT_TRUE(Contains(second.m_sOut.substr(at, second.m_sOut.find('\n', at) - at), "pellox-cli (pid "))
        << second.m_sOut;
    EXPECT_EQ(sims[i]->FrameCount(0x5F), 32);
  }
}

// A working reader cloned with "read -o": the clone holds its
// configuration and neither key table nor code key, since no reader command
// reads keys. Writing that document's table (the transport key alone) would
// replace the keys of every new reader with the factory's, and its code key
// (the transport key) would switch them to reading the key sectors with it:
// both are refused unless asked for by name.
struct TCloneCase {
  const char* m_sName;
  std::vector<std::string> m_aArgs;  // "{doc}" the clone, "{0}" and "{1}" the new readers' ports
  bool m_fTransportKeys;
  int m_nExit;
  size_t m_nWritten = 0;      // how many of the new readers get the keys
  uint8_t m_nCommand = 0x5F;  // the command that writes them, and the refusal's words
  const char* m_sRefusal = ": the document's key table holds only the transport key FF.FF.FF.FF.FF.FF";
  int m_nFrames = 32;  // of that command per reader
};
void PrintTo(const TCloneCase& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

class CliCloneTest : public CliApplyTest, public ::testing::WithParamInterface<TCloneCase> {};

TEST_P(CliCloneTest, TheTransportKeyAloneIsWrittenOnlyWhenAskedFor) {
  const TCloneCase& c = GetParam();
  TReaderSimOptions working;
  working.m_nMode = 0x47;
  working.m_nUid4 = 0x21;
  TReaderSim& original = StartReader(working, "rdW");
  std::vector<TReaderSim*> fresh = {&StartReader({}, "rdN1"), &StartReader({}, "rdN2")};
  const std::string clone = m_oTmp.File("clone.rcf");
  const TCliRun read = RunCli({"read", Port(0), "-o", clone});
  ASSERT_EQ(read.m_nExit, 0) << read.m_sErr;
  EXPECT_EQ(original.FrameCount(0x5F), 0);

  std::vector<std::string> args;
  for (const std::string& a : c.m_aArgs)
    args.push_back(a == "{doc}" ? clone : a == "{0}" ? Port(1) : a == "{1}" ? Port(2) : a);
  if (c.m_fTransportKeys) args.push_back("--transport-keys");
  const TCliRun r = RunCli(args);
  EXPECT_EQ(r.m_nExit, c.m_nExit) << r.m_sErr;
  if (c.m_nExit == 2) {
    EXPECT_TRUE(Contains(r.m_sErr, clone + c.m_sRefusal)) << r.m_sErr;
    EXPECT_TRUE(Contains(r.m_sErr, "add --transport-keys.")) << r.m_sErr;
    for (const TReaderSim* s : fresh) EXPECT_EQ(s->FrameCount(), 0);  // refused before any reader was asked
    return;
  }
  const readersim::TKey ff = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(fresh[1]->FrameCount(c.m_nCommand), c.m_nWritten == 2 ? c.m_nFrames : 0);
  for (size_t i = 0; i < c.m_nWritten; ++i) {
    const TReaderSim* s = fresh[i];
    EXPECT_EQ(s->FrameCount(c.m_nCommand), c.m_nFrames);
    if (c.m_nCommand == 0x5F) {
      for (const auto& row : s->Keys())
        for (const readersim::TKey& key : row) EXPECT_EQ(key, ff);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliCloneTest,
    ::testing::Values(
        TCloneCase{"ApplyKeys", {"apply", "{doc}", "{0}", "{1}", "--keys"}, false, 2},
        TCloneCase{"ApplyKeysAndCodeKey", {"apply", "{doc}", "{0}", "{1}", "--keys", "--code-key"}, false, 2},
        TCloneCase{"ApplyFound", {"apply", "{doc}", "--keys"}, false, 2},
        TCloneCase{"WriteKeys", {"write-keys", "{0}", "{doc}"}, false, 2},
        TCloneCase{"ApplyKeysAskedFor", {"apply", "{doc}", "{0}", "{1}", "--keys"}, true, 0, 2},
        TCloneCase{"WriteKeysAskedFor", {"write-keys", "{0}", "{doc}"}, true, 0, 1},
        TCloneCase{"ApplyCodeKey",
                   {"apply", "{doc}", "{0}", "{1}", "--code-key"},
                   false,
                   2,
                   0,
                   0x1A,
                   ": the document's code key is the transport key FF.FF.FF.FF.FF.FF"},
        TCloneCase{"ApplyCodeKeyAskedFor", {"apply", "{doc}", "{0}", "{1}", "--code-key"}, true, 0, 2, 0x1A, "", 1}),
    [](const ::testing::TestParamInfo<TCloneCase>& AInfo) { return std::string(AInfo.param.m_sName); });

// The clone's configuration goes to new readers as it is; only its key table
// is in question.
TEST_F(CliApplyTest, CloneConfiguresNewReadersWithoutKeys) {
  TReaderSimOptions working;
  working.m_nMode = 0x47;
  working.m_nUid4 = 0x21;
  StartReader(working, "rdW");
  TReaderSim& fresh = StartReader({}, "rdN");
  const std::string clone = m_oTmp.File("clone");
  ASSERT_EQ(RunCli({"read", Port(0), "-o", clone}).m_nExit, 0);
  const TCliRun r = RunCli({"apply", clone + ".rcf", Port(1)});
  EXPECT_EQ(r.m_nExit, 0) << r.m_sErr;
  EXPECT_EQ(fresh.Config()[0], 0x47);
  EXPECT_EQ(fresh.FrameCount(0x5F), 0);
}

// Each port takes descriptors of its own; under a limit of open files that
// the program cannot raise, the ports beyond it wait for a free slot, and
// every reader is configured. With room for not one port, the message names
// the limit.
struct TLimitCase {
  const char* m_sName;
  rlim_t m_nMaxFiles;
  int m_nExit;
  size_t m_nConfigured;
};
void PrintTo(const TLimitCase& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

class CliFileLimitTest : public CliApplyTest, public ::testing::WithParamInterface<TLimitCase> {};

TEST_P(CliFileLimitTest, PortsWaitForAFreeSlot) {
  const TLimitCase& c = GetParam();
  constexpr size_t READERS = 12;
  std::vector<std::string> args = {"apply", Doc(), "--keys", "--json"};
  for (size_t i = 0; i < READERS; ++i) {
    TReaderSimOptions o;
    o.m_fPacing = false;
    StartReader(o, "rd" + std::to_string(10 + i));
    args.push_back(Port(i));
  }
  const TCliRun r = RunCliWithFileLimit(args, c.m_nMaxFiles);
  EXPECT_EQ(r.m_nExit, c.m_nExit) << r.m_sErr;
  const json j = r.Json();
  EXPECT_EQ(j.at("configured"), c.m_nConfigured) << j;
  for (size_t i = 0; i < READERS; ++i) {
    if (c.m_nConfigured == READERS) {
      ExpectConfigured(m_oTmp.At(i), false);
    } else {
      EXPECT_EQ(j.at("results").at(i).at("message"), "No more ports can be opened: the limit of open files is reached.")
          << j;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CliFileLimitTest,
                         // The program starts with five descriptors: its standard streams and the pipe of
                         // the signals that end it; a port takes three.
                         ::testing::Values(TLimitCase{"RoomForAFew", 40, 0, 12}, TLimitCase{"RoomForOne", 11, 0, 12},
                                           TLimitCase{"NoRoom", 9, 1, 0}),
                         [](const ::testing::TestParamInfo<TLimitCase>& AInfo) {
                           return std::string(AInfo.param.m_sName);
                         });

struct TApplyUsage {
  std::vector<std::string> m_aArgs;  // "{port}" the reader's port, "{tmp}" the test's folder, "{doc}" the document
  std::string m_sMessage;
};

class CliApplyUsageTest : public CliApplyTest, public ::testing::WithParamInterface<TApplyUsage> {};

TEST_P(CliApplyUsageTest, RefusedBeforeAnyReaderIsAsked) {
  TReaderSim& sim = StartReader();
  std::vector<std::string> args;
  for (std::string a : GetParam().m_aArgs) {
    if (a == "{port}") a = Port();
    if (a == "{doc}") a = Doc();
    if (a.rfind("{tmp}", 0) == 0) a = m_oTmp.Path() + a.substr(5);
    args.push_back(a);
  }
  const TCliRun r = RunCli(args);
  EXPECT_EQ(r.m_nExit, 2);
  EXPECT_TRUE(Contains(r.m_sErr, GetParam().m_sMessage)) << r.m_sErr;
  EXPECT_EQ(sim.FrameCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CliApplyUsageTest,
    ::testing::Values(TApplyUsage{{"apply"}, "usage: pellox-cli apply FILE.rcf [PORT...|auto]"},
                      TApplyUsage{{"write", "{port}", "{doc}", "--keys"}, "option --keys belongs to: apply"},
                      TApplyUsage{{"reset", "{port}", "--code-key"}, "option --code-key belongs to: apply"},
                      TApplyUsage{{"apply", "{doc}", "auto", "{port}"}, "stands alone"},
                      TApplyUsage{{"read", "{port}", "--verify"},
                                  "option --verify belongs to: write, reset, set-key, reset-key, apply"},
                      TApplyUsage{{"inventory", "auto", "{port}"}, "stands alone"},
                      TApplyUsage{{"apply", "{tmp}/missing.rcf", "{port}"}, "missing.rcf: the file does not exist"},
                      TApplyUsage{{"apply", TestData("no-model.rcf"), "{port}"}, "no reader configuration"},
                      TApplyUsage{{"apply", "{doc}", "{port}", "--transport-keys"},
                                  "option --transport-keys belongs to: write-keys, apply --keys, apply --code-key"},
                      TApplyUsage{{"write", "{port}", "{doc}", "--transport-keys"},
                                  "option --transport-keys belongs"}));

TEST_F(CliApplyTest, HelpNamesApplyAndItsOptions) {
  const TCliRun h = RunCli({"--help"});
  EXPECT_EQ(h.m_nExit, 0);
  for (const char* part : {"apply FILE.rcf [PORT...|auto]", "--keys", "--code-key", "--transport-keys"})
    EXPECT_TRUE(Contains(h.m_sOut, part)) << part;
}

}  // namespace
