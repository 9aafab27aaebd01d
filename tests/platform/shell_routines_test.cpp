// The shared routines of the main window's layer that live in the platform core: the number
// tests of every edit field, the prompt defaults, the sound file names and the preference files.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "platform/core/prompts.h"
#include "platform/core/sound_cues.h"
#include "tests/testkit/testkit.h"

namespace {

TEST(NumberTests, TextsThatAreAndAreNotNumbers) {
  struct Case {
    const char* text;
    bool number;
    bool nonNegative;
    float value;
  };
  const Case cases[] = {
      {"0", true, true, 0},
      {"-0", false, false, 0},  // reads as zero and does not begin with the digit 0
      {"abc", false, false, 0},
      {"", false, false, 0},
      {"0abc", true, true, 0},  // begins with 0: a number, worth 0
      {"-1", true, false, -1},
      {"2.5", true, true, 2.5f},
      {" 7", true, true, 7},
      {"+3", true, true, 3},
      {"1e-3", true, true, 0.001f},
      {".5", true, true, 0.5f},
      {"12abc", true, true, 12},
      {"1e-50", false, false, 0},  // narrowed to zero without a leading 0
      {"0.0", true, true, 0},
      {"1e50", false, false, 0},  // beyond the float range
      {"nan", false, false, 0},
      {"inf", false, false, 0},
      {"--1", false, false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNumber(c.text), c.number) << "\"" << c.text << "\"";
    EXPECT_EQ(IsNonNegativeNumber(c.text), c.nonNegative) << "\"" << c.text << "\"";
    if (c.number) {
      EXPECT_FLOAT_EQ(TextToFloat(c.text), c.value) << "\"" << c.text << "\"";
    }
  }
  EXPECT_FALSE(IsNumber(nullptr));
}

TEST(NumberTests, PromptDefaultsUseFixedFormAboveOneHundredth) {
  EXPECT_EQ(FormatPromptDefault(0.0f), "0.000000e+00");
  EXPECT_EQ(FormatPromptDefault(0.5f), "0.500000");
  EXPECT_EQ(FormatPromptDefault(-3.0f), "-3.000000e+00");
  EXPECT_EQ(FormatPromptDefault(0.01f), "1.000000e-02");
  EXPECT_EQ(FormatPromptDefault(1000.0f), "1000.000000");
}

TEST(SoundFileNames, VariantNumberGoesBeforeTheExtension) {
  EXPECT_EQ(MakeSoundFileName("/p/sounds/error.wav", 1), "/p/sounds/error.wav");
  EXPECT_EQ(MakeSoundFileName("/p/sounds/error.wav", 2), "/p/sounds/error2.wav");
  EXPECT_EQ(MakeSoundFileName("/p/sounds/error.wav", 12), "/p/sounds/error12.wav");
  EXPECT_EQ(MakeSoundFileName("/p.d/sounds/hi", 3), "/p.d/sounds/hi3");
  EXPECT_EQ(MakeSoundFileName("", 2), "");
}

TEST(FileExistsTest, OnlyReadableFilesExist) {
  testkit::TempFolder folder;
  testkit::WriteFile(folder.file("a.dat"), "1");
  EXPECT_TRUE(FileExists(folder.file("a.dat").c_str()));
  EXPECT_FALSE(FileExists(folder.file("b.dat").c_str()));
  EXPECT_FALSE(FileExists(folder.str().c_str()));  // a folder is not a file
  EXPECT_FALSE(FileExists(nullptr));
}

class PreferenceFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    savedPrefs_ = szParamPrefsFile;
    savedFolderFile_ = szFolderFile;
    szParamPrefsFile = folder_.file("ravlenparams.ini");
    szFolderFile = folder_.file("ravlen.ini");
  }
  void TearDown() override {
    szParamPrefsFile = savedPrefs_;
    szFolderFile = savedFolderFile_;
  }
  testkit::TempFolder folder_;
  std::string savedPrefs_, savedFolderFile_;
};

TEST_F(PreferenceFiles, OneEntryIsReplacedAndTheFileRewrittenInFixedForm) {
  testkit::WriteFile(szParamPrefsFile, "1\n0.0010\n0 update bitmap\n0\n");
  ASSERT_TRUE(SaveOneParameterPreference(2, 1));
  EXPECT_EQ(testkit::ReadFile(szParamPrefsFile), "1.000000\n0.001000\n1.000000\n0.000000\n");
  // Beyond the file's entries, or without a file: nothing, and no message.
  EXPECT_FALSE(SaveOneParameterPreference(4, 1));
  EXPECT_EQ(testkit::ReadFile(szParamPrefsFile), "1.000000\n0.001000\n1.000000\n0.000000\n");
  szParamPrefsFile = folder_.file("missing.ini");
  EXPECT_FALSE(SaveOneParameterPreference(0, 1));
}

TEST_F(PreferenceFiles, ReadingStopsAtTheFirstLineWithoutANumber) {
  testkit::WriteFile(szParamPrefsFile, "1\n2.5  comment\n-3\nnot a number\n4\n");
  std::vector<double> numbers;
  ASSERT_TRUE(ReadPreferenceNumbers(szParamPrefsFile, numbers));
  EXPECT_EQ(numbers, (std::vector<double>{1, 2.5, -3}));
  EXPECT_FALSE(ReadPreferenceNumbers(folder_.file("missing.ini"), numbers));
  EXPECT_TRUE(numbers.empty());
}

TEST_F(PreferenceFiles, HostileFilesReadSafely) {
  std::vector<double> numbers;
  // A line far longer than any buffer: its leading number counts, its rest is skipped.
  testkit::WriteFile(szParamPrefsFile, "7" + std::string(100000, '5') + "\n2\n" + std::string(5000, 'x'));
  ASSERT_TRUE(ReadPreferenceNumbers(szParamPrefsFile, numbers));
  ASSERT_EQ(numbers.size(), 2u);
  EXPECT_TRUE(std::isinf(numbers[0]) || numbers[0] > 1e300);
  EXPECT_EQ(numbers[1], 2.0);
  // Binary bytes and a number without a line end.
  std::string binary = "1\n";
  for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
  testkit::WriteFile(szParamPrefsFile, binary);
  ASSERT_TRUE(ReadPreferenceNumbers(szParamPrefsFile, numbers));
  EXPECT_EQ(numbers, (std::vector<double>{1}));
  testkit::WriteFile(szParamPrefsFile, "3.5");
  ASSERT_TRUE(ReadPreferenceNumbers(szParamPrefsFile, numbers));
  EXPECT_EQ(numbers, (std::vector<double>{3.5}));
  // Of an overlong first line only the first 100 characters count: here they name no folder.
  testkit::WriteFile(szFolderFile, std::string(300, 'a') + "/b/");
  std::string folder = "unchanged";
  ReadLastDataFolder(folder);
  EXPECT_EQ(folder, "");
}

TEST_F(PreferenceFiles, LastDataFolderKeepsTheFolderOfTheLastFile) {
  std::string folder = "unchanged";
  ReadLastDataFolder(folder);  // no file yet
  EXPECT_EQ(folder, "unchanged");
  SaveLastDataFolder("/data/run7/scan00012.RA1");
  EXPECT_EQ(testkit::ReadFile(szFolderFile), "/data/run7/");
  ReadLastDataFolder(folder);
  EXPECT_EQ(folder, "/data/run7/");
  // Files written by older versions hold Windows separators.
  testkit::WriteFile(szFolderFile, "c:\\data\\run8\\");
  ReadLastDataFolder(folder);
  EXPECT_EQ(folder, "c:/data/run8/");
  // The program folder, as the start-up writes it into a new file, names no data folder yet, also
  // when it is longer than the 100 characters read of a data folder; a folder inside it does.
  const std::string savedProgramFolder = szProgramFolder;
  szProgramFolder = "/opt/ravlen/";
  for (const char* written : {"/opt/ravlen/", "/opt/ravlen"}) {
    folder = "unchanged";
    testkit::WriteFile(szFolderFile, written);
    ReadLastDataFolder(folder);
    EXPECT_EQ(folder, "") << written;
  }
  testkit::WriteFile(szFolderFile, "/opt/ravlen/data/");
  ReadLastDataFolder(folder);
  EXPECT_EQ(folder, "/opt/ravlen/data/");
  szProgramFolder = "/" + std::string(120, 'p') + "/";
  testkit::WriteFile(szFolderFile, szProgramFolder);
  ReadLastDataFolder(folder);
  EXPECT_EQ(folder, "");
  szProgramFolder = savedProgramFolder;
}

}  // namespace
