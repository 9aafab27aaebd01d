// Start of the program in environments a newcomer meets: no display, a display that does not
// answer, no runtime folder.

#include "platform/qt/application.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QStandardPaths>
#include <cstdlib>
#include <optional>
#include <string>

#include "tests/testkit/testkit.h"

namespace {

// Sets (or, with nullopt, removes) environment variables for one test and restores them.
class EnvScope {
 public:
  EnvScope(std::initializer_list<std::pair<const char*, std::optional<std::string>>> values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name);
      saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
      if (value)
        setenv(name, value->c_str(), 1);
      else
        unsetenv(name);
    }
  }
  ~EnvScope() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Display number 4093 is far above what X servers and xvfb-run take.
constexpr const char* kDeadDisplay = ":4093";

}  // namespace

TEST(Display, MissingOrUnreachableDisplayGivesOneLineHint) {
  {
    EnvScope env{{"QT_QPA_PLATFORM", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"DISPLAY", std::nullopt}};
    const std::string hint = platform::Application::DisplayProblem("ravlen");
    EXPECT_EQ(hint, "ravlen needs a display: start it from a desktop session, or without one run "
                    "\"xvfb-run ravlen\".");
  }
  {
    EnvScope env{{"QT_QPA_PLATFORM", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"DISPLAY", kDeadDisplay}};
    const std::string hint = platform::Application::DisplayProblem("ravlen");
    EXPECT_EQ(hint, "ravlen cannot reach the display \":4093\": start it from a desktop session, or without "
                    "one run \"xvfb-run ravlen\".");
    EXPECT_EQ(hint.find('\n'), std::string::npos);
    EXPECT_FALSE(platform::Application::CheckDisplay("ravlen"));
  }
  {
    // Chosen explicitly, xcb is probed the same way.
    EnvScope env{{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", std::nullopt}, {"DISPLAY", kDeadDisplay}};
    EXPECT_NE(platform::Application::DisplayProblem("fenk"), "");
  }
  {
    // Other platforms need no X display.
    EnvScope env{{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", std::nullopt}};
    EXPECT_EQ(platform::Application::DisplayProblem("ravlen"), "");
    EXPECT_TRUE(platform::Application::CheckDisplay("ravlen"));
  }
}

TEST(RuntimeFolder, BareEnvironmentGetsAPrivateFolderWithoutWarning) {
  testkit::TempFolder temp;
  EnvScope env{{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", temp.path().string()}};
  const std::string folder = platform::PrepareRuntimeFolder();
  ASSERT_NE(folder, "");
  EXPECT_EQ(folder.rfind(temp.path().string() + "/runtime-", 0), 0u) << folder;
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
  ASSERT_NE(std::getenv("XDG_RUNTIME_DIR"), nullptr);
  EXPECT_EQ(std::string(std::getenv("XDG_RUNTIME_DIR")), folder);

  // Qt takes the folder as it is, without a word.
  static std::vector<std::string> warnings;
  warnings.clear();
  QtMessageHandler previous = qInstallMessageHandler(
      [](QtMsgType, const QMessageLogContext&, const QString& m) { warnings.push_back(m.toStdString()); });
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  qInstallMessageHandler(previous);
  EXPECT_EQ(runtime.toStdString(), folder);
  EXPECT_TRUE(warnings.empty()) << warnings.front();

  // A folder that others may enter is made private again; a given folder is kept.
  ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(platform::PrepareRuntimeFolder(), folder);
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  setenv("XDG_RUNTIME_DIR", "/somewhere/given", 1);
  EXPECT_EQ(platform::PrepareRuntimeFolder(), "/somewhere/given");
}
