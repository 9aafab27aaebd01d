// Desktop services: launches, printing, file times, sounds and the clock of the poll routines.

#include "platform/core/services.h"

#include <gtest/gtest.h>

#include <QFile>
#include <fstream>

#include "platform/core/file_times.h"
#include "platform/core/interrupt.h"
#include "platform/qt/printing.h"
#include "platform/qt/qt_services.h"
#include "tests/testkit/testkit.h"

// Exercises desktop services through their real implementations and checks what each leaves
// behind: an exit code, a file, a recorded dialog or a clock reading. Dialogs are answered by a
// scripted host, whose answers have to be set before the call that opens the dialog. The launcher
// and the clock are process-wide, so a test that replaces one puts it back before its own locals
// go out of scope. Files are made in temporary folders.
TEST(Launcher, MissingProgramIsReportedClearly) {
  platform::QtLauncher real;
  // The old launcher goes back before the first assertion: ASSERT_EQ leaves the test on failure,
  // which would keep a pointer to the dead local launcher installed.
  auto* previous = platform::setLauncher(&real);
  testkit::ScriptedDialogHost host;
  platform::LaunchResult r = platform::LaunchOrReport({"ravlen-no-such-viewer", {"file.dat"}, "", false, ""});
  platform::setLauncher(previous);
  EXPECT_FALSE(r.started);
  ASSERT_EQ(host.asked().size(), 1u);
  EXPECT_EQ(host.asked()[0].caption, "ERROR");
  // Searching backwards from position 0 can match only at the start, so 0 means the text begins
  // this way; whatever follows is left open.
  EXPECT_EQ(host.asked()[0].text.rfind("could not start ravlen-no-such-viewer", 0), 0u);
}

TEST(Launcher, ArgumentsPassUnchangedWithoutAShell) {
  platform::QtLauncher real;
  testkit::TempFolder dir;
  const std::string out = dir.file("args.txt");
  // A file name with a shell metacharacter must arrive as one argument.
  const std::string tricky = "a b;echo hacked > " + dir.file("hacked");
  // With -c the shell takes the word after the script as $0, so tricky is $1 and out is $2. printf
  // '%s' adds no line end, which lets the file be compared exactly.
  auto r = real.launch({"/bin/sh", {"-c", "printf '%s' \"$1\" > \"$2\"", "sh", tricky, out}, "", true, ""});
  ASSERT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(testkit::ReadFile(out), tricky);
  // Had a shell parsed the name, the semicolon would have started a second command and its
  // redirection would have created this file.
  EXPECT_FALSE(std::filesystem::exists(dir.file("hacked")));
}

TEST(CommandLineText, QuotesOnlyWordsAShellWouldRead) {
  struct Case {
    std::string program;
    std::vector<std::string> args;
    std::string line;
  };
  // A quote inside a word closes the quoting, adds an escaped quote and opens it again: it's
  // becomes 'it'\''s'. An empty argument has to appear as '' or it would vanish from the line.
  const std::vector<Case> cases = {
      {"/opt/ravlen/Vimbo/Vimbo.exe",
       {"--cofs", "/tmp/ravlen/temp/dist.txt"},
       "/opt/ravlen/Vimbo/Vimbo.exe --cofs /tmp/ravlen/temp/dist.txt"},
      {"viewer",
       {"2718", "-1.500000e+00", "a_b.c,d=e+f@g%h:i"},
       "viewer 2718 -1.500000e+00 a_b.c,d=e+f@g%h:i"},
      {"/my programs/v", {"with blank"}, "'/my programs/v' 'with blank'"},
      {"v", {"it's"}, "v 'it'\\''s'"},
      {"v",
       {"a;b", "$HOME", "*.dat", "x|y", "`id`", "tab\there", ""},
       "v 'a;b' '$HOME' '*.dat' 'x|y' '`id`' 'tab\there' ''"},
      {"v",
       {"\"q\"", "back\\slash", "(x)", "~user", "a&b", "<in", "#c", "!h", "?"},
       "v '\"q\"' 'back\\slash' '(x)' '~user' 'a&b' '<in' '#c' '!h' '?'"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::CommandLineText(c.program, c.args), c.line);
}

TEST(Printing, OnePageGoesIntoAPdfFile) {
  testkit::TempFolder dir;
  testkit::ScriptedDialogHost host;
  const std::string pdf = dir.file("out.pdf");
  host.answerPrintToPdf(pdf);
  bool drawn = false;
  EXPECT_TRUE(platform::PrintPage("Print", "Ravlen Printout", [&](platform::DC& dc, const QRect& page) {
    // Stays false if the callback never runs or gets a page without width.
    drawn = page.width() > 0;
    dc.painter().drawText(page, Qt::AlignCenter, "Sedimentation Analysis");
  }));
  EXPECT_TRUE(drawn);
  const std::string bytes = testkit::ReadFile(pdf);
  EXPECT_EQ(bytes.rfind("%PDF", 0), 0u);
  // The document title is stored as UTF-16 text in the PDF's information dictionary.
  std::string utf16;
  // Each ASCII character becomes a zero byte and itself, high byte first. The zero is built by
  // count because the literal "\0" would convert to an empty string.
  for (char c : std::string("Ravlen Printout")) utf16 += std::string(1, '\0') + c;
  EXPECT_NE(bytes.find(utf16), std::string::npos);
}

TEST(Printing, CancelledDialogPrintsNothing) {
  testkit::ScriptedDialogHost host;
  // An empty path stands for the cancelled dialog; the callback fails the test if it is called at
  // all.
  host.answerPrintToPdf("");
  EXPECT_FALSE(platform::PrintPage("Print", "Ravlen Printout", [](platform::DC&, const QRect&) { FAIL(); }));
}

TEST(FileTimes, RewrittenFileKeepsItsModificationTime) {
  testkit::TempFolder dir;
  const std::string path = dir.file("00001.RA1");
  testkit::WriteFile(path, "old");
  platform::FileTimes t = platform::GetFileTimes(path);
  ASSERT_TRUE(t.valid);
  // Moving the time back makes it differ from the one the rewrite below sets, so the last
  // comparison cannot pass by chance.
  t.modifySec -= 86400;  // a day old
  ASSERT_TRUE(platform::SetFileTimes(path, t));
  const platform::FileTimes kept = platform::GetFileTimes(path);
  testkit::WriteFile(path, "new content");
  ASSERT_TRUE(platform::SetFileTimes(path, kept));
  EXPECT_EQ(platform::GetFileTimes(path).modifySec, t.modifySec);
  EXPECT_FALSE(platform::GetFileTimes(dir.file("missing")).valid);
}

TEST(QtSoundPlayer, MissingFileIsSilence) {
  platform::QtSoundPlayer player;
  player.playAsync("/no/such/error.wav");
  player.playSync("/no/such/bye.wav");
  // The test passes when both calls return.
  SUCCEED();
}

TEST(QtNameFilter, PatternsAreBlankSeparatedInBothCases) {
  // A pattern with capitals gets a lower-case twin; one already in lower case, as below, is not
  // doubled.
  EXPECT_EQ(platform::QtNameFilter({"Absorbance Files (*.RA*)", "*.RA*"}), "Absorbance Files (*.RA* *.ra*)");
  EXPECT_EQ(platform::QtNameFilter({"DRAVNIK Experiments (*.xp)", "*.xp"}), "DRAVNIK Experiments (*.xp)");
}

TEST(WaitSeconds, WaitsOnTheInjectedClockAndNotForNonPositiveTimes) {
  double now = 0;
  // Each reading advances the time by 10, so the wait ends without real time passing.
  platform::SetClock([&] { return now += 10; });
  WaitSeconds(0.1f);  // 100 ms: about ten clock readings
  EXPECT_GE(now, 100);
  EXPECT_LE(now, 130);
  const double before = now;
  WaitSeconds(0);
  WaitSeconds(-1);
  // Equality proves that the clock was not read even once, since a single reading would add 10.
  EXPECT_EQ(now, before);
  // The installed clock refers to the local variable now and must not outlive it.
  platform::SetClock({});
}
