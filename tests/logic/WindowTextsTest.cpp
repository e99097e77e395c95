// Texts the window builds without widgets: the debug log's caption with the
// log's real path, and what the user reads for an exception.

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "MainLogic.h"

namespace {

struct TCaptionCase {
  const char* m_sCaption;
  const char* m_sLog;
  const char* m_sHome;
  const char* m_sShown;
};

class LogCaptionTest : public testing::TestWithParam<TCaptionCase> {};

TEST_P(LogCaptionTest, NamesTheRealPathAndStaysSo) {
  const TCaptionCase& c = GetParam();
  const std::string shown = DebugLogCaption(c.m_sCaption, c.m_sLog, c.m_sHome);
  EXPECT_EQ(shown, c.m_sShown);
  // Applied again (the window does on every change of the text), nothing changes.
  EXPECT_EQ(DebugLogCaption(shown, c.m_sLog, c.m_sHome), shown);
}

INSTANTIATE_TEST_SUITE_P(
    Captions, LogCaptionTest,
    testing::Values(TCaptionCase{"Write Log (~/.config/Veltrane/Pellox/Pellox.log)",
                                 "/srv/cfg/Veltrane/Pellox/Pellox.log", "/home/ann",
                                 "Write Log (/srv/cfg/Veltrane/Pellox/Pellox.log)"},
                    TCaptionCase{"Write Log (~/.config/Veltrane/Pellox/Pellox.log)",
                                 "/home/ann/.config/Veltrane/Pellox/Pellox.log", "/home/ann/",
                                 "Write Log (~/.config/Veltrane/Pellox/Pellox.log)"},
                    TCaptionCase{"&Journal", "/home/ann/cfg/Pellox.log", "/home/ann", "&Journal (~/cfg/Pellox.log)"},
                    TCaptionCase{"Log (%APPDATA%\\Veltrane\\Pellox\\Pellox.log)", "/home/annex/Pellox.log", "/home/ann",
                                 "Log (/home/annex/Pellox.log)"},
                    TCaptionCase{"Log ()", "/r&d (old)/Pellox.log", "", "Log (/r&&d (old)/Pellox.log)"},
                    TCaptionCase{"", "/x/Pellox.log", "/", " (/x/Pellox.log)"}));

TEST(ExceptionText, IsTheMessageOrNotEnoughMemory) {
  EXPECT_EQ(ExceptionText(std::runtime_error("disk on fire")), "disk on fire");
  EXPECT_EQ(ExceptionText(std::bad_alloc()), "Not enough memory.");
  EXPECT_EQ(ExceptionText(std::bad_array_new_length()), "Not enough memory.");
}

}  // namespace
