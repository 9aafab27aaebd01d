// Reading whole files: every failure to read is a status, never an exception, and a failed read
// never hands back part of a file as if it were all of it.

#include "platform/core/file_reading.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
  // A stream whose size is unknown is limited as it is read.
  EXPECT_EQ(platform::ReadWholeFile("/dev/zero", &got, 100000), ReadStatus::TooLong);
  EXPECT_EQ(got.size(), 150000u);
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
