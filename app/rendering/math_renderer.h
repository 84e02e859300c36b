#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QString>

#include "rendering/math_typesetter.h"

namespace corvane::workspace {
class WorkerQueue;
}

namespace corvane::rendering {

// The pixel size and look of one typeset formula.
struct MathImage {
  QImage image;        // drawn at twice the size for sharp text
  double width = 0;    // logical pixels, insets included
  double height = 0;
};

// Says on the GUI thread that a formula asked for with MathRenderer::request
// is ready (or could not be typeset: `typeset` false).
class FormulaEvents final : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
 Q_SIGNALS:
  void finished(const QString& key, bool typeset);
};

// Typeset formulas as images, with the process-wide cache: key
// "<display>|<size>|<dark>|<latex>", at most 401 entries; the next new one
// empties it first. A failure is not cached, so render() tries it again.
//
// The typesetter runs on the renderer's own worker thread (it waits for a
// helper process): request() never blocks the caller and says through
// events() when the image is there; render() waits for it, for the views
// that need the picture at once.
class MathRenderer {
 public:
  static constexpr std::size_t kCacheLimit = 401;

  // Made on the GUI thread (its events are delivered there).
  explicit MathRenderer(std::unique_ptr<MathTypesetter> typesetter);
  // Ends the worker after the formula it is typesetting; the typesetter
  // goes on that thread.
  ~MathRenderer();
  MathRenderer(const MathRenderer&) = delete;
  MathRenderer& operator=(const MathRenderer&) = delete;

  // MathJax through nodejs when both are found. It outlives the
  // application object (a function-local static), so it closes from the
  // application's clean-up: drawing needs Qt Gui, which is gone by the time
  // static objects end.
  static MathRenderer& shared();
  // Waits for the formula being typeset; the formulas still queued and any
  // asked for afterwards are neither typeset nor drawn (they stay LaTeX).
  void close();
  bool closed() const { return closed_; }
  void setTypesetter(std::unique_ptr<MathTypesetter> typesetter);

  static std::string cacheKey(bool display, double size, bool dark, const std::string& latex);

  std::optional<MathImage> render(const std::string& latex, bool display, bool dark, double size);
  // The cached image, or none while it is typeset in the background: then
  // events() reports the key once it is ready. A formula that failed this
  // way is not asked for again (it stays as its LaTeX) until the
  // typesetter is replaced.
  std::optional<MathImage> request(const std::string& latex, bool display, bool dark, double size);
  FormulaEvents& events() { return *events_; }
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
  // On the worker: typesets and draws one formula, caches a success.
  std::optional<MathImage> produce(const std::string& key, const std::string& latex, bool display, bool dark,
                                   double size);

  std::unique_ptr<MathTypesetter> typesetter_;  // used on the worker only
  std::unique_ptr<FormulaEvents> events_;
  mutable std::mutex mutex_;  // the cache and the sets below
  std::map<std::string, MathImage> cache_;
  std::set<std::string> pending_;
  std::set<std::string> failed_;
  std::atomic<bool> closed_ = false;
  std::unique_ptr<workspace::WorkerQueue> worker_;  // last: ends first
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
