// The 46 layouts of the parameter dialog as the user sees them: each joins the transfer buffer's
// bindings and keeps every one of the 55 controls; rendered by the real dialog on the offscreen
// platform at its own size, no two controls overlap, no text is cut, and the dialog fits on a
// screen.  A few representative layouts are saved under the build folder (test-images) for a
// person to look at.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <set>

#include "app/params_box.h"
#include "fit/params_transfer.h"
#include "platform/core/program_paths.h"
#include "platform/qt/qt_services.h"
#include "resources/params_dialogs.h"
#include "tests/testkit/testkit.h"

namespace {

TEST(ParamsDialogLayouts, EveryLayoutJoinsTheBufferAndKeepsAllItsControlsInOrder) {
  const std::vector<int> ids = ParamsDialogResourceIds();
  EXPECT_EQ(ids.size(), 46u);
  EXPECT_EQ(ParamsDialogResource(999), nullptr);
  std::vector<int> order;
  for (int id = 401; id <= 431; ++id) order.push_back(id);
  order.push_back(455);
  for (int id = 432; id <= 454; ++id) order.push_back(id);
  for (int id : ids) {
    SCOPED_TRACE(id);
    const platform::DialogResource* layout = ParamsDialogResource(id);
    ASSERT_NE(layout, nullptr);
    ParamsTransferBuffer buffer;
    InitParamsTransfer(buffer);
    platform::ParamDialog dialog;
    ASSERT_EQ(platform::BuildParamDialog(*layout, ParamsBindings(), buffer, &dialog),
              platform::kParamDialogBuilt);
    std::vector<int> data;
    int shown = 0;
    for (const platform::ParamControl& c : dialog.controls) {
      if (c.kind == platform::ParamControl::Kind::Static) continue;
      data.push_back(c.id);
      if (!c.hidden) ++shown;
      // A shown check box or radio button says what it is.
      if (!c.hidden && c.kind != platform::ParamControl::Kind::Edit) {
        EXPECT_FALSE(c.label.empty()) << c.id;
      }
    }
    EXPECT_EQ(data, order);
    EXPECT_GT(shown, 0);
  }
}

// The leaf widgets the user sees, in the dialog's coordinates.
struct Shown {
  QString name;
  QRect rect;
  QWidget* widget;
};
std::vector<Shown> VisibleControls(QWidget* dialog) {
  std::vector<Shown> out;
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(dialog)) continue;
    if (!qobject_cast<QLabel*>(w) && !qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractButton*>(w))
      continue;
    const QString name = w->objectName().isEmpty() ? w->parentWidget()->objectName() : w->objectName();
    out.push_back({name, QRect(w->mapTo(dialog, QPoint(0, 0)), w->size()), w});
  }
  return out;
}

// Every layout filled with values of the widths the program writes ("%.5f" of values up to
// 99999), as the real dialog shows them.
TEST(ParamsDialogView, EveryLayoutShowsItsControlsWithoutOverlapOrCutText) {
  const std::set<int> saved = {306, 892, 318, 320, 596, 888};
  platform::QtDialogHost host;
  for (int id : ParamsDialogResourceIds()) {
    SCOPED_TRACE(id);
    ParamsTransferBuffer buffer;
    InitParamsTransfer(buffer);
    for (char* text :
         {buffer.sz405, buffer.sz406, buffer.sz407, buffer.sz412, buffer.sz413, buffer.sz414, buffer.sz419,
          buffer.sz420, buffer.sz421, buffer.sz426, buffer.sz427, buffer.sz428, buffer.sz433, buffer.sz435,
          buffer.sz437, buffer.sz438, buffer.sz439, buffer.sz440, buffer.sz443})
      std::snprintf(text, kParamsEditSize, "%.5f", 12345.6789);
    platform::ParamDialog dialog = TParamsBox(id, buffer);
    QSize size;
    std::vector<std::string> problems;
    QString caption;
    testkit::WhenModalOpens([&](QWidget* w) {
      w->resize(w->sizeHint());
      testkit::ProcessEvents();
      size = w->size();
      caption = w->windowTitle();
      if (saved.count(id))
        testkit::SaveImage(w->grab().toImage(), "params-dialog-" + std::to_string(id) + ".png");
      const std::vector<Shown> controls = VisibleControls(w);
      for (const Shown& c : controls) {
        const QSize hint = c.widget->sizeHint();
        if (c.rect.width() < hint.width() || c.rect.height() < hint.height())
          problems.push_back("cut: " + c.name.toStdString());
        if (auto* edit = qobject_cast<QLineEdit*>(c.widget)) {
          // The number shows whole.
          if (edit->fontMetrics().horizontalAdvance(edit->text()) > edit->width() - 6)
            problems.push_back("number cut: " + c.name.toStdString());
        }
      }
      for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j)
          if (controls[i].rect.intersects(controls[j].rect))
            problems.push_back("overlap: " + controls[i].name.toStdString() + " " +
                               controls[j].name.toStdString());
      testkit::ButtonWithText(w, "Cancel")->click();
    });
    EXPECT_EQ(host.paramDialog(dialog), platform::IDCANCEL);
    EXPECT_EQ(caption.toStdString(), dialog.title);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_LE(size.width(), 1400);
    EXPECT_LE(size.height(), 1000);
  }
}

// The c(s,ff0) plot choices are one choice: choosing one clears the others.
TEST(ParamsDialogView, PlotChoicesOfSizeAndShapeExcludeEachOther) {
  platform::QtDialogHost host;
  ParamsTransferBuffer buffer;
  InitParamsTransfer(buffer);
  buffer.st445 = 1;
  buffer.st429 = buffer.st430 = buffer.st442 = buffer.st446 = 0;
  for (char* text :
       {buffer.sz405, buffer.sz406, buffer.sz407, buffer.sz412, buffer.sz413, buffer.sz414, buffer.sz419,
        buffer.sz420, buffer.sz421, buffer.sz426, buffer.sz427, buffer.sz428, buffer.sz433, buffer.sz435,
        buffer.sz437, buffer.sz438, buffer.sz439, buffer.sz440, buffer.sz443})
    std::snprintf(text, kParamsEditSize, "1");
  platform::ParamDialog dialog = TParamsBox(596, buffer);
  testkit::WhenModalOpens([&](QWidget* w) {
    w->findChild<QRadioButton*>("control446")->click();
    testkit::ButtonWithText(w, "OK")->click();
  });
  EXPECT_EQ(host.paramDialog(dialog), platform::IDOK);
  EXPECT_EQ(buffer.st446, 1u);
  EXPECT_EQ(buffer.st445, 0u);
}

}  // namespace

namespace {

// Layout 588 names the file of the M(s) table where the program reads it; the headings of other
// layouts keep their own texts.
TEST(ParamsDialogView, TheMsTableTextNamesTheProgramsTableFile) {
  const std::string previous = szMofsFile;
  szMofsFile = "/opt/ravlen/mofs.dat";
  ParamsTransferBuffer buffer;
  InitParamsTransfer(buffer);
  platform::ParamDialog table = TParamsBox(588, buffer);
  platform::ParamDialog reacting = TParamsBox(318, buffer);
  szMofsFile = previous;
  ASSERT_NE(table.find(kMofsTableTextId), nullptr);
  EXPECT_EQ(table.find(kMofsTableTextId)->label, "M(s) (kDa/S) in /opt/ravlen/mofs.dat");
  std::vector<std::string> headings;
  for (const platform::ParamControl& c : reacting.controls)
    if (c.kind == platform::ParamControl::Kind::Static) headings.push_back(c.label);
  EXPECT_EQ(headings,
            (std::vector<std::string>{"Component A", "Component B", "Complex AB", "Interaction Parameters"}));
}

}  // namespace
