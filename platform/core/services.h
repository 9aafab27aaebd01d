#pragma once
// Services of the desktop that the program uses beside its dialogue: wave playback, starting
// other programs and opening addresses, the program folder and the request to end the program.
// Each is an interface with a real implementation in the Qt layer and recording doubles in the
// test kit.

#include <functional>
#include <string>
#include <vector>

namespace platform {

// Wave-file playback.  A missing file or a missing audio device is silence, never an error.
class SoundPlayer {
 public:
  virtual ~SoundPlayer() = default;
  virtual void playAsync(const std::string& path) = 0;
  // Returns when the sound has ended.
  virtual void playSync(const std::string& path) = 0;
};
SoundPlayer& sounds();
SoundPlayer* setSoundPlayer(SoundPlayer* player);

struct LaunchRequest {
  std::string program;            // a path or a name looked up in PATH
  std::vector<std::string> args;  // passed as they are, never through a shell
  std::string workingFolder;      // empty: the current folder
  // Wait for the end while the window stays responsive.  The wait counts as a computation: a key
  // or click then raises the stop request, which ends the program (it is killed).
  bool wait = false;
  // Waited-for programs only: standard output and standard error go into this file (made anew);
  // empty: they are discarded.
  std::string outputFile;
};

struct LaunchResult {
  bool started = false;
  int exitCode = 0;      // when waited for: the program's exit status
  bool stopped = false;  // the wait ended by a stop request, which killed the program
  bool crashed = false;  // the program ended abnormally (or was killed)
  std::string error;     // why it could not start
};

class Launcher {
 public:
  virtual ~Launcher() = default;
  virtual LaunchResult launch(const LaunchRequest& request) = 0;
  // Opens an address (a web page, a local file) with the desktop's handler.
  virtual bool openUrl(const std::string& url) = 0;
  // Opens a local file with the desktop's handler for its type.
  virtual bool openFile(const std::string& path) = 0;
};
Launcher& launcher();
Launcher* setLauncher(Launcher* launcher);

// The text of a launch as a command line, for the record the program keeps of what it started:
// the program and its arguments joined by blanks, each quoted ('...', a quote inside written '\'')
// only when it is empty or holds a blank or a character a shell would read (" ' \ $ ` ; & | * ?
// ~ < > ( ) [ ] { } # ! or a control character).  Launches never go through a shell; this is text.
std::string CommandLineText(const std::string& program, const std::vector<std::string>& args);

// Starts a program and, when it cannot be started, tells the user so in a message box
// ("could not start <program>: <reason>", caption "ERROR").  Returns the launch result.
LaunchResult LaunchOrReport(const LaunchRequest& request);

// The folder of the program's tables, sounds and temp folder, with a trailing '/'.
// The Qt application sets it from the executable's folder unless RAVLEN_PROGRAM_FOLDER is set.
const std::string& ProgramFolder();
void SetProgramFolder(const std::string& folder);

// Asks the program to end with the given exit code once the current handler has returned.
using QuitHandler = std::function<void(int)>;
void RequestQuit(int exitCode);
void SetQuitHandler(QuitHandler handler);
// Whether a quit was requested since the last reset, and with which code (tests).
bool QuitRequested(int* exitCode = nullptr);
void ResetQuitRequest();

}  // namespace platform
