// The real dialog "Parameters For Optimizing Time To Equilibrium" on the offscreen platform, in its
// two layouts (942 in the Fenk build, 926 otherwise): every control is there, in its group box,
// inside the dialog at 1100 x 700, showing the buffer; the renderings are saved under the build
// folder (test-images) for a person to look at.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLineEdit>
#include <map>
#include <string>

#include "equilibrium/globals.h"
#include "equilibrium/time_to_eq_dialog.h"
#include "platform/qt/qt_services.h"
#include "tests/testkit/testkit.h"

namespace {

struct Layout {
  BuildMode mode;
  const char* image;
  const char* history;  // text of 924
};

TEST(TimeToEqDialogView, ShowsEveryControlInItsBoxInBothLayouts) {
  const std::map<int, QString> boxOf = {{639, "Run Parameters"},           {617, "EQ Criteria"},
                                        {643, "Optimization Parameters"},  {627, "Solution Column"},
                                        {412, "Sedimentation Parameters"}, {835, "Solvent"}};
  for (const Layout& layout :
       {Layout{BuildMode::Fenk, "time-to-eq-942.png", "continue rpm(t) history"},
        Layout{BuildMode::Analysis, "time-to-eq-926.png", "continue current rpm(t) history"}}) {
    testkit::BuildModeScope mode(layout.mode);
    SimAppEqTransferBuffer buffer;
    InitSimAppEqParamsBuffer(buffer);
    FillSimAppEqTransfer(buffer);
    platform::ParamDialog d = TimeToEQPBox(buffer);
    platform::QtDialogHost host;
    int found = 0, outside = 0;
    std::map<int, QString> boxes;
    QString finalRpm, viscosity, history, title;
    bool vbar2Enabled = true, useFf0 = false;
    testkit::WhenModalOpens([&](QWidget* w) {
      w->resize(1100, 700);
      const QImage image = w->grab().toImage();
      testkit::SaveImage(image, layout.image);
      title = w->windowTitle();
      for (const platform::ParamControl& c : d.controls) {
        auto* widget = w->findChild<QWidget*>(QString("control%1").arg(c.id));
        if (!widget) continue;
        ++found;
        const QRect r(widget->mapTo(w, QPoint(0, 0)), widget->size());
        if (!QRect(0, 0, image.width(), image.height()).contains(r)) ++outside;
        for (QWidget* p = widget; p; p = p->parentWidget())
          if (auto* box = qobject_cast<QGroupBox*>(p)) {
            boxes[c.id] = box->title();
            break;
          }
      }
      finalRpm = w->findChild<QLineEdit*>("control639")->text();
      viscosity = w->findChild<QLineEdit*>("control835")->text();
      vbar2Enabled = w->findChild<QLineEdit*>("control420")->isEnabled();
      useFf0 = w->findChild<QAbstractButton*>("control620")->isChecked();
      history = w->findChild<QAbstractButton*>("control924")->text();
      testkit::ButtonWithText(w, "Cancel")->click();
    });
    EXPECT_EQ(host.paramDialog(d), platform::IDCANCEL);
    EXPECT_EQ(title, "Parameters For Optimizing Time To Equilibrium");
    EXPECT_EQ(found, 36) << layout.image;  // 35 controls that transfer, and the loading note
    EXPECT_EQ(outside, 0) << layout.image;
    for (const auto& [id, box] : boxOf) EXPECT_EQ(boxes[id], box) << layout.image << " " << id;
    EXPECT_EQ(finalRpm, "15000");
    EXPECT_EQ(viscosity, QString::asprintf("%.6f", static_cast<double>(xViscosity) * 10));
    EXPECT_FALSE(vbar2Enabled);
    EXPECT_TRUE(useFf0);
    EXPECT_EQ(history, layout.history);
  }
}

}  // namespace
