// Windows and dialogs on the screen: frames moved and shrunk onto the available area, dialogs
// bounded by it, and the size and folder in which a file dialog opens.

#include "platform/qt/screen_fit.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QTreeView>
#include <QVBoxLayout>
#include <chrono>
#include <fstream>

#include "platform/qt/frame_window.h"
#include "platform/qt/qt_services.h"
#include "tests/testkit/testkit.h"

namespace {

// Content that would like more room than the screen has, and can do with less.
class Roomy : public QWidget {
 public:
  QSize sizeHint() const override { return QSize(1500, 900); }
  QSize minimumSizeHint() const override { return QSize(100, 100); }
};

// Frames as the window manager put them on a 1600 x 1000 desktop with a 30-pixel panel on top, and
// where they belong.
TEST(ScreenFit, FramesAreMovedAndShrunkOntoTheAvailableArea) {
  const QRect available(0, 30, 1600, 970);
  struct Case {
    const char* what;
    QRect frame, fitted;
  };
  const Case cases[] = {
      {"inside stays", QRect(100, 100, 1000, 760), QRect(100, 100, 1000, 760)},
      {"bottom edge off the screen", QRect(300, 295, 1008, 760), QRect(300, 240, 1008, 760)},
      {"right edge off the screen", QRect(900, 100, 1008, 760), QRect(592, 100, 1008, 760)},
      {"above the panel", QRect(10, 0, 500, 400), QRect(10, 30, 500, 400)},
      {"taller than the screen", QRect(0, 295, 1200, 1400), QRect(0, 30, 1200, 970)},
      {"wider and taller", QRect(-50, -50, 2000, 1200), QRect(0, 30, 1600, 970)},
  };
  for (const Case& c : cases) {
    const QRect fitted = platform::FitFrameToScreen(c.frame, available);
    EXPECT_EQ(fitted, c.fitted) << c.what;
    EXPECT_TRUE(available.contains(fitted)) << c.what;
  }
}

// A main window larger than a 1280 x 800 screen, not shown yet: resized so that its frame (title
// and borders estimated) fits, and placed in the middle.  A dialog too large for the screen is
// bounded by it; one that fits keeps its size.
TEST(ScreenFit, WindowsAndDialogsFitTheScreen) {
  const QRect screen(0, 0, 1280, 800);
  platform::FrameWindow w("fit");
  w.SetClientSize(1400, 1000);
  platform::FitWindowToScreen(w, screen);
  const QRect frame(w.pos(), w.size().grownBy(QMargins(4, 32, 4, 4)));  // move() places the frame
  EXPECT_TRUE(screen.contains(frame))
      << frame.x() << "," << frame.y() << " " << frame.width() << " x " << frame.height();
  EXPECT_NEAR(frame.center().x(), screen.center().x(), 2);

  QDialog big;
  (new QVBoxLayout(&big))->addWidget(new Roomy);
  platform::FitDialogSizeToScreen(big, screen);
  EXPECT_LE(big.width() + 8, screen.width());
  EXPECT_LE(big.height() + 36, screen.height());

  QDialog small;
  new QVBoxLayout(&small);
  small.layout()->addWidget(new QLabel("a short question"));
  platform::FitDialogSizeToScreen(small, screen);
  const QSize natural = small.sizeHint();
  EXPECT_EQ(small.size(), natural.expandedTo(small.minimumSizeHint()));
}

TEST(ScreenFit, FileDialogsOpenLargeInTheFolderAskedForOrAtHome) {
  EXPECT_EQ(platform::FileDialogSize(QRect(0, 0, 1600, 1000)), QSize(900, 560));
  EXPECT_EQ(platform::FileDialogSize(QRect(0, 0, 800, 500)), QSize(800, 500));
  const testkit::TempFolder folder;
  EXPECT_EQ(platform::FileDialogFolder(folder.str()), folder.str());
  EXPECT_EQ(platform::FileDialogFolder(""), QDir::homePath().toStdString()) << "the first time";
  EXPECT_EQ(platform::FileDialogFolder(folder.file("gone")), QDir::homePath().toStdString());
}

// The file dialog as the dialog host shows it, at 900 x 560 on a folder of scans: the size, type
// and date columns are as wide as their titles and the entries in view (nothing in them is cut
// short), and together with the name column they fill the view, leaving no empty strip.
TEST(ScreenFit, FileDialogColumnsFitTheirContentsAndFillTheView) {
  const testkit::TempFolder folder;
  // The dialog keeps its header and side bar in the user's settings; here in the temporary folder.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QString::fromStdString(folder.file("settings")));
  const testkit::TempFolder scans;
  QDir(QString::fromStdString(scans.str())).mkdir("run7_interference_overnight");
  for (const auto& [name, bytes] :
       std::vector<std::pair<std::string, int>>{{"00001.RA1", 4000},
                                                {"00002.RA1", 250000},
                                                {"a_scan_file_with_a_long_name_00003.RI1", 1500000},
                                                {"speedsteps.txt", 90}}) {
    std::ofstream(scans.file(name)) << std::string(static_cast<std::size_t>(bytes), '1');
  }
  {
    QFileDialog dialog;
    platform::FileDialogRequest request;
    request.title = "select files";
    request.initialFolder = scans.str();
    request.multiSelect = true;
    platform::PrepareFileDialog(dialog, request);
    dialog.resize(900, 560);
    dialog.show();
    QTreeView* view = nullptr;
    for (QTreeView* v : dialog.findChildren<QTreeView*>())
      if (v->isVisible() && v->header()->count() >= 4) view = v;
    ASSERT_NE(view, nullptr) << "no detail view";
    // The folder is read by a thread of the dialog's model: wait for its five entries, with a
    // generous deadline that fails instead of hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (view->model()->rowCount(view->rootIndex()) < 5) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the folder was not read";
      testkit::ProcessEvents();
      QThread::msleep(5);
    }
    for (int i = 0; i < 20; ++i) testkit::ProcessEvents();
    testkit::SaveImage(dialog.grab().toImage(), "file_dialog_900x560.png");

    QHeaderView* header = view->header();
    const QFontMetrics titles(header->font());
    int total = 0;
    for (int column = 0; column < header->count(); ++column) {
      if (header->isSectionHidden(column)) continue;
      total += header->sectionSize(column);
      if (column == 0) continue;
      const QString title = view->model()->headerData(column, Qt::Horizontal).toString();
      EXPECT_GE(header->sectionSize(column), static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column))
          << title.toStdString();
      EXPECT_GT(header->sectionSize(column), titles.horizontalAdvance(title)) << title.toStdString();
    }
    EXPECT_GE(total, view->viewport()->width() - 1) << "empty strip right of the columns";
    EXPECT_LE(total, view->viewport()->width() + 1) << "columns beyond the view";
    EXPECT_GT(header->sectionSize(0), 300) << "the name column gets the room that is left";
  }
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                     QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

}  // namespace
