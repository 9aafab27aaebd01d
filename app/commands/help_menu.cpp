// The Help menu and printing: 610 "Info and Wizard Messages", 268 "&How to Get Help" (and 249, on
// no menu), 869 "Keyboard Shortcuts", 867 "Diagnostics Output to Files", 221 "About", and 234
// printing with 233 its set-up (on no menu).

#include <QPainter>
#include <QRect>
#include <cstdio>
#include <cstdlib>

#include "app/command_window.h"
#include "app/commands/command_modules.h"
#include "app/globals.h"
#include "lamm/globals.h"
#include "platform/core/debug_log.h"
#include "platform/core/dialog_host.h"
#include "platform/core/error_box.h"
#include "platform/core/preference_files.h"
#include "platform/core/program_paths.h"
#include "platform/core/prompts.h"
#include "platform/core/services.h"
#include "platform/core/sound_cues.h"
#include "platform/qt/printing.h"
#include "resources/command_ids.h"

#ifndef RAVLEN_VERSION
// This fallback keeps CmAbout compiling when the build passes no version of its own.
#define RAVLEN_VERSION ""
#endif

// This handler stands outside the unnamed namespace, so code in other files can call it too. Each
// call stores the address in the global szHelpPage again before using it.
void CmHowToGetHelp(CommandWindow& w) {
  szHelpPage = HelpPageAddress();
  CommandWindow::PromptScope prompts(w);
  // The page in the program folder needs no connection: it is shown without asking.  An address
  // on the net is offered first.
  const bool local = szHelpPage.rfind("file://", 0) == 0;
  const std::string where = local ? szHelpPage.substr(7) : szHelpPage;
  // A missing local page ends the command here, before a browser is started for it.
  if (local && !FileExists(where.c_str())) {
    platform::MessageBox("HELP", "The help page " + where + " is missing.", platform::Icon::Information,
                         platform::Buttons::OK, true);
    return;
  }
  // Anything but Yes ends the command with nothing opened. For a local page the test of local
  // comes first and the question is skipped.
  if (!local && platform::MessageBox("HELP", szHelpPage + "\nConnect?", platform::Icon::Question,
                                     platform::Buttons::YesNo, true) != platform::IDYES)
    return;
  // The launcher gets the full address with its scheme; the shortened form in where is just for
  // the messages.
  if (platform::launcher().openUrl(szHelpPage)) return;
  // Without a browser nothing would show: say where the page is.
  platform::MessageBox(
      "HELP", "No web browser could be started to show the help page.\nOpen it in a browser: " + where,
      platform::Icon::Information, platform::Buttons::OK, true);
}

namespace {

void CmHelp(CommandWindow& w) { CmHowToGetHelp(w); }

void CmKeyboardShortcuts(CommandWindow& w) {
  // The list is fixed text, not built from the menu or the key handling, so a changed shortcut has
  // to be changed here as well. The leading newlines of a piece make the grouping: two of them
  // start a new block.
  std::string text = "current keyboard shortcuts (with control key unless otherwise mentioned):\n\n";
  for (const char* piece : {"\nL - Data->Load New Files",
                            "\nA - Data->Add More Files",
                            "\nS - Data->Save Fit Data",
                            "\nU - Data->Update Saved Fit Parameters",
                            "\n\nC - Copy->Copy Screenshot",
                            "\n\nD - Display->Data Range",
                            "\nN - Display->Subtract All Systematic Noise From Raw Data",
                            "\nO - Display->Show Last Fit Info Again",
                            "\nM - Display->Show Peak Mw in c(s)",
                            "\n\nP - Parameters",
                            "\n\nR - Run",
                            "\n\nF - Fit",
                            "\n\nalt-I - Options->Inhomogeneous Solvent",
                            "\nE - Options->Loading Options->Sort Eq Data to Disk",
                            "\nG - Plot->VIMBO",
                            "\nalt-G - Options->Fitting Options->Lamm Equation Parameters",
                            "\nI - Options->Size-Distribution Options->Integrate Distribution",
                            "\nW - Options->Size-Distribution Options->Use Prior Probabilities",
                            "\nX - Options->Size-Distribution Options->Prior Knowledge of Discrete Species",
                            "\n\n(M - toggle mouse sliding)"})
    text += piece;
  CommandWindow::PromptScope prompts(w);
  platform::MessageBox("KEYBOARD SHORTCUTS", text, platform::Icon::None, platform::Buttons::OK, true);
}

void CmAbout(CommandWindow& w) {
  PlayOkSound();
  std::string text = "Ravlen";
  // The version is added only if the macro's text has a first character; otherwise the box shows
  // the bare name.
  if (*RAVLEN_VERSION) text += std::string(" version ") + RAVLEN_VERSION;
  text += "\nSedimentation analysis for analytical ultracentrifugation";
  CommandWindow::PromptScope prompts(w);
  platform::MessageBox("About Ravlen", text, platform::Icon::Information, platform::Buttons::OK, true);
}

void CmPrint(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  // The printer is made at the first print and stays with the window, so later prints and
  // CmPrinterSetup work on the same object.
  if (!w.pPrinter) w.pPrinter = std::make_unique<platform::Printer>();
  w.bPrinterMade = 1;
  // At least one pixel each way, because the scale below divides by this width and height.
  const QSize client = w.ClientSize().expandedTo(QSize(1, 1));
  // The size is captured by value, so scale, clip and painted area agree on one size taken before
  // printing starts.
  w.pPrinter->Print("Print", "Ravlen Printout", [&w, client](platform::DC& dc, const QRect& page) {
    // The client area, scaled without distortion onto the page.
    const double scale = std::min(static_cast<double>(page.width()) / client.width(),
                                  static_cast<double>(page.height()) / client.height());
    QPainter& painter = dc.painter();
    // Paired with the restore below, so that offset, scale and clip do not outlast this drawing.
    painter.save();
    painter.translate(page.topLeft());
    // The smaller of the two ratios is used. A page of 2000 x 3000 and a client area of 1000 x 600
    // give 2 and 5, so the scale is 2 and the print covers 2000 x 1200. Scaling after the
    // translation leaves the page offset in page units.
    painter.scale(scale, scale);
    // Set after the transformation, so the rectangle is in client coordinates.
    painter.setClipRect(QRect(QPoint(0, 0), client));
    // The global is raised just around the painting. A return added between the two assignments
    // would leave it raised for later painting on the screen.
    bPrinting = 1;
    w.PaintOnto(dc, QRect(QPoint(0, 0), client));
    bPrinting = 0;
    painter.restore();
  });
}

void CmPrinterSetup(CommandWindow& w) {
  if (w.HelpModeTest()) return;
  // Before the first print there is no printer whose settings could be changed.
  if (!w.pPrinter) return;
  w.pPrinter->Setup("Print Setup");
}

// The flag is flipped and the menu mark updated before the question, so the new value is the one
// saved. Answering No still keeps the change in memory.
void CmInfoAndWizardMessages(CommandWindow& w) {
  CommandWindow::PromptScope prompts(w);
  bInfoWizardMessages = bInfoWizardMessages ? 0 : 1;
  w.CheckMenuItem(CM_INFO_AND_WIZARD_MESSAGES, bInfoWizardMessages != 0);
  if (AskYes("HELP MESSAGES", "Save Setting?")) SaveOneParameterPreference(8, bInfoWizardMessages);
}

// The log file is opened first as a test that it can be written; on failure all three flags and
// the menu mark stay as they were. Mode "w" creates the file, or empties an existing one.
void CmDiagnosticsOutputToFiles(CommandWindow& w) {
  const std::string path = DebugLogPath();
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) {
    const std::string text =
        "\n\aAttention: could not open " + path + " to write debugging info: Create Directory";
    ErrorBox(text.c_str(), 0);
    return;
  }
  std::fclose(f);
  bDiagnosticsOutput = bDiagnosticsOutput ? 0 : 1;
  // Both Lamm flags copy the main switch rather than toggling on their own, so the three cannot
  // drift apart here.
  bDebugLammThreads = bDiagnosticsOutput;
  bDebugLammSolver = bDiagnosticsOutput;
  w.CheckMenuItem(CM_DIAGNOSTICS_OUTPUT_TO_FILES, bDiagnosticsOutput != 0);
}

}  // namespace

// The handlers in the unnamed namespace can be reached from other files only through these
// bindings, so a new command needs its line here.
void BindHelpMenu(CommandWindow& w) {
  w.BindHandler(CM_INFO_AND_WIZARD_MESSAGES, CmInfoAndWizardMessages);
  w.BindHandler(CM_HOW_TO_GET_HELP, CmHowToGetHelp);
  w.BindHandler(CM_HELP, CmHelp);
  w.BindHandler(CM_KEYBOARD_SHORTCUTS, CmKeyboardShortcuts);
  w.BindHandler(CM_DIAGNOSTICS_OUTPUT_TO_FILES, CmDiagnosticsOutputToFiles);
  w.BindHandler(CM_ABOUT, CmAbout);
  w.BindHandler(CM_PRINT, CmPrint);
  w.BindHandler(CM_PRINTER_SETUP, CmPrinterSetup);
}
