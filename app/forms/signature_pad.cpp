/*
 * Collects mouse strokes as polygons in item coordinates and paints them over an optional stored
 * image. A press starts a stroke, moves extend it, and the release renders everything to PNG,
 * keeps those bytes in lastRendered_ and emits drawn. setPicture compares incoming bytes with
 * lastRendered_ to tell the pad's own drawing from a foreign one. The screen and the PNG both go
 * through drawOn, so a change there affects what is shown and what is stored.
 */
#include "forms/signature_pad.h"

#include <algorithm>

#include <QBuffer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace corvane::forms {

SignaturePad::SignaturePad(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setAcceptedMouseButtons(Qt::LeftButton);
  setImplicitSize(360, 140);
}

void SignaturePad::setPicture(const QByteArray& png) {
  if (png == picture_) return;
  picture_ = png;
  // Our own drawing coming back through the answer keeps its strokes.
  if (png != lastRendered_) {
    // A foreign picture replaces the strokes, which would otherwise be painted on top of it.
    strokes_.clear();
    shown_ = png.isEmpty() ? QImage() : QImage::fromData(png, "PNG");
    Q_EMIT drawingChanged();
  }
  Q_EMIT pictureChanged();
  update();
}

bool SignaturePad::hasLine() const {
  return std::any_of(strokes_.begin(), strokes_.end(), [](const QPolygonF& stroke) { return stroke.size() >= 2; });
}

void SignaturePad::clear() {
  strokes_.clear();
  shown_ = QImage();
  drawing_ = false;
  lastRendered_.clear();
  Q_EMIT drawingChanged();
  update();
  Q_EMIT cleared();
}

void SignaturePad::drawOn(QPainter& painter) const {
  painter.setRenderHint(QPainter::Antialiasing);
  if (!shown_.isNull()) {
    // A 720 by 140 image on a 360 by 140 pad is drawn 360 by 70, in the top left corner.
    const QSizeF size = QSizeF(shown_.size()).scaled(width(), height(), Qt::KeepAspectRatio);
    painter.drawImage(QRectF(QPointF(0, 0), size), shown_);
  }
  QPen pen(QColor(0x1d, 0x1d, 0x1f), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  painter.setPen(pen);
  for (const QPolygonF& stroke : strokes_) {
    if (stroke.size() == 1) {
      painter.drawPoint(stroke.first());
    } else {
      painter.drawPolyline(stroke);
    }
  }
}

QByteArray SignaturePad::renderPng() const {
  const QSize size(std::max(1, static_cast<int>(width())), std::max(1, static_cast<int>(height())));
  QImage image(size, QImage::Format_ARGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    drawOn(painter);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

void SignaturePad::paint(QPainter* painter) {
  painter->fillRect(QRectF(0, 0, width(), height()), Qt::white);
  drawOn(*painter);
}

void SignaturePad::mousePressEvent(QMouseEvent* event) {
  if (!isEnabled()) {
    event->ignore();
    return;
  }
  drawing_ = true;
  // A stroke stays ours when the pad sits in a scrolling view.
  setKeepMouseGrab(true);
  strokes_.append(QPolygonF{event->position()});
  Q_EMIT drawingChanged();
  update();
  event->accept();
}

void SignaturePad::mouseMoveEvent(QMouseEvent* event) {
  if (!drawing_ || strokes_.isEmpty()) return;
  // A drag to x = 400 on a pad 360 wide records 360.
  const QPointF p(std::clamp(event->position().x(), 0.0, width()), std::clamp(event->position().y(), 0.0, height()));
  strokes_.last().append(p);
  update();
  event->accept();
}

void SignaturePad::mouseReleaseEvent(QMouseEvent* event) {
  if (!drawing_) return;
  drawing_ = false;
  setKeepMouseGrab(false);
  // Stored before drawn is emitted, so a handler that writes the bytes back through setPicture
  // finds them equal and the strokes stay.
  lastRendered_ = renderPng();
  update();
  event->accept();
  Q_EMIT drawingChanged();
  Q_EMIT drawn(lastRendered_);
}

}  // namespace corvane::forms
