#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace corvane::app {

// A window's palette, set from the theme in one place for every window:
// the roles the controls draw with (the theme's colours, with their own
// colours for an unavailable control), and the rest as the Controls
// style's palette has them, so a window made before the style is loaded
// looks the same as one made after. Its light shades follow the dark
// appearance too.
//
// Declared as the first object of a window's file (`WindowPalette {}`): it
// sets the palette of the file's root window as that window is made, before
// the window's other objects exist, and again whenever the theme's
// appearance changes.
class WindowPalette : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT

 public:
  explicit WindowPalette(QObject* parent = nullptr);

  void classBegin() override;
  void componentComplete() override {}

 private:
  // A slot: the theme's `dark` is a property of a QML object, whose change
  // signal is connected by name.
  Q_SLOT void apply();

  QPointer<QObject> window_;
  QPointer<QObject> theme_;
};

}  // namespace corvane::app
