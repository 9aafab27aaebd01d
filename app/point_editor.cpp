// The point editor beside a clicked data point: "edit %s?", "delete %s?" and "cancel", with a
// circle on the point, and the second column "delete point?" / "-> notepad?".
//
// Its opening and the actions of editing and deleting join here with the left button's point
// pick; what is built is how the editor closes, which the keys need (any character closes it as
// its "cancel" does).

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

void TXLAWindow::OnPointEditorButton(int which) {
  if (bDLSData) return;
  if (which == 0) {
    if (pPointCancelButton) pPointCancelButton->Show(*this);
    WaitSeconds(0.1f);
    ClosePointEditor();
  }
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
