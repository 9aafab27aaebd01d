// The real dialog "Tools For Fitting Fluorescence AUC data" on the offscreen platform: the four
// visible groups with their controls showing the buffer, nothing of the Johnston-Ogston group on
// screen (it stays in the buffer); the rendering is saved under the build folder (test-images) for a person
// to look at.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>

#include "fit/flotools_transfer.h"
#include "fit/globals.h"
#include "platform/qt/qt_services.h"
#include "tests/testkit/testkit.h"

namespace {

TEST(FloToolsDialogView, ShowsTheVisibleGroupsWithTheBuffersValues) {
  const float factor = xRadialMagFactor, limit = xPhotophysicsLimit;
  const std::uint8_t shadow = bExcitationShadow;
  xRadialMagFactor = 1.02f;
  xPhotophysicsLimit = 0.8f;
  bExcitationShadow = 1;
  FloToolsTransferBuffer buffer;
  ClearFloToolsTransfer(buffer);
  FillFloToolsTransfer(buffer);
  xRadialMagFactor = factor;
  xPhotophysicsLimit = limit;
  bExcitationShadow = shadow;

  platform::ParamDialog d = FloToolBox(buffer);
  platform::QtDialogHost host;
  int visible = 0, hidden = 0;
  QString gradient, level, limitBox, title;
  bool shadowChecked = false;
  testkit::WhenModalOpens([&](QWidget* w) {
    w->resize(w->sizeHint());
    testkit::SaveImage(w->grab().toImage(), "flotools-916.png");
    title = w->windowTitle();
    for (const platform::ParamControl& c : d.controls) {
      QWidget* control = w->findChild<QWidget*>(QString("control%1").arg(c.id));
      if (control && control->isVisibleTo(w)) (c.hidden ? hidden : visible) += 1;
    }
    gradient = w->findChild<QLineEdit*>("control612")->text();
    auto* levelEdit = w->findChild<QLineEdit*>("control450");
    level = levelEdit->text();
    for (QWidget* p = levelEdit; p; p = p->parentWidget())
      if (auto* box = qobject_cast<QGroupBox*>(p)) limitBox = box->title();
    shadowChecked = w->findChild<QAbstractButton*>("control623")->isChecked();
    testkit::ButtonWithText(w, "Cancel")->click();
  });
  EXPECT_EQ(host.paramDialog(d), platform::IDCANCEL);
  EXPECT_EQ(title, "Tools For Fitting Fluorescence AUC data");
  EXPECT_EQ(visible, 23);
  EXPECT_EQ(hidden, 0);
  EXPECT_EQ(gradient, "1.0200");
  EXPECT_EQ(level, "80.000");
  EXPECT_EQ(limitBox, "Temporal Signal Change");
  EXPECT_TRUE(shadowChecked);
}

}  // namespace
