// The command line of pellox-cli: options anywhere, arguments counted per command.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "cliArgs.h"

namespace {

// Checks how ParseCliArgs turns a command line into a TCliArgs, and that CliUsage describes the
// same commands. A table of TArgsCase rows drives one parameterized test of the command word and
// its arguments; the tests after it look at option values, flags tied to certain commands, the
// layout of the help text and its agreement with the parser. In a row, m_aArgv holds the words
// after the program name; m_sCommand and m_aArgs are compared only when m_fValid is true, so
// refused rows leave them empty.
struct TArgsCase {
  std::vector<std::string> m_aArgv;
  bool m_fValid;
  std::string m_sCommand;
  std::vector<std::string> m_aArgs;
};

class CliArgsTest : public ::testing::TestWithParam<TArgsCase> {};

TEST_P(CliArgsTest, ParsesOrRejects) {
  const TArgsCase& c = GetParam();
  if (!c.m_fValid) {
    EXPECT_THROW(ParseCliArgs(c.m_aArgv), ECliUsage);
    return;
  }
  const TCliArgs a = ParseCliArgs(c.m_aArgv);
  EXPECT_EQ(a.m_sCommand, c.m_sCommand);
  EXPECT_EQ(a.m_aArgs, c.m_aArgs);
}

// Some rows mark the boundary between options and arguments: "-1" after set-key is an argument and
// not an unknown option, "--" makes "-odd.rcf" a file name, and apply collects p1 and p2 although
// --keys stands between them. The refused rows include an option without its value (--log) and
// options that belong to other commands, such as -o with write.
INSTANTIATE_TEST_SUITE_P(
    Table, CliArgsTest,
    ::testing::Values(
        TArgsCase{{"ports"}, true, "ports", {}}, TArgsCase{{"--json", "probe", "auto"}, true, "probe", {"auto"}},
        TArgsCase{{"read", "/dev/ttyUSB0", "-o", "a.rcf"}, true, "read", {"/dev/ttyUSB0"}},
        TArgsCase{{"set-key", "p", "A1B2C3D4E5F6", "3", "--one-stop-bit"}, true, "set-key", {"p", "A1B2C3D4E5F6", "3"}},
        TArgsCase{{"show", "--", "-odd.rcf"}, true, "show", {"-odd.rcf"}},
        TArgsCase{{"set-key", "p", "A1B2C3D4E5F6", "-1"}, true, "set-key", {"p", "A1B2C3D4E5F6", "-1"}},
        TArgsCase{{"apply", "a.rcf"}, true, "apply", {"a.rcf"}},
        TArgsCase{{"apply", "a.rcf", "p1", "--keys", "p2"}, true, "apply", {"a.rcf", "p1", "p2"}},
        TArgsCase{{"apply"}, false, "", {}}, TArgsCase{{"write-keys", "p", "a.rcf", "--keys"}, false, "", {}},
        TArgsCase{{}, false, "", {}}, TArgsCase{{"frobnicate"}, false, "", {}}, TArgsCase{{"probe"}, false, "", {}},
        TArgsCase{{"write", "p"}, false, "", {}}, TArgsCase{{"show", "a.rcf", "b.rcf"}, false, "", {}},
        TArgsCase{{"write", "p", "a.rcf", "-o", "b.rcf"}, false, "", {}}, TArgsCase{{"ports", "--log"}, false, "", {}},
        TArgsCase{{"ports", "--colour"}, false, "", {}}, TArgsCase{{"inventory"}, true, "inventory", {}},
        TArgsCase{{"inventory", "p1", "p2", "p3"}, true, "inventory", {"p1", "p2", "p3"}},
        TArgsCase{{"read", "p", "q"}, false, "", {}}, TArgsCase{{"ports", "p"}, false, "", {}},
        TArgsCase{{"set-key", "p", "A1B2C3D4E5F6", "3", "4"}, false, "", {}}));

TEST(CliArgs, OptionsAndTheirValues) {
  const TCliArgs a = ParseCliArgs(
      {"--log=/tmp/x.log", "read", "--lang", "de.lng", "auto", "--one-stop-bit", "-o", "out.rcf", "--json"});
  EXPECT_EQ(a.m_sLog, "/tmp/x.log");
  EXPECT_EQ(a.m_sLang, "de.lng");
  EXPECT_EQ(a.m_sOutput, "out.rcf");
  EXPECT_FALSE(a.m_fTwoStopBits);
  EXPECT_TRUE(a.m_fJson);
  EXPECT_TRUE(ParseCliArgs({"ports"}).m_fTwoStopBits);
}

TEST(CliArgs, WhatApplyWritesBesideTheConfiguration) {
  const TCliArgs plain = ParseCliArgs({"apply", "a.rcf"});
  EXPECT_FALSE(plain.m_fKeys);
  EXPECT_FALSE(plain.m_fCodeKey);
  // Here --code-key comes before the command it belongs to, so whether it is allowed can be
  // decided only once the command is known.
  const TCliArgs all = ParseCliArgs({"--code-key", "apply", "a.rcf", "--keys"});
  EXPECT_TRUE(all.m_fKeys);
  EXPECT_TRUE(all.m_fCodeKey);
}

TEST(CliArgs, TransportKeysGoWithTheCommandsThatWriteKeyTables) {
  EXPECT_TRUE(ParseCliArgs({"write-keys", "p", "a.rcf", "--transport-keys"}).m_fTransportKeys);
  EXPECT_TRUE(ParseCliArgs({"apply", "a.rcf", "--keys", "--transport-keys"}).m_fTransportKeys);
  EXPECT_FALSE(ParseCliArgs({"apply", "a.rcf", "--keys"}).m_fTransportKeys);
  // For apply the option depends on --keys, so the first line is refused although apply knows the
  // option; write and read do not take it.
  for (const std::vector<std::string>& line : {std::vector<std::string>{"apply", "a.rcf", "--transport-keys"},
                                               {"write", "p", "a.rcf", "--transport-keys"},
                                               {"read", "p", "--transport-keys"}})
    EXPECT_THROW(ParseCliArgs(line), ECliUsage) << line[0];
}

// A terminal of 80 columns shows every line whole, and the descriptions of
// commands and options, their continuations too, start in one column.
TEST(CliArgs, HelpFitsEightyColumnsAndLinesUp) {
  const std::string help = CliUsage();
  std::vector<std::string> lines;
  for (size_t p = 0, e; p < help.size(); p = e + 1) {
    e = help.find('\n', p);
    lines.push_back(help.substr(p, e - p));
  }
  const std::string& first = lines.at(4);  // the row of the first command
  ASSERT_EQ(first.rfind("  ports ", 0), 0u) << first;
  // Skips the name that starts at index 2 and the blanks after it; the index found is the
  // description column expected of the other rows.
  const size_t column = first.find_first_not_of(' ', first.find(' ', 2));
  size_t rows = 0;
  for (const std::string& l : lines) {
    EXPECT_LE(l.size(), 80u) << l;
    if (l.rfind("  ", 0) != 0) continue;
    ++rows;
    if (l.find("  ", 2) == std::string::npos && l[2] != ' ') continue;  // a name alone, its description below
    ASSERT_GT(l.size(), column) << l;
    EXPECT_EQ(l[column - 1], ' ') << l;
    EXPECT_NE(l[column], ' ') << l;
  }
  EXPECT_GE(rows, 24u);  // every command and option
}

// The usage and the parser come from one table: the line of every command
// in the usage, with its placeholders for arguments, parses as that command;
// one argument fewer does not, nor one more unless "..." repeats the last.
TEST(CliArgs, EveryCommandOfTheUsageParsesWithItsArguments) {
  const std::string help = CliUsage();
  const size_t start = help.find("Commands:\n") + 10;
  std::istringstream in(help.substr(start, help.find("\n\n", start) - start));
  size_t commands = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("  ", 0) != 0 || line[2] == ' ') continue;  // a description's further line
    // Two blanks end the syntax part. Where a name stands alone, find gives npos and the count is
    // still large enough to take the rest of the line.
    std::istringstream words(line.substr(2, line.find("  ", 2) - 2));
    std::vector<std::string> argv;
    bool repeats = false;
    int depth = 0;
    for (std::string w; words >> w;) {
      repeats = repeats || w.find("...") != std::string::npos;
      // Bracketed parts are optional and stay out of argv. For "[-o FILE]" the first word is
      // skipped for its bracket and raises depth to 1, so "FILE]" is skipped too before depth
      // returns to 0. The "..." is looked for first, so a repeat inside brackets still counts.
      if (depth == 0 && w[0] != '[') argv.push_back(w);
      depth += static_cast<int>(std::count(w.begin(), w.end(), '[') - std::count(w.begin(), w.end(), ']'));
    }
    ++commands;
    const TCliArgs a = ParseCliArgs(argv);
    ASSERT_NE(a.m_pCommand, nullptr) << line;
    EXPECT_EQ(a.m_pCommand->m_sName, argv[0]) << line;
    EXPECT_EQ(a.m_aArgs, std::vector<std::string>(argv.begin() + 1, argv.end())) << line;
    std::vector<std::string> more = argv;
    more.push_back("x");
    if (repeats) {
      // If argv has n words, more has n + 1, and one of them is the command, which leaves n
      // arguments.
      EXPECT_EQ(ParseCliArgs(more).m_aArgs.size(), argv.size()) << line;
    } else {
      EXPECT_THROW(ParseCliArgs(more), ECliUsage) << line;
    }
    // A command without required arguments is left out: dropping its only word would give an empty
    // line, which is refused for lack of a command.
    if (argv.size() > 1) {
      EXPECT_THROW(ParseCliArgs({argv.begin(), argv.end() - 1}), ECliUsage) << line;
    }
  }
  EXPECT_GE(commands, 14u);
}

TEST(CliArgs, HelpAndVersionNeedNoCommand) {
  EXPECT_TRUE(ParseCliArgs({"--help"}).m_fHelp);
  EXPECT_TRUE(ParseCliArgs({"--version"}).m_fVersion);
  EXPECT_NE(CliUsage().find("write-keys PORT FILE.rcf"), std::string::npos);
}

}  // namespace
