#include "rendering/math_renderer.h"

#include <charconv>
#include <cmath>
#include <regex>

#include <QByteArray>
#include <QPainter>
#include <QQmlEngine>
#include <QCoreApplication>
#include <QSvgRenderer>
#include <QThread>

#include "rendering/mathjax_process.h"

namespace corvane::rendering {

namespace {

constexpr double kInset = 2.0;  // left and right, in pixels
constexpr double kScale = 2.0;  // image pixels per logical pixel

std::string decimal(double value) {
  char buffer[32];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, error == std::errc{} ? end : buffer);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

MathRenderer::MathRenderer(std::unique_ptr<MathTypesetter> typesetter) : typesetter_(std::move(typesetter)) {}

MathRenderer& MathRenderer::shared() {
  static MathRenderer renderer(
      std::make_unique<MathJaxProcess>(MathJaxProcess::defaultProgram(), MathJaxProcess::defaultBundle()));
  return renderer;
}

void MathRenderer::setTypesetter(std::unique_ptr<MathTypesetter> typesetter) {
  std::lock_guard lock(mutex_);
  typesetter_ = std::move(typesetter);
  cache_.clear();
}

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
  std::lock_guard lock(mutex_);
  if (typesetter_) typesetter_->prepare();
}

std::optional<MathImage> MathRenderer::render(const std::string& latex, bool display, bool dark, double size) {
  const std::string key = cacheKey(display, size, dark, latex);
  std::lock_guard lock(mutex_);
  if (auto found = cache_.find(key); found != cache_.end()) return found->second;
  if (!typesetter_) return std::nullopt;
  const std::optional<std::string> svg = typesetter_->typeset(latex, display);
  if (!svg) return std::nullopt;
  std::optional<MathImage> image =
      draw(*svg, display ? size * 1.2 : size, dark ? QColor(Qt::white) : QColor(Qt::black));
  if (!image) return std::nullopt;
  if (cache_.size() >= kCacheLimit) cache_.clear();
  cache_.emplace(key, *image);
  return image;
}

std::optional<MathImage> MathRenderer::draw(const std::string& svg, double size, const QColor& colour) {
  // MathJax states width and height in ex, which the SVG renderer ignores;
  // its viewBox is in thousandths of an em, which gives the size exactly.
  static const std::regex viewBox(R"re(viewBox="\s*(-?[0-9.]+)[\s,]+(-?[0-9.]+)[\s,]+([0-9.]+)[\s,]+([0-9.]+)\s*")re");
  std::smatch match;
  if (!std::regex_search(svg, match, viewBox)) return std::nullopt;
  const double em = size;
  const double width = std::stod(match[3].str()) / 1000.0 * em + 2 * kInset;
  const double height = std::stod(match[4].str()) / 1000.0 * em;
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
  image.setDevicePixelRatio(kScale);
  return MathImage{image, width, height};
}

MathImageProvider::MathImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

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
  const qsizetype latexStart = parts[0].size() + parts[1].size() + parts[2].size() + 3;
  const std::string latex = key.mid(latexStart).toStdString();
  std::optional<MathImage> image;
  if (onGuiThread) {
    image = MathRenderer::shared().render(latex, parts[0] == "true", parts[2] == "true", parts[1].toDouble());
  } else {
    image = MathRenderer::shared().cachedImage(key.toStdString());
  }
  if (!image) return {};
  if (size) *size = image->image.size();
  return image->image;
}

}  // namespace corvane::rendering

namespace corvane::rendering {

void FormulaImages::classBegin() { install(qmlEngine(this)); }

void FormulaImages::install(QQmlEngine* engine) {
  if (engine && !engine->imageProvider(MathImageProvider::providerName())) {
    engine->addImageProvider(MathImageProvider::providerName(), new MathImageProvider);
  }
}

}  // namespace corvane::rendering
