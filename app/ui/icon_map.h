#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <QColor>
#include <QObject>
#include <QQuickImageProvider>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace corvane::app {

// One symbol the views name ("doc.on.doc", "photo", ...), the file of the
// desktop icon theme that draws it, and the text glyph shown when the theme
// is not installed.
struct IconEntry {
  std::string_view symbol;
  std::string_view themeFile;  // relative to the theme's scalable folder
  std::string_view glyph;
};

// The one symbol name -> SVG map of the app, over the Adwaita theme's
// symbolic icons (Debian's adwaita-icon-theme). Unknown symbols and a
// missing theme give no file, so a view falls back to the glyph.
class IconMap {
 public:
  explicit IconMap(std::filesystem::path themeRoot = defaultThemeRoot());

  // /usr/share/icons/Adwaita/scalable.
  static std::filesystem::path defaultThemeRoot();
  static const std::vector<IconEntry>& entries();

  std::optional<std::filesystem::path> file(std::string_view symbol) const;
  // The fallback glyph; a neutral square for an unknown symbol.
  std::string glyph(std::string_view symbol) const;
  const std::filesystem::path& themeRoot() const { return root_; }

 private:
  std::filesystem::path root_;
};

// Draws a symbol's SVG at the requested size in one colour (the theme's
// symbolic icons are single-colour shapes): image://corvane-icon/<symbol>?color=#rrggbb.
// Each file is read and drawn once per size; every colour of it is a fill
// of that shape (the views ask for the same symbols in several colours).
// The shapes are kept once per process, so they can be drawn ahead on another
// thread (warmIcons) before a window asks for them.
class IconImageProvider final : public QQuickImageProvider {
 public:
  explicit IconImageProvider(IconMap map);
  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

  // The file drawn at `size` (kept), null when it cannot be drawn. Any thread.
  static QImage shape(const std::filesystem::path& file, QSize size);

 private:
  IconMap map_;
};

// A symbol a window shows at a size in pixels.
struct WarmIcon {
  std::string_view symbol;
  int size = 16;
};

// Draws the shapes of `icons` into the kept shapes, on the calling thread
// (any): a window asking for them afterwards only fills them in its colour.
// Symbols the map or the theme cannot draw are skipped. Returns how many
// shapes it drew.
int warmIcons(const IconMap& map, std::span<const WarmIcon> icons);

// What QML sees of the map: `Icons.source(name, color)` (empty when the
// theme cannot draw it) and `Icons.glyph(name)`. Creating the singleton
// installs the image provider on its engine, so no application code has to.
class IconsBridge final : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Icons)
  QML_SINGLETON

 public:
  explicit IconsBridge(IconMap map, QObject* parent = nullptr);

  Q_INVOKABLE QUrl source(const QString& symbol, const QColor& color) const;
  Q_INVOKABLE QString glyph(const QString& symbol) const;

  static constexpr const char* kProviderId = "corvane-icon";
  // For tests and packaging: the theme folder the next engine's map reads.
  static void setThemeRoot(std::filesystem::path root);
  static IconsBridge* create(QQmlEngine* engine, QJSEngine* script);

 private:
  IconMap map_;
};

}  // namespace corvane::app
