#include "ui/window_palette.h"

#include <QColor>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickWindow>

namespace corvane::app {

namespace {

QObject* objectProperty(const QObject& object, const char* name) { return object.property(name).value<QObject*>(); }

// Both sides are named, not typed: a name either side lacks is said, so a
// view test's warning check catches it.
QColor colour(const QObject& theme, const char* name) {
  const QVariant value = theme.property(name);
  if (!value.isValid()) qWarning("WindowPalette: the theme has no colour %s", name);
  return value.value<QColor>();
}

void setRole(QObject& roles, const char* role, const QColor& value) {
  if (!roles.setProperty(role, value)) qWarning("WindowPalette: the palette has no role %s", role);
}

}  // namespace

WindowPalette::WindowPalette(QObject* parent) : QObject(parent) {}

void WindowPalette::classBegin() {
  QQmlContext* context = qmlContext(this);
  if (context == nullptr) return;
  window_ = qobject_cast<QQuickWindow*>(context->contextObject());
  // The theme is a singleton of the window file's own imports.
  QQmlExpression lookup(context, this, QStringLiteral("Theme"));
  theme_ = lookup.evaluate().value<QObject*>();
  if (!window_ || !theme_) {
    qWarning("WindowPalette: declare it in a window's own file, which imports Corvane.Ui");
    return;
  }
  // The theme's colours are bindings to its `dark`, brought up to date
  // before this is told of the change.
  connect(theme_, SIGNAL(darkChanged()), this, SLOT(apply()));
  apply();
}

void WindowPalette::apply() {
  if (!window_ || !theme_) return;
  QObject* palette = objectProperty(*window_, "palette");
  if (palette == nullptr) {
    qWarning("WindowPalette: the window has no palette");
    return;
  }
  const QObject& theme = *theme_;
  const QVariant appearance = theme.property("dark");
  if (!appearance.isValid()) qWarning("WindowPalette: the theme has no appearance (dark)");
  const bool dark = appearance.toBool();
  const auto hex = [](const char* name) { return QColor(QLatin1String(name)); };

  // Roles for every group.
  const std::pair<const char*, QColor> shared[] = {
      {"window", colour(theme, "surface")},
      {"base", colour(theme, "surface")},
      {"mid", colour(theme, "controlBorder")},
      {"highlight", colour(theme, "accent")},
      {"alternateBase", hex(dark ? "#26282c" : "#f7f7f7")},
      {"dark", hex("#353637")},
      {"highlightedText", hex(dark ? "#ffffff" : "#090909")},
      {"light", hex(dark ? "#34363b" : "#f6f6f6")},
      {"link", hex("#45a7d7")},
      {"linkVisited", hex("#ff00ff")},
      {"midlight", hex(dark ? "#3d4046" : "#e4e4e4")},
      {"placeholderText", hex(dark ? "#8c8c94" : "#88353637")},
      {"shadow", hex("#28282a")},
      {"toolTipBase", hex(dark ? "#2b2d31" : "#ffffff")},
      {"toolTipText", hex(dark ? "#e8e8ea" : "#000000")},
  };
  for (const auto& [role, value] : shared) setRole(*palette, role, value);

  // Roles with a colour of their own for an unavailable control, set group
  // by group: one set for all groups would overwrite the unavailable one,
  // and a button one cannot press would look like one that can.
  const QColor text = colour(theme, "text");
  const QColor disabledText = colour(theme, "disabledText");
  struct Group {
    const char* name;
    QColor text;
    QColor button;
    QColor brightText;
  };
  const Group groups[] = {
      {"active", text, colour(theme, "control"), hex("#ffffff")},
      {"inactive", text, colour(theme, "control"), hex("#ffffff")},
      {"disabled", disabledText, colour(theme, "disabledControl"), hex("#4dffffff")},
  };
  for (const Group& group : groups) {
    QObject* roles = objectProperty(*palette, group.name);
    if (roles == nullptr) {
      qWarning("WindowPalette: the palette has no group %s", group.name);
      continue;
    }
    setRole(*roles, "windowText", group.text);
    setRole(*roles, "text", group.text);
    setRole(*roles, "buttonText", group.text);
    setRole(*roles, "button", group.button);
    setRole(*roles, "brightText", group.brightText);
  }
}

}  // namespace corvane::app
