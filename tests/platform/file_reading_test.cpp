// Reading whole files: every failure to read is a status, never an exception, and a failed read
// never hands back part of a file as if it were all of it.

#include "platform/core/file_reading.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/testkit/core.h"

using platform::ReadStatus;

TEST(FileReading, StatusOfEachKindOfPath) {
  testkit::TempFolder dir;
  const std::string text = std::string(200000, 'a') + "\nend\n";  // more than one read's worth
  testkit::WriteFile(dir.file("data.txt"), text);
  testkit::WriteFile(dir.file("empty.txt"), "");
  std::filesystem::create_directory(dir.file("folder.txt"));
  struct Case {
    const char* what;
    std::string path;
    ReadStatus status;
    std::string read;  // what the caller holds afterwards
  };
  const Case cases[] = {
      {"a file", dir.file("data.txt"), ReadStatus::Ok, text},
      {"an empty file", dir.file("empty.txt"), ReadStatus::Ok, ""},
      {"a folder", dir.file("folder.txt"), ReadStatus::CannotOpen, "before"},
      {"a missing file", dir.file("none.txt"), ReadStatus::CannotOpen, "before"},
      {"no name", "", ReadStatus::CannotOpen, "before"},
  };
  for (const Case& c : cases) {
    std::string got = "before";
    EXPECT_EQ(platform::ReadWholeFile(c.path, &got), c.status) << c.what;
    EXPECT_EQ(got, c.read) << c.what;
  }
}

TEST(FileReading, AReadErrorPartWayAndAnOversizedFileLeaveTheTextAlone) {
  testkit::TempFolder dir;
  const std::string path = dir.file("data.txt");
  testkit::WriteFile(path, std::string(150000, 'x'));
  std::string got = "before";
  {
    platform::ScopedReadFault fault(70000);
    EXPECT_EQ(platform::ReadWholeFile(path, &got), ReadStatus::ReadError);
  }
  EXPECT_EQ(got, "before");
  EXPECT_EQ(platform::ReadWholeFile(path, &got, 149999), ReadStatus::TooLong);
  EXPECT_EQ(got, "before");
  EXPECT_EQ(platform::ReadWholeFile(path, &got, 150000), ReadStatus::Ok);
  EXPECT_EQ(got.size(), 150000u);
  // A file whose size is unknown until it is read (the kernel's files tell none) is limited as it
  // is read.
  ASSERT_FALSE(testkit::ReadFile("/proc/self/status").empty());
  EXPECT_EQ(platform::ReadWholeFile("/proc/self/status", &got, 16), ReadStatus::TooLong);
  EXPECT_EQ(got.size(), 150000u);
}

// A FIFO with no writer (whose blocking open would never return), a socket and character devices
// (/dev/zero and /dev/urandom never end) are refused like a missing file, at once, by every way of
// reading; so is a link to one of them.  The guard fails the test should a read wait.
TEST(FileReading, PipesSocketsAndDevicesAreRefusedWithoutWaiting) {
  testkit::TempFolder dir;
  ASSERT_TRUE(testkit::MakeFifo(dir.file("fifo")));
  ASSERT_TRUE(testkit::MakeSocketFile(dir.file("socket")));
  ASSERT_TRUE(testkit::MakeLink(dir.file("zero"), "/dev/zero"));
  const std::string paths[] = {dir.file("fifo"), dir.file("socket"), "/dev/zero",
                               "/dev/urandom",   "/dev/null",        dir.file("zero")};
  testkit::HangGuard guard("reading a pipe, socket or device");
  for (const std::string& path : paths) {
    std::string got = "before";
    EXPECT_EQ(platform::ReadWholeFile(path, &got), ReadStatus::CannotOpen) << path;
    EXPECT_EQ(got, "before") << path;
    std::FILE* f = platform::OpenFileForReading(path, "r");
    EXPECT_EQ(f, nullptr) << path;
    if (f) std::fclose(f);
    EXPECT_FALSE(platform::RegularFileOpens(path)) << path;
    EXPECT_EQ(platform::TooLargeText(path, 1), "") << path;
  }
}

// A 2 GB file (sparse: made at once, no disk used) is refused by its size without being read:
// the process's peak size does not grow by anything near it.  Within the bound it opens.
TEST(FileReading, AFileBeyondTheBoundIsRefusedUnreadByItsSize) {
  testkit::TempFolder dir;
  const std::string path = dir.file("big.txt");
  const unsigned long long size = 2ull << 30;
  ASSERT_TRUE(testkit::MakeSparseFile(path, size));
  testkit::HangGuard guard("refusing a 2 GB file");
  const unsigned long long peakBefore = testkit::PeakResidentBytes();
  std::string got = "before";
  EXPECT_EQ(platform::ReadWholeFile(path, &got), ReadStatus::TooLong);
  EXPECT_EQ(got, "before");
  EXPECT_EQ(platform::OpenFileForReading(path, "r"), nullptr);
  EXPECT_LT(testkit::PeakResidentBytes() - peakBefore, size / 16);
  EXPECT_TRUE(platform::RegularFileOpens(path)) << "it is there, only too large";
  EXPECT_EQ(platform::TooLargeText(path, platform::kMaxInputFileBytes),
            "file too large: 2147483648 bytes (at most 268435456 are read)");
  std::FILE* f = platform::OpenFileForReading(path, "r", size);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(std::fgetc(f), 0);
  std::fclose(f);
  EXPECT_EQ(platform::TooLargeText(path, size), "");
}

TEST(FileReading, AFileWithoutReadPermission) {
  testkit::TempFolder dir;
  const std::string path = dir.file("locked.txt");
  testkit::WriteFile(path, "secret");
  ::chmod(path.c_str(), 0);
  if (::access(path.c_str(), R_OK) == 0) GTEST_SKIP() << "permissions do not bind this user (root)";
  std::string got = "before";
  EXPECT_EQ(platform::ReadWholeFile(path, &got), ReadStatus::CannotOpen);
  EXPECT_EQ(got, "before");
}
