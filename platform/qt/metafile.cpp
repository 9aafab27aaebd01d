/*
 * Records drawings into a QPicture and replays them, scaled, onto painters, DCs, images and SVG. A
 * recorder draws into its own picture and hands it to the metafile only on destruction, so a new
 * drawing can be replayed once the recorder is gone. The replays share the QPainter form of Play,
 * which draws nothing for an unrecorded metafile.
 */
#include "platform/qt/metafile.h"

#include <QBuffer>
#include <QSvgGenerator>

namespace platform {

void Metafile::Clear() {
  picture_ = QPicture();
  textBounds_ = QRectF();
  recorded_ = false;
}

QRectF Metafile::DrawnRect() const {
  if (!recorded_) return QRectF();
  const QRectF drawn(picture_.boundingRect());
  if (textBounds_.isNull()) return drawn;
  return drawn.isEmpty() ? textBounds_ : drawn.united(textBounds_);
}

void Metafile::Play(QPainter& painter, const QRectF& target) const {
  if (!recorded_ || extent_.isEmpty()) return;
  painter.save();
  // Translating before scaling keeps the target's offset unscaled; a 2798 x 1000 target stretches
  // a 1399 x 1000 canvas by 2 and 1.
  painter.translate(target.topLeft());
  painter.scale(target.width() / extent_.width(), target.height() / extent_.height());
  painter.drawPicture(0, 0, picture_);
  painter.restore();
}

void Metafile::Play(DC& dc, const QRectF& target, const std::string& name) const {
  if (!recorded_ || extent_.isEmpty()) return;
  Play(dc.painter(), target);
  dc.LogPicture(target, name);
}

void Metafile::PlayIsotropic(QPainter& painter, const QRectF& target) const {
  if (!recorded_ || extent_.isEmpty()) return;
  // The smaller ratio fits both ways: for 2798 x 1000 it is 1, leaving 699.5 units on each side.
  const double s = std::min(target.width() / extent_.width(), target.height() / extent_.height());
  const double w = extent_.width() * s, h = extent_.height() * s;
  Play(painter, QRectF(target.left() + (target.width() - w) / 2, target.top() + (target.height() - h) / 2, w, h));
}

QImage Metafile::Render(QSize size) const {
  QImage image(size, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  Play(p, QRectF(0, 0, size.width(), size.height()));
  return image;
}

QImage Metafile::RenderKeepingAspect(QSize bound) const {
  if (extent_.isEmpty() || bound.isEmpty()) return Render(bound);
  // Whole-pixel scaling can reach zero: a 1 x 5 bound gives 1 x 0, raised here to 1 x 1.
  return Render(extent_.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
}

QByteArray Metafile::ToSvg() const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QSvgGenerator gen;
  gen.setOutputDevice(&buffer);
  gen.setSize(extent_);
  gen.setViewBox(QRect(QPoint(0, 0), extent_));
  QPainter p(&gen);
  Play(p, QRectF(QPointF(0, 0), QSizeF(extent_)));
  // The generator completes its document when the painter ends, so this must come before the
  // return.
  p.end();
  return bytes;
}

MetafileRecorder::MetafileRecorder(Metafile& target, int width, int height, std::vector<Primitive>* log)
    : target_(target) {
  target_.extent_ = QSize(width, height);
  painter_.begin(&picture_);
  dc_ = std::make_unique<DC>(painter_, log);
  dc_->setTextBounds(&textBounds_);
}

// The DC goes before the painter it draws on, and the painter ends before the picture is copied,
// so the copy is complete.
MetafileRecorder::~MetafileRecorder() {
  dc_.reset();
  painter_.end();
  target_.picture_ = picture_;
  target_.textBounds_ = textBounds_;
  target_.recorded_ = true;
}

}  // namespace platform
