// Whole outputs of pellox-cli, byte for byte: the text for people in English
// and in Russian, the JSON, the messages and the exit status of each command
// against virtual readers on a machine that has no other ports (a faked
// sysfs and /dev). A case's standard output is data/outputs/NAME.out and its
// standard error NAME.err, where "{tmp}" stands for the test's folder and
// "{data}" for the data folder; a case without NAME.err has lines that come
// in the order the ports finish.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "CliFixture.h"
#include "CliRun.h"
#include "FakeSys.h"
#include "cliArgs.h"

namespace {

using readersim::TReaderSimOptions;

// The data folder, without the slash that TestData ends it with.
std::string DataFolder() {
  const std::string file = TestData("");
  return file.substr(0, file.size() - 1);
}

// The readers a case may name, each linked as rd<letter>: a Parvel 2K with a
// code key and a full configuration, a Parvel 3K of factory settings, a
// Lanyx-K1 of the old firmware and one that does not answer.
std::map<char, TReaderSimOptions> Readers() {
  TReaderSimOptions p2k;
  p2k.m_nState = 3;
  p2k.m_nMode = 0x47;
  p2k.m_nUid4 = 0x21;
  p2k.m_nUid7 = 0x80;
  TReaderSimOptions p3k;
  p3k.m_nInfo = 0x02050000;
  p3k.m_nMode = 0;
  TReaderSimOptions old;
  old.m_fOldFirmware = true;
  old.m_nUid4 = 0x01;
  old.m_nMode = 17;
  TReaderSimOptions silent;
  silent.m_fSilent = true;
  return {{'A', p2k}, {'B', p3k}, {'C', old}, {'S', silent}};
}

struct TOutputCase {
  const char* m_sName;
  const char* m_sReaders;  // the letters of the readers started
  // "{A}".."{S}" the readers' ports, "{tmp}" the folder, "{data}" the data
  // folder, "{ru}" the shipped Russian language file
  std::vector<std::string> m_aArgs;
  int m_nExit;
};
void PrintTo(const TOutputCase& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

class CliOutputTest : public CliTest, public ::testing::WithParamInterface<TOutputCase> {
protected:
  // AText with the marks filled in (Fill), or with the marks put back in
  // place of what they stand for (Mark).
  std::string Fill(std::string AText) const {
    for (const auto& [mark, value] : Marks())
      for (size_t at; (at = AText.find(mark)) != std::string::npos;) AText.replace(at, mark.size(), value);
    return AText;
  }
  std::string Mark(std::string AText) const {
    for (const auto& [mark, value] : Marks())
      for (size_t at; (at = AText.find(value)) != std::string::npos;) AText.replace(at, value.size(), mark);
    return AText;
  }
  // The longest paths first, so that a folder inside another is found whole.
  std::vector<std::pair<std::string, std::string>> Marks() const {
    std::vector<std::pair<std::string, std::string>> marks = {
        {"{ru}", std::string(PELLOX_LANGUAGES_DIR) + "/Pellox-Russian.lng"}, {"{data}", DataFolder()}};
    for (const char letter : {'A', 'B', 'C', 'S'})
      marks.emplace_back(std::string("{") + letter + "}", m_oTmp.File(std::string("rd") + letter));
    marks.emplace_back("{tmp}", m_oTmp.Path());
    return marks;
  }

  TFakeSys m_oSys{m_oTmp.File("root")};
  TScopedEnv m_oRoot{"PELLOX_PORT_ROOT", m_oTmp.File("root")};
};

TEST_P(CliOutputTest, IsWhatItWas) {
  const TOutputCase& c = GetParam();
  const std::map<char, TReaderSimOptions> readers = Readers();
  for (const char* letter = c.m_sReaders; *letter; ++letter)
    StartReader(readers.at(*letter), std::string("rd") + *letter);
  std::vector<std::string> args;
  for (const std::string& a : c.m_aArgs) args.push_back(Fill(a));
  const TCliRun r = RunCli(args);
  EXPECT_EQ(r.m_nExit, c.m_nExit) << r.m_sErr;
  const std::string out = TestData(std::string("outputs/") + c.m_sName + ".out");
  const std::string err = TestData(std::string("outputs/") + c.m_sName + ".err");
  ASSERT_TRUE(std::filesystem::exists(out)) << out;
  EXPECT_EQ(Mark(r.m_sOut), ReadFile(out));
  if (std::filesystem::exists(err)) {
    EXPECT_EQ(Mark(r.m_sErr), ReadFile(err));
  }
}

const std::string kDoc = "{data}/pv2k-keys.rcf";

INSTANTIATE_TEST_SUITE_P(
    Commands, CliOutputTest,
    ::testing::Values(
        TOutputCase{"find", "B", {"find"}, 0}, TOutputCase{"find_json", "B", {"find", "--json"}, 0},
        TOutputCase{"probe_old_firmware", "C", {"probe", "{C}"}, 0},
        TOutputCase{"probe_json", "A", {"probe", "{A}", "--json"}, 0}, TOutputCase{"read", "A", {"read", "{A}"}, 0},
        TOutputCase{"read_json", "A", {"read", "{A}", "--json"}, 0},
        TOutputCase{"read_russian", "A", {"read", "{A}", "--lang", "{ru}"}, 0},
        TOutputCase{"read_old_firmware", "C", {"read", "{C}"}, 0},
        TOutputCase{"read_auto_json", "B", {"read", "auto", "--json", "-o", "{tmp}/saved"}, 0},
        TOutputCase{"write", "B", {"write", "{B}", "{data}/lanyx-format.rcf"}, 0},
        TOutputCase{"write_json", "C", {"write", "{C}", "{data}/lanyx-format.rcf", "--json"}, 0},
        TOutputCase{"reset_json", "A", {"reset", "{A}", "--json"}, 0},
        TOutputCase{"reset_auto_json", "A", {"reset", "auto", "--json"}, 0},
        TOutputCase{"state", "A", {"state", "{A}"}, 0},
        TOutputCase{"state_auto_json", "B", {"state", "auto", "--json"}, 0},
        TOutputCase{"set_key", "B", {"set-key", "{B}", "a1b2c3d4e5f6", "7"}, 0},
        TOutputCase{"set_key_json", "B", {"set-key", "{B}", "A1B2C3D4E5F6", "7", "--json"}, 0},
        TOutputCase{"reset_key_russian", "A", {"reset-key", "{A}", "--lang", "{ru}"}, 0},
        TOutputCase{"reset_key_auto_json", "A", {"reset-key", "auto", "--json"}, 0},
        TOutputCase{"write_keys", "B", {"write-keys", "{B}", kDoc}, 0},
        TOutputCase{"write_keys_json", "B", {"write-keys", "{B}", kDoc, "--json"}, 0},
        TOutputCase{"show", "", {"show", kDoc}, 0}, TOutputCase{"show_json", "", {"show", kDoc, "--json"}, 0},
        TOutputCase{"show_russian", "", {"show", kDoc, "--lang", "{ru}"}, 0},
        TOutputCase{"show_lanyx", "", {"show", "{data}/lanyx-format.rcf"}, 0},
        TOutputCase{"show_no_model_json", "", {"show", "{data}/no-model.rcf", "--json"}, 0},
        TOutputCase{"apply", "B", {"apply", kDoc, "{B}", "--keys", "--code-key"}, 0},
        TOutputCase{"apply_russian", "S", {"apply", kDoc, "{S}", "--lang", "{ru}"}, 3},
        TOutputCase{"apply_json", "ABCS", {"apply", kDoc, "{A}", "{B}", "{C}", "{S}", "{tmp}/none", "--json"}, 1},
        TOutputCase{"apply_nothing_found_json", "S", {"apply", kDoc, "--json"}, 3},
        TOutputCase{"inventory", "A", {"inventory", "{A}"}, 0},
        TOutputCase{"inventory_russian", "C", {"inventory", "--lang", "{ru}"}, 0},
        TOutputCase{"inventory_json", "ABCS", {"inventory", "--json"}, 0}, TOutputCase{"no_command", "", {}, 2},
        TOutputCase{"unknown_command", "", {"frobnicate"}, 2},
        TOutputCase{"too_few_arguments", "", {"set-key", "{A}", "A1B2C3D4E5F6"}, 2},
        TOutputCase{"too_many_arguments_russian", "", {"read", "{A}", "{B}", "--lang", "{ru}"}, 2},
        TOutputCase{"option_of_another_command", "", {"state", "{A}", "--verify"}, 2},
        TOutputCase{"missing_document_json", "", {"show", "{tmp}/missing.rcf", "--json"}, 2},
        TOutputCase{"transport_keys_only", "B", {"write-keys", "{B}", "{data}/pv2k-ff-keys.rcf"}, 2},
        TOutputCase{"bad_key_json", "B", {"set-key", "{B}", "A1B2", "7", "--json"}, 2},
        TOutputCase{"no_such_port", "", {"state", "{tmp}/none"}, 1},
        TOutputCase{"no_reader_json", "S", {"find", "--json"}, 3},
        TOutputCase{"not_responding_russian", "S", {"read", "{S}", "--lang", "{ru}"}, 1}),
    [](const ::testing::TestParamInfo<TOutputCase>& AInfo) { return std::string(AInfo.param.m_sName); });

// A USB adapter and a PC's own port beside the readers' links.
TEST_F(CliOutputTest, PortsOfTheMachine) {
  readersim::TReaderSim& a = StartReader({}, "rdA");
  StartReader({}, "rdB");
  m_oSys.AddUsbDevice("pci0/usb1/1-1", "0403", "6001", "FTDI", "FT232R\tUART", "A10K3XYZ");
  m_oSys.AddUsbSerialTty("ttyUSB0", "pci0/usb1/1-1", a.SlavePath(), "usb-FTDI_FT232R_UART_A10K3XYZ-if00-port0");
  m_oSys.AddTty("ttyS0", "pnp0/00:01", "4", true, "/dev/null");
  for (const char* name : {"ports", "ports_json"}) {
    std::vector<std::string> args = {"ports"};
    if (std::string(name) == "ports_json") args.push_back("--json");
    const TCliRun r = RunCli(args);
    EXPECT_EQ(r.m_nExit, 0) << r.m_sErr;
    EXPECT_EQ(Mark(r.m_sOut), ReadFile(TestData(std::string("outputs/") + name + ".out"))) << name;
    EXPECT_EQ(r.m_sErr, "");
  }
}

// The usage of --help, with the language files that come with the program.
TEST(CliUsage, IsWhatItWas) {
  EXPECT_EQ(
      CliUsage({"/usr/share/pellox/Languages/Pellox-English.lng", "/usr/share/pellox/Languages/Pellox-Russian.lng"}),
      ReadFile(TestData("outputs/usage.out")));
}

}  // namespace
