// Help mode, the help menu and printing: 268 "&How to Get Help" (and 249, on no menu), 869
// "Keyboard Shortcuts", 221 "About", 234 printing (on no menu).  F1 on a highlighted menu item
// switches help mode on and chooses the item: the next command that has the help test shows the
// help prompt instead of acting.

#include <QApplication>
#include <QMetaObject>
#include <QPainter>
#include <QRect>
#include <cstdlib>

#include "app/globals.h"
#include "app/txla_window.h"
#include "platform/core/dialog_host.h"
#include "platform/core/program_paths.h"
#include "platform/core/prompts.h"
#include "platform/core/services.h"
#include "platform/core/sound_cues.h"
#include "platform/qt/printing.h"
#include "resources/command_ids.h"

#ifndef RAVLEN_HELP_PAGE
#define RAVLEN_HELP_PAGE ""
#endif
#ifndef RAVLEN_VERSION
#define RAVLEN_VERSION ""
#endif

std::string HelpPageAddress() {
  if (const char* page = std::getenv("RAVLEN_HELP_PAGE"); page && *page) return page;
  if (*RAVLEN_HELP_PAGE) return RAVLEN_HELP_PAGE;
  return "file://" + szProgramFolder + "help/index.html";
}

bool TXLAWindow::HelpModeTest() {
  if (!bHelpMode) return false;
  CmHowToGetHelp();
  bHelpMode = 0;
  return true;
}

void TXLAWindow::EvMenuHelpKey(int id) {
  bHelpMode = 1;
  // Close the open menus first, as choosing an item does.
  for (int i = 0; i < 8; ++i) {
    QWidget* popup = QApplication::activePopupWidget();
    if (!popup) break;
    popup->close();
  }
  // The item is chosen once the menu has closed, as a click on it would.
  QMetaObject::invokeMethod(
      this, [this, id] { SendCommand(id); }, Qt::QueuedConnection);
}

void TXLAWindow::CmHowToGetHelp() {
  szHelpPage = HelpPageAddress();
  PromptScope prompts(*this);
  // The page in the program folder needs no connection: it is shown without asking.  An address
  // on the net is offered first.
  const bool local = szHelpPage.rfind("file://", 0) == 0;
  const std::string where = local ? szHelpPage.substr(7) : szHelpPage;
  if (local && !FileExists(where.c_str())) {
    platform::MessageBox("HELP", "The help page " + where + " is missing.", platform::Icon::Information,
                         platform::Buttons::OK, true);
    return;
  }
  if (!local && platform::MessageBox("HELP", szHelpPage + "\nConnect?", platform::Icon::Question,
                                     platform::Buttons::YesNo, true) != platform::IDYES)
    return;
  if (platform::launcher().openUrl(szHelpPage)) return;
  // Without a browser nothing would show: say where the page is.
  platform::MessageBox("HELP", "No web browser could be started to show the help page.\nOpen it in a browser: " + where,
                       platform::Icon::Information, platform::Buttons::OK, true);
}

void TXLAWindow::CmHelp() { CmHowToGetHelp(); }

void TXLAWindow::CmKeyboardShortcuts() {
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
  PromptScope prompts(*this);
  platform::MessageBox("KEYBOARD SHORTCUTS", text, platform::Icon::None, platform::Buttons::OK, true);
}

void TXLAWindow::CmAbout() {
  PlayOkSound();
  std::string text = "Ravlen";
  if (*RAVLEN_VERSION) text += std::string(" version ") + RAVLEN_VERSION;
  text += "\nSedimentation analysis for analytical ultracentrifugation";
  PromptScope prompts(*this);
  platform::MessageBox("About Ravlen", text, platform::Icon::Information, platform::Buttons::OK, true);
}

void TXLAWindow::CmPrint() {
  if (HelpModeTest()) return;
  if (!pPrinter) pPrinter = std::make_unique<platform::Printer>();
  bPrinterMade = 1;
  const QSize client = ClientSize().expandedTo(QSize(1, 1));
  pPrinter->Print("Print", "Ravlen Printout", [this, client](QPainter& painter, const QRect& page) {
    // The client area, scaled without distortion onto the page.
    const double scale = std::min(static_cast<double>(page.width()) / client.width(),
                                  static_cast<double>(page.height()) / client.height());
    painter.save();
    painter.translate(page.topLeft());
    painter.scale(scale, scale);
    painter.setClipRect(QRect(QPoint(0, 0), client));
    bPrinting = 1;
    platform::DC dc(painter);
    Paint(dc, false, QRect(QPoint(0, 0), client));
    bPrinting = 0;
    painter.restore();
  });
}

void TXLAWindow::CmPrinterSetup() {
  if (HelpModeTest()) return;
  // Before the first print there is no printer whose settings could be changed.
  if (!pPrinter) return;
  pPrinter->Setup("Print Setup");
}
