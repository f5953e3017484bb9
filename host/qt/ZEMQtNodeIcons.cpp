/*
 * Paints a small vector picture for a node kind and keeps the finished icon for later calls. Icon
 * is the entry: it answers from its cache or has Draw paint the picture at two sizes. The shapes
 * are laid out once on a 16 by 16 grid and scaled to the pixmap.
 */
#include "host/qt/ZEMQtNodeIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {
using Kind = ZEMQtNodeObjects::Kind;

QPixmap Draw(Kind kind, int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // All coordinates below are in grid units. At size 32 the factor is 2, so pen widths double with
  // the shapes; dividing by 16.0 keeps the factor fractional for other sizes.
  p.scale(size / 16.0, size / 16.0);
  const QPen outline(QColor(0x40, 0x46, 0x50), 1.0);
  p.setPen(outline);
  switch (kind) {
    case Kind::Document: {
      // A sheet with a folded corner.
      QPainterPath sheet;
      // Coordinates ending in .5 put a line of width 1 on exactly one pixel row or column at size
      // 16, which keeps straight edges sharp.
      sheet.moveTo(3.5, 1.5);
      sheet.lineTo(10, 1.5);
      sheet.lineTo(12.5, 4);
      sheet.lineTo(12.5, 14.5);
      sheet.lineTo(3.5, 14.5);
      sheet.closeSubpath();
      p.setBrush(QColor(0xf4, 0xf6, 0xfa));
      p.drawPath(sheet);
      p.drawLine(QPointF(10, 1.5), QPointF(10, 4));
      p.drawLine(QPointF(10, 4), QPointF(12.5, 4));
      p.setPen(QPen(QColor(0x70, 0x80, 0x98), 1.0));
      for (double y : {7.0, 9.5, 12.0}) p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
      break;
    }
    case Kind::Assembly:
      // Three stacked cubes' faces: a product made of parts.
      p.setBrush(QColor(0xf2, 0xb1, 0x4c));
      p.drawRect(QRectF(1.5, 8.5, 6, 6));
      p.setBrush(QColor(0x6c, 0xa8, 0xe0));
      p.drawRect(QRectF(8.5, 8.5, 6, 6));
      p.setBrush(QColor(0x8c, 0xc8, 0x6e));
      p.drawRect(QRectF(5, 1.5, 6, 6));
      break;
    case Kind::Part: {
      // One cube.
      QPainterPath top, side;
      // The faces must share their corners: the front rectangle ends at x 9 and y 13.5, where the
      // side begins, and top and side meet along the edge from (9, 5) to (13.5, 2).
      top.moveTo(2.5, 5);
      top.lineTo(7, 2);
      top.lineTo(13.5, 2);
      top.lineTo(9, 5);
      top.closeSubpath();
      side.moveTo(9, 5);
      side.lineTo(13.5, 2);
      side.lineTo(13.5, 10.5);
      side.lineTo(9, 13.5);
      side.closeSubpath();
      p.setBrush(QColor(0x6c, 0xa8, 0xe0));
      p.drawRect(QRectF(2.5, 5, 6.5, 8.5));
      p.setBrush(QColor(0xa8, 0xcc, 0xf0));
      p.drawPath(top);
      p.setBrush(QColor(0x4a, 0x84, 0xc0));
      p.drawPath(side);
      break;
    }
    case Kind::Instance:
      // A ring: one use of a reference.
      p.setBrush(Qt::NoBrush);
      // With radius 5 and a pen of 2.5 the ring covers radii 3.75 to 6.25, so it stays inside the
      // grid.
      p.setPen(QPen(QColor(0x4a, 0x84, 0xc0), 2.5));
      p.drawEllipse(QPointF(8, 8), 5, 5);
      break;
    case Kind::Representation: {
      // A triangle mesh.
      QPainterPath mesh;
      mesh.moveTo(8, 1.5);
      mesh.lineTo(14.5, 14);
      mesh.lineTo(1.5, 14);
      mesh.closeSubpath();
      p.setBrush(QColor(0xb7, 0x8c, 0xe0));
      p.drawPath(mesh);
      // The inner lines join the midpoints of the three edges, for example (11.25, 7.75) between
      // (8, 1.5) and (14.5, 14), and cut the triangle into four equal ones.
      p.drawLine(QPointF(4.75, 7.75), QPointF(11.25, 7.75));
      p.drawLine(QPointF(4.75, 7.75), QPointF(8, 14));
      p.drawLine(QPointF(11.25, 7.75), QPointF(8, 14));
      break;
    }
    case Kind::Component:
      // A diamond: an object of the dictionary.
      p.setBrush(QColor(0x5c, 0xb8, 0xa8));
      p.drawPolygon(
          QPolygonF({QPointF(8, 1.5), QPointF(14.5, 8), QPointF(8, 14.5), QPointF(1.5, 8)}));
      break;
    case Kind::Plain:
      break;
  }
  return pixmap;
}
}  // namespace

QIcon ZEMQtNodeIcons::Icon(Kind kind) {
  if (kind == Kind::Plain) return {};
  // Filled on demand and kept until the program ends. It has no lock and QPixmap belongs to the
  // GUI thread, so call this from there only.
  static QHash<int, QIcon> cache;
  auto it = cache.find(static_cast<int>(kind));
  if (it != cache.end()) return *it;
  QIcon icon;
  for (int size : {16, 32}) icon.addPixmap(Draw(kind, size));
  cache.insert(static_cast<int>(kind), icon);
  return icon;
}
