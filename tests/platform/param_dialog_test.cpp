// Parameter dialogs declared as data: a resource table and a binding table joined by the builder,
// run by the scripted host and by the real Qt dialog.  The test dialog has what the program's
// dialogs need: a group box with two columns, a hidden field, a rule over two fields with its own
// box, a silent refusal, a button that does not close the dialog, and the caller's caption and
// sound for an invalid entry.

#include "platform/core/param_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <cstdlib>
#include <cstring>

#include "platform/core/prompts.h"
#include "platform/qt/qt_services.h"
#include "tests/testkit/testkit.h"

namespace {

using platform::ControlState;
using platform::IDCANCEL;
using platform::IDOK;

struct RangeBuffer {
  char szLow[15];
  char szHigh[15];
  char szSteps[15];  // hidden: kept and checked, never shown
  std::uint32_t stLog;
};

enum : int { kLow = 901, kHigh = 902, kSteps = 903, kLog = 904, kSuggest = 905, kHeading = 906 };

const platform::DialogResource& RangeResource() {
  static const platform::DialogResource r = [] {
    platform::DialogResource d;
    d.name = "900";
    d.title = "Grid Range";
    d.boxes = {{"Range", 0, 1}};
    d.controls = {
        platform::StaticControl(kHeading, "the grid of the distribution", 0, 0),
        platform::EditControl(kLow, "from", 0, 0, "Range"),
        platform::EditControl(kHigh, "to", 1, 0, "Range"),
        platform::EditControl(kSteps, "steps", 0, 1, "Range", ControlState::Hidden),
        platform::CheckControl(kLog, "logarithmic", 0, 1, "Range"),
        platform::ButtonControl(kSuggest, "from the data", 1, 1, "Range"),
    };
    return d;
  }();
  return r;
}

const platform::BindingTable<RangeBuffer>& RangeBindings() {
  static const platform::BindingTable<RangeBuffer> t{{
      platform::TextField(kLow, &RangeBuffer::szLow, IsNumber),
      platform::TextField(kHigh, &RangeBuffer::szHigh, IsNumber),
      platform::TextField(kSteps, &RangeBuffer::szSteps, IsNonNegativeNumber),
      platform::StateField(kLog, &RangeBuffer::stLog),
  }};
  return t;
}

class RangeDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&buffer, 0, sizeof buffer);
    std::strcpy(buffer.szLow, "0.1");
    std::strcpy(buffer.szHigh, "20");
    std::strcpy(buffer.szSteps, "100");
    ASSERT_EQ(platform::BuildParamDialog(RangeResource(), RangeBindings(), buffer, &dialog), 0);
    dialog.invalidCaption = "Input Error";
    dialog.invalidSound = [this] { ++sounds; };
    // The two-field rule, with its own box; a lower limit of exactly 0 is refused silently.
    dialog.canClose = [this](platform::ParamDialog&) {
      const double low = std::atof(buffer.szLow), high = std::atof(buffer.szHigh);
      if (low == 0) return false;
      if (low < high) return true;
      platform::MessageBox("Parameter Error", "the lower limit must lie below the upper limit");
      return false;
    };
    // "from the data" proposes an upper limit of ten times the lower one typed so far.
    dialog.onCommand = [this](int id, platform::ParamDialog&) {
      if (id != kSuggest) return;
      pressedWithLow = buffer.szLow;
      std::snprintf(buffer.szHigh, sizeof buffer.szHigh, "%g", 10 * std::atof(buffer.szLow));
    };
  }
  RangeBuffer buffer;
  platform::ParamDialog dialog;
  int sounds = 0;
  std::string pressedWithLow;
};

TEST_F(RangeDialog, BuilderJoinsTheTablesInTheResourcesOrder) {
  ASSERT_EQ(dialog.controls.size(), 6u);
  EXPECT_EQ(dialog.title, "Grid Range");
  EXPECT_EQ(dialog.resourceName, "900");
  const platform::ParamControl* steps = dialog.find(kSteps);
  ASSERT_NE(steps, nullptr);
  EXPECT_TRUE(steps->hidden);
  EXPECT_FALSE(steps->enabled);
  EXPECT_EQ(steps->maxChars, 14);
  EXPECT_EQ(dialog.find(kHigh)->column, 1);
  EXPECT_EQ(dialog.find(kHigh)->box, "Range");
  EXPECT_EQ(dialog.Values(),
            (std::map<int, std::string>{{kLow, "0.1"}, {kHigh, "20"}, {kSteps, "100"}, {kLog, "0"}}));
}

TEST_F(RangeDialog, TablesThatDoNotMatchAreReported) {
  platform::ParamDialog d;
  platform::BindingTable<RangeBuffer> extra = RangeBindings();
  extra.fields.push_back(platform::StateField(999, &RangeBuffer::stLog));
  EXPECT_EQ(platform::BuildParamDialog(RangeResource(), extra, buffer, &d),
            platform::kParamDialogUnknownField);
  platform::BindingTable<RangeBuffer> missing = RangeBindings();
  missing.fields.pop_back();
  EXPECT_EQ(platform::BuildParamDialog(RangeResource(), missing, buffer, &d),
            platform::kParamDialogUnboundControl);
  platform::BindingTable<RangeBuffer> wrong = RangeBindings();
  wrong.fields[0] = platform::StateField(kLow, &RangeBuffer::stLog);
  EXPECT_EQ(platform::BuildParamDialog(RangeResource(), wrong, buffer, &d),
            platform::kParamDialogKindMismatch);
}

TEST_F(RangeDialog, ScriptedRunKeepsTypedTextThroughAButtonAndTheRefusals) {
  testkit::ScriptedDialogHost host;
  host.answerParam({{kLow, "2"}, {kLog, "1"}}, IDOK, {kSuggest})  // the button, then OK: 2 < 20 closes
      .answerParam({}, IDOK);
  EXPECT_EQ(platform::dialogs().paramDialog(dialog), IDOK);
  EXPECT_EQ(pressedWithLow, "2");     // the button saw what was typed
  EXPECT_STREQ(buffer.szLow, "2");    // and the typed text survived it
  EXPECT_STREQ(buffer.szHigh, "20");  // the button's proposal
  EXPECT_EQ(buffer.stLog, 1u);
  EXPECT_STREQ(buffer.szSteps, "100");  // hidden: transferred unchanged
  EXPECT_FALSE(host.allAnswersUsed());  // the first answer closed the dialog
  host.clear();

  // A bad entry: the caller's caption and sound; then the two-field rule's own box; then silent
  // refusals; then a valid range closes.  Every refusal keeps the dialog open with what was typed:
  // the upper limit typed in the fourth answer is still there for the fifth.
  host.answerParam({{kLow, "x"}}, IDOK)
      .answerParam({{kLow, "50"}}, IDOK)
      .answerParam({{kLow, "0"}}, IDOK)
      .answerParam({{kHigh, "60"}}, IDOK)
      .answerParam({{kLow, "5"}}, IDOK);
  EXPECT_EQ(platform::dialogs().paramDialog(dialog), IDOK);
  EXPECT_TRUE(host.allAnswersUsed());
  std::vector<std::pair<std::string, std::string>> boxes;
  for (const testkit::Asked& a : host.asked())
    if (a.kind == testkit::Asked::Kind::Message) boxes.emplace_back(a.caption, a.text);
  EXPECT_EQ(boxes, (std::vector<std::pair<std::string, std::string>>{
                       {"Input Error", "Invalid Entry"},
                       {"Parameter Error", "the lower limit must lie below the upper limit"}}));
  EXPECT_EQ(sounds, 1);
  EXPECT_STREQ(buffer.szLow, "5");
  EXPECT_STREQ(buffer.szHigh, "60");
}

TEST_F(RangeDialog, HiddenFieldIsCheckedThoughNotShown) {
  testkit::ScriptedDialogHost host;
  std::strcpy(buffer.szSteps, "-3");
  host.answerParam({}, IDOK).answerParam({}, IDCANCEL);
  EXPECT_EQ(platform::dialogs().paramDialog(dialog), IDCANCEL);
  EXPECT_EQ(host.countContaining("Invalid Entry"), 1);
}

using testkit::WhenModalOpens;

QPushButton* Button(QWidget* dialog, const QString& text) { return testkit::ButtonWithText(dialog, text); }

QLineEdit* Edit(QWidget* dialog, int id) {
  return dialog->findChild<QLineEdit*>(QString("control%1").arg(id));
}

TEST_F(RangeDialog, RealDialogShowsColumnsInItsBoxHidesTheHiddenAndKeepsTypedText) {
  platform::QtDialogHost host;
  testkit::ScriptedDialogHost boxes;  // the two-field rule's own box goes through the installed host
  bool hiddenAbsent = false, invalidShown = false;
  QString highAfterButton;
  WhenModalOpens([&](QWidget* w) {
    testkit::SaveImage(w->grab().toImage(), "param-dialog-grid-range.png");
    hiddenAbsent = Edit(w, kSteps) == nullptr && Edit(w, kLow) && Edit(w, kHigh);
    Edit(w, kLow)->setText("3");
    Button(w, "from the data")->click();
    highAfterButton = Edit(w, kHigh)->text();
    Edit(w, kLow)->setText("x");
    WhenModalOpens(
        [&, w](QWidget* box) {
          auto* message = qobject_cast<QMessageBox*>(box);
          invalidShown =
              message && message->windowTitle() == "Input Error" && message->text() == "Invalid Entry";
          if (message) message->accept();
          // Back in the dialog, with the entry corrected.
          WhenModalOpens(
              [&](QWidget* again) {
                Edit(again, kLow)->setText("3");
                Button(again, "OK")->click();
              },
              box);
        },
        w);
    Button(w, "OK")->click();
  });
  EXPECT_EQ(host.paramDialog(dialog), IDOK);
  EXPECT_TRUE(hiddenAbsent);
  EXPECT_EQ(highAfterButton, "30");
  EXPECT_TRUE(invalidShown);
  EXPECT_EQ(sounds, 1);
  EXPECT_STREQ(buffer.szLow, "3");
  EXPECT_STREQ(buffer.szHigh, "30");
  EXPECT_STREQ(buffer.szSteps, "100");
}

// A control that spans columns covers them in the dialog's grid: a long check box above two
// columns of edits takes the width of both instead of widening the first.
TEST(ParamDialogSpan, AControlCoversTheColumnsItSpans) {
  struct Buffer {
    std::uint32_t stWide;
    char szLeft[15];
    char szRight[15];
  } buffer{};
  platform::DialogResource r;
  r.name = "910";
  r.title = "Spans";
  platform::ControlDef wide = platform::CheckControl(911, "a check box with a long label above both", 0, 0);
  wide.columnSpan = 2;
  r.controls = {wide, platform::EditControl(912, "", 0, 1), platform::EditControl(913, "", 1, 1)};
  const platform::BindingTable<Buffer> bindings{{platform::StateField(911, &Buffer::stWide),
                                                 platform::TextField(912, &Buffer::szLeft),
                                                 platform::TextField(913, &Buffer::szRight)}};
  platform::ParamDialog dialog;
  ASSERT_EQ(platform::BuildParamDialog(r, bindings, buffer, &dialog), 0);
  EXPECT_EQ(dialog.find(911)->columnSpan, 2);
  platform::QtDialogHost host;
  int wideRight = 0, rightEditRight = 0, leftEditRight = 0, wideLeft = 0;
  WhenModalOpens([&](QWidget* w) {
    w->resize(w->sizeHint());
    QWidget* check = w->findChild<QWidget*>("control911");
    wideLeft = check->mapTo(w, QPoint(0, 0)).x();
    wideRight = wideLeft + check->width();
    leftEditRight = Edit(w, 912)->mapTo(w, QPoint(Edit(w, 912)->width(), 0)).x();
    rightEditRight = Edit(w, 913)->mapTo(w, QPoint(Edit(w, 913)->width(), 0)).x();
    Button(w, "Cancel")->click();
  });
  EXPECT_EQ(host.paramDialog(dialog), IDCANCEL);
  EXPECT_GT(wideRight, leftEditRight);
  EXPECT_EQ(wideRight, rightEditRight);
}

}  // namespace
