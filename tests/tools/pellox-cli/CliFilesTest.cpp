// pellox-cli and files that are no files of ours: a document, language file
// or save target that is a FIFO, a device or huge gives the file error (exit
// 2), never a hang; broken UTF-8 and names that are no UTF-8 never abort the
// JSON writer; a debug log that cannot be written is a warning and the
// command still runs. The program runs in a child with a deadline, so that a
// hang fails the test instead of stopping it.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <functional>

#include "ChildRun.h"
#include "CliRun.h"
#include "LogTargets.h"
#include "ReaderSim.h"
#include "SpecialFiles.h"
#include "TestSupport.h"

namespace {

using nlohmann::json;

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

// RunCli in a child that ASetup prepares first (a resource limit); a run that
// hangs gives exit code -1.
TCliRun RunBounded(const std::vector<std::string>& AArgs, const std::function<void()>& ASetup = {}) {
  TChildRun run = RunInChild([&](int AReport) {
    if (ASetup) ASetup();
    const TCliRun r = RunCli(AArgs);
    ReportText(AReport, std::to_string(r.m_nExit) + '\0' + r.m_sOut + '\0' + r.m_sErr);
    return 0;
  });
  TCliRun r;
  if (run.m_nCode != 0) return r;
  const size_t a = run.m_sReport.find('\0'), b = run.m_sReport.find('\0', a + 1);
  r.m_nExit = std::stoi(run.m_sReport.substr(0, a));
  r.m_sOut = run.m_sReport.substr(a + 1, b - a - 1);
  r.m_sErr = run.m_sReport.substr(b + 1);
  return r;
}

bool Contains(const std::string& AText, const std::string& APart) { return AText.find(APart) != std::string::npos; }

class CliFilesTest : public testing::Test {
protected:
  CliFilesTest() { std::filesystem::create_directory(m_oTmp.File("config")); }
  void TearDown() override {
    if (m_pReader) m_pReader->Stop();
  }
  // A virtual reader on a pty linked in the test's folder.
  std::string StartReader() {
    readersim::TReaderSimOptions options;
    options.m_fPacing = false;
    options.m_sLink = m_oTmp.File("ttyR");
    m_pReader = std::make_unique<readersim::TReaderSim>(options);
    m_pReader->Start();
    return m_pReader->Path();
  }

  TTempDir m_oTmp{"pc"};
  TScopedEnv m_oConfig{"XDG_CONFIG_HOME", m_oTmp.File("config")};
  TScopedEnv m_oTmpDir{"TMPDIR", m_oTmp.Path()};
  TScopedEnv m_oPorts{"PELLOX_EXTRA_PORTS", ""};
  std::unique_ptr<readersim::TReaderSim> m_pReader;
};

TEST_F(CliFilesTest, DocumentsThatAreNoRegularFilesGiveTheFileError) {
  const std::string fifo = m_oTmp.File("doc.rcf"), huge = m_oTmp.File("huge.rcf");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_TRUE(MakeSparseFile(huge, off_t{2} << 30));
  struct TCase {
    std::string m_sPath, m_sReason;
  };
  for (const TCase& c : {TCase{fifo, "Not a regular file"}, TCase{huge, "File too large (more than 16 MiB)"},
                         TCase{"/dev/null", "Not a regular file"}}) {
    const TCliRun r = RunBounded({"show", c.m_sPath});
    EXPECT_EQ(r.m_nExit, 2) << c.m_sPath << ": " << r.m_sErr;
    EXPECT_TRUE(Contains(r.m_sErr, "\"" + c.m_sPath + "\". " + c.m_sReason)) << r.m_sErr;
  }
}

TEST_F(CliFilesTest, LanguageFileThatIsAFifoGivesTheFileError) {
  const std::string fifo = m_oTmp.File("Pellox-Fifo.lng");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const TCliRun r = RunBounded({"--lang", fifo, "ports"});
  EXPECT_EQ(r.m_nExit, 2) << r.m_sErr;
  EXPECT_TRUE(Contains(r.m_sErr, "\"" + fifo + "\". Not a regular file")) << r.m_sErr;
}

TEST_F(CliFilesTest, SavedDocumentReplacesOnlyARegularFile) {
  const std::string port = StartReader();
  const std::string fifo = m_oTmp.File("out.rcf");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  TCliRun r = RunBounded({"read", port, "-o", fifo});
  EXPECT_EQ(r.m_nExit, 2) << r.m_sErr;
  EXPECT_TRUE(Contains(r.m_sErr, "Not a regular file")) << r.m_sErr;
  EXPECT_EQ(std::filesystem::symlink_status(fifo).type(), std::filesystem::file_type::fifo);

  if (CanBecomeNobody()) {
    // A device node of our own: the null device (named with an extension,
    // which the name keeps).
    const std::string device = m_oTmp.File("ttyUSB1.rcf");
    ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    r = RunBounded({"read", port, "-o", device});
    EXPECT_EQ(r.m_nExit, 2) << r.m_sErr;
    EXPECT_EQ(std::filesystem::symlink_status(device).type(), std::filesystem::file_type::character);
  }

  const std::string longName = m_oTmp.File(std::string(246, 'd') + ".rcf");
  r = RunBounded({"read", port, "-o", longName});
  EXPECT_EQ(r.m_nExit, 0) << r.m_sErr;
  EXPECT_TRUE(Contains(ReadFile(longName), "<AppDoc"));
}

TEST_F(CliFilesTest, BrokenUtf8InADocumentIsShownWithReplacementCharacters) {
  const std::string doc = m_oTmp.File("broken.rcf");
  WriteFile(doc,
            "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<Pellox><AppDoc version=\"1.0\" port=\"COM\xFF\" "
            "outFormat=\"False\" model=\"lanyxk1\"/></Pellox>\r\n");
  const TCliRun r = RunBounded({"--json", "show", doc});
  ASSERT_EQ(r.m_nExit, 0) << r.m_sErr;
  EXPECT_EQ(r.Json().at("port"), "COM" + R);
}

TEST_F(CliFilesTest, ANameThatIsNoUtf8StillGivesAJsonError) {
  const std::string missing = m_oTmp.File("\xFF\xFE.rcf");
  const TCliRun r = RunBounded({"--json", "show", missing});
  EXPECT_EQ(r.m_nExit, 2) << r.m_sErr;
  ASSERT_NO_THROW(r.Json()) << r.m_sOut;
  EXPECT_TRUE(Contains(r.Json().at("error").get<std::string>(), R + R + ".rcf")) << r.m_sOut;
}

class CliLogTest : public CliFilesTest, public testing::WithParamInterface<TLogTarget> {};

TEST_P(CliLogTest, ALogThatCannotBeWrittenIsAWarningAndTheCommandRuns) {
  const std::string log = GetParam().m_fnMake(m_oTmp);
  const TCliRun r = RunBounded({"--log", log, "ports"}, [&] {
    if (GetParam().m_fFullDisk) FailFileWrites();
  });
  EXPECT_EQ(r.m_nExit, 0) << r.m_sErr;
  EXPECT_TRUE(Contains(r.m_sErr, "pellox-cli: warning: Cannot " +
                                     std::string(GetParam().m_fFullDisk ? "write" : "open") + " the log file " + log +
                                     ": " + GetParam().m_sReason + ". The command runs without a debug log."))
      << r.m_sErr;
}

INSTANTIATE_TEST_SUITE_P(Targets, CliLogTest, testing::ValuesIn(LogTargets()), LogTargetName);

}  // namespace

// "show site.rcf || exit" in a script: a file that is no document of ours,
// or no well-formed one, is refused as write and apply refuse it; a document
// without a model is shown.
struct TShowCase {
  const char* m_sName;
  std::string m_sBytes;
  int m_nExit;
  const char* m_sMessage = "";  // after the file's name
};
void PrintTo(const TShowCase& ACase, std::ostream* AOut) { *AOut << ACase.m_sName; }

class CliShowTest : public CliFilesTest, public testing::WithParamInterface<TShowCase> {};

TEST_P(CliShowTest, ShowsOnlyADocument) {
  const std::string file = m_oTmp.File("site.rcf");
  WriteFile(file, GetParam().m_sBytes);
  const TCliRun r = RunBounded({"show", file});
  EXPECT_EQ(r.m_nExit, GetParam().m_nExit) << r.m_sErr;
  if (GetParam().m_nExit == 2) {
    EXPECT_TRUE(Contains(r.m_sErr, file + ": " + GetParam().m_sMessage)) << r.m_sErr;
    EXPECT_EQ(r.m_sOut, "");
  }
}

const std::string kXmlHead = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n";
const char* const kForeign = "not a document of this program";
const char* const kDamaged = "the document is damaged (it is not well-formed XML); it is not used.";

INSTANTIATE_TEST_SUITE_P(
    Files, CliShowTest,
    testing::Values(
        TShowCase{"Empty", "", 2, kDamaged},
        TShowCase{"RandomBytes", std::string("\x8F\x00\xD7\x13\xFE\x02\x9A", 7) + "junk", 2, kDamaged},
        TShowCase{"FontConfig",
                  "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                  "<fontconfig><dir>/usr/share/fonts</dir></fontconfig>\n",
                  2, kForeign},
        TShowCase{"SettingsFile", kXmlHead + "<Pellox><AppConfig version=\"1.0\"/></Pellox>\n", 2, kForeign},
        TShowCase{"LaterVersion", kXmlHead + "<Pellox><AppDoc version=\"2.0\" model=\"lanyxk1\"/></Pellox>\n", 2,
                  kForeign},
        TShowCase{"Cut", kXmlHead + "<Pellox><AppDoc version=\"1.0\" port=\"\" model=\"lanyxk1\"><lanyxk1 mode=\"2\"",
                  2, kDamaged},
        TShowCase{"WithoutModel", kXmlHead + "<Pellox><AppDoc version=\"1.0\" port=\"\" model=\"\"/></Pellox>\n", 0},
        TShowCase{"LanyxK1", kXmlHead + "<Pellox><AppDoc version=\"1.0\" port=\"\" model=\"lanyxk1\"/></Pellox>\n", 0}),
    [](const testing::TestParamInfo<TShowCase>& AInfo) { return std::string(AInfo.param.m_sName); });
