// A seeded random walk over the command layer: the started program gets random sequences of what a
// user gives it (loads of every kind of data, model choices, Parameters, Run, Fit, the screens,
// the tools, keys and mouse clicks), every question answered as a user might (the scripted dialog
// host in walk mode), and the window is painted after each step.  Whatever the order, the program
// must neither crash nor hang nor trip a sanitizer; a step that runs past its deadline fails the
// walk with the steps that led to it.
//
// The fixtures are small (a few scans of ~100 points, two light-scattering files) so that a Run or
// a Fit ends in a moment.  Every command of the window's table is sent but quitting and printing:
// those that start other programs only reach the test's recording launcher, and the long series of
// computations (Monte-Carlo, contours, batch fits, the optimizers of rotor speeds) end at the stop
// key that a busy step gets.
//
// The planning build (Fenk) walks its own commands first, then the rest of the table.
//
// Short form (every test run): 300 steps from seed 1 (100 in the planning build).  Long form, e.g.
// under the sanitizer build:
//   RAVLEN_WALK_STEPS=100000 RAVLEN_WALK_SEED=7 test_walk --gtest_filter=CommandWalk.*
// (scripts/walk runs it).  RAVLEN_WALK_TRACE=1 prints every step as it starts;
// RAVLEN_WALK_STEP_SECONDS sets the deadline of one step (default 120 s), RAVLEN_WALK_STOP_SECONDS
// when a busy step gets the stop request of a key press (default 2 s).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QInputDevice>
#include <QKeyEvent>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/globals.h"
#include "app/realtime_update.h"
#include "distrib/globals.h"
#include "fit/globals.h"
#include "platform/core/dialog_host.h"
#include "platform/core/interrupt.h"
#include "resources/command_ids.h"
#include "scandata/globals.h"
#include "tests/app/dls_decay_set.h"
#include "tests/testkit/main_window.h"
#include "tests/testkit/scan_files.h"

namespace {

long EnvNumber(const char* name, long fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  char* end = nullptr;
  const long n = std::strtol(v, &end, 10);
  return end && *end == 0 && n >= 0 ? n : fallback;
}

// ---- Fixtures ---------------------------------------------------------------------------------------

// Velocity scans: a boundary moving from 6.2 to 6.6 cm over count scans, 6.0..7.0 cm every 0.01 cm,
// named by number as the instrument writes them.  The scans lie 30 s apart at 3000 rpm: a Lamm
// solution runs to the last scan's time in steps that shrink as s omega^2 grows, and with the
// parameters a random walk leaves behind (an s of 5 10^5 S, say) short times and a low speed keep
// every solution to a few thousand steps.
std::vector<std::string> WriteVelocity(const std::string& folder, char letter, const std::string& ext,
                                       int count) {
  std::vector<std::string> names;
  for (int k = 1; k <= count; ++k) {
    const double rb = 6.2 + 0.4 * (k - 1) / std::max(1, count - 1);
    testkit::ScanFileSpec s = testkit::MakeScan(letter, 101, 6.0, 0.01, [rb](double r) {
      return r < 6.05 ? 0.0 : 0.4 * (1 + std::erf((r - rb) / 0.03));
    });
    s.rpm = 3000;
    s.time = 30.0 * k;
    char name[32];
    std::snprintf(name, sizeof name, "%05d%s", k, ext.c_str());
    testkit::WriteTestScan(folder + "/" + name, s);
    names.push_back(name);
  }
  return names;
}

// Equilibrium scans: exponential gradients between 6.9 and 7.2 cm at three speeds (low, and a
// minute apart, for the same reason).
std::vector<std::string> WriteEquilibrium(const std::string& folder) {
  std::vector<std::string> names;
  for (int k = 1; k <= 3; ++k) {
    testkit::ScanFileSpec s = testkit::MakeScan('R', 76, 6.9, 0.004, [k](double r) {
      return 0.05 + 0.3 * std::exp((1.0 + k) * (r * r - 7.2 * 7.2) / 2);
    });
    s.rpm = 2000 + 1000 * k;
    s.time = 60.0 * k;
    char name[32];
    std::snprintf(name, sizeof name, "eq%05d.RA2", k);
    testkit::WriteTestScan(folder + "/" + name, s);
    names.push_back(name);
  }
  return names;
}

// Light-scattering sets as the converters write them: g(2)-1 of one decay on 40 lags.
std::vector<std::string> WriteDls(const std::string& folder) {
  std::vector<std::string> names;
  for (int k = 1; k <= 2; ++k) {
    const std::string name = "set" + std::to_string(k) + ".dlsdat";
    testkit::WriteDecayDlsSet(folder + "/" + name, 40, 1500.0 * k, 10.0 * k);
    names.push_back(name);
  }
  return names;
}

// ---- The walk -----------------------------------------------------------------------------------

// The user at the keyboard and the end of the walk's patience.  A step that computes for longer
// than stopSeconds gets a key press, as the window receives it from the system, once a second from
// then on (each computation of a step clears the stop request as it starts, and the solvers poll
// the keys).  The key is "s": any key stops a computation, and the reacting system's flux table,
// which waits for a key after every pass, ends its solution at this one.  A step that outlives its
// deadline all the same fails the walk, aborting the process with the steps that led there: a
// hang cannot be ended from inside.
class StepWatchdog {
 public:
  StepWatchdog(QWidget* client, long seconds, long stopSeconds)
      : client_(client),
        seconds_(seconds),
        stopSeconds_(stopSeconds),
        // The keyboard device that every key event names, made here on the GUI thread: made first
        // by the watchdog's own thread, Qt never frees it (the leak checker's report).
        keyboard_(QInputDevice::primaryKeyboard()),
        thread_([this] { Watch(); }) {}
  ~StepWatchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }
  void Start(long step, const std::string& what, const std::deque<std::string>& recent) {
    std::lock_guard<std::mutex> lock(mutex_);
    step_ = step;
    what_ = what;
    recent_ = recent;
    started_ = std::chrono::steady_clock::now();
    deadline_ = started_ + std::chrono::seconds(seconds_);
    running_ = true;
    cv_.notify_all();
  }
  void Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!done_) {
      if (!running_) {
        cv_.wait(lock);
        continue;
      }
      const auto now = std::chrono::steady_clock::now();
      if (now - started_ >= std::chrono::seconds(stopSeconds_)) {
        // Posting is the one way into the window's queue from another thread.
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
          QCoreApplication::postEvent(
              client_, new QKeyEvent(type, Qt::Key_S, Qt::NoModifier, 0, 0, 0, "s", false, 1, keyboard_));
      }
      cv_.wait_for(lock, std::chrono::seconds(1));
      if (running_ && !done_ && std::chrono::steady_clock::now() >= deadline_) {
        std::fprintf(stderr, "command walk: step %ld (%s) did not end within %ld s; the steps before it:\n",
                     step_, what_.c_str(), seconds_);
        for (const std::string& s : recent_) std::fprintf(stderr, "  %s\n", s.c_str());
        std::fflush(stderr);
        std::abort();
      }
    }
  }
  QWidget* client_;
  long seconds_, stopSeconds_;
  const QInputDevice* keyboard_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false, running_ = false;
  long step_ = 0;
  std::string what_;
  std::deque<std::string> recent_;
  std::chrono::steady_clock::time_point started_, deadline_;
  std::thread thread_;
};

class WalkFixture : public ::testing::Test {
 protected:
  explicit WalkFixture(BuildMode mode) : program(mode) {}
  void SetUp() override {
    folder = data.path().string();
    velocity = WriteVelocity(folder, 'R', ".RA1", 5);
    interference = WriteVelocity(folder, 'P', ".IP1", 4);
    intensity = WriteVelocity(folder, 'I', ".RI1", 3);
    equilibrium = WriteEquilibrium(folder);
    dls = WriteDls(folder);
    testkit::WriteTestListFile(folder + "/list.RA1", folder, {velocity[0], velocity[2], velocity[4]});
    w = &program.Start();
    w->SetClientSize(1000, 700);
    bInfoWizardMessages = 0;
  }
  void TearDown() override {
    if (bRealtimeUpdate) CmStopRealtimeUpdate(*w);
    program.Stop();
  }

  struct Action {
    std::string name;
    int weight;
    std::function<void()> run;
  };

  void Files(const std::vector<std::string>& names) { program.dialogs.answerFiles(folder, names); }
  void Send(int id) { w->SendCommand(id); }

  // The keys and the mouse, in either build.
  void AddInput(std::vector<Action>& a) {
    auto key = [&](const char* name, int weight, Qt::Key k, const char* text) {
      a.push_back(
          {name, weight, [this, k, text] { testkit::PressKey(*w, k, Qt::NoModifier, QString(text)); }});
    };
    key("Esc", 6, Qt::Key_Escape, "\x1b");
    key("Enter", 2, Qt::Key_Return, "\r");
    key("Tab", 1, Qt::Key_Tab, "\t");
    key("space", 1, Qt::Key_Space, " ");
    key("x", 1, Qt::Key_X, "x");
    key("Left", 1, Qt::Key_Left, "");
    a.push_back({"left click", 4, [this] { testkit::Click(*w, Point()); }});
    a.push_back({"double click", 2, [this] { testkit::DoubleClick(*w, Point()); }});
    a.push_back({"right double click", 1, [this] { testkit::DoubleClick(*w, Point(), Qt::RightButton); }});
    a.push_back({"left drag", 2, [this] { testkit::Drag(*w, Point(), Point()); }});
    a.push_back({"right drag", 2, [this] { testkit::Drag(*w, Point(), Point(), 4, Qt::RightButton); }});
  }

  // The analysis build's commands.
  std::vector<Action> AnalysisActions() {
    std::vector<Action> a;
    auto command = [&](const char* name, int weight, int id) {
      a.push_back({std::string(name) + " " + std::to_string(id), weight, [this, id] { Send(id); }});
    };
    // Loads of every kind.
    a.push_back({"load velocity", 6, [this] { Files(velocity), Send(CM_LOAD_NEW_FILES); }});
    a.push_back({"load velocity list", 2, [this] { Files({"list.RA1"}), Send(CM_LOAD_NEW_FILES); }});
    a.push_back({"load interference", 3, [this] { Files(interference), Send(CM_LOAD_NEW_FILES); }});
    a.push_back({"load intensity", 2, [this] { Files(intensity), Send(CM_LOAD_NEW_FILES); }});
    a.push_back({"load one scan", 1, [this] { Files({velocity[1]}), Send(CM_LOAD_NEW_FILES); }});
    a.push_back({"load equilibrium", 5, [this] { Files(equilibrium), Send(CM_LOAD_EQUILIBRIUM_DATA); }});
    a.push_back({"load dls", 4, [this] { Files(dls), Send(CM_LOAD_DLS_DATA); }});
    a.push_back({"add more files", 2, [this] { Files({velocity[3]}), Send(CM_ADD_MORE_FILES); }});
    // Models.
    for (int id :
         {CM_NON_INTERACTING_DISCRETE_SPECIES, CM_MONOMER_DIMER, CM_CONTINUOUS_CS, CM_CONTINUOUS_CM,
          CM_CONTINUOUS_CS_FF0, CM_CONTINUOUS_CS_WITH_DISCRETE_COMPONENT, CM_LSGS, CM_VAN_HOLDE_WEISCHET,
          CM_LSGS_EXTRAPOLATION, CM_EQUILIBRIUM_ANALYSIS, CM_NONIDEAL_SINGLE_SPECIES,
          CM_DLS_I_RH_DISTRIBUTION, CM_DLS_ID_DISTRIBUTION, CM_DLS_CUMULANT_ANALYSIS,
          CM_DLS_DISCRETE_STOKES_RADII, CM_F_MVS_M_SCALING_LAW, CM_CM_POWER_LAW})
      command("model", 2, id);
    command("fit M and s", 2, CM_FIT_M_AND_S);
    command("regularization max ent", 1, CM_REGULARIZATION_MAX_ENT);
    command("regularization Tikhonov", 1, CM_REGULARIZATION_2ND_DERIVATIVE);
    // Parameters, Run, Fit.
    command("parameters", 6, CM_PARAMETERS);
    command("run", 8, CM_RUN);
    command("fit", 2, CM_FIT);
    // Screens.
    command("M* screen", 4, CM_M_STAR_TRANSFORM);
    command("test of approach to equilibrium", 2, CM_TEST_EQUILIBRIUM_APPROACH);
    command("temperature plot", 1, CM_SHOW_TEMPERATURE_PLOT);
    command("rotor speed plot", 1, CM_SHOW_ROTOR_SPEED_PLOT);
    command("realtime update", 2, CM_REALTIME_UPDATE_OF_FILES);
    command("stop realtime update", 1, CM_STOP_REALTIME_UPDATE);
    a.push_back({"realtime tick", 2, [this] { RealtimeTimerTick(*w, kRealtimeTimerId); }});
    // Display and tools.
    for (int id : {CM_SHOW_RESIDUALS, CM_SHOW_DATA, CM_SHOW_RESIDUALS_BITMAP, CM_SHOW_RESIDUALS_HISTOGRAM,
                   CM_TOGGLE_SCAN_IDENTIFICATION, CM_FULL_RANGE, CM_SET_RANGE, CM_DATA_RANGE,
                   CM_SHOW_LAST_FIT_INFO, CM_INTEGRATE_DISTRIBUTION, CM_RESCALE_DISTRIBUTION_PLOT,
                   CM_FULLSCALE_DISTRIBUTION_PLOT, CM_SHOW_PEAK_MW, CM_DIFFERENTIAL_TO_INTEGRAL,
                   CM_TRANSFORM_S_TO_S20W, CM_TOGGLE_FIELD_AUTOCORRELATION, CM_NONLINEAR_DETECTION})
      command("display or tool", 1, id);
    for (int id :
         {CM_COPY_DATA_PLOT, CM_COPY_RESIDUALS_PLOT, CM_COPY_DATA_TABLE, CM_COPY_FIT_DATA_TABLE,
          CM_COPY_RESIDUALS_TABLE, CM_COPY_DISTRIBUTION_PLOT, CM_COPY_DISTRIBUTION, CM_COPY_SCREENSHOT,
          CM_COPY_LN_C_DATA, CM_COPY_M_STAR_DATA, CM_COPY_MAVG_DATA, CM_COPY_FIT_PARAMETERS})
      command("copy", 1, id);
    for (int id : {CM_SUBTRACT_ALL_SYSTEMATIC_NOISE, CM_INVERT_RAW_DATA, CM_EXCLUDE_WORST_SCAN,
                   CM_AVERAGE_SCANS, CM_SUBTRACT_CONSTANT_VALUE})
      command("raw data", 1, id);
    AddInput(a);
    AddEveryOtherCommand(a);
    return a;
  }

  // Every command of the window's table that no action above sends, at weight 1: the other models,
  // the options and switches, the calculators, transforms and statistics, the saves (their file
  // dialogs cancelled, or answered with a new file in the data folder), the long series (Monte
  // Carlo, contours, batch fits, optimizers: ended by the stop key like any computation), and the
  // commands that start other programs or open addresses (the test's launcher only records them).
  // Not sent: quitting, and printing.
  void AddEveryOtherCommand(std::vector<Action>& a) {
    const std::vector<Action> listed = a;
    auto sent = [&](int id) {
      const std::string suffix = " " + std::to_string(id);
      return std::any_of(listed.begin(), listed.end(), [&](const Action& x) {
        return x.name.size() > suffix.size() && x.name.ends_with(suffix);
      });
    };
    for (int i = 0; i < kCommandCount; ++i) {
      const int id = kCommandTable[i].id;
      if (id == CM_EXIT || id == CM_PRINT || id == CM_PRINTER_SETUP || sent(id)) continue;
      const std::string name = std::string(kCommandTable[i].handler) + " " + std::to_string(id);
      a.push_back({name, 1, [this, id] { Send(id); }});
      if (std::string(kCommandTable[i].handler).starts_with("CmSave"))
        a.push_back({name + " to a file", 1, [this, id] {
                       program.dialogs.answerFiles(folder, {"saved-" + std::to_string(id % 7) + ".dat"});
                       Send(id);
                     }});
    }
  }

  // The rotor-speed planning build's commands.
  std::vector<Action> FenkActions() {
    std::vector<Action> a;
    auto command = [&](const char* name, int weight, int id) {
      a.push_back({std::string(name) + " " + std::to_string(id), weight, [this, id] { Send(id); }});
    };
    command("parameters", 6, CM_FENK_PARAMETERS);
    command("run speed profile", 4, CM_RUN_SPEED_PROFILE);
    command("run constant speed", 4, CM_RUN_CONSTANT_SPEED);
    command("plot simulated approach scans", 2, CM_PLOT_SIMULATED_APPROACH_SCANS);
    command("load rotor speed profile", 2, CM_LOAD_ROTOR_SPEED_PROFILE);
    command("reload speed steps", 1, CM_RELOAD_SPEED_STEPS);
    command("load parameter file", 1, CM_LOAD_FENK_PARAMETER_FILE);
    command("save parameter files", 1, CM_SAVE_FENK_PARAMETER_FILES);
    command("save results", 1, CM_SAVE_FENK_RESULTS);
    AddInput(a);
    AddEveryOtherCommand(a);
    return a;
  }

  QPoint Point() { return QPoint(static_cast<int>(rng() % 1000), static_cast<int>(rng() % 700)); }

  // The walk: steps actions drawn with their weights from seed; the window painted after each.
  void Walk(const std::vector<Action>& actions, long steps, unsigned seed) {
    const long stepSeconds = EnvNumber("RAVLEN_WALK_STEP_SECONDS", 120);
    const long stopSeconds = EnvNumber("RAVLEN_WALK_STOP_SECONDS", 2);
    const bool trace = EnvNumber("RAVLEN_WALK_TRACE", 0) != 0;
    rng.seed(seed);
    program.dialogs.permissive([this] { return static_cast<unsigned>(rng()); });
    std::vector<int> weights;
    for (const Action& a : actions) weights.push_back(a.weight);
    std::discrete_distribution<int> draw(weights.begin(), weights.end());
    std::deque<std::string> recent;
    StepWatchdog watchdog(w->centralWidget(), stepSeconds, stopSeconds);
    for (long step = 1; step <= steps; ++step) {
      const Action& action = actions[static_cast<std::size_t>(draw(rng))];
      char what[160];
      std::snprintf(what, sizeof what, "%ld: %s", step, action.name.c_str());
      if (trace) {
        std::printf("%s\n", what);
        std::fflush(stdout);
      }
      watchdog.Start(step, what, recent);
      program.dialogs.clear();
      bStopRequest = 0;
      action.run();
      testkit::ProcessEvents();
      const QImage shown = w->RenderClient();
      watchdog.Stop();
      platform::ClearPolledKeys();
      ASSERT_FALSE(shown.isNull()) << what;
      recent.push_back(what);
      if (recent.size() > 40) recent.pop_front();
      if (::testing::Test::HasFailure()) {
        std::string trail;
        for (const std::string& s : recent) trail += "  " + s + "\n";
        FAIL() << "seed " << seed << ", the steps up to the failure:\n" << trail;
      }
    }
    std::printf("command walk: %ld steps from seed %u\n", steps, seed);
  }

  testkit::TempFolder data;
  testkit::TestProgram program;
  TXLAWindow* w = nullptr;
  std::string folder;
  std::vector<std::string> velocity, interference, intensity, equilibrium, dls;
  std::mt19937 rng;
};

class CommandWalk : public WalkFixture {
 protected:
  CommandWalk() : WalkFixture(BuildMode::Analysis) {}
};
class FenkWalk : public WalkFixture {
 protected:
  FenkWalk() : WalkFixture(BuildMode::Fenk) {}
};

TEST_F(CommandWalk, RandomCommandsNeitherCrashNorHang) {
  Walk(AnalysisActions(), EnvNumber("RAVLEN_WALK_STEPS", 300),
       static_cast<unsigned>(EnvNumber("RAVLEN_WALK_SEED", 1)));
}

// The planning build's views (the rotor speed and approach plots, the difference plot) under its
// own commands.
TEST_F(FenkWalk, RandomCommandsNeitherCrashNorHang) {
  Walk(FenkActions(), EnvNumber("RAVLEN_WALK_STEPS", 100),
       static_cast<unsigned>(EnvNumber("RAVLEN_WALK_SEED", 1)));
}

}  // namespace
