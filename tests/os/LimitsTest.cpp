// The limit of open files: raised from the soft limit to the hard one, and
// the room left below it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

#include "osLimits.h"

namespace {

TEST(OsLimits, OpenFilesAreRaisedToTheHardLimit) {
  rlimit start{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &start), 0);
  if (start.rlim_max < 64) GTEST_SKIP() << "the hard limit leaves no room below it";
  rlimit low = start;
  low.rlim_cur = 32;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);  // the soft limit alone: any user may raise it again
  EXPECT_TRUE(OsRaiseOpenFileLimit());
  rlimit raised{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &raised), 0);
  EXPECT_EQ(raised.rlim_cur, start.rlim_max);
  EXPECT_EQ(raised.rlim_max, start.rlim_max);
  EXPECT_TRUE(OsRaiseOpenFileLimit());  // already there
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &start), 0);
}

TEST(OsLimits, RoomLeftBelowTheLimit) {
  rlimit start{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &start), 0);
  rlimit low = start;
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  const long room = OsOpenFileRoom();
  ASSERT_GT(room, 3);
  ASSERT_LT(room, 64);  // the standard streams at least are open
  std::vector<int> fds;
  for (int i = 0; i < 3; ++i) fds.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(OsOpenFileRoom(), room - 3);
  for (int fd : fds) close(fd);
  EXPECT_EQ(OsOpenFileRoom(), room);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &start), 0);
  if (start.rlim_cur == RLIM_INFINITY) {
    EXPECT_EQ(OsOpenFileRoom(), OS_FILE_ROOM_UNKNOWN);
  }
}

}  // namespace
