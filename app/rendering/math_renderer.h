#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <QImage>
#include <QQuickImageProvider>

#include "rendering/math_typesetter.h"

namespace corvane::rendering {

// The pixel size and look of one typeset formula.
struct MathImage {
  QImage image;        // drawn at twice the size for sharp text
  double width = 0;    // logical pixels, insets included
  double height = 0;
};

// Typeset formulas as images, with the process-wide cache: key
// "<display>|<size>|<dark>|<latex>", at most 401 entries; the next new one
// empties it first. A failure is not cached, so it is tried again. The
// typesetter is used from the GUI thread only.
class MathRenderer {
 public:
  static constexpr std::size_t kCacheLimit = 401;

  explicit MathRenderer(std::unique_ptr<MathTypesetter> typesetter);

  // MathJax through nodejs when both are found.
  static MathRenderer& shared();
  void setTypesetter(std::unique_ptr<MathTypesetter> typesetter);

  static std::string cacheKey(bool display, double size, bool dark, const std::string& latex);

  std::optional<MathImage> render(const std::string& latex, bool display, bool dark, double size);
  // Gets the typesetter going before the first formula (see MathTypesetter).
  void prepare();
  std::optional<MathImage> cachedImage(const std::string& key) const;
  std::size_t cacheSize() const {
    std::lock_guard lock(mutex_);
    return cache_.size();
  }

  // An SVG of MathJax drawn at `size` pixels per em in `colour`; absent when
  // it has no usable size or is too large (10000 x 5000 and up).
  static std::optional<MathImage> draw(const std::string& svg, double size, const QColor& colour);

 private:
  std::unique_ptr<MathTypesetter> typesetter_;
  mutable std::mutex mutex_;
  std::map<std::string, MathImage> cache_;
};

// "image://corvanemath/<id>": serves the formulas the inline text refers to.
class MathImageProvider : public QQuickImageProvider {
 public:
  MathImageProvider();
  static QString providerName() { return QStringLiteral("corvanemath"); }
  // The id of a formula; it encodes everything needed to render it again.
  static QString imageId(bool display, double size, bool dark, const std::string& latex);
  QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

}  // namespace corvane::rendering

#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace corvane::rendering {

// Placed in a view that shows formulas: installs the formula image provider
// in the view's engine once.
class FormulaImages : public QObject, public QQmlParserStatus {
  Q_OBJECT
  Q_INTERFACES(QQmlParserStatus)
  QML_ELEMENT

 public:
  explicit FormulaImages(QObject* parent = nullptr) : QObject(parent) {}
  void classBegin() override;
  void componentComplete() override {}

  static void install(QQmlEngine* engine);
};

}  // namespace corvane::rendering
