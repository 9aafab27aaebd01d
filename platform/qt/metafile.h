#pragma once
// Metafiles: drawings recorded once on a logical canvas (1399 x 1000 units for every plot, y
// growing downward) and replayed onto any rectangle: the window's panes (stretched in x and y
// independently), a printer page or a clipboard picture (same scale in both directions).

#include <QImage>
#include <QPicture>
#include <QRectF>
#include <QSize>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/dc.h"

namespace platform {

inline constexpr int kCanvasWidth = 1399;
inline constexpr int kCanvasHeight = 1000;

class Metafile {
 public:
  Metafile() = default;

  bool IsEmpty() const { return !recorded_; }
  void Clear();
  QSize Extent() const { return extent_; }
  const QPicture& Picture() const { return picture_; }
  // What the recording drew, on its canvas: the picture's bounding rectangle united with the
  // boxes of its texts (the picture's own rectangle leaves parts of texts out); empty when nothing.
  QRectF DrawnRect() const;

  // Stretches the logical canvas onto target.
  void Play(QPainter& painter, const QRectF& target) const;
  // The same through a DC, which notes the picture (by name) in its draw log.
  void Play(DC& dc, const QRectF& target, const std::string& name = std::string()) const;
  // Keeps the aspect of the canvas, centred in target.
  void PlayIsotropic(QPainter& painter, const QRectF& target) const;
  // Renders onto a white image of the given size (anisotropic).
  QImage Render(QSize size) const;
  // Renders onto a white image of the largest size within bound that has the canvas's aspect.
  QImage RenderKeepingAspect(QSize bound) const;
  // An SVG document of the drawing at the canvas's size.
  QByteArray ToSvg() const;

 private:
  friend class MetafileRecorder;
  QPicture picture_;
  QRectF textBounds_;
  QSize extent_{kCanvasWidth, kCanvasHeight};
  bool recorded_ = false;
};

// Records into a metafile for its lifetime, replacing what the metafile held.
class MetafileRecorder {
 public:
  explicit MetafileRecorder(Metafile& target, int width = kCanvasWidth, int height = kCanvasHeight,
                            std::vector<Primitive>* log = nullptr);
  ~MetafileRecorder();
  MetafileRecorder(const MetafileRecorder&) = delete;
  MetafileRecorder& operator=(const MetafileRecorder&) = delete;

  DC& dc() { return *dc_; }

 private:
  Metafile& target_;
  QPicture picture_;
  QRectF textBounds_;
  QPainter painter_;
  std::unique_ptr<DC> dc_;
};

}  // namespace platform
