#include "app/status_texts.h"

#include "platform/qt/dc.h"

WindowStatusTexts::WindowStatusTexts(platform::DrawingSurface& window) : window_(window) {
  previous_ =
      platform::SetStatusTextDisplay([this](int x, int y, const std::string& text) { Show(x, y, text); });
}

WindowStatusTexts::~WindowStatusTexts() { platform::SetStatusTextDisplay(std::move(previous_)); }

void WindowStatusTexts::Show(int x, int y, const std::string& text) {
  window_.Draw([&](platform::DC& dc) {
    const auto at = std::make_pair(x, y);
    // A glyph may reach a pixel beyond its advance: the old box is cleared with a margin.
    if (const auto old = boxes_.find(at); old != boxes_.end())
      dc.FillRect(old->second.adjusted(-1, 0, 2, 1), Qt::white);
    dc.SetTextAlign(platform::TA_LEFT | platform::TA_TOP);
    dc.SetBkColor(Qt::white);
    dc.SetBkTransparent(false);
    dc.SetTextColor(Qt::black);
    dc.TextOut(x, y, text);
    const QSizeF size = dc.GetTextExtent(text);
    boxes_[at] = QRectF(QPointF(x, y), size);
  });
}
