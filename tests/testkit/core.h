#pragma once
// The Qt-free test kit: a temporary program folder, recording doubles of the desktop services
// (sounds, launches), the scripted dialog host, writers of small files and the build mode.  The
// engines' suites run on it alone, without a Qt application (tests/testkit/core_main.cpp); the
// window's suites use the full kit (tests/testkit/testkit.h), which adds what needs Qt.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/build_mode.h"
#include "platform/core/services.h"
#include "tests/testkit/scripted_dialog_host.h"

namespace testkit {

// A fresh folder under the system's temp folder, removed at the end of the test.  With
// withProgramData it holds a copy of programdata/ and becomes the program folder.
class TempFolder {
 public:
  explicit TempFolder(bool withProgramData = false);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder as a string with a trailing '/'.
  std::string str() const;
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
  std::string previousProgramFolder_;
  bool setProgramFolder_ = false;
};

// The folder of the repository's sources and of the small test fixtures.
std::string SourceDir();
std::string TestDataDir();
// The folder of the real instrument data shared beside the repository (../shared/realdata, or the
// folder RAVLEN_REALDATA_DIR names), or "" when absent.  Tests that use it skip cleanly when it is
// missing.
std::string RealDataDir();

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
// One number per line, written "%f": the form of the options and parameter files.
void WriteNumberLines(const std::string& path, const std::vector<double>& values);

// A full disk for this process, for the lifetime of the object: no file may grow beyond the given
// number of bytes (a write beyond fails with EFBIG instead of ending the process).  Writes to
// /dev/full fail at once; this limit lets regular files fail part way, as on a disk that fills up.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(unsigned long bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  unsigned long long previousSoft_;
  void (*previousHandler_)(int);
};

// The names in a folder, sorted (to see that no temporary file was left behind).
std::vector<std::string> FolderEntries(const std::string& folder);

class RecordingSoundPlayer final : public platform::SoundPlayer {
 public:
  RecordingSoundPlayer();
  ~RecordingSoundPlayer() override;
  void playAsync(const std::string& path) override { played.push_back({path, false}); }
  void playSync(const std::string& path) override { played.push_back({path, true}); }
  struct Play {
    std::string path;
    bool synchronous;
  };
  std::vector<Play> played;

 private:
  platform::SoundPlayer* previous_;
};

class RecordingLauncher final : public platform::Launcher {
 public:
  RecordingLauncher();
  ~RecordingLauncher() override;
  platform::LaunchResult launch(const platform::LaunchRequest& request) override;
  bool openUrl(const std::string& url) override {
    urls.push_back(url);
    return browserAvailable;
  }
  std::vector<platform::LaunchRequest> launches;
  std::vector<std::string> urls;
  bool programsExist = true;     // false: every launch fails as if the program were missing
  bool browserAvailable = true;  // false: no address can be opened, as without a web browser

 private:
  platform::Launcher* previous_;
};

// Sets the build mode for a test and restores it afterwards.
class BuildModeScope {
 public:
  explicit BuildModeScope(BuildMode mode);
  ~BuildModeScope();

 private:
  BuildMode mode_;
  int fenk_;
};

}  // namespace testkit
