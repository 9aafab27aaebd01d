// Services of the desktop beyond the dialogue: waiting for an outside program while the window
// stays responsive, the text editor, the local time of day, clipboard pictures and printed pages
// caught for inspection.

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <ctime>

#include "platform/core/computation_state.h"
#include "platform/core/interrupt.h"
#include "platform/core/local_time.h"
#include "platform/core/services.h"
#include "platform/core/text_editor.h"
#include "platform/qt/clipboard.h"
#include "platform/qt/frame_window.h"
#include "platform/qt/printing.h"
#include "platform/qt/qt_services.h"
#include "tests/testkit/testkit.h"

namespace {

// Paint draws nothing and only counts its calls, so a test can tell from the count whether the
// window was still painted while a command kept the caller busy.
class PlainWindow : public platform::FrameWindow {
 public:
  PlainWindow() : FrameWindow("services") { SetClientSize(200, 100); }
  int paints = 0;

 protected:
  void Paint(platform::DC&, bool, const QRect&) override { ++paints; }
};

TEST(WaitedLaunch, ReturnsTheExitStatusAndWritesBothOutputsToTheFile) {
  platform::QtLauncher real;
  testkit::TempFolder dir;
  const std::string out = dir.file("out.txt");
  // The shell writes one line to each output stream and exits with 3, so the file must hold both
  // lines in the order written and the status must come through unchanged.
  const platform::LaunchResult r =
      real.launch({"/bin/sh", {"-c", "echo result; echo trouble >&2; exit 3"}, "", true, out});
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_FALSE(r.stopped);
  EXPECT_FALSE(r.crashed);
  EXPECT_EQ(testkit::ReadFile(out), "result\ntrouble\n");
}

TEST(WaitedLaunch, KeyPressedDuringTheWaitKillsTheProgramAndTheWindowPaintsMeanwhile) {
  const std::string sleep = QStandardPaths::findExecutable("sleep").toStdString();
  if (sleep.empty()) GTEST_SKIP() << "no sleep program";
  platform::QtLauncher real;
  PlainWindow w;
  // Takes the paint pending since construction, which brings the count to 1; the one forced during
  // the wait then makes it 2.
  w.RenderClient();
  // The stop flag is a global that outlives the launch, so it is cleared here and again at the end
  // to keep a stop from leaking into another test.
  bStopRequest = 0;
  platform::LaunchResult r;
  int paintsDuringTheWait = 0;
  // The launch blocks inside the command handler, so SendCommand returns only when the program has
  // ended. Without the key press that would take the 600 seconds of the sleep.
  w.BindCommand(1, [&] { r = real.launch({sleep, {"600"}, "", true, ""}); });
  {
    // The script has to be set up before SendCommand, because nothing after that call runs until
    // the wait is over. The paint step comes before the key step, so the count is taken while the
    // program still runs.
    testkit::PollScript script;
    script.At(2, [&] {
      w.Invalidate();
      w.RenderClient();
      paintsDuringTheWait = w.paints;
    });
    script.At(4, [&] { testkit::PressKey(w, Qt::Key_Escape, Qt::NoModifier, "\x1b"); });
    w.SendCommand(1);
  }
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.stopped);
  // A killed program did not exit by itself, so crashed is set together with stopped.
  EXPECT_TRUE(r.crashed);
  EXPECT_EQ(bStopRequest.load(), 1);
  EXPECT_EQ(bComputing.load(), 0);
  EXPECT_EQ(paintsDuringTheWait, 2);
  bStopRequest = 0;
}

TEST(TextEditor, ConfiguredProgramGetsItsArgumentsThenTheFileAndWithoutOneTheDesktopOpensIt) {
  testkit::RecordingLauncher launcher;
  const std::string file = "/data/run 7/00001.RA1";
  platform::SetTextEditor({"/usr/bin/editor", {"--new-window"}});
  EXPECT_TRUE(platform::OpenInTextEditor(file).started);
  ASSERT_EQ(launcher.launches.size(), 1u);
  EXPECT_EQ(launcher.launches[0].program, "/usr/bin/editor");
  // The path contains a space but stays one list element, since arguments are passed as a list and
  // not as one command line.
  EXPECT_EQ(launcher.launches[0].args, (std::vector<std::string>{"--new-window", file}));
  EXPECT_FALSE(launcher.launches[0].wait);

  platform::SetTextEditor({});
  EXPECT_TRUE(platform::OpenInTextEditor(file).started);
  // Still 1 from the first call: without a configured editor the file goes to the launcher's files
  // list instead.
  EXPECT_EQ(launcher.launches.size(), 1u);
  EXPECT_EQ(launcher.files, (std::vector<std::string>{file}));
  launcher.programsExist = false;
  EXPECT_FALSE(platform::OpenInTextEditor(file).started);
}

TEST(LocalTimeOfDay, ComesFromTheInstalledSourceOrTheSystemClock) {
  {
    testkit::FixedLocalTime fixed(13, 5, 9);
    const platform::LocalTime t = platform::NowLocal();
    EXPECT_EQ(t.hour, 13);
    EXPECT_EQ(t.minute, 5);
    EXPECT_EQ(t.second, 9);
    fixed.Set(23, 59, 59);
    EXPECT_EQ(platform::NowLocal().hour, 23);
  }
  // The clock may tick between the calls, so the result is bracketed by two readings rather than
  // compared with one.
  const std::time_t before = std::time(nullptr);
  const platform::LocalTime now = platform::NowLocal();
  const std::time_t after = std::time(nullptr);
  EXPECT_GE(now.epochSeconds, before);
  EXPECT_LE(now.epochSeconds, after);
  EXPECT_GE(now.year, 2024);
}

// A picture on the canvas's 1399 x 1000 with a filled frame to measure.
platform::Metafile FramePicture() {
  platform::Metafile mf;
  platform::MetafileRecorder rec(mf);
  rec.dc().FillRect(QRectF(0, 0, platform::kCanvasWidth, platform::kCanvasHeight), Qt::blue);
  return mf;
}

TEST(ClipboardPicture, BitmapKeepsThePicturesAspect) {
  const platform::Metafile mf = FramePicture();
  platform::QtClipboard real;
  real.setPicture(mf, QSize(1000, 1000));
  const QImage image = QGuiApplication::clipboard()->image();
  EXPECT_EQ(image.size(), QSize(1000, 714));  // 1000 x 1000 / 1399
  EXPECT_EQ(image.pixelColor(500, 700), QColor(Qt::blue));
  testkit::RecordingClipboard recording;
  recording.setPicture(mf, QSize(700, 1000));
  // The width sets the scale: 700 x 1000 / 1399 is 500.36, cut to 500, and the requested height of
  // 1000 is not filled.
  EXPECT_EQ(recording.image.size(), QSize(700, 500));
}

TEST(PrintedPages, CaughtAsImageAndDrawLogAfterTheDialogSaidOk) {
  testkit::ScriptedDialogHost host;
  testkit::PrintCapture capture(QSize(1100, 850));
  host.answerPrintToPdf("unused.pdf");
  platform::Printer printer;
  EXPECT_TRUE(printer.Print("Print", "Ravlen Printout", [](platform::DC& dc, const QRect& page) {
    dc.SelectPen(platform::PS_SOLID, 3, Qt::black);
    dc.Rectangle(page.left() + 100, page.top() + 100, page.right() - 100, page.bottom() - 100);
    dc.TextOut(550, 425, "Sedimentation Analysis");
  }));
  ASSERT_EQ(capture.pages().size(), 1u);
  const auto& page = capture.pages()[0];
  EXPECT_EQ(page.title, "Ravlen Printout");
  EXPECT_EQ(page.image.size(), QSize(1100, 850));
  // The 3 wide pen centred on x 100 covers columns 99 to 101, so this pixel lies on the left edge.
  EXPECT_EQ(page.image.pixelColor(101, 400), QColor(Qt::black));
  ASSERT_EQ(page.log.size(), 2u);
  EXPECT_EQ(page.log[1].text, "Sedimentation Analysis");
  EXPECT_FALSE(QFile::exists("unused.pdf"));
  host.answerPrintToPdf("");
  // The drawing callback must not run when Print returns false; FAIL() catches that, and the page
  // count stays at 1.
  EXPECT_FALSE(printer.Print("Print", "Ravlen Printout", [](platform::DC&, const QRect&) { FAIL(); }));
  EXPECT_EQ(capture.pages().size(), 1u);
}

}  // namespace
