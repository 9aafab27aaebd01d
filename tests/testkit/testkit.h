#pragma once
// The test kit: a temporary program folder, recording doubles of the desktop services, writers of
// small files and helpers to drive a window.  Every suite links it; its main() runs the tests in
// a Qt application on the offscreen platform.

#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/build_mode.h"
#include "platform/core/services.h"
#include "platform/qt/clipboard.h"
#include "platform/qt/frame_window.h"
#include "platform/qt/metafile.h"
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

// Every item of a menu bar (the actions given and their popups, depth first) that sends a
// command, copies of a command included, in menu order.
std::vector<QAction*> MenuCommandItems(const QList<QAction*>& actions);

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
  bool programsExist = true;  // false: every launch fails as if the program were missing
  bool browserAvailable = true;  // false: no address can be opened, as without a web browser

 private:
  platform::Launcher* previous_;
};

class RecordingClipboard final : public platform::Clipboard {
 public:
  RecordingClipboard();
  ~RecordingClipboard() override;
  void setText(const std::string& t) override { text_ = t; ++changes; }
  void setImage(const QImage& image) override { this->image = image; ++changes; }
  void setPicture(const platform::Metafile& picture, QSize pixelSize) override;
  std::string text() const override { return text_; }
  QImage image;
  QByteArray svg;
  int changes = 0;

 private:
  std::string text_;
  platform::Clipboard* previous_;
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

// Lets the event loop run until nothing is pending.
void ProcessEvents();

// Renders a metafile onto a white image of the given size.
QImage RenderMetafile(const platform::Metafile& metafile, QSize size = QSize(1399, 1000));

}  // namespace testkit
