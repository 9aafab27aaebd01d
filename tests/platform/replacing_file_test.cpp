// Files that replace others: a failed write (a full disk) never destroys the file it replaces.

#include "platform/core/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/testkit/testkit.h"

namespace fs = std::filesystem;

namespace {

bool Write(const std::string& path, const std::string& text) {
  platform::ReplacingFile out(path);
  if (!out) return false;
  std::fputs(text.c_str(), out.get());
  return out.Commit();
}

}  // namespace

TEST(ReplacingFile, NewAndReplacedFilesHoldWhatWasWritten) {
  testkit::TempFolder dir;
  const std::string path = dir.file("prefs.ini");
  ASSERT_TRUE(Write(path, "1\n2\n"));
  EXPECT_EQ(testkit::ReadFile(path), "1\n2\n");
  // The replacement keeps the permissions of the file it replaces.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(Write(path, "3\n"));
  EXPECT_EQ(testkit::ReadFile(path), "3\n");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(testkit::FolderEntries(dir.str()), std::vector<std::string>{"prefs.ini"});
}

TEST(ReplacingFile, DiskFullPartWayLeavesThePreviousFile) {
  testkit::TempFolder dir;
  const std::string path = dir.file("prefs.ini");
  testkit::WriteFile(path, "previous\n");
  {
    testkit::FileSizeLimit full(100);
    platform::ReplacingFile out(path);
    ASSERT_TRUE(out);
    for (int i = 0; i < 1000; ++i) std::fprintf(out.get(), "%f\n", i * 1.5);
    EXPECT_FALSE(out.Commit());
  }
  EXPECT_EQ(testkit::ReadFile(path), "previous\n");
  EXPECT_EQ(testkit::FolderEntries(dir.str()), std::vector<std::string>{"prefs.ini"});
}

TEST(ReplacingFile, WithoutCommitNothingChanges) {
  testkit::TempFolder dir;
  const std::string path = dir.file("a.txt");
  testkit::WriteFile(path, "old");
  {
    platform::ReplacingFile out(path);
    std::fputs("new", out.get());
  }
  EXPECT_EQ(testkit::ReadFile(path), "old");
  EXPECT_EQ(testkit::FolderEntries(dir.str()), std::vector<std::string>{"a.txt"});
}

TEST(ReplacingFile, DevicesAreWrittenInPlaceAndAFullDeviceFails) {
  EXPECT_FALSE(Write("/dev/full", "any text\n"));
  EXPECT_TRUE(Write("/dev/null", "any text\n"));
  // A FIFO that nothing reads, and a socket, cannot be opened: a save to one fails at once.
  testkit::TempFolder dir;
  ASSERT_TRUE(testkit::MakeFifo(dir.file("fifo")));
  ASSERT_TRUE(testkit::MakeSocketFile(dir.file("socket")));
  {
    testkit::HangGuard guard("writing to a FIFO");
    EXPECT_FALSE(platform::ReplacingFile(dir.file("fifo")));
    EXPECT_FALSE(platform::ReplacingFile(dir.file("socket")));
  }
  EXPECT_EQ(testkit::FolderEntries(dir.str()), (std::vector<std::string>{"fifo", "socket"}));
  struct stat st {};
  ASSERT_EQ(stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(ReplacingFile, ALinkKeepsPointingAtTheReplacedFile) {
  testkit::TempFolder dir;
  testkit::WriteFile(dir.file("real.ini"), "old");
  fs::create_symlink(dir.file("real.ini"), dir.file("link.ini"));
  ASSERT_TRUE(Write(dir.file("link.ini"), "new"));
  EXPECT_TRUE(fs::is_symlink(dir.file("link.ini")));
  EXPECT_EQ(testkit::ReadFile(dir.file("real.ini")), "new");
}

TEST(ReplacingFile, AMissingFolderCannotBeWritten) {
  platform::ReplacingFile out("/no/such/folder/file.txt");
  EXPECT_FALSE(out);
  EXPECT_FALSE(out.Commit());
}

namespace {

// Runs body in a child process under a file-size limit of `limit` bytes (ulimit -f), with SIGXFSZ
// as a program finds it at its start (ending the process); the child's exit status, or minus the
// signal that ended it.
int UnderFileSizeLimit(unsigned long limit, int (*body)()) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit r{};
    ::getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = limit;
    if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return 101;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

std::string gTarget;

// Replaces gTarget by a megabyte of text: 0 when the write is reported failed, 1 when it claims
// success.
int WriteAMegabyte() {
  platform::ReplacingFile out(gTarget);
  if (!out) return 2;
  const std::string line(1023, 'x');
  for (int i = 0; i < 1024; ++i) std::fprintf(out.get(), "%s\n", line.c_str());
  return out.Commit() ? 1 : 0;
}

int StartAndWriteAMegabyte() {
  platform::IgnoreFileSizeSignal();  // what each program does first
  return WriteAMegabyte();
}

}  // namespace

// Under ulimit -f a write beyond the limit ends a process that takes the signal as it comes,
// leaving the temporary file beside its target.  The programs ignore the signal at their start:
// the write then fails like one on a full disk, is reported, and leaves the old file alone and
// nothing beside it.
TEST(ReplacingFile, AWriteBeyondTheFileSizeLimitFailsLikeAFullDisk) {
  testkit::TempFolder dir;
  gTarget = dir.file("fit.dat");
  testkit::WriteFile(gTarget, "previous\n");
  testkit::HangGuard guard("a write under a file-size limit");
  EXPECT_EQ(UnderFileSizeLimit(64 * 1024, StartAndWriteAMegabyte), 0) << "reported as failed";
  EXPECT_EQ(testkit::ReadFile(gTarget), "previous\n");
  EXPECT_EQ(testkit::FolderEntries(dir.str()), std::vector<std::string>{"fit.dat"});

  EXPECT_EQ(UnderFileSizeLimit(64 * 1024, WriteAMegabyte), -SIGXFSZ) << "without the start-up step";
  EXPECT_EQ(testkit::ReadFile(gTarget), "previous\n");
  EXPECT_EQ(testkit::FolderEntries(dir.str()).size(), 2u) << "the temporary file the fault leaves";
}
