// The progress line on the client area of a window of exact size: what an update draws, that a
// smaller value draws nothing, that the bar never passes its end, that removing it restores the
// pixels exactly, and that the progress of worker threads is drawn by the GUI thread.

#include "plot/progress_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/gui_thread.h"
#include "platform/core/worker_thread.h"
#include "platform/qt/frame_window.h"
#include "tests/testkit/testkit.h"

namespace {

const QColor kBar(255, 0, 0), kEmpty(200, 200, 200), kBlue(0, 100, 255);

class LineWindow : public platform::FrameWindow {
 public:
  LineWindow() : FrameWindow("progress") { SetClientSize(700, 500); }

 protected:
  void Paint(platform::DC& dc, bool, const QRect&) override {
    // A pattern under the line, so that restored pixels can be told from white.
    for (int x = 0; x < 700; x += 3) dc.FillRect(QRectF(x, 0, 1, 500), QColor(10 + x % 200, 90, 160));
  }
};

// Pixels of the bar's colour and of the empty line's colour in row y from x0 - 5 to x0 + 110.
std::pair<int, int> Count(const QImage& img, int x0, int y, QColor bar) {
  int b = 0, e = 0;
  for (int x = x0 - 5; x < x0 + 110; ++x) {
    b += img.pixelColor(x, y) == bar;
    e += img.pixelColor(x, y) == kEmpty;
  }
  return {b, e};
}

TEST(ProgressLine, PlaceThenRemoveLeavesThePixelsAsTheyWere) {
  LineWindow w;
  const QImage before = w.RenderClient();
  CProgressLine line;
  line.Place(w, 10, 10);
  EXPECT_EQ(w.RenderClient(), before) << "placing draws nothing";
  EXPECT_EQ(line.savedPixels.size(), QSize(103, 7));
  line.Remove(w);
  EXPECT_EQ(w.RenderClient(), before);
}

TEST(ProgressLine, UpdatesDrawOnlyGrowingValuesAndNeverPastTheEnd) {
  LineWindow w;
  const QImage before = w.RenderClient();
  CProgressLine line;
  line.Place(w, 10, 65);
  line.Update(0.5f, w);
  QImage img = w.RenderClient();
  testkit::SaveImage(img.copy(0, 55, 130, 20).scaled(520, 80), "progress-line-half.png");
  for (int y = 64; y <= 67; ++y) EXPECT_EQ(Count(img, 10, y, kBar), std::make_pair(50, 50)) << "row " << y;
  EXPECT_EQ(Count(img, 10, 63, kBar), std::make_pair(0, 0));
  EXPECT_EQ(Count(img, 10, 68, kBar), std::make_pair(0, 0));
  line.Update(0.4f, w);
  EXPECT_EQ(w.RenderClient(), img) << "a smaller value draws nothing";
  line.Update(1.0f, w);
  EXPECT_EQ(Count(w.RenderClient(), 10, 65, kBar), std::make_pair(100, 0));

  CProgressLine alt;
  alt.SetAltColor();
  alt.Place(w, 10, 100);
  alt.Update(1.5f, w);
  img = w.RenderClient();
  EXPECT_EQ(Count(img, 10, 100, kBlue), std::make_pair(100, 0)) << "stops at x1";
  EXPECT_EQ(img.pixelColor(110, 100), before.pixelColor(110, 100));
  alt.Remove(w);
  line.Remove(w);
  EXPECT_EQ(w.RenderClient(), before);
}

TEST(ProgressLine, WorkersPublishTheGuiThreadDrawsTheLastValueThenTheLineIsRemoved) {
  platform::MarkGuiThread();
  LineWindow w;
  const QImage before = w.RenderClient();
  CProgressLine line;
  line.Place(w, 20, 40);
  {
    ProgressLineFeed feed(line, w);
    std::vector<std::unique_ptr<platform::WorkerThread>> workers;
    const int items = 40;
    for (int t = 0; t < 4; ++t) {
      workers.push_back(std::make_unique<platform::WorkerThread>());
      workers.back()->Start([&feed, t] {
        // Worker t does items t, t + 4, ...; each reports the share of items done up to its own.
        for (int i = t + 1; i <= items; i += 4) feed.Publish(static_cast<float>(i) / items);
      });
    }
    for (auto& worker : workers) platform::JoinWhilePolling(*worker, [] { platform::PollEvents(); });
    feed.Flush();
    platform::DrainPosted();
  }
  EXPECT_FLOAT_EQ(line.value, 1.0f) << "the largest value published";
  EXPECT_EQ(Count(w.RenderClient(), 20, 40, kBar), std::make_pair(100, 0));
  line.Remove(w);
  EXPECT_EQ(w.RenderClient(), before);
}

}  // namespace
