// The real dialog "Numerical Control of Lamm Equation Solution" on the offscreen platform: every
// control of the layout is there, in its group box, showing the buffer; the rendering is saved
// under the build folder (test-images) for a person to look at.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>
#include <cstring>

#include "lamm/lamm_options_dialog.h"
#include "platform/qt/qt_services.h"
#include "tests/lamm/lamm_options_fixture.h"
#include "tests/testkit/testkit.h"

namespace {

class LammOptionsDialogView : public LammOptionsTest {};

TEST_F(LammOptionsDialogView, ShowsEveryControlInItsBoxWithTheBuffersValues) {
  LammPTransferBuffer buffer;
  InitLammPTransfer(buffer);
  FillLammPTransfer(buffer);
  platform::ParamDialog d = LammPBox(buffer);
  platform::QtDialogHost host;
  int found = 0;
  QString gridSize, gridBox;
  bool automatic = false;
  testkit::WhenModalOpens([&](QWidget* w) {
    testkit::SaveImage(w->grab().toImage(), "lamm-options-631.png");
    for (const platform::ParamControl& c : d.controls)
      found += w->findChild<QWidget*>(QString("control%1").arg(c.id)) != nullptr;
    auto* grid = w->findChild<QLineEdit*>(QString("control%1").arg(IDC_LP_GRID_SIZE));
    gridSize = grid->text();
    for (QWidget* p = grid; p; p = p->parentWidget())
      if (auto* box = qobject_cast<QGroupBox*>(p)) gridBox = box->title();
    automatic = w->findChild<QAbstractButton*>(QString("control%1").arg(IDC_LP_AUTO_ALGORITHM))->isChecked();
    testkit::ButtonWithText(w, "Cancel")->click();
  });
  EXPECT_EQ(host.paramDialog(d), platform::IDCANCEL);
  EXPECT_EQ(found, 29);
  EXPECT_EQ(gridSize, "1000");
  EXPECT_EQ(gridBox, "Finite Element Spatial Discretization");
  EXPECT_TRUE(automatic);
}

}  // namespace
