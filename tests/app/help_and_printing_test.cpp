// Help mode, the help prompt, the keyboard shortcuts, About and printing.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <filesystem>

#include "app/globals.h"
#include "platform/core/preference_files.h"
#include "resources/command_ids.h"
#include "tests/testkit/main_window.h"

namespace {

// The help page of a test: an address on the net (RAVLEN_HELP_PAGE) for the lifetime of the object.
class NetHelpPage {
 public:
  // The last argument makes setenv replace a value that is already set. The tests declare this
  // object before the TestProgram, so it is destroyed after it and the address holds for the
  // program's whole life.
  NetHelpPage() { setenv("RAVLEN_HELP_PAGE", kAddress, 1); }
  ~NetHelpPage() { unsetenv("RAVLEN_HELP_PAGE"); }
  static constexpr const char* kAddress = "https://help.example/ravlen";
};

// The help page in the program folder, as the build puts it there.
void InstallLocalHelpPage(const testkit::TestProgram& program) {
  // A folder that already exists is no error here, so the call can be repeated.
  std::filesystem::create_directories(program.file("help"));
  testkit::WriteFile(program.file("help/index.html"), "<html><body>Ravlen help</body></html>");
}

TEST(HelpMode, CommandWithTheHelpTestOnlyShowsTheHelpPrompt) {
  // An address on the net is needed for the prompt to appear: the page in the program folder opens
  // without asking, and the answer queued below would have no question to meet.
  NetHelpPage net;
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  // Maximum entropy must be on at the start, otherwise finding it still on after the command would
  // prove nothing.
  ASSERT_TRUE(bRegMaxEnt);
  w.bHelpMode = 1;
  // Answers are queued before the command is sent, because the box is asked and answered while
  // SendCommand runs.
  program.dialogs.answerMessage(platform::IDNO);
  ASSERT_TRUE(w.SendCommand(CM_REGULARIZATION_2ND_DERIVATIVE));
  // ASSERT rather than EXPECT: it ends the test if no box was shown, before element 0 is read.
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  const testkit::Asked& box = program.dialogs.asked()[0];
  EXPECT_EQ(box.caption, "HELP");
  EXPECT_EQ(box.message.buttons, platform::Buttons::YesNo);
  EXPECT_EQ(box.text, HelpPageAddress() + "\nConnect?");
  EXPECT_EQ(w.bHelpMode, 0);
  EXPECT_TRUE(bRegMaxEnt);  // the command itself did nothing
  EXPECT_FALSE(bRegTikhonov);
  EXPECT_TRUE(program.launcher.urls.empty());
}

TEST(HelpMode, CommandWithoutTheTestActsAndLeavesHelpModeOn) {
  NetHelpPage net;
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  w.bHelpMode = 1;
  // Queued answers are used in order, Yes first and then No. They belong to the questions of the
  // sound command itself, not to a help prompt.
  program.dialogs.answerMessage(platform::IDYES).answerMessage(platform::IDNO);
  ASSERT_TRUE(w.SendCommand(CM_SOUND));
  EXPECT_EQ(bSoundOn, 1);
  EXPECT_EQ(w.bHelpMode, 1);
  EXPECT_EQ(program.dialogs.countContaining("HELP"), 0);

  // The next command with the test shows the prompt; Yes opens the help page in the browser.
  program.dialogs.answerMessage(platform::IDYES);
  // Help mode is not set again here: it is still 1 from the start of the test, because the sound
  // command left it on. This command is the one that clears it.
  w.SendCommand(CM_REGULARIZATION_MAX_ENT);
  EXPECT_EQ(w.bHelpMode, 0);
  ASSERT_EQ(program.launcher.urls.size(), 1u);
  EXPECT_EQ(program.launcher.urls[0], HelpPageAddress());
  EXPECT_TRUE(program.launcher.launches.empty());  // no browser program is started by name
}

TEST(HelpMode, F1OnAHighlightedItemSetsHelpModeAndChoosesTheItem) {
  NetHelpPage net;
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  QAction* item = w.ActionFor(CM_REGULARIZATION_MAX_ENT);
  ASSERT_NE(item, nullptr);
  QMenu* menu = nullptr;
  // findChildren also goes down into submenus, so the menu holding the item is found at whatever
  // depth it sits.
  for (QMenu* m : w.findChildren<QMenu*>())
    if (m->actions().contains(item)) menu = m;
  ASSERT_NE(menu, nullptr);
  // popup returns at once, where exec would wait for the menu to close and the test could not go
  // on to press the key.
  menu->popup(QPoint(10, 10));
  menu->setActiveAction(item);  // the highlighted item
  testkit::ProcessEvents();
  program.dialogs.answerMessage(platform::IDNO);
  QTest::keyClick(menu, Qt::Key_F1);
  // Help mode is still 1 straight after the key, so the key only sets the mode; the command runs
  // in the next ProcessEvents, which brings the mode back to 0. Checking after the events alone
  // would miss this step.
  EXPECT_EQ(w.bHelpMode, 1);
  testkit::ProcessEvents();
  // The item was chosen: it found help mode on and showed the help prompt instead of acting.
  EXPECT_EQ(program.dialogs.countContaining("Connect?"), 1);
  EXPECT_EQ(w.bHelpMode, 0);
  EXPECT_TRUE(bRegMaxEnt);
  EXPECT_FALSE(menu->isVisible());
}

TEST(HelpMenu, HelpPromptAddressComesFromTheSetting) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  // Set after Start on purpose: the address has to be read when the command runs, not when the
  // program starts.
  setenv("RAVLEN_HELP_PAGE", "https://help.example/ravlen", 1);
  program.dialogs.answerMessage(platform::IDYES);
  w.SendCommand(CM_HOW_TO_GET_HELP);
  // Unset before the ASSERT below, which can leave the test early, so that the setting does not
  // reach later tests. The expected text is therefore spelled out instead of taken from
  // HelpPageAddress.
  unsetenv("RAVLEN_HELP_PAGE");
  EXPECT_EQ(program.dialogs.asked().back().text, "https://help.example/ravlen\nConnect?");
  ASSERT_EQ(program.launcher.urls.size(), 1u);
  EXPECT_EQ(program.launcher.urls[0], "https://help.example/ravlen");
  // Without the setting the help page in the program folder is offered.
  EXPECT_EQ(HelpPageAddress(), "file://" + program.folder.str() + "help/index.html");
}

// The page in the program folder needs no connection: it opens without "Connect?".  Without a
// browser the user is told where the page is; a missing page is named.
TEST(HelpMenu, LocalHelpPageOpensWithoutAskingAndWithoutABrowserSaysWhereItIs) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  InstallLocalHelpPage(program);
  // The folder string already ends with a separator, so the relative path is appended directly.
  const std::string page = program.folder.str() + "help/index.html";
  ASSERT_TRUE(w.SendCommand(CM_HOW_TO_GET_HELP));
  EXPECT_TRUE(program.dialogs.asked().empty());
  EXPECT_EQ(program.launcher.urls, std::vector<std::string>{"file://" + page});

  // From here on the launcher fails, and it stays that way for the missing page below.
  program.launcher.browserAvailable = false;
  ASSERT_TRUE(w.SendCommand(CM_HOW_TO_GET_HELP));
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].caption, "HELP");
  EXPECT_EQ(program.dialogs.asked()[0].message.buttons, platform::Buttons::OK);
  EXPECT_EQ(program.dialogs.asked()[0].text,
            "No web browser could be started to show the help page.\nOpen it in a browser: " + page);

  // The browser is still unavailable, yet the box names the missing page: the file is looked for
  // before a browser is tried.
  std::filesystem::remove(page);
  program.dialogs.clear();
  ASSERT_TRUE(w.SendCommand(CM_HOW_TO_GET_HELP));
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_EQ(program.dialogs.asked()[0].text, "The help page " + page + " is missing.");
  // The two entries are the page opened at first and the attempt that found no browser, since the
  // launcher records failed attempts too. The missing page adds none.
  EXPECT_EQ(program.launcher.urls.size(), 2u);
}

TEST(HelpMenu, NetHelpPageWithoutABrowserSaysWhereItIs) {
  NetHelpPage net;
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  program.launcher.browserAvailable = false;
  program.dialogs.answerMessage(platform::IDYES);
  ASSERT_TRUE(w.SendCommand(CM_HOW_TO_GET_HELP));
  // Two boxes: the question, then the notice that follows the failed start after Yes.
  ASSERT_EQ(program.dialogs.asked().size(), 2u);
  EXPECT_EQ(program.dialogs.asked()[0].text, std::string(NetHelpPage::kAddress) + "\nConnect?");
  EXPECT_EQ(program.dialogs.asked()[1].text,
            std::string("No web browser could be started to show the help page.\nOpen it in a browser: ") +
                NetHelpPage::kAddress);
  // No: nothing is opened and nothing more is said.
  program.dialogs.clear();
  program.dialogs.answerMessage(platform::IDNO);
  ASSERT_TRUE(w.SendCommand(CM_HOW_TO_GET_HELP));
  EXPECT_EQ(program.dialogs.asked().size(), 1u);
  // The one address is from the Yes above; clearing the dialogs does not clear the launcher's
  // list.
  EXPECT_EQ(program.launcher.urls.size(), 1u);
}

TEST(HelpMenu, KeyboardShortcutsListsEveryShortcut) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  ASSERT_TRUE(w.SendCommand(CM_KEYBOARD_SHORTCUTS));
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  const testkit::Asked& box = program.dialogs.asked()[0];
  EXPECT_EQ(box.caption, "KEYBOARD SHORTCUTS");
  EXPECT_EQ(box.message.buttons, platform::Buttons::OK);
  EXPECT_TRUE(box.message.ownedByWindow);
  // The whole text is compared, order and blank lines included, so a shortcut that is added, moved
  // or reworded must be changed here as well.
  EXPECT_EQ(box.text,
            "current keyboard shortcuts (with control key unless otherwise mentioned):\n\n"
            "\nL - Data->Load New Files"
            "\nA - Data->Add More Files"
            "\nS - Data->Save Fit Data"
            "\nU - Data->Update Saved Fit Parameters"
            "\n\nC - Copy->Copy Screenshot"
            "\n\nD - Display->Data Range"
            "\nN - Display->Subtract All Systematic Noise From Raw Data"
            "\nO - Display->Show Last Fit Info Again"
            "\nM - Display->Show Peak Mw in c(s)"
            "\n\nP - Parameters"
            "\n\nR - Run"
            "\n\nF - Fit"
            "\n\nalt-I - Options->Inhomogeneous Solvent"
            "\nE - Options->Loading Options->Sort Eq Data to Disk"
            "\nG - Plot->VIMBO"
            "\nalt-G - Options->Fitting Options->Lamm Equation Parameters"
            "\nI - Options->Size-Distribution Options->Integrate Distribution"
            "\nW - Options->Size-Distribution Options->Use Prior Probabilities"
            "\nX - Options->Size-Distribution Options->Prior Knowledge of Discrete Species"
            "\n\n(M - toggle mouse sliding)");
}

TEST(HelpMenu, AboutNamesTheProgramAfterTheOkSound) {
  testkit::TestProgram program;
  // Only the path of the played sound is checked, so the file needs no real audio in it.
  testkit::WriteFile(program.file("sounds/ok.wav"), "RIFF");
  TXLAWindow& w = program.Start();
  bSoundOn = 1;
  w.SendCommand(CM_ABOUT);
  ASSERT_EQ(program.dialogs.asked().size(), 1u);
  EXPECT_NE(program.dialogs.asked()[0].text.find("Ravlen"), std::string::npos);
  EXPECT_NE(program.dialogs.asked()[0].text.find("version"), std::string::npos);
  ASSERT_EQ(program.sounds.played.size(), 1u);
  EXPECT_EQ(program.sounds.played[0].path, program.file("sounds/ok.wav"));
}

// Counts the pages of a PDF file and finds its title.
struct PdfInfo {
  // Counts page objects only, not the page tree nodes above them.
  int pages = 0;
  bool titled = false;
};
PdfInfo ReadPdf(const std::string& path) {
  const std::string pdf = testkit::ReadFile(path);
  PdfInfo info;
  // "/Type /Page" is also the start of "/Type /Pages", the page tree node, so a hit counts only if
  // its 12 characters differ from the longer name. A file with one tree node and one page gives
  // two hits and a count of 1.
  for (std::size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1))
    if (pdf.compare(at, 12, "/Type /Pages") != 0) ++info.pages;
  // The title is written as UTF-16 text: look for its letters in either form.
  info.titled = pdf.find("Ravlen Printout") != std::string::npos;
  if (!info.titled) {
    std::string utf16;
    // Big-endian UTF-16 puts a zero byte before each ASCII letter, so the 15 characters become 30
    // bytes. The zero is built as std::string(1, '\0') because a "\0" literal would convert to an
    // empty string.
    for (char c : std::string("Ravlen Printout")) utf16 += std::string(1, '\0') + c;
    info.titled = pdf.find(utf16) != std::string::npos;
  }
  return info;
}

TEST(Printing, OnePdfPageTitledRavlenPrintout) {
  NetHelpPage net;
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  const std::string pdf = program.file("printout.pdf");
  // The queued path stands for the user's choice of an output file in the print dialog; an empty
  // path, as further down, stands for Cancel.
  program.dialogs.answerPrintToPdf(pdf);
  ASSERT_TRUE(w.SendCommand(CM_PRINT));
  EXPECT_EQ(program.dialogs.asked().back().kind, testkit::Asked::Kind::Print);
  const PdfInfo info = ReadPdf(pdf);
  EXPECT_EQ(info.pages, 1);
  EXPECT_TRUE(info.titled);
  // The printer is kept after the job, while bPrinting is back to 0 once the command returns.
  EXPECT_EQ(w.bPrinterMade, 1);
  EXPECT_EQ(bPrinting, 0);

  // Cancelled: no file.
  program.dialogs.answerPrintToPdf("");
  w.SendCommand(CM_PRINT);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(program.file("none.pdf"))));

  // In help mode printing only shows the help prompt.
  w.bHelpMode = 1;
  program.dialogs.answerMessage(platform::IDNO);
  // The list still holds the print dialogs from above, so the new box is counted relative to its
  // present size.
  const std::size_t asked = program.dialogs.asked().size();
  w.SendCommand(CM_PRINT);
  ASSERT_EQ(program.dialogs.asked().size(), asked + 1);
  EXPECT_EQ(program.dialogs.asked().back().caption, "HELP");
  // A leftover answer would mean that a question expected above was not asked.
  EXPECT_TRUE(program.dialogs.allAnswersUsed());
}

TEST(Printing, SetupDoesNothingBeforeTheFirstPrintAndItsChoiceServesTheNextPrint) {
  testkit::TestProgram program;
  TXLAWindow& w = program.Start();
  const std::size_t asked = program.dialogs.asked().size();
  ASSERT_TRUE(w.SendCommand(CM_PRINTER_SETUP));
  EXPECT_EQ(program.dialogs.asked().size(), asked);  // no printer yet: nothing is shown

  // This first print makes the printer that setup needs; without it the command below would again
  // show nothing.
  program.dialogs.answerPrintToPdf(program.file("first.pdf"));
  w.SendCommand(CM_PRINT);
  // The same kind of queued answer serves the setup dialog, with another file name so that the two
  // choices can be told apart.
  program.dialogs.answerPrintToPdf(program.file("chosen.pdf"));
  w.SendCommand(CM_PRINTER_SETUP);
  EXPECT_EQ(program.dialogs.asked().back().caption, "Print Setup");
  EXPECT_FALSE(QFile::exists(QString::fromStdString(program.file("chosen.pdf"))));  // setup prints nothing
  // Checked with ASSERT because the next line dereferences it. The printer object holds the choice
  // made in setup.
  ASSERT_TRUE(w.pPrinter);
  EXPECT_EQ(w.pPrinter->Choice().outputFile, program.file("chosen.pdf"));
}

}  // namespace
