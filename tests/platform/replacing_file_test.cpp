// Files that replace others: a failed write (a full disk) never destroys the file it replaces.

#include "platform/core/replacing_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
