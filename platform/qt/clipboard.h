#pragma once
// The clipboard: text tables, pictures of plots (SVG with a PNG rendering beside it) and bitmaps.

#include <QImage>
#include <string>

#include "platform/qt/metafile.h"

namespace platform {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  virtual void setText(const std::string& text) = 0;
  virtual void setImage(const QImage& image) = 0;
  // A plot picture: an SVG, and beside it a bitmap rendering of at most pixelSize that keeps the
  // picture's aspect.
  virtual void setPicture(const Metafile& picture, QSize pixelSize) = 0;
  virtual std::string text() const = 0;
};

class QtClipboard final : public Clipboard {
 public:
  void setText(const std::string& text) override;
  void setImage(const QImage& image) override;
  void setPicture(const Metafile& picture, QSize pixelSize) override;
  std::string text() const override;
};

Clipboard& clipboard();
Clipboard* setClipboard(Clipboard* clipboard);

}  // namespace platform
