// pellox-cli end to end: the program runs as a child process against virtual
// readers on pseudo-terminals, which the port list shows through
// PELLOX_EXTRA_PORTS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

#include "CliFixture.h"
#include "CliRun.h"
#include "uAppDoc.h"
#include "uUtils.h"

namespace {

using nlohmann::json;
using readersim::TReaderSim;
using readersim::TReaderSimOptions;

// Serves both as a fragment looked for in standard error and, in the find test, as the complete
// "error" value of the JSON, so it has to match the program's English text exactly.
const char* const kNotResponding = "Device is not responding.";

// Works on its own copy of the argument. The lambda takes unsigned char because std::tolower is
// undefined for the negative values that a plain char can hold for bytes above 0x7F.
std::string Lower(std::string A) {
  std::transform(A.begin(), A.end(), A.begin(), [](unsigned char c) { return std::tolower(c); });
  return A;
}

// The readers start out of order under names that tell several orders apart. Plain byte order
// would put "ttyB-r" before "ttya-r"; a numeric order would put "ttyC2" before "ttyC10". The
// expected order ignores case and compares digits as characters, so '1' in "ttyC10" comes before
// '2'.
TEST_F(CliTest, PortsAreListedInThePortMenuOrder) {
  StartReader({}, "ttyB-r");
  StartReader({}, "ttya-r");
  StartReader({}, "ttyC10");
  StartReader({}, "ttyC2");
  const TCliRun r = RunCli({"ports"});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  const std::vector<std::string> all = Lines(r.m_sOut);
  // The sort rule is checked on the complete list, which may also hold ports of the machine that
  // runs the test.
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                             [](const std::string& A, const std::string& B) { return Lower(A) < Lower(B); }));
  // The exact order can be stated only for ports the test made itself, so paths outside its
  // temporary folder are dropped. Their relative order stays as the program printed it.
  std::vector<std::string> ours;
  for (const std::string& p : all)
    if (p.rfind(m_oTmp.Path(), 0) == 0) ours.push_back(p);
  EXPECT_EQ(ours, (std::vector<std::string>{m_oTmp.File("ttya-r"), m_oTmp.File("ttyB-r"), m_oTmp.File("ttyC10"),
                                            m_oTmp.File("ttyC2")}));

  const TCliRun j = RunCli({"ports", "--json"});
  ASSERT_EQ(j.m_nExit, 0) << j.m_sErr;
  // The JSON array must hold the same ports in the same order as the text output, including those
  // of the machine.
  EXPECT_EQ(j.Json().at("ports").get<std::vector<std::string>>(), all);
}

// A machine with many ports (a multi-port card, many adapters): the list
// and the search take every one, and the only reader is on the 32nd.
TEST_F(CliTest, ThirtyTwoPortsAreListedAndSearched) {
  TReaderSimOptions silent;
  silent.m_fSilent = true;
  // The names run from "rd10" to "rd40". Two digits throughout make the text order equal to the
  // numeric one, so "rd41", started afterwards, sorts behind these 31.
  for (int i = 0; i < 31; ++i) StartReader(silent, "rd" + std::to_string(10 + i));
  // The answering reader differs from a default one in model and in mode, so the results below can
  // have come from no silent port and from no default values.
  TReaderSimOptions last;
  last.m_nInfo = 0x02050000;
  last.m_nMode = 9;
  StartReader(last, "rd41");
  std::vector<std::string> ours;
  for (const std::string& p : Lines(RunCli({"ports"}).m_sOut))
    if (p.rfind(m_oTmp.Path(), 0) == 0) ours.push_back(p);
  ASSERT_EQ(ours.size(), 32u);
  // Port() counts readers in the order they were started, so index 31 is "rd41". This ties the
  // start order to the listed order: the one reader that answers is also the last listed.
  EXPECT_EQ(ours.back(), Port(31));

  const TCliRun f = RunCli({"find"});
  ASSERT_EQ(f.m_nExit, 0) << f.m_sErr;
  // Standard output is compared as a whole, so a line for one of the silent ports would fail the
  // test too.
  EXPECT_EQ(f.m_sOut, Port(31) + "\tParvel 3K\t2.5\n");
  const TCliRun r = RunCli({"read", "auto", "--json"});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  EXPECT_EQ(r.Json().at("port"), Port(31));
  // Mode 9 was set on the last reader alone, which shows that the configuration was read from the
  // reader that the search found, not merely that its port was named.
  EXPECT_EQ(r.Json().at("mode"), 9);
}

TEST_F(CliTest, FindPrintsPortModelAndVersion) {
  TReaderSimOptions o;
  o.m_nInfo = 0x02050000;  // answer bytes 00 00 05 02: Parvel 3K, 2.5
  StartReader(o);
  const TCliRun r = RunCli({"find"});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  // Standard output carries one line with tab-separated fields for scripts, while the sentence
  // meant for people goes to standard error, so piping the result does not pick up the message.
  EXPECT_EQ(r.m_sOut, Port() + "\tParvel 3K\t2.5\n");
  EXPECT_TRUE(Contains(r.m_sErr, "Reader found Parvel 3K v2.5")) << r.m_sErr;

  const json j = RunCli({"find", "--json"}).Json();
  // Comparing complete objects also catches a key that is added or lost, which checks of single
  // values would let through.
  EXPECT_EQ(j, (json{{"port", Port()}, {"model", "Parvel 3K"}, {"version", "2.5"}}));
}

TEST_F(CliTest, FindWithoutAnsweringReaderExits3) {
  TReaderSimOptions o;
  o.m_fSilent = true;
  StartReader(o);
  const TCliRun r = RunCli({"find", "--json"});
  // Status 3 means that a search found no reader. A silent reader on a port named by the user
  // gives 1 instead, as the exit table further down shows, so a script can tell the two apart.
  EXPECT_EQ(r.m_nExit, 3);
  EXPECT_TRUE(Contains(r.m_sErr, kNotResponding)) << r.m_sErr;
  // A failure under --json still leaves one parsable object on standard output, with the same text
  // that standard error shows.
  EXPECT_EQ(r.Json(), (json{{"error", kNotResponding}}));
}

TEST_F(CliTest, ProbeOnePortOrSearch) {
  StartReader();
  TReaderSimOptions old;
  old.m_fOldFirmware = true;
  // Started second, so it is Port(1); the reader with the current firmware is Port(0).
  StartReader(old, "ttyOLD");

  const TCliRun r = RunCli({"probe", Port(0), "--json"});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  EXPECT_EQ(r.Json(), (json{{"port", Port(0)}, {"model", "Parvel 2K"}, {"version", "1.0.1.2"}}));

  const TCliRun o = RunCli({"probe", Port(1)});
  ASSERT_EQ(o.m_nExit, 0) << o.m_sErr;
  // The old firmware yields no version. The line keeps its third field, left empty after the
  // second tab, so the number of columns stays the same for a script that splits it.
  EXPECT_EQ(o.m_sOut, Port(1) + "\tLanyx-K1\t\n");

  const TCliRun a = RunCli({"probe", "auto", "--json"});
  ASSERT_EQ(a.m_nExit, 0) << a.m_sErr;
  // Both readers answer, so either port is a correct find. The test leaves open which one the
  // search reaches first.
  EXPECT_TRUE(a.Json().at("port") == Port(0) || a.Json().at("port") == Port(1));
}

// The first three values are the raw bytes that the simulated reader holds; the rest is what the
// program must make of them. In the mode byte, 0x40 is the parity flag and the remainder is the
// mode: 0x47 gives mode 7 with noParity true, 0x11 gives mode 17 with noParity false.
struct TReadCase {
  uint8_t m_nModeByte, m_nUid4, m_nUid7;
  int m_nMode;
  bool m_fNoParity, m_fChangeFormat;
  uint32_t m_nUid1K, m_nUidUL;
};

class CliReadTest : public CliTest, public ::testing::WithParamInterface<TReadCase> {};

// The document that "read -o" saves holds what the window's "Read" makes of
// the reader's bytes, and "show" gives it back unchanged.
TEST_P(CliReadTest, ReadSavesTheDocumentThatShowGivesBack) {
  const TReadCase& c = GetParam();
  TReaderSimOptions o;
  o.m_nState = 3;
  o.m_nMode = c.m_nModeByte;
  o.m_nUid4 = c.m_nUid4;
  o.m_nUid7 = c.m_nUid7;
  StartReader(o);
  const std::string file = m_oTmp.File("read.rcf");
  // Saving and printing happen in one run, so the file and the JSON come from the same reading and
  // can be compared field by field.
  const TCliRun r = RunCli({"read", Port(), "-o", file, "--json"});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  EXPECT_TRUE(Contains(r.m_sErr, "Reader found Parvel 2K v1.0.1.2")) << r.m_sErr;
  EXPECT_TRUE(Contains(r.m_sErr, "Configuration read successfully.")) << r.m_sErr;
  json j = r.Json();
  EXPECT_EQ(j.at("port"), Port());
  EXPECT_EQ(j.at("model"), "Parvel 2K");
  EXPECT_EQ(j.at("version"), "1.0.1.2");
  EXPECT_EQ(j.at("state"), 3);
  EXPECT_EQ(j.at("mode"), c.m_nMode);
  EXPECT_EQ(j.at("noParity"), c.m_fNoParity);
  EXPECT_EQ(j.at("changeFormat"), c.m_fChangeFormat);
  EXPECT_EQ(j.at("uid1k"), c.m_nUid1K);
  EXPECT_EQ(j.at("uidul"), c.m_nUidUL);
  // No reader command reads keys: none is shown, none is saved.
  for (const char* key : {"key", "block", "keysA", "keysB", "written"}) EXPECT_FALSE(j.contains(key)) << key;
  // The saved text itself is searched as well, because the JSON above describes what was printed
  // and not what went into the file.
  EXPECT_FALSE(Contains(ReadFile(file), "<key")) << ReadFile(file);
  EXPECT_FALSE(Contains(ReadFile(file), "RdKeys")) << ReadFile(file);

  // From here on the file alone is the source. The fields listed below must equal those of the
  // reading; the version is not among them, and the state must be absent.
  const TCliRun s = RunCli({"show", file, "--json"});
  ASSERT_EQ(s.m_nExit, 0) << s.m_sErr;
  json shown = s.Json();
  EXPECT_FALSE(shown.contains("state"));  // a document file does not keep it
  EXPECT_EQ(shown.at("port"), Port());
  for (const char* key : {"model", "mode", "noParity", "changeFormat", "uid1k", "uidul"})
    EXPECT_EQ(shown.at(key), j.at(key)) << key;

  // The window opens it as it was saved.
  TAppDoc doc;
  // The file goes through the document class directly, without the command line. Modifyed() must
  // be false after Open(), since otherwise a freshly opened document would already count as
  // edited.
  doc.SetFileName(file);
  doc.Open();
  EXPECT_FALSE(doc.Modifyed());
  EXPECT_EQ(doc.RdModel(), rd_Parvel2K);
  EXPECT_EQ(doc.Port(), Port());
  EXPECT_EQ(doc.ChangeFormat(), c.m_fChangeFormat);
  EXPECT_EQ(doc.RdIntf()->FUid1K, c.m_nUid1K);
}

// The rows separate the UID-4 limit bit from the format options. UID-4 0x01 has bit 0 alone and
// leaves changeFormat false; 0x21 adds another bit and turns it on. In the last row UID-4 is 0x00,
// yet UID-7 0x10 is enough to turn it on.
INSTANTIATE_TEST_SUITE_P(Table, CliReadTest,
                         ::testing::Values(TReadCase{0x47, 0x21, 0x80, 7, true, true, 0x21, 0x80},
                                           TReadCase{0x01, 0x01, 0x00, 1, false, false, 0x01, 0x00},
                                           TReadCase{0x11, 0x00, 0x00, 17, false, false, 0x00, 0x00},
                                           TReadCase{0x02, 0x00, 0x10, 2, false, true, 0x00, 0x10}));

// The text of read shows the configuration and the state, and no key.
TEST_F(CliTest, ReadShowsNoKeyItDidNotRead) {
  TReaderSimOptions o;
  o.m_nState = 3;  // reading with a code key, which no command reads back
  StartReader(o);
  // Run without -o and without --json, so this covers the text written for people; the JSON and
  // the saved file are covered by CliReadTest.
  const TCliRun r = RunCli({"read", Port()});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  EXPECT_TRUE(Contains(r.m_sOut, "Work mode: ")) << r.m_sOut;
  // Captions and a value are both looked for. The row of FF bytes would appear if a key table
  // filled with default keys were printed under some other heading.
  for (const char* part : {"Key:", "Block #:", "Reader keys", "Key A", "FF.FF.FF.FF.FF.FF", "Written to the reader"})
    EXPECT_FALSE(Contains(r.m_sOut, part)) << part << "\n---\n" << r.m_sOut;
}

// "read -o" into a document that exists: the configuration is the reader's,
// the code key and the key table stay the file's own (documents are written
// into the existing file's tree).
TEST_F(CliTest, ReadIntoAnExistingDocumentKeepsItsKeys) {
  TReaderSimOptions o;
  // Chosen to differ from the document in two fields: the fixture has mode 2 without parity, while
  // 0x09 means mode 9 with the 0x40 flag clear. Leftovers of the old configuration would therefore
  // show in "mode" or in "noParity".
  o.m_nMode = 0x09;
  o.m_nUid4 = 0x01;
  StartReader(o);
  const std::string file = m_oTmp.File("site.rcf");
  // The read writes into this file, so it works on a copy and the shared fixture stays as it is
  // for the other tests.
  WriteFile(file, ReadFile(TestData("pv2k-keys.rcf")));
  // Has to be taken before the read, which changes the file; afterwards the original keys could
  // not be compared any more.
  const json before = RunCli({"show", file, "--json"}).Json();
  const TCliRun r = RunCli({"read", Port(), "-o", file});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  const json after = RunCli({"show", file, "--json"}).Json();
  EXPECT_EQ(after.at("mode"), 9);
  EXPECT_EQ(after.at("noParity"), false);
  // The fixture's port is "<auto>". Reading from a named port replaces it, so the port belongs to
  // what the reader run sets and not to what the file keeps.
  EXPECT_EQ(after.at("port"), Port());
  for (const char* key : {"key", "block", "keysA", "keysB", "written"}) EXPECT_EQ(after.at(key), before.at(key)) << key;
}

// A name without an extension gets ".rcf", as the window's save does; a name
// with one keeps it. A damaged file is not written into.
TEST_F(CliTest, ReadSavesUnderTheWindowsName) {
  StartReader();
  // The last pair has a dot in the folder name and none in the file name. Looking for a dot
  // anywhere in the path would take "b/front" for an extension and save without ".rcf".
  for (const auto& [given, saved] : std::vector<std::pair<std::string, std::string>>{{"front", "front.rcf"},
                                                                                     {"front.rcf", "front.rcf"},
                                                                                     {"front.door", "front.door"},
                                                                                     {"a.b/front", "a.b/front.rcf"}}) {
    // Does nothing when the folder is already there, so it can stand inside the loop.
    std::filesystem::create_directories(m_oTmp.File("a.b"));
    const TCliRun r = RunCli({"read", Port(), "-o", m_oTmp.File(given)});
    ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
    EXPECT_TRUE(Contains(ReadFile(m_oTmp.File(saved)), "<AppDoc")) << given;
    // Removed before the next check, for two reasons: where the given and the saved name are the
    // same, the file would still exist, and the second pair must find no "front.rcf" left over
    // from the first.
    std::filesystem::remove(m_oTmp.File(saved));
    // Where the names differ, this shows that no second file was left under the name as it was
    // typed.
    EXPECT_FALSE(std::filesystem::exists(m_oTmp.File(given))) << given;
  }

  // The first 300 bytes stop in the middle of the document, so its elements are not closed and the
  // text is not well-formed XML.
  const std::string cut = ReadFile(TestData("pv2k-keys.rcf")).substr(0, 300);
  WriteFile(m_oTmp.File("cut.rcf"), cut);
  // The reads above have already sent frames, so the later check compares with this count instead
  // of with zero.
  const int frames = m_oTmp.At(0).FrameCount();
  // Given without an extension on purpose. The message must name "cut.rcf", which shows that the
  // extension is added before the existing file is examined.
  const TCliRun d = RunCli({"read", Port(), "-o", m_oTmp.File("cut")});
  EXPECT_EQ(d.m_nExit, 2) << d.m_sErr;
  EXPECT_TRUE(Contains(d.m_sErr, m_oTmp.File("cut.rcf") + ": the document is damaged")) << d.m_sErr;
  // Compared as bytes: the refusal must leave even a damaged file exactly as it was, so that its
  // remains can still be recovered.
  EXPECT_EQ(ReadFile(m_oTmp.File("cut.rcf")), cut);
  EXPECT_EQ(m_oTmp.At(0).FrameCount(), frames);  // refused before the reader was asked
}

TEST_F(CliTest, ReadAutoKeepsTheAutomaticPortInTheDocument) {
  StartReader();
  const std::string file = m_oTmp.File("auto.rcf");
  const TCliRun r = RunCli({"read", "auto", "-o", file});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  // The text names the port on which the reader was found, while the saved document keeps
  // "<auto>". A later use of the document therefore searches again instead of being tied to the
  // port of this run.
  EXPECT_TRUE(Contains(r.m_sOut, "Port: " + Port() + "\n")) << r.m_sOut;
  EXPECT_TRUE(Contains(r.m_sOut, "State: 0 Reader UID\n")) << r.m_sOut;
  EXPECT_EQ(RunCli({"show", file, "--json"}).Json().at("port"), "<auto>");
}

// An empty m_sFrom leaves the fixture unedited. m_aSent holds the three configuration bytes in the
// order mode with parity flag, UID-4, UID-7.
struct TWriteCase {
  std::string m_sFile;
  std::string m_sFrom, m_sTo;  // an edit of the fixture's text
  bool m_fOldFirmware;
  std::array<uint8_t, 3> m_aSent;
};

class CliWriteTest : public CliTest, public ::testing::WithParamInterface<TWriteCase> {};

// "Write" sends the UID options only while "Change format" is on; bit 0 of
// UID-4 (the WG limit) is sent in any case.
TEST_P(CliWriteTest, WriteSendsWhatTheWindowSends) {
  const TWriteCase& c = GetParam();
  std::string text = ReadFile(TestData(c.m_sFile));
  // Replaces the first occurrence. If the fixture no longer contains the text, find() gives npos
  // and replace() throws std::out_of_range, so an outdated case fails instead of running with an
  // unedited document.
  if (!c.m_sFrom.empty()) text.replace(text.find(c.m_sFrom), c.m_sFrom.size(), c.m_sTo);
  const std::string file = m_oTmp.File("write.rcf");
  WriteFile(file, text);
  TReaderSimOptions o;
  o.m_fOldFirmware = c.m_fOldFirmware;
  TReaderSim& sim = StartReader(o);
  const TCliRun r = RunCli({"write", Port(), file, "--json"});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  EXPECT_TRUE(Contains(r.m_sErr, "Configuration write successfully.")) << r.m_sErr;
  // Read from the simulated reader, so it shows what arrived there and not what the program says
  // it sent.
  EXPECT_EQ(sim.Config(), c.m_aSent);
  const json j = r.Json();
  EXPECT_EQ(j.at("port"), Port());
  // The JSON gives the mode byte in two parts, which are joined again here: mode 2 with noParity
  // true becomes 2 | 0x40 = 0x42, and mode 17 with noParity false stays 17.
  EXPECT_EQ(j.at("mode").get<int>() | (j.at("noParity").get<bool>() ? 0x40 : 0), c.m_aSent[0]);
  // The JSON reports the bytes sent, which can differ from those in the document: with "Change
  // format" off, a stored UID-4 of 0x35 is reported as 1.
  EXPECT_EQ(j.at("uid1k"), c.m_aSent[1]);
  EXPECT_EQ(j.at("uidul"), c.m_aSent[2]);
  EXPECT_EQ(ReadFile(file), text);  // the document is not touched
}

// Both fixtures store UID-4 0x35 (decimal 53) and UID-7 0x8B. With the format on they are sent as
// they are. With it off UID-7 becomes 0x00 and UID-4 keeps bit 0: 0x35 & 1 = 1, while 52 is 0x34
// and gives 0. For the old firmware even that bit is dropped.
INSTANTIATE_TEST_SUITE_P(
    Table, CliWriteTest,
    ::testing::Values(
        TWriteCase{"lanyx-format.rcf", "", "", false, {17, 0x35, 0x8B}},
        TWriteCase{"lanyx-format.rcf", "outFormat=\"True\"", "outFormat=\"False\"", false, {17, 0x01, 0x00}},
        // the old firmware of a Lanyx-K1 has no WG limit in bit 0
        TWriteCase{"lanyx-format.rcf", "outFormat=\"True\"", "outFormat=\"False\"", true, {17, 0x00, 0x00}},
        TWriteCase{"pv2k-keys.rcf", "", "", false, {0x42, 0x01, 0x00}},
        TWriteCase{"pv2k-keys.rcf", "uid1k=\"53\"", "uid1k=\"52\"", false, {0x42, 0x00, 0x00}},
        TWriteCase{"pv2k-keys.rcf", "outFormat=\"False\"", "outFormat=\"True\"", false, {0x42, 0x35, 0x8B}}));

// An old-firmware Lanyx-K1 counts every UID-4 bit as a format of its own.
TEST_F(CliTest, ReadFromTheOldFirmware) {
  TReaderSimOptions o;
  o.m_fOldFirmware = true;
  // The same byte leaves changeFormat false on the current firmware, where bit 0 is the WG limit;
  // see the second row of CliReadTest. Here it must turn the option on.
  o.m_nUid4 = 0x01;
  StartReader(o);
  const TCliRun r = RunCli({"read", Port(), "--json"});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  const json j = r.Json();
  EXPECT_EQ(j.at("model"), "Lanyx-K1");
  EXPECT_EQ(j.at("version"), "");
  EXPECT_EQ(j.at("changeFormat"), true);
  EXPECT_EQ(j.at("uid1k"), 0x01);
  const TCliRun t = RunCli({"read", Port()});
  // The bit now shows as the first format option, directly followed by an unset CS. The caption of
  // the limit must be missing, since otherwise one bit would be shown under two meanings.
  EXPECT_TRUE(Contains(t.m_sOut, "  [x] 0/1 head <-> teil\n  [ ] CS\n")) << t.m_sOut;
  EXPECT_FALSE(Contains(t.m_sOut, "Limit the dimension")) << t.m_sOut;
}

TEST_F(CliTest, ResetWritesTheFactorySettings) {
  TReaderSimOptions o;
  // Starts from three nonzero bytes, so that the zeros expected afterwards can only be the result
  // of the reset.
  o.m_nMode = 0x47;
  o.m_nUid4 = 0x21;
  o.m_nUid7 = 0x80;
  TReaderSim& sim = StartReader(o);
  const TCliRun r = RunCli({"reset", Port()});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  // Without --json a reset has no result to print; its success shows in the exit status and on
  // standard error.
  EXPECT_EQ(r.m_sOut, "");
  EXPECT_TRUE(Contains(r.m_sErr, "Configuration write successfully.")) << r.m_sErr;
  EXPECT_EQ(sim.Config(), (std::array<uint8_t, 3>{0, 0, 0}));
  // A second reset, now of a reader that already has the factory settings, must succeed in the
  // same way. With a named port the object has neither model nor version.
  EXPECT_EQ(
      RunCli({"reset", Port(), "--json"}).Json(),
      (json{{"port", Port()}, {"mode", 0}, {"noParity", false}, {"uid1k", 0}, {"uidul", 0}, {"changeFormat", false}}));
}

TEST_F(CliTest, StateShowsTheStateWithItsText) {
  TReaderSimOptions o;
  o.m_nState = 2;
  StartReader(o);
  const TCliRun r = RunCli({"state", Port(), "--one-stop-bit"});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  EXPECT_EQ(r.m_sOut, "2\tThe reader of the code on the key sectors of the initialization card.\n");
  // With "auto" the search has identified the reader, so model and version join the result. The
  // same difference shows between set-key on a named port and "reset-key auto" below.
  EXPECT_EQ(RunCli({"state", "auto", "--json"}).Json(),
            (json{{"port", Port()}, {"state", 2}, {"model", "Parvel 2K"}, {"version", "1.0.1.2"}}));
}

TEST_F(CliTest, SetKeyThenResetKey) {
  TReaderSim& sim = StartReader();
  // The key is typed in lower case here and comes back in upper case in the JSON, so a program
  // that compares keys can rely on one spelling.
  const TCliRun r = RunCli({"set-key", Port(), "a1b2c3d4e5f6", "7", "--json"});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  EXPECT_TRUE(Contains(r.m_sErr, "Key successfully written.")) << r.m_sErr;
  EXPECT_EQ(sim.CodeKey(), (readersim::TKey{0xA1, 0xB2, 0xC3, 0xD4, 0xE5, 0xF6}));
  EXPECT_EQ(sim.CodeBlock(), 7);
  EXPECT_EQ(r.Json(), (json{{"port", Port()}, {"key", "A1B2C3D4E5F6"}, {"block", 7}, {"state", 3}}));

  // Follows set-key in the same test so that the reader starts from state 3 with a code key in
  // place, and the return to state 0 is a real change.
  const TCliRun z = RunCli({"reset-key", Port()});
  ASSERT_EQ(z.m_nExit, 0) << z.m_sErr;
  EXPECT_EQ(z.m_sOut, "0\tReader UID\n");
  EXPECT_EQ(sim.CodeKey(), readersim::TKey{});
  EXPECT_EQ(sim.CodeBlock(), 0);
  EXPECT_EQ(sim.State(), 0);
  EXPECT_EQ(RunCli({"reset-key", "auto", "--json"}).Json(), (json{{"port", Port()},
                                                                  {"model", "Parvel 2K"},
                                                                  {"version", "1.0.1.2"},
                                                                  {"key", "000000000000"},
                                                                  {"block", 0},
                                                                  {"state", 0}}));
}

TEST_F(CliTest, SetKeyRejectsBadValuesBeforeSending) {
  TReaderSim& sim = StartReader();
  // One fault in each pair: ten digits, thirteen digits, a letter that is not hexadecimal, 256 as
  // the first value beyond a byte, a negative number, and a digit with trailing text. "-1" must be
  // refused as a value, with the same message, although it begins like an option.
  const std::vector<std::pair<std::string, std::string>> bad = {{"A1B2C3D4E5", "0"},    {"A1B2C3D4E5F60", "0"},
                                                                {"G1B2C3D4E5F6", "0"},  {"A1B2C3D4E5F6", "256"},
                                                                {"A1B2C3D4E5F6", "-1"}, {"A1B2C3D4E5F6", "1x"}};
  for (const auto& [key, block] : bad) {
    const TCliRun r = RunCli({"set-key", Port(), key, block});
    EXPECT_EQ(r.m_nExit, 2) << key << " " << block;
    EXPECT_TRUE(Contains(r.m_sErr, "Incorrect value.")) << r.m_sErr;
  }
  // The reader lives through the complete loop, so one check at the end covers the six runs: none
  // of them sent a frame.
  EXPECT_EQ(sim.FrameCount(), 0);
}

TEST_F(CliTest, WriteKeysSendsTheTableKeyAFirst) {
  TReaderSim& sim = StartReader();
  const TCliRun r = RunCli({"write-keys", Port(), TestData("pv2k-keys.rcf"), "--json"});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  EXPECT_TRUE(Contains(r.m_sErr, "Successfully.")) << r.m_sErr;
  // Picks the key commands, code 0x5F in byte 3, out of the traffic and notes bytes 4 and 5, the
  // table and the index in it. The size test comes first because shorter frames have no byte 5.
  std::vector<std::pair<int, int>> order;
  for (const readersim::TBytes& f : sim.Frames())
    if (f.size() > 5 && f[3] == 0x5F) order.emplace_back(f[4], f[5]);
  ASSERT_EQ(order.size(), 32u);
  // Two tables of 16 keys, in sending order: i / 16 is 0 for key A and 1 for key B, and i % 16 is
  // the index. The 18th frame, i = 17, must therefore carry (1, 1).
  for (int i = 0; i < 32; ++i) EXPECT_EQ(order[i], std::make_pair(i / 16, i % 16)) << i;
  const readersim::TKeyTable keys = sim.Keys();
  // The first and the last key sent are compared by content; together with the order above this
  // shows that the tables are neither swapped nor shifted.
  EXPECT_EQ(keys[0][0], (readersim::TKey{0x01, 0x11, 0x22, 0x33, 0x44, 0x55}));
  EXPECT_EQ(keys[1][15], (readersim::TKey{0x20, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE}));
  const json j = r.Json();
  EXPECT_EQ(j.at("keysA").at(0), "011122334455");
  EXPECT_EQ(j.at("keysB").at(15), "20AABBCCDDEE");
  // Reported after the keys have gone out, so it describes the outcome of this run.
  EXPECT_EQ(j.at("written"), true);
}

TEST_F(CliTest, WriteKeysStopsAtTheFirstRefusedKey) {
  TReaderSimOptions o;
  // The simulated reader answers the first key, like any later one, with code 0x04, which the
  // program has to turn into the message checked below.
  o.m_aAnswerFor[0x5F] = {0x04};
  TReaderSim& sim = StartReader(o);
  const TCliRun r = RunCli({"write-keys", Port(), TestData("pv2k-keys.rcf")});
  EXPECT_EQ(r.m_nExit, 1);
  EXPECT_TRUE(Contains(r.m_sErr, "Device resources are exhausted (tried to record a key out of range).")) << r.m_sErr;
  // The remaining 31 keys must not be sent after a refusal. The count is limited to this command,
  // since other frames may come before it.
  EXPECT_EQ(sim.FrameCount(0x5F), 1);
}

TEST_F(CliTest, ShowGivesWhatTheWindowShows) {
  // No reader is started here: show works from the file alone.
  const TCliRun r = RunCli({"show", TestData("pv2k-keys.rcf")});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  // Some fragments span several lines to tie a setting to its section. "[ ] CS" followed by "Start
  // byte: 3" belongs to UID 4, "[x] CS" followed by "Start byte: 0" to UID 7; checked singly, they
  // could be swapped unnoticed. UID 4 appears as the stored 0x35 although "Change format" is off,
  // so this is the document's content and not what write would send.
  for (const char* line :
       {"Model name: Parvel 2K\n", "Port: <auto>\n", "Work mode: 2 Wiegand 34\n", "[x] No parity\n",
        "[x] Limit the dimension of TM with the dimension of WG\n", "[ ] Change format\n", "UID 4: 0x35\n",
        "  [ ] Change the key number order\n", "  [ ] CS\n  Start byte: 3\n  [ ] Do not insert 0x01\n", "UID 7: 0x8B\n",
        "  [x] 0/1 head <-> teil\n  [x] Expand lower part code, UL\n"
        "  [ ] Expand upper part code, UL\n  [x] CS\n  Start byte: 0\n  [x] Do not insert 0x01\n",
        "Key: A1.B2.C3.D4.E5.F6\n", "Block #: 5\n", "  1   01.11.22.33.44.55  11.AA.BB.CC.DD.EE\n",
        "  16  10.11.22.33.44.55  20.AA.BB.CC.DD.EE\n", "[x] Written to the reader\n"})
    EXPECT_TRUE(Contains(r.m_sOut, line)) << line << "\n---\n" << r.m_sOut;
  // The state comes from a reader and is not kept in a document, so its caption must not appear,
  // not even with an empty value.
  EXPECT_FALSE(Contains(r.m_sOut, "State:"));

  // The second fixture takes the opposite values in several places: a fixed port, parity on,
  // format changed, keys not written. A constant in the output could not satisfy both.
  const json j = RunCli({"show", TestData("lanyx-format.rcf"), "--json"}).Json();
  EXPECT_EQ(j.at("model"), "Lanyx-K1");
  EXPECT_EQ(j.at("port"), "/dev/ttyUSB0");
  EXPECT_EQ(j.at("mode"), 17);
  EXPECT_EQ(j.at("noParity"), false);
  EXPECT_EQ(j.at("changeFormat"), true);
  EXPECT_EQ(j.at("uid1k"), 0x35);
  EXPECT_EQ(j.at("uidul"), 0x8B);
  EXPECT_EQ(j.at("key"), "FFFFFFFFFFFF");
  EXPECT_EQ(j.at("block"), 0);
  EXPECT_EQ(j.at("keysA").size(), 16u);
  EXPECT_EQ(j.at("keysB").at(3), "FFFFFFFFFFFF");
  EXPECT_EQ(j.at("written"), false);
}

// Showing such a document succeeds with empty strings for model and port and leaves the key out.
// Sending it is another matter: write and write-keys refuse the same file with status 2 in the
// exit table.
TEST_F(CliTest, ShowOfADocumentWithoutModel) {
  const TCliRun r = RunCli({"show", TestData("no-model.rcf"), "--json"});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  const json j = r.Json();
  EXPECT_EQ(j.at("model"), "");
  EXPECT_EQ(j.at("port"), "");
  EXPECT_FALSE(j.contains("key"));
}

// The message is searched for within standard error. With m_fSends false the reader must have
// received no frame at all; with true that check is skipped, so it does not prove that something
// was sent. The keys of m_aAnswerFor are command codes.
struct TExitCase {
  std::vector<std::string> m_aArgs;  // "{port}" stands for the reader's port, "{tmp}" for the test's folder
  bool m_fSilent;
  int m_nExit;
  std::string m_sMessage;
  bool m_fSends = false;                                   // the reader is asked before the failure
  std::map<uint8_t, readersim::TBytes> m_aAnswerFor = {};  // the reader's answer payloads instead
};

class CliExitTest : public CliTest, public ::testing::WithParamInterface<TExitCase> {};

TEST_P(CliExitTest, ExitStatusAndMessage) {
  const TExitCase& c = GetParam();
  TReaderSimOptions o;
  o.m_fSilent = c.m_fSilent;
  o.m_aAnswerFor = c.m_aAnswerFor;
  TReaderSim& sim = StartReader(o);
  std::vector<std::string> args;
  // Takes a copy of each word, because the marks are replaced in place and the table of cases is
  // constant.
  for (std::string a : c.m_aArgs) {
    if (a == "{port}") a = Port();
    // Cuts off the five characters of the mark and keeps the slash: "{tmp}/missing.rcf" becomes
    // the folder followed by "/missing.rcf".
    if (a.rfind("{tmp}", 0) == 0) a = m_oTmp.Path() + a.substr(5);
    // Cuts seven characters, slash included, because TestData() is given a bare file name:
    // "{data}/no-model.rcf" becomes "no-model.rcf".
    if (a.rfind("{data}", 0) == 0) a = TestData(a.substr(7));
    args.push_back(a);
  }
  const TCliRun r = RunCli(args);
  EXPECT_EQ(r.m_nExit, c.m_nExit) << r.m_sErr;
  EXPECT_TRUE(Contains(r.m_sErr, c.m_sMessage)) << r.m_sErr;
  if (!c.m_fSends) {
    EXPECT_EQ(sim.FrameCount(), 0);
  }
}

// Status 2 stands for bad arguments and unusable files, 1 for a failing port or reader, 3 for a
// search without result. The read into a missing folder ends with 2 although the reader was asked,
// since saving comes after reading. The last rows replace answers by command code: 0x2A for read
// and state, 0x1C for write and reset, 0x1A for both key commands. An answer code without a text
// of its own is shown as its negative number, 0x0A as "Error -10:".
INSTANTIATE_TEST_SUITE_P(
    Table, CliExitTest,
    ::testing::Values(
        TExitCase{{"frobnicate"}, false, 2, "unknown command frobnicate"},
        TExitCase{{"probe"}, false, 2, "usage: pellox-cli probe PORT"},
        TExitCase{{"ports", "--bogus"}, false, 2, "unknown option --bogus"},
        TExitCase{{"show", "{tmp}/missing.rcf"}, false, 2, "missing.rcf: the file does not exist"},
        TExitCase{{"write", "{port}", "{tmp}/missing.rcf"}, false, 2, "missing.rcf: the file does not exist"},
        TExitCase{{"write", "{port}", "{data}/no-model.rcf"}, false, 2, "no reader configuration"},
        TExitCase{{"write-keys", "{port}", "{data}/no-model.rcf"}, false, 2, "no reader configuration"},
        TExitCase{{"read", "{port}", "-o", "{tmp}/no/such/dir/x.rcf"}, false, 2, "x.rcf", true},
        TExitCase{{"state", "{port}", "--lang", "{tmp}/missing.lng"}, false, 2, "missing.lng"},
        TExitCase{{"read", "{tmp}/no-such-tty"}, false, 1, "Port not exist."},
        TExitCase{{"read", "{port}"}, true, 1, kNotResponding, true},
        TExitCase{{"state", "{port}"}, true, 1, kNotResponding, true},
        TExitCase{{"reset", "{port}"}, true, 1, kNotResponding, true},
        TExitCase{{"probe", "{port}"}, true, 1, kNotResponding, true},
        TExitCase{{"read", "auto"}, true, 3, kNotResponding, true},
        TExitCase{{"write", "auto", "{data}/pv2k-keys.rcf"}, true, 3, kNotResponding, true},
        TExitCase{
            {"read", "{port}"}, false, 1, "Device has returned an incorrect response.", true, {{0x2A, {0x55, 0x00}}}},
        TExitCase{{"state", "{port}"}, false, 1, "Card refuse to execute commands", true, {{0x2A, {0x09}}}},
        TExitCase{{"write", "{port}", "{data}/pv2k-keys.rcf"},
                  false,
                  1,
                  "Invalid command (not listed).",
                  true,
                  {{0x1C, {0x02}}}},
        TExitCase{{"reset", "{port}"}, false, 1, "Checksum error.", true, {{0x1C, {0x01}}}},
        TExitCase{{"set-key", "{port}", "A1B2C3D4E5F6", "1"}, false, 1, "Incorrect data.", true, {{0x1A, {0x03}}}},
        TExitCase{{"reset-key", "{port}"}, false, 1, "Error authorization cards.", true, {{0x1A, {0x08}}}},
        TExitCase{{"probe", "{port}"}, false, 1, "Error -10:", true, {{0x28, {0x0A}}}}));

// A document cut short (a full disk, a copy that broke off) reads as far as
// it goes; the commands that use a document refuse it before any reader is
// asked, so that half a document never reaches a site's readers.
class CliCutDocumentTest : public CliTest, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(CliCutDocumentTest, IsRefusedBeforeAnyReaderIsAsked) {
  // A reader that would answer is present, so an absence of frames is due to the refusal and not
  // to a missing device.
  TReaderSim& sim = StartReader();
  const std::string file = m_oTmp.File("cut.rcf");
  WriteFile(file, ReadFile(TestData("pv2k-keys.rcf")).substr(0, 300));
  std::vector<std::string> args;
  for (const std::string& a : GetParam()) args.push_back(a == "{port}" ? Port() : a == "{doc}" ? file : a);
  // The order matters: the second pass appends --json to the same argument list, so the plain run
  // has to come first.
  for (const bool asJson : {false, true}) {
    if (asJson) args.push_back("--json");
    const TCliRun r = RunCli(args);
    EXPECT_EQ(r.m_nExit, 2) << r.m_sErr;
    const std::string message = file + ": the document is damaged (it is not well-formed XML); it is not used.";
    EXPECT_TRUE(Contains(r.m_sErr, message)) << r.m_sErr;
    // Compared exactly: nothing at all in the plain run, and one object with a line break under
    // --json. Part of the damaged document on standard output would fail here.
    EXPECT_EQ(r.m_sOut, asJson ? (json{{"error", message}}.dump() + "\n") : std::string());
  }
  EXPECT_EQ(sim.FrameCount(), 0);
}

// The apply command comes with a named port and without one; in both forms the document must be
// judged before any port is used.
INSTANTIATE_TEST_SUITE_P(Commands, CliCutDocumentTest,
                         ::testing::Values(std::vector<std::string>{"show", "{doc}"},
                                           std::vector<std::string>{"write", "{port}", "{doc}"},
                                           std::vector<std::string>{"write-keys", "{port}", "{doc}"},
                                           std::vector<std::string>{"apply", "{doc}", "{port}", "--keys"},
                                           std::vector<std::string>{"apply", "{doc}"}));

// The adapter goes after the search's answer: the read stops at the first
// command that meets the loss.
TEST_F(CliTest, AdapterGoneAfterTheSearchEndsTheReadWithErrorPort) {
  TReaderSimOptions o;
  o.m_fPacing = false;
  // The device disappears after one answer, which for "read auto" is the one given to the search.
  // The search has therefore succeeded, and the status is 1 for a lost port rather than 3 for no
  // reader.
  o.m_nDropAfter = 1;
  StartReader(o);
  const TCliRun r = RunCli({"read", "auto", "--json"});
  EXPECT_EQ(r.m_nExit, 1) << r.m_sErr;
  // The error is the complete object, so no part of a configuration may be printed along with it.
  EXPECT_EQ(r.Json(), (json{{"error", "Error port."}}));
}

TEST_F(CliTest, MessagesInTheChosenLanguage) {
  StartReader();
  const TCliRun r = RunCli({"read", Port(), "--lang", TestData("Pellox-test.lng")});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  // Model and version are filled into the translated sentence unchanged.
  EXPECT_TRUE(Contains(r.m_sErr, "Найден считыватель Parvel 2K v1.0.1.2")) << r.m_sErr;
  EXPECT_TRUE(Contains(r.m_sErr, "Конфигурация прочитана.")) << r.m_sErr;

  TReaderSimOptions o;
  o.m_fSilent = true;
  StartReader(o, "ttyS");
  // The silent reader was started second and so is Port(1). This covers an error message, after
  // the success messages above.
  const TCliRun s = RunCli({"state", Port(1), "--lang", TestData("Pellox-test.lng")});
  EXPECT_EQ(s.m_nExit, 1);
  EXPECT_TRUE(Contains(s.m_sErr, "Устройство не отвечает.")) << s.m_sErr;

  // the captions of the window's controls, from the Forms section
  const TCliRun d = RunCli({"show", TestData("pv2k-keys.rcf"), "--lang", TestData("Pellox-test.lng")});
  ASSERT_EQ(d.m_nExit, 0) << d.m_sErr;
  // This language file translates some captions and not others: "Start byte" stays English between
  // Russian lines. A missing entry must fall back to the built-in text instead of leaving a gap.
  for (const char* line : {"Модель: Parvel 2K\n", "  [ ] КС\n  Start byte: 3\n", "Ключи считывателя:\n"})
    EXPECT_TRUE(Contains(d.m_sOut, line)) << line << "\n---\n" << d.m_sOut;
}

// Every line that pellox-cli writes for people comes in the language of the
// shipped Russian file: results, summaries, the names of the work modes and
// messages; the JSON keeps its names and values.
struct TRussianCase {
  // Becomes the last part of the test's name, so it has to be unique in the table and made of
  // letters, digits or underscores.
  const char* m_sName;
  // "{doc}" the document, "{ff}" one of transport keys, "{0}".."{2}" the readers' ports, "{tmp}" the folder
  std::vector<std::string> m_aArgs;
  // The exit status does not depend on the language; the cases expect the same values as the
  // English ones above.
  int m_nExit;
  std::vector<std::string> m_aOut, m_aErr;  // lines, "{0}".."{2}" and "{tmp}" as above
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. It makes failures show the case's name instead of a dump of the structure's bytes.
void PrintTo(const TRussianCase& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

class CliRussianTest : public CliTest, public ::testing::WithParamInterface<TRussianCase> {
protected:
  // Replaces each mark wherever it occurs. The table is built anew on each call and asks for
  // Port(0) to Port(2) even if the text has no mark, so the three readers must have been started
  // before. The inner loop runs until the mark is gone, so a value must not contain its own mark.
  std::string Fill(std::string AText) {
    for (const auto& [mark, value] :
         std::vector<std::pair<std::string, std::string>>{{"{doc}", TestData("pv2k-keys.rcf")},
                                                          {"{ff}", TestData("pv2k-ff-keys.rcf")},
                                                          {"{0}", Port(0)},
                                                          {"{1}", Port(1)},
                                                          {"{2}", Port(2)},
                                                          {"{tmp}", m_oTmp.Path()}})
      for (size_t at; (at = AText.find(mark)) != std::string::npos;) AText.replace(at, mark.size(), value);
    return AText;
  }
};

TEST_P(CliRussianTest, LinesForPeopleAreRussian) {
  const TRussianCase& c = GetParam();
  // The start order fixes the marks: "rdA" is {0}, "rdB" is {1} and "rdS" is {2}. The two that
  // answer differ in model, mode and parity, so their inventory lines cannot be confused.
  TReaderSimOptions p3k;
  p3k.m_nInfo = 0x02050000;
  p3k.m_nMode = 0x47;  // mode 7, no parity
  p3k.m_nUid7 = 0x80;
  StartReader(p3k, "rdA");
  TReaderSimOptions factory;
  factory.m_nMode = 0;
  StartReader(factory, "rdB");
  TReaderSimOptions silent;
  silent.m_fSilent = true;
  StartReader(silent, "rdS");
  // Stands before the command word, which also covers options given ahead of the command.
  std::vector<std::string> args = {"--lang", std::string(PELLOX_LANGUAGES_DIR) + "/Pellox-Russian.lng"};
  for (const std::string& a : c.m_aArgs) args.push_back(Fill(a));
  const TCliRun r = RunCli(args);
  EXPECT_EQ(r.m_nExit, c.m_nExit) << r.m_sErr;
  // The added line break pins the end of each expected line, so further text after it fails the
  // check; its beginning is not pinned. An empty list checks nothing for that stream.
  for (const std::string& line : c.m_aOut)
    EXPECT_TRUE(Contains(r.m_sOut, Fill(line) + "\n")) << line << "\n---\n" << r.m_sOut;
  for (const std::string& line : c.m_aErr)
    EXPECT_TRUE(Contains(r.m_sErr, Fill(line) + "\n")) << line << "\n---\n" << r.m_sErr;
}

// In "Apply" one of three ports is silent: the other two are still configured, the summary counts
// 2, 0 and 1, and the status is 1. In "Inventory" the words for missing parity appear for {0}
// alone, whose mode byte 0x47 has the 0x40 flag. "TransportKeys" ends with 2 because a table made
// up of transport keys needs an explicit option.
INSTANTIATE_TEST_SUITE_P(
    Table, CliRussianTest,
    ::testing::Values(
        TRussianCase{"Apply",
                     {"apply", "{doc}", "{0}", "{1}", "{2}"},
                     1,
                     {"{0}: настроен", "{1}: настроен", "{2}: Устройство не отвечает.",
                      "настроено: 2, с ошибкой: 0, без считывателя: 1"},
                     {}},
        TRussianCase{"Inventory",
                     {"inventory", "{0}", "{1}"},
                     0,
                     {"{0}: Parvel 3K 2.5, состояние 0, режим 7, без чётности, UID-4 0x00, UID-7 0x80",
                      "{1}: Parvel 2K 1.0.1.2, состояние 0, режим 0, UID-4 0x00, UID-7 0x00",
                      "считывателей: 2, с ошибкой: 0, без считывателя: 0"},
                     {}},
        TRussianCase{"ModeNames",
                     {"read", "{1}"},
                     0,
                     {"Режим работы: 0 Заводские настройки", "Состояние: 0 Чтение UID"},
                     {"Найден считыватель Parvel 2K v1.0.1.2", "Конфигурация прочитана."}},
        TRussianCase{"Document",
                     {"show", "{doc}"},
                     0,
                     {"Режим работы: 2 Wiegand 34", "[x] Без чётности", "  Начальный байт: 3",
                      "Ключи считывателя:", "  #   Ключ A             Ключ B",
                      "  1   01.11.22.33.44.55  11.AA.BB.CC.DD.EE", "[x] Записаны в считыватель"},
                     {}},
        TRussianCase{"MissingFile", {"show", "{tmp}/missing.rcf"}, 2, {}, {"{tmp}/missing.rcf: файл не существует"}},
        TRussianCase{"TransportKeys",
                     {"write-keys", "{0}", "{ff}"},
                     2,
                     {},
                     {"{ff}: таблица ключей документа содержит только транспортный ключ FF.FF.FF.FF.FF.FF, "
                      "который заменил бы ключи считывателей (документ, сохранённый командой read, таблицы ключей не "
                      "содержит). Чтобы всё же записать её, добавьте --transport-keys."}},
        TRussianCase{"UnknownOption",
                     {"ports", "--bogus"},
                     2,
                     {},
                     {"pellox-cli: неизвестный параметр --bogus", "Попробуйте 'pellox-cli --help'."}},
        TRussianCase{"OptionOfAnotherCommand",
                     {"write", "{0}", "{doc}", "--keys"},
                     2,
                     {},
                     {"pellox-cli: параметр --keys относится к: apply"}}),
    [](const ::testing::TestParamInfo<TRussianCase>& AInfo) { return std::string(AInfo.param.m_sName); });

// The key table's header stands over its columns in any language: padded by
// characters, not by bytes.
TEST_F(CliTest, KeyTableHeaderLinesUpInRussian) {
  const TCliRun r =
      RunCli({"show", TestData("pv2k-keys.rcf"), "--lang", std::string(PELLOX_LANGUAGES_DIR) + "/Pellox-Russian.lng"});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  const std::vector<std::string> lines = Lines(r.m_sOut);
  // Found by its start, two spaces and "#", because the rest of the header depends on the
  // language. The row of the first key pair follows it directly.
  const auto header =
      std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("  #", 0) == 0; });
  ASSERT_NE(header, lines.end()) << r.m_sOut;
  // Gives the column in characters: it takes the text before APart and counts the bytes that are
  // not UTF-8 continuation bytes, those of the form 10xxxxxx. "Ключ A" is 10 bytes but 6
  // characters, so a byte count would place the second heading four columns too far to the right.
  auto column = [](const std::string& ALine, const std::string& APart) {
    const std::string before = ALine.substr(0, ALine.find(APart));
    return std::count_if(before.begin(), before.end(),
                         [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; });
  };
  const std::string& first = *(header + 1);
  // Compares where a heading starts with where its keys start. The second pair is the sensitive
  // one, since the Cyrillic letters of the first heading lie before it.
  EXPECT_EQ(column(*header, "Ключ A"), column(first, "01.11"));
  EXPECT_EQ(column(*header, "Ключ B"), column(first, "11.AA"));
}

// The JSON is for programs: its names and values do not follow the language.
TEST_F(CliTest, JsonIsTheSameInEveryLanguage) {
  StartReader();
  const std::string russian = std::string(PELLOX_LANGUAGES_DIR) + "/Pellox-Russian.lng";
  // The order of the commands is harmless although apply changes the reader: each command is run
  // twice in a row and compared with itself, and applying the same document again must give the
  // same report.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"show", TestData("pv2k-keys.rcf"), "--json"},
        std::vector<std::string>{"read", Port(), "--json"},
        std::vector<std::string>{"apply", TestData("lanyx-format.rcf"), Port(), "--json"},
        std::vector<std::string>{"inventory", Port(), "--json"}}) {
    // A copy, so that the second run gets the arguments without the language.
    std::vector<std::string> withLang = args;
    withLang.insert(withLang.end(), {"--lang", russian});
    // Parsed values are compared, so spacing and the order of keys do not matter, but a translated
    // name or value does.
    EXPECT_EQ(RunCli(withLang).Json(), RunCli(args).Json()) << args[0];
  }
}

// Without --lang the messages follow the window's interface language: the
// settings' choice, else the system's language, from Languages beside the
// program; the JSON keys and values stay as they are.
struct TLangCase {
  // m_sLocale and m_sStored are the two sources of the language, m_fEnglishOption overrides them,
  // and m_fRussian is the expected outcome for the text output.
  const char* m_sName;
  const char* m_sLocale;
  const char* m_sStored;  // the settings' Language; null: no settings
  bool m_fEnglishOption;  // --lang with the English file
  bool m_fRussian;
};

class CliInterfaceLanguageTest : public CliTest, public ::testing::WithParamInterface<TLangCase> {};

TEST_P(CliInterfaceLanguageTest, MessagesFollowTheWindowsLanguage) {
  const TLangCase& c = GetParam();
  // The program is copied into a folder of its own because it looks for Languages beside itself.
  // The test thereby decides which language files are there: English and Russian.
  const std::filesystem::path bin = m_oTmp.File("bin");
  std::filesystem::create_directories(bin / "Languages");
  std::filesystem::copy_file(PELLOX_CLI_PATH, bin / "pellox-cli");
  for (const char* name : {"Pellox-English.lng", "Pellox-Russian.lng"})
    std::filesystem::copy_file(std::string(PELLOX_LANGUAGES_DIR) + "/" + name, bin / "Languages" / name);
  if (c.m_sStored) {
    std::filesystem::create_directories(m_oTmp.File("config/Veltrane/Pellox"));
    // The stored value goes into the XML attribute as it stands, so the table has to supply it
    // escaped: "&lt;internal&gt;" is read back as "<internal>".
    WriteFile(m_oTmp.File("config/Veltrane/Pellox/Pellox.xml"),
              std::string("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<Pellox><AppConfig version=\"1.0\" "
                          "lang_id=\"") +
                  c.m_sStored + "\"/></Pellox>\n");
  }
  // LC_ALL outranks LC_MESSAGES, which outranks LANG. Setting the three alike keeps the language
  // of the machine that runs the test out of the result. They are named objects so that they last
  // over both runs below.
  TScopedEnv all("LC_ALL", c.m_sLocale), messages("LC_MESSAGES", c.m_sLocale), lang("LANG", c.m_sLocale);
  std::vector<std::string> args = {"show", TestData("pv2k-keys.rcf")};
  if (c.m_fEnglishOption) args.insert(args.end(), {"--lang", (bin / "Languages/Pellox-English.lng").string()});
  const TCliRun r = RunCli(args, (bin / "pellox-cli").string());
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  // One Russian caption decides the case in both directions: it must be there when Russian is
  // expected and missing otherwise.
  EXPECT_EQ(Contains(r.m_sOut, "Модель: Parvel 2K\n"), c.m_fRussian) << r.m_sOut;
  args.insert(args.begin(), "--json");
  const TCliRun j = RunCli(args, (bin / "pellox-cli").string());
  ASSERT_EQ(j.m_nExit, 0) << j.m_sErr;
  // The key "model" is found under the same name in the Russian cases, where the text output has
  // the caption in Russian.
  EXPECT_EQ(j.Json().at("model"), "Parvel 2K") << j.m_sOut;
}

// The Russian system without settings gets Russian; the German one has no matching file and does
// not. A stored choice beats the system in both directions, built-in text on a Russian system and
// Russian under the "C" locale. The --lang option beats the system's language.
INSTANTIATE_TEST_SUITE_P(Cases, CliInterfaceLanguageTest,
                         ::testing::Values(TLangCase{"RussianSystem", "ru_RU.UTF-8", nullptr, false, true},
                                           TLangCase{"GermanSystem", "de_DE.UTF-8", nullptr, false, false},
                                           TLangCase{"BuiltInChosen", "ru_RU.UTF-8", "&lt;internal&gt;", false, false},
                                           TLangCase{"RussianChosen", "C", "Pellox-Russian.lng", false, true},
                                           TLangCase{"LangOptionWins", "ru_RU.UTF-8", nullptr, true, false}),
                         [](const ::testing::TestParamInfo<TLangCase>& AInfo) {
                           return std::string(AInfo.param.m_sName);
                         });

TEST_F(CliTest, DebugLogOfThePortLibrary) {
  StartReader();
  const std::string log = m_oTmp.File("vandrel.log");
  const TCliRun r = RunCli({"probe", Port(), "--log", log});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  // Checks that --log writes something, not what it writes; the entries belong to the port
  // library.
  EXPECT_FALSE(ReadFile(log).empty());
}

TEST_F(CliTest, HelpAndVersion) {
  const TCliRun h = RunCli({"--help"});
  EXPECT_EQ(h.m_nExit, 0);
  EXPECT_TRUE(Contains(h.m_sOut, "write-keys PORT FILE.rcf"));
  const TCliRun v = RunCli({"--version"});
  EXPECT_EQ(v.m_nExit, 0);
  // Read from the program file itself, so the test needs no change when the version does. The
  // check against zero keeps a program without version data from passing by printing an equally
  // empty version.
  const uint32_t version = GetFileVersion(PELLOX_CLI_PATH);
  EXPECT_NE(version, 0u);
  EXPECT_EQ(v.m_sOut, "pellox-cli " + VersionText(version) + "\n");
}

// Every reader found gets the same document, one after another from a shell loop.
TEST_F(CliTest, ConfigureEveryReaderOneAfterAnother) {
  TReaderSim& a = StartReader({}, "ttyA");
  TReaderSim& b = StartReader({}, "ttyB");
  const TCliRun ports = RunCli({"ports"});
  ASSERT_EQ(ports.m_nExit, 0) << ports.m_sErr;
  int configured = 0;
  // Goes through the printed list as a shell loop would, with a new process for each step, so
  // nothing is carried over between the readers except the port names.
  for (const std::string& port : Lines(ports.m_sOut)) {
    // The folder check has to come first: || stops there, so ports of the machine outside the
    // test's folder are neither probed nor written to.
    if (port.rfind(m_oTmp.Path(), 0) != 0 || RunCli({"probe", port}).m_nExit != 0) continue;
    const TCliRun w = RunCli({"write", port, TestData("lanyx-format.rcf")});
    EXPECT_EQ(w.m_nExit, 0) << w.m_sErr;
    ++configured;
  }
  // Without this count a loop that skipped both ports would reach its end without one failed check
  // inside it.
  EXPECT_EQ(configured, 2);
  // The same three bytes that the write table expects for this document, now on both readers.
  EXPECT_EQ(a.Config(), (std::array<uint8_t, 3>{17, 0x35, 0x8B}));
  EXPECT_EQ(b.Config(), (std::array<uint8_t, 3>{17, 0x35, 0x8B}));
}

}  // namespace
