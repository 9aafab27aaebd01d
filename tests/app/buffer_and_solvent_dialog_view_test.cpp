// The real dialogs "Buffer Mismatch" (572, 575) and "Inhomogeneous Solvent Parameters" (866) on the offscreen
// platform: every control of the layout is there and shows the buffer; the hidden excess-signal
// boxes are not shown.  The renderings are saved under the build folder (test-images), at the
// dialog's own size, for a person to look at.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>

#include "app/buffer_mismatch.h"
#include "app/commands/inhomogeneous_solvent_command.h"
#include "fit/globals.h"
#include "lammsystems/buffer_sed_transfer.h"
#include "lammsystems/densgrad_transfer.h"
#include "lammsystems/globals.h"
#include "platform/qt/qt_services.h"
#include "tests/testkit/core.h"
#include "tests/testkit/testkit.h"

namespace {

struct Seen {
  int controls = 0;
  bool hiddenShown = false;
  QString signal, grid, title;
  QSize size;
};

Seen Show(platform::ParamDialog& d, const char* image) {
  platform::QtDialogHost host;
  Seen seen;
  testkit::WhenModalOpens([&](QWidget* w) {
    w->resize(w->sizeHint());
    seen.size = w->size();
    seen.title = w->windowTitle();
    testkit::SaveImage(w->grab().toImage(), image);
    for (const platform::ParamControl& c : d.controls) {
      QWidget* control = w->findChild<QWidget*>(QString("control%1").arg(c.id));
      if (!control) continue;
      ++seen.controls;
      if ((c.id == 554 || c.id == 555) && control->isVisible()) seen.hiddenShown = true;
    }
    if (auto* e = w->findChild<QLineEdit*>("control560")) seen.signal = e->text();
    if (auto* e = w->findChild<QLineEdit*>("control851")) seen.grid = e->text();
    testkit::ButtonWithText(w, "Cancel")->click();
  });
  EXPECT_EQ(host.paramDialog(d), platform::IDCANCEL);
  return seen;
}

TEST(BufferAndSolventDialogView, BufferMismatchShowsItsValues) {
  testkit::GlobalsRestorer keep;
  keep.keep(xBufSignal, bBufSignalPositive, bFitMAndS);
  xBufSignal = 30, bBufSignalPositive = 0, bFitMAndS = 0;
  BufferSedTransferBuffer b;
  InitBufferSedTransfer(b);
  FillBufferSedDialog(b);
  platform::ParamDialog d = BufferSedBox(b);
  const Seen seen = Show(d, "buffer-mismatch-572.png");
  EXPECT_EQ(d.resourceName, "572");
  EXPECT_EQ(seen.controls, 17);  // the two hidden excess-signal boxes are not made
  EXPECT_FALSE(seen.hiddenShown);
  EXPECT_EQ(seen.signal, "-30.000 ");
  EXPECT_GT(seen.size.width(), 200);
  EXPECT_GT(seen.size.height(), 150);
}

TEST(BufferAndSolventDialogView, InhomogeneousSolventShowsItsValues) {
  testkit::GlobalsRestorer keep;
  keep.keep(nCosoluteGridChoice, xSolvatedVbar);
  nCosoluteGridChoice = 50;
  DensgradTransferBuffer b;
  InitDensgradTransfer(b);
  FillDensgradDialog(b);
  platform::ParamDialog d = DensgradBox(b);
  const Seen seen = Show(d, "inhomogeneous-solvent-866.png");
  EXPECT_EQ(seen.controls, 28);
  EXPECT_EQ(seen.grid, "50");
  EXPECT_EQ(seen.title, "Inhomogeneous Solvent Parameters");
}

}  // namespace
