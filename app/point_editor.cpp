// The point editor beside a clicked data point: "edit %s?", "delete %s?" and "cancel", with a
// circle on the point, and the second column "delete point?" / "-> notepad?".
//
// Its opening and the actions of editing and deleting join here with the editor's own work
// (app/point_editor.h records those calls); what is built is how the editor closes, which the keys
// and the left button need (any character closes it as its "cancel" does).

#include "app/point_editor.h"

#include <string>

#include "app/globals.h"
#include "app/txla_window.h"
#include "platform/core/interrupt.h"
#include "plot/screen_button.h"
#include "scandata/globals.h"

namespace {

// Puts back the pixels under the button and deletes it.
void RemoveButton(platform::DrawingSurface& window, CScreenButton*& button) {
  if (!button) return;
  button->RestoreBackground(window);
  delete button;
  button = nullptr;
}

}  // namespace

std::vector<std::string> asPointEditorCalls;

void TXLAWindow::OnPointEditorButton(int which) {
  if (bDLSData) return;
  if (which == 0) {
    if (pPointCancelButton) pPointCancelButton->Show(*this);
    WaitSeconds(0.1f);
    ClosePointEditor();
    return;
  }
  asPointEditorCalls.push_back("OnPointEditorButton " + std::to_string(which));
}

void TXLAWindow::OpenPointEditor(int x, int y, int k) {
  asPointEditorCalls.push_back("OpenPointEditor " + std::to_string(x) + " " + std::to_string(y) + " " +
                               std::to_string(k));
}

void TXLAWindow::OnPointActionButton(int which) {
  asPointEditorCalls.push_back("OnPointActionButton " + std::to_string(which));
}

void TXLAWindow::ClosePointEditor() {
  if (bDLSData) return;
  nPointEditScan = 0;
  RemoveButton(*this, pDeleteScanButton);
  // Restoring "edit %s?" also erases the circle on the point.
  RemoveButton(*this, pEditScanButton);
  DestroyPointActionButtons();
  RemoveButton(*this, pPointCancelButton);
}

void TXLAWindow::DestroyPointActionButtons() {
  RemoveButton(*this, pDeletePointButton);
  RemoveButton(*this, pNotepadButton);
}
