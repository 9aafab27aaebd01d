/*
 * Draws status texts in the main window, where they are asked for or, while band_.height is above
 * 0, in the lines of a band at the top. The constructor registers Show() as the platform's status
 * text display and the destructor puts the former one back. In the band, ShowInBand() stores the
 * text, Rows() measures, Columns() places and DrawRow() writes, while boxes_ records what each
 * text covers. PlanBand() must have set the band's geometry first; Forget() drops the contents but
 * keeps that geometry.
 */
#include "app/status_texts.h"

#include <algorithm>
#include <cmath>

#include "platform/qt/dc.h"
#include "plot/analysis_plots.h"
#include "plot/client_pixels.h"
#include "plot/globals.h"

namespace {

constexpr int kLeftMargin = 10;
constexpr int kBandPadding = 2;      // above the first line and below the last
constexpr int kProgressStrip = 8;    // the progress lines' strip at the band's bottom
constexpr int kSlackCharacters = 4;  // a planned line may grow by this much (counters, digits)

// y = 10 gives row 0 and y = 30 row 1. Negative y is held at row 0, because a negative row would
// become a huge index once cast to std::size_t.
int RowOf(int y) { return y < 0 ? 0 : y / 20; }

// The band's font: a plain sans-serif of 14 units, so that the report's rows, some of them long,
// flow into few lines beside each other and leave the panes their height.
platform::FontSpec BandFont() {
  platform::FontSpec font;
  font.height = 14;
  font.face.clear();
  font.family = platform::FF_SWISS;
  return font;
}

void TextDefaults(platform::DC& dc) {
  dc.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
  dc.SetBkColor(Qt::white);
  dc.SetBkTransparent(false);
  dc.SetTextColor(Qt::black);
}

// The gap between two texts of one row and between two columns.
double Gap(platform::DC& dc, int characters) {
  // Measured in the font selected at the time, so the band's font must be selected before the
  // call.
  return dc.GetTextExtent(std::string(characters, '0')).width();
}

}  // namespace

QPoint PanesTextPlace(int x, int y, float clientWidth) {
  if (!(pDataPlot || pResidualPlot || pSidePlot || MStarPlots().pMStarSignalPlot)) return QPoint(x, y);
  const int frameLeft = ClientPixelX(std::floor(nPlotLeft * xPlotAspect), clientWidth);
  // With the frame's left edge at 60, x = 10 moves to 66, while x = 60 or more stays.
  return x < frameLeft ? QPoint(x + frameLeft - 4, y) : QPoint(x, y);
}

WindowStatusTexts::WindowStatusTexts(platform::DrawingSurface& window, Placement placement)
    : window_(window), placement_(std::move(placement)) {
  // The callback captures this, so it must not outlive the object; the destructor therefore
  // replaces it with previous_.
  previous_ =
      platform::SetStatusTextDisplay([this](int x, int y, const std::string& text) { Show(x, y, text); });
}

WindowStatusTexts::~WindowStatusTexts() { platform::SetStatusTextDisplay(std::move(previous_)); }

void WindowStatusTexts::Forget() {
  boxes_.clear();
  texts_.clear();
  // With no columns remembered, the next text shown in the band rewrites all its lines instead of
  // one row.
  drawnColumns_.clear();
}

QRectF WindowStatusTexts::BoxOf(int x, int y) const {
  const auto box = boxes_.find(std::make_pair(x, y));
  return box == boxes_.end() ? QRectF() : box->second;
}

QPoint WindowStatusTexts::ProgressPlace(int x, int y) const {
  // The middle of the strip: a band 63 pixels high has its strip from 55 to 62 and the progress
  // line at 58.
  if (band_.height > 0) return QPoint(x, band_.height - kProgressStrip / 2 - 1);
  return placement_ ? placement_(x, y) : QPoint(x, y);
}

void WindowStatusTexts::Show(int x, int y, const std::string& text) {
  if (band_.height > 0) {
    ShowInBand(x, y, text);
    return;
  }
  const QPoint place = placement_ ? placement_(x, y) : QPoint(x, y);
  window_.Draw([&](platform::DC& dc) {
    // The key is the position asked for, not the place drawn at, so the old box is still found
    // after the placement has changed.
    const auto at = std::make_pair(x, y);
    // A glyph may reach a pixel beyond its advance: the old box is cleared with a margin.
    if (const auto old = boxes_.find(at); old != boxes_.end())
      dc.FillRect(old->second.adjusted(-1, 0, 2, 1), Qt::white);
    TextDefaults(dc);
    dc.TextOut(place.x(), place.y(), text);
    const QSizeF size = dc.GetTextExtent(text);
    boxes_[at] = QRectF(QPointF(place), size);
  });
}

std::map<int, std::vector<WindowStatusTexts::Piece>> WindowStatusTexts::Rows(platform::DC& dc) const {
  std::map<int, std::vector<Piece>> rows;
  // texts_ is sorted by x first, so the pieces of each row arrive from left to right without a
  // sort.
  for (const auto& [at, text] : texts_)
    rows[RowOf(at.second)].push_back({at, text, dc.GetTextExtent(text).width()});
  return rows;
}

std::vector<double> WindowStatusTexts::Columns(const std::map<int, std::vector<Piece>>& rows) const {
  std::vector<double> widths;
  const double gap = band_.gap;
  for (const auto& [row, pieces] : rows) {
    const std::size_t column = static_cast<std::size_t>(row / std::max(1, band_.lines));
    if (widths.size() <= column) widths.resize(column + 1, 0.0);
    double width = 0;
    for (const Piece& piece : pieces) width += piece.width;
    // Rows() makes an entry only for a row with a text, so size() - 1 cannot wrap around.
    widths[column] = std::max(widths[column], width + gap * static_cast<double>(pieces.size() - 1));
  }
  std::vector<double> columns;
  double left = kLeftMargin;
  for (const double width : widths) {
    columns.push_back(left);
    // A column 100.2 wide at line height 17 puts the next one at 10 + 101 + 25 = 136; the integer
    // division rounds 25.5 down.
    left += std::ceil(width) + 3 * band_.lineHeight / 2;
  }
  return columns;
}

void WindowStatusTexts::DrawRow(platform::DC& dc, int row, const std::vector<Piece>& pieces,
                                const std::vector<double>& columns) {
  const std::size_t column = static_cast<std::size_t>(row / std::max(1, band_.lines));
  // Reached when an empty text is asked for in a row beyond the last column: nothing stands there
  // to clear.
  if (column >= columns.size()) return;
  const double top = band_.top + (row % std::max(1, band_.lines)) * band_.lineHeight;
  const double left = columns[column];
  const double right = column + 1 < columns.size() ? columns[column + 1] : band_.width;
  // The line's cell, from its column's edge to the next column, is cleared before it is written.
  dc.FillRect(QRectF(left - 1, top, right - left, band_.lineHeight), Qt::white);
  TextDefaults(dc);
  double x = left;
  for (const Piece& piece : pieces) {
    dc.TextOut(x, top, piece.text);
    boxes_[piece.at] = QRectF(x, top, piece.width, band_.lineHeight);
    x += piece.width + band_.gap;
  }
}

void WindowStatusTexts::ShowInBand(int x, int y, const std::string& text) {
  const auto at = std::make_pair(x, y);
  // An empty text is removed rather than stored, so it no longer takes width or a gap in its row.
  if (text.empty())
    texts_.erase(at);
  else
    texts_[at] = text;
  window_.Draw([&](platform::DC& dc) {
    TextDefaults(dc);
    dc.SelectFont(BandFont());
    const std::map<int, std::vector<Piece>> rows = Rows(dc);
    const std::vector<double> columns = Columns(rows);
    const double linesBottom = band_.top + band_.lines * band_.lineHeight;
    // Only left edges are compared, so a text growing in the last column, or within its column's
    // rounded width, costs one row's redraw and not the whole band's.
    if (columns != drawnColumns_) {
      // The columns moved: the whole band's lines are written anew.
      boxes_.clear();
      // The fill ends at the last line, which leaves the progress strip below untouched.
      dc.FillRect(QRectF(0, 0, band_.width, linesBottom), Qt::white);
      for (const auto& [row, pieces] : rows) DrawRow(dc, row, pieces, columns);
      drawnColumns_ = columns;
    } else {
      const int row = RowOf(y);
      // DrawRow() enters boxes only for texts still there, so a cleared text's box has to be
      // removed here.
      boxes_.erase(at);
      const auto pieces = rows.find(row);
      DrawRow(dc, row, pieces == rows.end() ? std::vector<Piece>{} : pieces->second, columns);
    }
  });
}

int WindowStatusTexts::PlanBand(platform::DC& dc, QSize client, const std::vector<std::string>& planned) {
  dc.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
  const platform::FontSpec kept = dc.Font();
  dc.SelectFont(BandFont());
  const int lineHeight = std::max(1, static_cast<int>(std::ceil(dc.GetTextExtent("Ag").height())) + 1);
  // The widest line expected in each row: the planned one with room to grow, or one shown now.
  std::vector<double> widths(planned.size(), 0.0);
  const double slack = Gap(dc, kSlackCharacters);
  for (std::size_t k = 0; k < planned.size(); ++k)
    if (!planned[k].empty()) widths[k] = dc.GetTextExtent(planned[k]).width() + slack;
  for (const auto& [at, text] : texts_) {
    const std::size_t row = static_cast<std::size_t>(RowOf(at.second));
    if (widths.size() <= row) widths.resize(row + 1, 0.0);
    widths[row] = std::max(widths[row], dc.GetTextExtent(text).width());
  }
  const int rows = std::max(1, static_cast<int>(widths.size()));
  // A client 600 high with lines of 17 allows (200 - 4 - 8) / 17 = 11 lines.
  const int most = std::max(1, (client.height() / 3 - 2 * kBandPadding - kProgressStrip) / lineHeight);
  int lines = std::min(rows, most);
  // Tries 1, 2, ... lines per column and takes the first count whose columns fit the width; if
  // none fits, the largest allowed count stays.
  for (int k = 1; k <= std::min(rows, most); ++k) {
    double right = kLeftMargin;
    for (int first = 0; first < rows; first += k) {
      double width = 0;
      for (int r = first; r < std::min(rows, first + k); ++r)
        width = std::max(width, widths[static_cast<std::size_t>(r)]);
      // The spacing must match the one in Columns(), or the columns drawn would differ from those
      // planned.
      right += std::ceil(width) + 3 * lineHeight / 2;
    }
    if (right <= client.width()) {
      lines = k;
      break;
    }
  }
  band_.width = client.width();
  band_.lineHeight = lineHeight;
  band_.lines = lines;
  band_.top = kBandPadding;
  // Taken before the caller's font is selected again, since the gap belongs to the band's font.
  band_.gap = Gap(dc, 2);
  dc.SelectFont(kept);
  band_.height = kBandPadding + lines * lineHeight + kBandPadding + kProgressStrip;
  // The lines or their height may have changed even where the left edges are the same, so a full
  // rewrite is forced.
  drawnColumns_.clear();
  return band_.height;
}
