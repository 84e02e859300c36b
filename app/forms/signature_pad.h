#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace corvane::forms {

// A pad to sign on: it records the strokes drawn with the mouse (or pen)
// and, at the end of each stroke, renders the whole drawing as a PNG
// (`drawn`). `picture` is the stored PNG it shows until the user draws;
// `clear()` empties the drawing and reports `cleared`.
class SignaturePad : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QByteArray picture READ picture WRITE setPicture NOTIFY pictureChanged)
  Q_PROPERTY(bool empty READ empty NOTIFY drawingChanged)
  Q_PROPERTY(int strokeCount READ strokeCount NOTIFY drawingChanged)
  // Some stroke has two points or more: a tap alone draws no line.
  Q_PROPERTY(bool hasLine READ hasLine NOTIFY drawingChanged)

 public:
  explicit SignaturePad(QQuickItem* parent = nullptr);

  QByteArray picture() const { return picture_; }
  void setPicture(const QByteArray& png);
  bool empty() const { return strokes_.isEmpty() && shown_.isNull(); }
  int strokeCount() const { return static_cast<int>(strokes_.size()); }
  bool hasLine() const;

  Q_INVOKABLE void clear();
  // The drawing as PNG bytes at the pad's size.
  QByteArray renderPng() const;

  void paint(QPainter* painter) override;

 signals:
  void pictureChanged();
  void drawingChanged();
  void drawn(const QByteArray& png);
  void cleared();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void drawOn(QPainter& painter) const;

  QByteArray picture_;
  QByteArray lastRendered_;
  QImage shown_;
  QList<QPolygonF> strokes_;
  bool drawing_ = false;
};

}  // namespace corvane::forms
