// The real Qt dialogs behind the dialog host, driven on the offscreen platform: what the user
// types reaches the program, and the validation of parameter dialogs keeps bad entries out.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "platform/qt/qt_services.h"
#include "tests/testkit/testkit.h"

namespace {

using testkit::ButtonWithText;
using testkit::WhenModalOpens;

}  // namespace

TEST(QtDialogHost, QuestionBoxReturnsTheButtonPressedAndStripsTheBeep) {
  platform::QtDialogHost host;
  QString shownText;
  // The handler is registered before messageBox is called, because that call returns only once the
  // box has been answered from inside the handler.
  WhenModalOpens([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    // A failed ASSERT here leaves only the lambda, not the test body, so the click below is then
    // skipped.
    ASSERT_NE(box, nullptr);
    shownText = box->text();
    box->button(QMessageBox::No)->click();
  });
  platform::MessageRequest r;
  r.caption = "SET PREFERENCE";
  r.text = "\aPlay Sounds?";
  r.buttons = platform::Buttons::YesNo;
  EXPECT_EQ(host.messageBox(r), platform::IDNO);
  EXPECT_EQ(shownText, "Play Sounds?");
}

TEST(QtDialogHost, PromptFieldTakesAtMostItsCharactersAndCancelGivesNothing) {
  platform::QtDialogHost host;
  WhenModalOpens([](QWidget* w) {
    auto* edit = w->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    // Nineteen digits go in against the limit of 14 in the request below, so the result is cut
    // after the second 4.
    edit->setText("1234567890123456789");
    qobject_cast<QDialog*>(w)->accept();
  });
  auto text = host.prompt({"enter float", "s value", "0.500000", 14});
  // Stops the test before the dereference below if the accepted prompt gave no text.
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "12345678901234");

  WhenModalOpens([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
  EXPECT_FALSE(host.prompt({"enter float", "", "", 14}));
}

TEST(QtDialogHost, ParamDialogRefusesAnInvalidEntryAndWritesBackOnOk) {
  platform::QtDialogHost host;
  std::string grid = "1000";
  int check = 0;
  platform::ParamDialog d;
  d.title = "Lamm equation parameters";
  platform::ParamControl edit;
  edit.id = 101;
  edit.kind = platform::ParamControl::Kind::Edit;
  edit.label = "grid";
  // Both callbacks hold grid by reference, so it has to outlive every run of d.
  edit.get = [&] { return grid; };
  edit.set = [&](const std::string& s) { grid = s; };
  // Refuses an empty string and a leading minus: "-5" fails, "500" passes.
  edit.validate = [](const std::string& s) { return !s.empty() && s[0] != '-'; };
  d.controls.push_back(edit);
  platform::ParamControl box;
  box.id = 102;
  box.kind = platform::ParamControl::Kind::Check;
  box.label = "automatic";
  // The check box state travels as text, "1" or "0", and set turns it back into an int.
  box.get = [&] { return check ? "1" : "0"; };
  box.set = [&](const std::string& s) { check = s == "1"; };
  d.controls.push_back(box);

  bool invalidShown = false;
  WhenModalOpens([&](QWidget* w) {
    w->findChild<QLineEdit*>()->setText("-5");
    w->findChild<QCheckBox*>()->setChecked(true);
    // The warning about the entry is itself modal: answer it, then correct the entry.
    WhenModalOpens(
        [&, w](QWidget* warning) {
          invalidShown = qobject_cast<QMessageBox*>(warning) != nullptr &&
                         qobject_cast<QMessageBox*>(warning)->text() == "Invalid Entry";
          qobject_cast<QMessageBox*>(warning)->accept();
          w->findChild<QLineEdit*>()->setText("500");
          ButtonWithText(w, "OK")->click();
        },
        w);
    // The handler for the warning must be in place before this click, since the click is what gets
    // "-5" refused.
    ButtonWithText(w, "OK")->click();
  });
  EXPECT_EQ(host.paramDialog(d), platform::IDOK);
  EXPECT_TRUE(invalidShown);
  EXPECT_EQ(grid, "500");
  // The tick was set before the refusal and not repeated, so a 1 here shows that the refused OK
  // did not lose it.
  EXPECT_EQ(check, 1);

  // Second run of the same d: Cancel must drop the typed "250", leaving grid at the "500" stored
  // by the first run.
  WhenModalOpens([](QWidget* w) {
    w->findChild<QLineEdit*>()->setText("250");
    ButtonWithText(w, "Cancel")->click();
  });
  EXPECT_EQ(host.paramDialog(d), platform::IDCANCEL);
  EXPECT_EQ(grid, "500");
}
