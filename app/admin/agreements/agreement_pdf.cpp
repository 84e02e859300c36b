#include "admin/agreements/agreement_pdf.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include "admin/model/admin_types.h"

namespace corvane::app::admin::agreements {
namespace {

using core::JSONValue;

// The page in points (A4), its margin, the text column, the lowest start
// of a block, the gap after a block, the slack added to a measured block
// and the largest picture.
constexpr double kPageHeight = 842;
constexpr double kMargin = 40;
constexpr double kColumn = 515;
constexpr double kLastStart = 782;
constexpr double kGap = 12;
constexpr double kSlack = 2;
constexpr double kImageWidth = 350;
constexpr double kImageHeight = 200;

// The bottoms of the document's lines, top to bottom: where a page may end.
std::vector<double> lineBottoms(QTextDocument& document) {
  std::vector<double> out;
  auto* layout = document.documentLayout();
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    const QTextLayout* lines = block.layout();
    if (lines == nullptr) continue;
    const QRectF box = layout->blockBoundingRect(block);
    for (int i = 0; i < lines->lineCount(); ++i) {
      const QTextLine line = lines->lineAt(i);
      out.push_back(box.top() - lines->boundingRect().top() + line.y() + line.height());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The PDF being written and the position on its current page, as the
// distance from the top edge.
class AgreementPdfPages {
 public:
  explicit AgreementPdfPages(QByteArray& out) : buffer_(&out) {
    buffer_.open(QIODevice::WriteOnly);
    writer_ = std::make_unique<QPdfWriter>(&buffer_);
    writer_->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    writer_->setResolution(72);  // one unit is one point
    writer_->setCreator(QString());
    writer_->setTitle(QString());
    if (!painter_.begin(writer_.get())) throw unavailable("no PDF context");
  }

  QPaintDevice* device() { return writer_.get(); }

  void newPage() {
    writer_->newPage();
    y_ = kMargin;
  }

  // Flows the text over the pages: as much as fits below y, whole lines
  // only, then the rest from the top of the next page.
  void flow(QTextDocument& document) {
    if (document.isEmpty()) return;
    document.setDocumentMargin(0);
    document.setTextWidth(kColumn);
    const double total = document.size().height();
    const std::vector<double> bottoms = lineBottoms(document);
    const double last = bottoms.empty() ? total : bottoms.back();
    double shown = 0;
    for (;;) {
      if (y_ > kLastStart) newPage();
      const double available = kPageHeight - kMargin - y_;
      const double height = std::ceil(total - shown) + kSlack;
      if (height < available) {
        draw(document, shown, total);
        y_ += height + kGap;
        return;
      }
      double cut = shown;
      for (const double bottom : bottoms)
        if (bottom > shown && bottom <= shown + available) cut = bottom;
      if (cut > shown) {
        draw(document, shown, cut);
        if (cut >= last) {
          y_ += available + kGap;
          return;
        }
        shown = cut;
        newPage();
        continue;
      }
      if (y_ <= kMargin) {
        // Not one line fits an empty page: the page shows what it can hold,
        // so the layout always ends.
        draw(document, shown, shown + available);
        shown += available;
        newPage();
        if (shown >= last) return;
        continue;
      }
      newPage();
    }
  }

  void drawImage(const QImage& image) {
    if (image.isNull()) return;
    const double width = std::min<double>(image.width(), kImageWidth);
    double height = image.width() < 1 ? width * image.height() : width * image.height() / image.width();
    height = std::min(height, kImageHeight);
    if (y_ + height > kPageHeight - kMargin) newPage();
    painter_.drawImage(QRectF(kMargin, y_, width, height), image);
    y_ += height + kGap;
  }

  void finish() { painter_.end(); }

 private:
  void draw(QTextDocument& document, double from, double to) {
    painter_.save();
    painter_.translate(kMargin, y_ - from);
    const QRectF clip(0, from, kColumn, to - from);
    painter_.setClipRect(clip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = clip;
    context.palette.setColor(QPalette::Text, Qt::black);
    document.documentLayout()->draw(&painter_, context);
    painter_.restore();
  }

  QBuffer buffer_;
  std::unique_ptr<QPdfWriter> writer_;
  QPainter painter_;
  double y_ = kMargin;
};

std::unique_ptr<QTextDocument> plainLine(const std::string& text, bool bold, QPaintDevice* device) {
  auto document = std::make_unique<QTextDocument>();
  document->documentLayout()->setPaintDevice(device);
  QFont font = QGuiApplication::font();
  font.setPointSizeF(12);
  font.setBold(bold);
  document->setDefaultFont(font);
  document->setPlainText(QString::fromStdString(text));
  return document;
}

// The style element directly before the fragment; the body is named, as
// Qt's importer styles "body" only for a body it was given.
QString styledHtml(const std::string& fragment) {
  return QStringLiteral("<html><head>") +
         QString::fromUtf8(kAgreementStyle.data(), static_cast<qsizetype>(kAgreementStyle.size())) +
         QStringLiteral("</head><body>") + QString::fromStdString(fragment) + QStringLiteral("</body></html>");
}

bool isDataAddress(const QUrl& address) {
  return address.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0;
}

// An agreement's HTML comes from the school's records: Qt would read any
// file of this computer it names (a picture, a style sheet) into the signed
// PDF. Only what the HTML holds itself (data addresses) is read.
class AgreementTextDocument final : public QTextDocument {
 protected:
  QVariant loadResource(int type, const QUrl& name) override {
    if (isDataAddress(name)) return QTextDocument::loadResource(type, name);
    return {};
  }
};

// The pictures of the document that name anything but a data address are
// taken out: the image handler would otherwise open their file by itself.
void dropOutsidePictures(QTextDocument& document) {
  std::vector<std::pair<int, int>> found;  // position, length
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (!fragment.isValid() || !fragment.charFormat().isImageFormat()) continue;
      if (isDataAddress(QUrl(fragment.charFormat().toImageFormat().name()))) continue;
      found.emplace_back(fragment.position(), fragment.length());
    }
  }
  QTextCursor cursor(&document);
  for (auto at = found.rbegin(); at != found.rend(); ++at) {
    cursor.setPosition(at->first);
    cursor.setPosition(at->first + at->second, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  }
}

std::string answerOf(const AgreementAnswers& answers, const std::string& name) {
  const auto found = answers.find(name);
  return found == answers.end() ? std::string() : found->second;
}

}  // namespace

std::unique_ptr<QTextDocument> agreementAttributedText(const std::string& fragment, QPaintDevice* device) {
  std::unique_ptr<QTextDocument> document = std::make_unique<AgreementTextDocument>();
  if (device != nullptr) document->documentLayout()->setPaintDevice(device);
  document->setHtml(styledHtml(fragment));
  if (document->isEmpty() && !fragment.empty()) document->setPlainText(QString::fromStdString(fragment));
  else dropOutsidePictures(*document);
  return document;
}

QString agreementRichText(const std::string& fragment) {
  QTextDocument probe;
  probe.setHtml(styledHtml(fragment));
  if (probe.isEmpty() && !fragment.empty()) return Qt::convertFromPlainText(QString::fromStdString(fragment));
  return styledHtml(fragment);
}

QByteArray renderAgreementPDF(const JSONValue& definition, const AgreementAnswers& answers, const QByteArray& signature,
                              std::string_view language) {
  const auto elements = agreementElements(definition);
  const core::ByteView signatureBytes(reinterpret_cast<const std::uint8_t*>(signature.constData()),
                                      static_cast<std::size_t>(signature.size()));
  if (!agreementIsComplete(elements, answers, signatureBytes)) throw unavailable("the agreement is not complete");
  const QImage signatureImage = QImage::fromData(signature);
  if (signatureImage.isNull()) throw unavailable("the signature is no picture");

  QByteArray out;
  {
    AgreementPdfPages pages(out);
    const std::string title = localizedFormText(definition.member("title"), language);
    std::vector<NativeAgreementElement> shown{
        {JSONValue::object({{"name", "__title"}, {"type", "html"}, {"html", "<h1>" + title + "</h1>"}})}};
    shown.insert(shown.end(), elements.begin(), elements.end());
    for (const auto& element : shown) {
      const std::string kind = element.type();
      if (kind == "html") {
        const std::string html =
            fillAnswerPlaceholders(localizedFormText(element.data.member("html"), language), answers);
        pages.flow(*agreementAttributedText(html, pages.device()));
      } else if (kind == "text") {
        const std::string line =
            localizedFormText(element.data.member("title"), language) + ": " + answerOf(answers, element.id());
        pages.flow(*plainLine(line, false, pages.device()));
      } else if (kind == "signaturepad") {
        pages.flow(*plainLine(localizedFormText(element.data.member("title"), language), true, pages.device()));
        pages.drawImage(signatureImage);
      } else if (kind == "image") {
        const auto bytes = imageLinkBytes(localizedFormText(element.data.member("imageLink"), language));
        if (!bytes) continue;
        const QImage image = QImage::fromData(reinterpret_cast<const uchar*>(bytes->data()), static_cast<int>(bytes->size()));
        pages.drawImage(image);
      }
    }
    pages.finish();
  }
  return out;
}

}  // namespace corvane::app::admin::agreements
