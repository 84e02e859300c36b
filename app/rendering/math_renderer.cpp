/*
 * Typesets LaTeX to SVG, paints it into an image and keeps the result in a cache keyed by display
 * mode, size, colour scheme and LaTeX. Calls to the typesetter are posted to the worker queue:
 * `render` waits for the outcome, while `request` returns at once and reports later through
 * `FormulaEvents::finished`. The cache and the sets of pending and failed keys are shared between
 * threads under `mutex_`, which is not held while typesetting. The image provider gets the same
 * key back out of an image's id, so the view's picture addresses and the cache must agree on its
 * format.
 */
#include "rendering/math_renderer.h"


#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <future>
#include <optional>
#include <string_view>

#include <QByteArray>
#include <QPainter>
#include <QQmlEngine>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QSvgRenderer>
#include <QThread>

#include "rendering/mathjax_process.h"
#include "ui/gui_tasks.h"
#include "ui/speed_marks.h"
#include "workspace/background_work.h"

namespace corvane::rendering {

namespace {

constexpr double kInset = 2.0;  // left and right, in pixels
constexpr double kScale = 2.0;  // image pixels per logical pixel

// Writes the shortest digits that read back as the same double, so a size survives the trip
// through an image id. Whole numbers get a fraction: 14 becomes "14.0".
std::string decimal(double value) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, error == std::errc{} ? end : buffer);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

bool isSvgSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// The four numbers of a viewBox value that starts `text`, up to its closing
// quote: x and y may be negative, width and height may not.
std::optional<std::array<std::string_view, 4>> viewBoxValue(std::string_view text) {
  std::size_t at = 0;
  // Moves `at` past the characters that belong and tells whether there were any; callers ignore
  // the answer where spaces are optional.
  const auto skip = [&](auto belongs) {
    const std::size_t from = at;
    while (at < text.size() && belongs(text[at])) ++at;
    return at > from;
  };
  std::array<std::string_view, 4> numbers;
  skip(isSvgSpace);
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    // Numbers after the first need a separator before them: "0 -750 2500 1000" gives "0", "-750",
    // "2500" and "1000". The results are views into `text` and live no longer than it does.
    if (i > 0 && !skip([](char c) { return isSvgSpace(c) || c == ','; })) return std::nullopt;
    const std::size_t start = at;
    if (i < 2 && at < text.size() && text[at] == '-') ++at;
    if (!skip(isNumberChar)) return std::nullopt;
    numbers[i] = text.substr(start, at - start);
  }
  skip(isSvgSpace);
  if (at >= text.size() || text[at] != '"') return std::nullopt;
  return numbers;
}

// The first well-formed viewBox in the SVG. The SVG grows with the formula,
// which comes from a model answer, so it is read by a scan rather than a
// pattern that recurses per character.
std::optional<std::array<std::string_view, 4>> viewBoxNumbers(std::string_view svg) {
  constexpr std::string_view kAttribute = "viewBox=\"";
  for (std::size_t at = svg.find(kAttribute); at != std::string_view::npos; at = svg.find(kAttribute, at + 1)) {
    if (const auto numbers = viewBoxValue(svg.substr(at + kAttribute.size()))) return numbers;
  }
  return std::nullopt;
}

}  // namespace

MathRenderer::MathRenderer(std::unique_ptr<MathTypesetter> typesetter)
    : typesetter_(std::move(typesetter)),
      events_(std::make_unique<FormulaEvents>()),
      worker_(std::make_unique<workspace::WorkerQueue>()) {}

MathRenderer::~MathRenderer() {
  // The typesetter (its process) goes on the thread that used it.
  std::promise<void> gone;
  worker_->post([this, &gone](std::stop_token) {
    typesetter_.reset();
    gone.set_value();
  });
  // The job refers to the local `gone`, so this must wait before returning or dropping the queue.
  gone.get_future().wait();
  worker_.reset();
}

MathRenderer& MathRenderer::shared() {
  static MathRenderer renderer(
      std::make_unique<MathJaxProcess>(MathJaxProcess::defaultProgram(), MathJaxProcess::defaultBundle()));
  static const bool closesWithTheApplication = [] {
    // The post routine is a plain function pointer, so the lambda captures nothing and reaches the
    // static renderer directly. It runs as the application object is destroyed, before static
    // destruction.
    qAddPostRoutine([] { renderer.close(); });
    return true;
  }();
  (void)closesWithTheApplication;
  return renderer;
}

void MathRenderer::close() {
  // Set before the wait, so jobs that start from here on end in `produce` without typesetting.
  closed_ = true;
  std::promise<void> drained;
  worker_->post([&drained](std::stop_token) { drained.set_value(); });
  drained.get_future().wait();
}

// Swaps on the worker, where the old typesetter is also destroyed, and blocks until done; calling
// it from the worker would wait for itself. Images and failures of the old typesetter are then
// forgotten, so its formulas are tried anew.
void MathRenderer::setTypesetter(std::unique_ptr<MathTypesetter> typesetter) {
  std::promise<void> replaced;
  worker_->post([this, &typesetter, &replaced](std::stop_token) {
    typesetter_ = std::move(typesetter);
    replaced.set_value();
  });
  replaced.get_future().wait();
  std::lock_guard lock(mutex_);
  cache_.clear();
  failed_.clear();
}

// For example "true|14.0|false|x^2". The LaTeX comes last so that bars in it cannot shift the
// other fields; `requestImage` splits this format and `MarkdownModel` matches finished formulas by
// it.
std::string MathRenderer::cacheKey(bool display, double size, bool dark, const std::string& latex) {
  return std::string(display ? "true" : "false") + "|" + decimal(size) + "|" + (dark ? "true" : "false") + "|" +
         latex;
}

std::optional<MathImage> MathRenderer::cachedImage(const std::string& key) const {
  std::lock_guard lock(mutex_);
  if (auto found = cache_.find(key); found != cache_.end()) return found->second;
  return std::nullopt;
}

void MathRenderer::prepare() {
  worker_->post([this](std::stop_token) {
    if (typesetter_) typesetter_->prepare();
  });
}

std::optional<MathImage> MathRenderer::produce(const std::string& key, const std::string& latex, bool display,
                                               bool dark, double size) {
  if (!typesetter_ || closed_) return std::nullopt;
  const auto began = std::chrono::steady_clock::now();
  const std::optional<std::string> svg = typesetter_->typeset(latex, display);
  app::speedMark("formulaTypeset", std::chrono::duration_cast<std::chrono::microseconds>(
                                       std::chrono::steady_clock::now() - began).count());
  if (!svg) return std::nullopt;
  // Display formulas are drawn a fifth larger, 16.8 pixels per em for a size of 14, while the key
  // keeps the size asked for.
  std::optional<MathImage> image =
      draw(*svg, display ? size * 1.2 : size, dark ? QColor(Qt::white) : QColor(Qt::black));
  if (!image) return std::nullopt;
  std::lock_guard lock(mutex_);
  // A full cache is emptied as a whole; images already handed out are copies and stay valid.
  if (cache_.size() >= kCacheLimit) cache_.clear();
  cache_.insert_or_assign(key, *image);
  return image;
}

// Blocks until the worker has answered, which is why the job may capture by reference. It does not
// consult `failed_`, so a formula that failed before is tried again.
std::optional<MathImage> MathRenderer::render(const std::string& latex, bool display, bool dark, double size) {
  const std::string key = cacheKey(display, size, dark, latex);
  if (auto cached = cachedImage(key)) return cached;
  std::promise<std::optional<MathImage>> result;
  worker_->post([&](std::stop_token) { result.set_value(produce(key, latex, display, dark, size)); });
  return result.get_future().get();
}

std::optional<MathImage> MathRenderer::request(const std::string& latex, bool display, bool dark, double size) {
  std::string key = cacheKey(display, size, dark, latex);
  {
    std::lock_guard lock(mutex_);
    if (auto found = cache_.find(key); found != cache_.end()) return found->second;
    // A failed key gets no new job and no signal. A pending one shares the signal of the job
    // already posted.
    if (failed_.contains(key) || !pending_.insert(key).second) return std::nullopt;
  }
  QPointer<FormulaEvents> events(events_.get());
  worker_->post([this, events, key = std::move(key), latex, display, dark, size](std::stop_token) {
    const bool typeset = produce(key, latex, display, dark, size).has_value();
    {
      std::lock_guard lock(mutex_);
      // The image is cached before its key stops being pending, and a failure is recorded under
      // the same lock, so a request in between cannot start a second job. The signal follows, so
      // its listeners find the outcome in place.
      pending_.erase(key);
      if (!typeset) failed_.insert(key);
    }
    // The events object lives on the GUI thread; the relay carries the
    // report there under a lock the thread checker sees, and the guard is
    // only read on that thread.
    app::postToGuiThread([events, key = QString::fromStdString(key), typeset] {
      if (events) emit events->finished(key, typeset);
    });
  });
  return std::nullopt;
}

std::optional<MathImage> MathRenderer::draw(const std::string& svg, double size, const QColor& colour) {
  // MathJax states width and height in ex, which the SVG renderer ignores;
  // its viewBox is in thousandths of an em, which gives the size exactly.
  const auto box = viewBoxNumbers(svg);
  if (!box) return std::nullopt;
  const double em = size;
  // A viewBox width of 2500 at 14 pixels per em gives 35, plus 4 for both insets: 39 logical
  // pixels, or 78 in the image.
  const double width = std::stod(std::string((*box)[2])) / 1000.0 * em + 2 * kInset;
  const double height = std::stod(std::string((*box)[3])) / 1000.0 * em;
  // Checked before the bitmap is allocated, since its size follows the formula's. A width of the
  // insets alone means an empty formula.
  if (!(width > 2 * kInset) || !(height > 0) || width >= 10000 || height >= 5000) return std::nullopt;

  std::string coloured = svg;
  const std::string name = colour.name().toStdString();
  for (std::size_t at = coloured.find("currentColor"); at != std::string::npos;
       at = coloured.find("currentColor", at + name.size())) {
    coloured.replace(at, 12, name);
  }
  QSvgRenderer renderer(QByteArray::fromStdString(coloured));
  if (!renderer.isValid()) return std::nullopt;
  QImage image(QSize(static_cast<int>(std::ceil(width * kScale)), static_cast<int>(std::ceil(height * kScale))),
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(kInset * kScale, 0, (width - 2 * kInset) * kScale, height * kScale));
  }
  // Set only after painting: with a ratio of 2 the painter would scale again a rectangle already
  // given in image pixels.
  image.setDevicePixelRatio(kScale);
  return MathImage{image, width, height};
}

MathImageProvider::MathImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

// The URL-safe alphabet keeps slashes, percent signs and the like in the LaTeX from being read as
// parts of the image address.
QString MathImageProvider::imageId(bool display, double size, bool dark, const std::string& latex) {
  const QByteArray key = QByteArray::fromStdString(MathRenderer::cacheKey(display, size, dark, latex));
  return QString::fromLatin1(key.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QImage MathImageProvider::requestImage(const QString& id, QSize* size, const QSize& /*requestedSize*/) {
  const QByteArray key =
      QByteArray::fromBase64(id.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
  // "<display>|<size>|<dark>|<latex>"; the LaTeX may hold "|" itself.
  const QList<QByteArray> parts = key.split('|');
  if (parts.size() < 4) return {};
  // The text document may ask from a loader thread; only the GUI thread
  // talks to the typesetter, elsewhere only the cache answers.
  const bool onGuiThread = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
  // The 3 counts the bars: in "true|14.0|false|x" the LaTeX starts at 4 + 4 + 5 + 3 = 16. Taking
  // the rest from there keeps any bars within it.
  const qsizetype latexStart = parts[0].size() + parts[1].size() + parts[2].size() + 3;
  const std::string latex = key.mid(latexStart).toStdString();
  std::optional<MathImage> image;
  if (onGuiThread) {
    image = MathRenderer::shared().render(latex, parts[0] == "true", parts[2] == "true", parts[1].toDouble());
  } else {
    image = MathRenderer::shared().cachedImage(key.toStdString());
  }
  if (!image) return {};
  // Reported in image pixels, twice the logical width and height that `MathImage` carries.
  if (size) *size = image->image.size();
  return image->image;
}

}  // namespace corvane::rendering

namespace corvane::rendering {

void FormulaImages::classBegin() { install(qmlEngine(this)); }

// May be called repeatedly for one engine: a provider already installed stays. The engine owns the
// one added, and a null engine is ignored.
void FormulaImages::install(QQmlEngine* engine) {
  if (engine && !engine->imageProvider(MathImageProvider::providerName())) {
    engine->addImageProvider(MathImageProvider::providerName(), new MathImageProvider);
  }
}

}  // namespace corvane::rendering
