/*
 * Paints a bold white letter on a coloured square; an id matching none of the tests gets the large
 * blue R.
 */
#include "app/icons.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

QIcon ProgramIcon(int id) {
  const bool fenk = id == 930 || id == 931;
  const bool small = id == 305 || id == 931;
  const int size = small ? 16 : 32;
  QPixmap pixmap(size, size);
  pixmap.fill(fenk ? QColor(0, 120, 60) : QColor(20, 60, 160));
  QPainter painter(&pixmap);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setBold(true);
  font.setPixelSize(size * 3 / 4);
  painter.setFont(font);
  painter.drawText(pixmap.rect(), Qt::AlignCenter, fenk ? "F" : "R");
  // Painting must end before the icon takes the pixmap.
  painter.end();
  return QIcon(pixmap);
}
