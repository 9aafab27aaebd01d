// Menus and keys of the frame window as the user meets them: commands that appear twice in a
// menu, the texts a menu shows, and the keys that reach accelerators, menu mnemonics and the menu
// bar, sent as real key events.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "platform/core/computation_state.h"
#include "platform/core/interrupt.h"
#include "platform/core/keys.h"
#include "platform/qt/frame_window.h"
#include "tests/testkit/testkit.h"

namespace {

using platform::kMenuPopup;
using platform::kMenuSeparator;

class KeyWindow : public platform::FrameWindow {
 public:
  KeyWindow() : FrameWindow("keys") {
    resize(700, 500);
    show();
    centralWidget()->setFocus();
  }
  std::vector<unsigned> keys;

 protected:
  void EvKeyDown(unsigned key, unsigned, unsigned) override { keys.push_back(key); }
};

// The open popup menu, or null.
QMenu* OpenPopup() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

void ClosePopups() {
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  testkit::ProcessEvents();
}

}  // namespace

// A command listed twice (as in the Statistics and Calculator menus) is one command: both copies
// follow its mark and enabled state, both send it, and deleting it removes both.
TEST(MenuCopies, EveryCopyOfACommandIsTracked) {
  const platform::MenuTable table = {
      {0, 0, "Statistics", kMenuPopup},        {1, 272, "calculate variance ratio", 0},
      {1, 296, "Monte-Carlo", 0},              {0, 0, "Calculator", kMenuPopup},
      {1, 276, "calculate s(M)", 0},           {1, 0, "", kMenuSeparator},
      {1, 272, "calculate variance ratio", 0},
  };
  KeyWindow w;
  w.SetMenuTable(table);
  ASSERT_EQ(w.ActionsFor(272).size(), 2u);
  int runs = 0;
  w.BindCommand(272, [&] { ++runs; });
  for (QAction* copy : w.ActionsFor(272)) copy->trigger();
  EXPECT_EQ(runs, 2);

  w.EnableMenuItem(272, false);
  w.CheckMenuItem(272, true);
  for (QAction* copy : w.ActionsFor(272)) {
    EXPECT_FALSE(copy->isEnabled());
    EXPECT_TRUE(copy->isChecked());
  }
  EXPECT_EQ(testkit::MenuCommandItems(w.menuBar()->actions()).size(), 4u);
  EXPECT_TRUE(w.DeleteMenuItem(272));
  EXPECT_FALSE(w.HasMenuItem(272));
  EXPECT_EQ(testkit::MenuCommandItems(w.menuBar()->actions()).size(), 2u);
}

// A literal '&' is shown as '&'; shortcut hints go to the right-aligned shortcut column in the
// desktop's form, also when the text has no tab before them.  The menu model keeps the texts of
// the table.
TEST(MenuTexts, AmpersandsAndShortcutHintsShowAsTheDesktopShowsThem) {
  struct Case {
    const char* table;
    const char* shown;
  };
  const Case cases[] = {
      {"Set fit limits for meniscus & bottom", "Set fit limits for meniscus && bottom"},
      {"Corrections for &Buffer Sedimentation", "Corrections for &Buffer Sedimentation"},
      {"&Load New Files\t^L", "&Load New Files\tCtrl+L"},
      {"Copy Screenshot \t^C", "Copy Screenshot\tCtrl+C"},
      {"Show Last Fit Info Again \t^o", "Show Last Fit Info Again\tCtrl+O"},
      {"Lamm Equation Parameters\talt-G", "Lamm Equation Parameters\tAlt+G"},
      {"&Run speed profile ^R", "&Run speed profile\tCtrl+R"},
      {"load parameter file ", "load parameter file"},
      {"Keyboard Shortcuts\tF1", "Keyboard Shortcuts\tF1"},
      {"toggle intensity <-> field autocorrelation fct", "toggle intensity <-> field autocorrelation fct"},
  };
  platform::MenuTable table = {{0, 0, "&Run", kMenuPopup}};
  int id = 100;
  for (const Case& c : cases) {
    EXPECT_EQ(platform::FrameWindow::MenuDisplayText(c.table).toStdString(), c.shown) << c.table;
    table.push_back({1, id++, c.table, 0});
  }
  KeyWindow w;
  w.SetMenuTable(table);
  id = 100;
  for (const Case& c : cases) {
    EXPECT_EQ(w.ActionFor(id)->text().toStdString(), c.shown);
    EXPECT_EQ(w.MenuItemText(id), c.table);
    ++id;
  }
  const platform::MenuTable model = w.MenuModel();
  ASSERT_EQ(model.size(), table.size());
  for (std::size_t i = 0; i < model.size(); ++i) EXPECT_EQ(model[i].text, table[i].text);

  // The popup as the user sees it (saved for a look).
  w.menuBar()->setActiveAction(w.menuBar()->actions()[0]);
  testkit::ProcessEvents();
  ASSERT_NE(OpenPopup(), nullptr);
  testkit::SaveImage(OpenPopup()->grab().toImage(), "menu_texts.png");
  ClosePopups();
}

// The accelerator wins over a menu mnemonic of the same key, every time; a mnemonic shared by two
// menu-bar entries always opens the first; F10 and a lone Alt reach the menu bar.
TEST(MenuKeys, AcceleratorWinsOverMnemonicAndMenuBarKeysReachTheMenu) {
  const platform::MenuTable table = {
      {0, 0, "&Data", kMenuPopup},     {1, 200, "&Load New Files\t^L", 0},
      {0, 0, "M&odel", kMenuPopup},    {1, 198, "Non-Interacting Discrete Species", 0},
      {0, 212, "&Parameters", 0},      {0, 0, "&Generate", kMenuPopup},
      {1, 214, "Single", 0},           {0, 0, "&Options", kMenuPopup},
      {1, 611, "Lamm Equation Parameters\talt-G", 0},
  };
  KeyWindow w;
  w.SetMenuTable(table);
  w.SetAccelerators({{'G', platform::kAccelAlt, 611}, {'L', platform::kAccelControl, 200}});
  int lamm = 0, load = 0, parameters = 0;
  w.BindCommand(611, [&] { ++lamm; });
  w.BindCommand(200, [&] { ++load; });
  w.BindCommand(212, [&] { ++parameters; });
  QWidget* client = w.centralWidget();
  testkit::ProcessEvents();

  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(client, Qt::Key_G, Qt::AltModifier);
    testkit::ProcessEvents();
    EXPECT_EQ(lamm, i + 1);
    EXPECT_EQ(OpenPopup(), nullptr);  // the Generate menu stays closed
  }
  QTest::keyClick(client, Qt::Key_L, Qt::ControlModifier);
  EXPECT_EQ(load, 1);

  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(client, Qt::Key_O, Qt::AltModifier);
    testkit::ProcessEvents();
    ASSERT_NE(OpenPopup(), nullptr) << i;
    EXPECT_EQ(OpenPopup()->title().toStdString(), "M&odel") << i;
    ClosePopups();
    client->setFocus();
  }
  QTest::keyClick(client, Qt::Key_D, Qt::AltModifier);
  testkit::ProcessEvents();
  ASSERT_NE(OpenPopup(), nullptr);
  EXPECT_EQ(OpenPopup()->title().toStdString(), "&Data");
  ClosePopups();
  client->setFocus();
  // A command on the bar runs at its mnemonic.
  QTest::keyClick(client, Qt::Key_P, Qt::AltModifier);
  EXPECT_EQ(parameters, 1);

  QTest::keyClick(client, Qt::Key_F10);
  testkit::ProcessEvents();
  ASSERT_NE(OpenPopup(), nullptr);
  EXPECT_EQ(OpenPopup()->title().toStdString(), "&Data");
  ClosePopups();
  client->setFocus();

  // Alt pressed and released alone: the menu bar takes the keyboard, the first entry highlighted,
  // and Down opens it.
  QTest::keyPress(client, Qt::Key_Alt);
  QTest::keyRelease(client, Qt::Key_Alt, Qt::AltModifier);
  testkit::ProcessEvents();
  EXPECT_TRUE(w.menuBar()->hasFocus());
  QTest::keyClick(w.menuBar(), Qt::Key_Down);
  testkit::ProcessEvents();
  ASSERT_NE(OpenPopup(), nullptr);
  EXPECT_EQ(OpenPopup()->title().toStdString(), "&Data");
  ClosePopups();
  // Of these keys only the modifier keys themselves reached the window's key handler.
  for (unsigned key : w.keys)
    EXPECT_TRUE(key == static_cast<unsigned>(platform::VK_MENU) || key == static_cast<unsigned>(platform::VK_CONTROL))
        << key;
}

// While a computation runs, menu keys are held back like every other command, and as keys they
// ask the computation to stop.
TEST(MenuKeys, MenuKeysAreHeldBackWhileAComputationRuns) {
  const platform::MenuTable table = {{0, 0, "&Data", kMenuPopup}, {1, 200, "Load", 0}};
  KeyWindow w;
  w.SetMenuTable(table);
  w.SetAccelerators({{'G', platform::kAccelAlt, 611}});
  int lamm = 0;
  w.BindCommand(611, [&] { ++lamm; });
  bStopRequest = 0;
  w.BindCommand(213, [&] {
    bComputing = 1;
    QTest::keyClick(w.centralWidget(), Qt::Key_G, Qt::AltModifier);
    QTest::keyClick(w.centralWidget(), Qt::Key_D, Qt::AltModifier);
    QTest::keyClick(w.centralWidget(), Qt::Key_F10);
    bComputing = 0;
  });
  w.SendCommand(213);
  testkit::ProcessEvents();
  EXPECT_EQ(lamm, 0);
  EXPECT_EQ(OpenPopup(), nullptr);
  EXPECT_EQ(w.HeldBackCount(), 3);
  EXPECT_EQ(bStopRequest.load(), 1);
  bStopRequest = 0;
}

// While another command runs (a button flash), menu keys wait for its end, as every input does.
TEST(MenuKeys, MenuKeysDuringAnotherCommandActAfterIt) {
  const platform::MenuTable table = {{0, 0, "&Data", kMenuPopup}, {1, 200, "Load", 0}};
  KeyWindow w;
  w.SetMenuTable(table);
  w.SetAccelerators({{'G', platform::kAccelAlt, 611}});
  std::vector<std::string> log;
  w.BindCommand(611, [&] { log.push_back("lamm"); });
  w.BindCommand(213, [&] {
    log.push_back("flash begins");
    QTest::keyClick(w.centralWidget(), Qt::Key_G, Qt::AltModifier);
    QTest::keyClick(w.centralWidget(), Qt::Key_F10);
    log.push_back("flash ends");
  });
  w.SendCommand(213);
  testkit::ProcessEvents();
  EXPECT_EQ(log, (std::vector<std::string>{"flash begins", "flash ends", "lamm"}));
  ASSERT_NE(OpenPopup(), nullptr);
  EXPECT_EQ(OpenPopup()->title(), "&Data");
  EXPECT_EQ(w.HeldBackCount(), 0);
  ClosePopups();
}

namespace {

// The widget that gets the next key: the open popup, else the one with the keyboard.
QWidget* KeyTarget(KeyWindow& w) {
  if (QWidget* popup = QApplication::activePopupWidget()) return popup;
  if (QWidget* focus = QApplication::focusWidget()) return focus;
  return w.centralWidget();
}

void Key(KeyWindow& w, Qt::Key key) {
  QTest::keyClick(KeyTarget(w), key);
  testkit::ProcessEvents();
}

const platform::MenuTable kBarWithCommands = {
    {0, 0, "&Data", kMenuPopup},
    {1, 200, "&Load New Files\t^L", 0},
    {0, 0, "M&odel", kMenuPopup},
    {1, 198, "Non-Interacting Discrete Species", 0},
    {0, 212, "&Parameters", 0},
    {0, 213, "&Run", 0},
    {0, 214, "&Fit", 0},
    {0, 0, "&Generate", kMenuPopup},
    {1, 215, "Single", 0},
    {0, 0, "&Help", kMenuPopup},
    {1, 216, "Keyboard Shortcuts\tF1", 0},
};

}  // namespace

// Left and Right pass along the whole bar, over the commands placed directly on it as over the
// menus, opening each menu they reach and wrapping at the ends; Enter or Down sends a command of
// the bar; Esc leaves the bar, also from a command, and so does a click in the client area.  No
// key of the walk reaches the window's own key handler.
TEST(MenuKeys, LeftAndRightWalkTheWholeBarAcrossItsCommands) {
  KeyWindow w;
  w.SetMenuTable(kBarWithCommands);
  std::vector<int> sent;
  for (int id : {212, 213, 214, 215, 216, 200, 198}) w.BindCommand(id, [&sent, id] { sent.push_back(id); });
  testkit::ProcessEvents();
  const QList<QAction*> bar = w.menuBar()->actions();

  for (Qt::Key direction : {Qt::Key_Right, Qt::Key_Left}) {
    SCOPED_TRACE(direction == Qt::Key_Right ? "right" : "left");
    w.centralWidget()->setFocus();
    Key(w, Qt::Key_F10);
    std::vector<std::string> reached;
    for (int step = 0; step <= bar.size(); ++step) {
      QAction* active = w.menuBar()->activeAction();
      ASSERT_NE(active, nullptr) << step;
      reached.push_back(active->text().toStdString());
      // A menu that is reached is open; a command is only highlighted.
      if (active->menu()) {
        EXPECT_EQ(OpenPopup(), active->menu()) << reached.back();
      } else {
        EXPECT_EQ(OpenPopup(), nullptr) << reached.back();
      }
      Key(w, direction);
    }
    const std::vector<std::string> right = {"&Data", "M&odel",    "&Parameters", "&Run",
                                            "&Fit",  "&Generate", "&Help",       "&Data"};
    std::vector<std::string> expected = right;
    if (direction == Qt::Key_Left)
      expected = {"&Data", "&Help", "&Generate", "&Fit", "&Run", "&Parameters", "M&odel", "&Data"};
    EXPECT_EQ(reached, expected);
    ClosePopups();
    Key(w, Qt::Key_Escape);
    EXPECT_EQ(w.menuBar()->activeAction(), nullptr);
  }
  EXPECT_TRUE(sent.empty());

  // From a menu to the command beside it, and Esc there leaves the bar without sending it.
  w.centralWidget()->setFocus();
  QTest::keyClick(w.centralWidget(), Qt::Key_O, Qt::AltModifier);
  testkit::ProcessEvents();
  Key(w, Qt::Key_Right);
  ASSERT_NE(w.menuBar()->activeAction(), nullptr);
  EXPECT_EQ(w.menuBar()->activeAction()->text(), "&Parameters");
  Key(w, Qt::Key_Escape);
  EXPECT_EQ(w.menuBar()->activeAction(), nullptr);
  EXPECT_EQ(OpenPopup(), nullptr);
  w.keys.clear();
  Key(w, Qt::Key_Right);  // the window's again
  EXPECT_EQ(w.keys, (std::vector<unsigned>{static_cast<unsigned>(platform::VK_RIGHT)}));
  EXPECT_TRUE(sent.empty());

  // Enter and Down send the highlighted command once; the bar is left.
  for (Qt::Key send : {Qt::Key_Return, Qt::Key_Down}) {
    QTest::keyClick(w.centralWidget(), Qt::Key_O, Qt::AltModifier);
    testkit::ProcessEvents();
    Key(w, Qt::Key_Right);
    Key(w, Qt::Key_Right);  // Run
    Key(w, send);
    EXPECT_EQ(w.menuBar()->activeAction(), nullptr);
  }
  EXPECT_EQ(sent, (std::vector<int>{213, 213}));

  // A click in the client area leaves a highlighted command.
  QTest::keyClick(w.centralWidget(), Qt::Key_O, Qt::AltModifier);
  testkit::ProcessEvents();
  Key(w, Qt::Key_Right);
  ASSERT_NE(w.menuBar()->activeAction(), nullptr);
  testkit::Click(w, QPoint(200, 200));
  testkit::ProcessEvents();
  EXPECT_EQ(w.menuBar()->activeAction(), nullptr);
  EXPECT_EQ(sent.size(), 2u);
}
