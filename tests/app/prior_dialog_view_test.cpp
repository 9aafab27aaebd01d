// The real dialog "Generate Prior Probability From Peaks" on the offscreen platform: the ten peak
// rows under their column titles with the texts of the buffer, the prior's switches, and the
// file's name shown but not editable; the rendering is saved under the build folder (test-images)
// for a person to look at.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>

#include "distrib/globals.h"
#include "distrib/prior_params_transfer.h"
#include "distrib/priors.h"
#include "platform/qt/qt_services.h"
#include "tests/testkit/testkit.h"

namespace {

TEST(PriorDialogView, ShowsThePeakRowsAndTheSwitches) {
  for (int k = 1; k <= 10; ++k) ClearPriorPeak(k);
  aPriorPeakLocation[1] = 4.3, aPriorPeakWidth[1] = 0, aPriorPeakAmplitude[1] = 0.5;
  aPriorPeakLocation[2] = 6.5, aPriorPeakWidth[2] = 0.2, aPriorPeakAmplitude[2] = 0.25;
  PriorParamsTransferBuffer buffer;
  InitPriorParamsBoxBuffer(buffer);
  FillPriorParamsTransfer(buffer);
  for (int k = 1; k <= 10; ++k) ClearPriorPeak(k);

  platform::ParamDialog d = TMCDPriorParamsBox(buffer);
  platform::QtDialogHost host;
  QString title, location2, width2, file;
  bool row2 = false, row3 = true, fileEditable = true;
  QStringList labels;
  testkit::WhenModalOpens([&](QWidget* w) {
    w->resize(w->sizeHint());
    testkit::SaveImage(w->grab().toImage(), "prior-776.png");
    title = w->windowTitle();
    location2 = w->findChild<QLineEdit*>("control789")->text();
    width2 = w->findChild<QLineEdit*>("control799")->text();
    row2 = w->findChild<QAbstractButton*>("control779")->isChecked();
    row3 = w->findChild<QAbstractButton*>("control780")->isChecked();
    auto* name = w->findChild<QLineEdit*>("control777");
    file = name->text();
    fileEditable = name->isEnabled() && !name->isReadOnly();
    for (QLabel* l : w->findChildren<QLabel*>()) labels << l->text();
    testkit::ButtonWithText(w, "Cancel")->click();
  });
  EXPECT_EQ(host.paramDialog(d), platform::IDCANCEL);
  EXPECT_EQ(title, "Generate Prior Probability From Peaks");
  EXPECT_EQ(location2, "6.500 ");
  EXPECT_EQ(width2, "0.200 ");
  EXPECT_TRUE(row2);
  EXPECT_FALSE(row3);
  EXPECT_EQ(file, "no filename selected");
  EXPECT_FALSE(fileEditable);
  for (const char* column : {"Location (S)", "Width (S) (>= 0)", "Amplitude  (0.01 - 100)"})
    EXPECT_TRUE(labels.contains(column)) << column;
}

}  // namespace
