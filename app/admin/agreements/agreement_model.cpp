/*
 * Holds the state behind the agreement page and moves it between the form, the stored documents
 * and the PDF. load() reads the form once and then the list of documents; edits go into values_
 * and signature_, and produce() renders both into a PDF that is either previewed or uploaded.
 * Backend calls go through run(): the operation works on copies and shared results away from the
 * GUI thread, and its `done` callback moves the results into the members. Each edit clears saved_
 * and raises revision_, which is how the buttons and the displayed answers keep up.
 */
#include "admin/agreements/agreement_model.h"

#include <memory>
#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLocale>
#include <QSaveFile>
#include <QUuid>

#include "admin/agreements/agreement_documents.h"
#include "admin/agreements/agreement_pdf.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_texts.h"
#include "corvane/foundation/private_cache_folder.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin::agreements {
namespace {

using core::JSONValue;

core::Bytes bytesOf(const QByteArray& data) { return core::Bytes(data.begin(), data.end()); }

}  // namespace

// services_ is declared before loadWait_ and so is filled first; `services` has been moved from by
// then, which is why loadWait_ reads the member. `admin` is dereferenced here and must not be
// null.
AgreementModel::AgreementModel(Services services, QObject* parent)
    : AdminScreenState(parent), services_(std::move(services)), loadWait_(*services_.admin) {
  date_ = services_.today ? services_.today() : QDate::currentDate();
  // The shown month is kept as its first day. addMonths shortens a day that the target month lacks
  // (January 31 to the end of February), and day 1 never meets that.
  shown_ = QDate(date_.year(), date_.month(), 1);
}

// The body runs before the members are destroyed, so the paths in localFiles_ can still be read.
AgreementModel::~AgreementModel() { removeLocalFiles(); }

// Without a text table the key itself is shown.
QString AgreementModel::text(const QString& key) const {
  if (services_.texts == nullptr) return key;
  return toQString(services_.texts->text(key.toStdString()));
}

QString AgreementModel::title() const { return text(QStringLiteral("NATIVE_AGREEMENT.TITLE")); }

void AgreementModel::workingChanged() {
  Q_EMIT changed();
  Q_EMIT answersChanged();  // the buttons follow busy too
}

// Turns an exception into the message shown on the page. `error` must hold an exception.
void AgreementModel::fail(std::exception_ptr error) {
  error_ = toQString(services_.admin->errorMessage(error));
  Q_EMIT changed();
}

// Common path of the backend operations. `done` runs before the last answersChanged because it may
// set saved_, which canSignAndSave reads. After a failure `changed` goes out first, so that the
// message in error_ appears.
template <class Operation, class Done>
bool AgreementModel::run(Operation operation, Done done) {
  return startFramedShown(jobs_, this, *services_.admin, working_, error_, std::move(operation),
                          [this] { workingChanged(); },
                          [this, done = std::move(done)](bool completed) {
                            if (!completed) Q_EMIT changed();
                            done(completed);
                            // The buttons follow what it left (saved or not).
                            Q_EMIT answersChanged();
                          });
}

void AgreementModel::load() {
  if (busy()) return;
  error_.clear();
  Q_EMIT changed();
  try {
    // An empty survey_ means that the form has not been read. A file whose JSON is not an object
    // leaves it empty, so the next load() tries again.
    if (!survey_.objectValue() || survey_.objectValue()->empty()) {
      QFile file(services_.definitionFile);
      if (!file.open(QIODevice::ReadOnly)) throw unavailable("no agreement form");
      const QByteArray data = file.readAll();
      JSONValue parsed = JSONValue::parse(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
      survey_ = parsed.isObject() ? std::move(parsed) : JSONValue::object();
      elements_ = agreementElements(survey_);
      Q_EMIT rowsChanged();
      // canPreview and canSignAndSave depend on elements_ through complete(), so new elements must
      // be announced here as well as through rowsChanged.
      Q_EMIT answersChanged();
    }
  } catch (...) {
    // Without the form the page shows no documents either, and the list is not requested.
    documents_.clear();
    fail(std::current_exception());
    return;
  }
  // loadWait_ keeps this function and calls it once the frame is free, so it must start the whole
  // read by itself. The result it returns tells whether the job started.
  const bool started = loadWait_.run([this] {
    auto listed = std::make_shared<std::vector<AgreementDocument>>();
    return run(
        [documents = services_.documents, listed](NativeAdminModel&, std::stop_token stop) { *listed = documents(stop); },
        [this, listed](bool completed) {
          // A failure leaves no list.
          documents_ = completed ? std::move(*listed) : std::vector<AgreementDocument>{};
          Q_EMIT changed();
        });
  });
  if (!started) workingChanged();  // waits for the frame, shown busy
}

QVariantList AgreementModel::documents() const {
  QVariantList out;
  for (const auto& document : documents_) {
    QVariantList attachments;
    // Each attachment gets an entry, with or without a file name, because openAttachment() takes
    // its position in this list as the index.
    for (const auto& attachment : agreementAttachments(document.data))
      attachments.push_back(QVariantMap{{"label", toQString(attachment.string("filename").value_or("PDF"))}});
    out.push_back(QVariantMap{{"id", toQString(document.id)}, {"title", toQString(document.title())}, {"attachments", attachments}});
  }
  return out;
}

// The bounds check for row numbers coming from the page. The pointer refers into elements_ and is
// valid only until that vector is replaced.
const NativeAgreementElement* AgreementModel::element(int row) const {
  if (row < 0 || row >= static_cast<int>(elements_.size())) return nullptr;
  return &elements_[static_cast<std::size_t>(row)];
}

QVariantList AgreementModel::rows() const {
  QVariantList out;
  const std::string& language = services_.language;
  // Every element yields one entry, if need be with an empty kind, so that an index in this list
  // is also the index into elements_ that answer(), setAnswer() and html() use.
  for (const auto& element : elements_) {
    const std::string type = element.type();
    const QString label = toQString(localizedFormText(element.data.member("title"), language));
    QString kind;
    QString image;
    if (type == "html") {
      kind = QStringLiteral("html");
    } else if (type == "text") {
      kind = element.data.string("inputType") == std::optional<std::string>("date") ? QStringLiteral("date")
                                                                                   : QStringLiteral("field");
    } else if (type == "signaturepad") {
      kind = QStringLiteral("signature");
    } else if (type == "image") {
      const std::string link = localizedFormText(element.data.member("imageLink"), language);
      const auto bytes = imageLinkBytes(link);
      // The right prefix and valid base64 do not yet make a picture, so the bytes are decoded once
      // as a trial. The cast to int cannot overflow, as imageLinkBytes() allows at most 1,048,576
      // bytes.
      if (bytes && !QImage::fromData(bytes->data(), static_cast<int>(bytes->size())).isNull()) {
        kind = QStringLiteral("image");
        image = toQString(link);
      }
    }
    // Other kinds, and pictures that cannot be shown, have no row.
    out.push_back(QVariantMap{{"kind", kind}, {"label", label}, {"image", image}});
  }
  return out;
}

QString AgreementModel::answer(int row) const {
  const auto* shown = element(row);
  if (shown == nullptr) return {};
  const auto found = values_.find(shown->id());
  return found == values_.end() ? QString() : toQString(found->second);
}

void AgreementModel::setAnswer(int row, const QString& text) {
  const auto* shown = element(row);
  if (shown == nullptr) return;
  // Clearing a field stores an empty text instead of removing the entry, so its placeholder in the
  // html texts becomes empty.
  values_[shown->id()] = text.toStdString();
  markUnsaved();
  answersEdited();
}

QString AgreementModel::html(int row) const {
  const auto* shown = element(row);
  if (shown == nullptr) return {};
  // The language is chosen first, then the answers are filled in, already escaped: "A & B" enters
  // the html as "A &amp; B" and cannot add markup of its own.
  return agreementRichText(fillAnswerPlaceholders(localizedFormText(shown->data.member("html"), services_.language), values_));
}

QString AgreementModel::dateLabel(int row) const {
  const auto* shown = element(row);
  if (shown == nullptr) return {};
  return toQString(localizedFormText(shown->data.member("title"), services_.language)) + QStringLiteral(": ") + answer(row);
}

// After a save, the first edit makes signing possible again. Further edits return early and do not
// announce `changed` once more.
void AgreementModel::markUnsaved() {
  if (!saved_) return;
  saved_ = false;
  Q_EMIT changed();
}

void AgreementModel::answersEdited() {
  // answer(), html() and dateLabel() are plain calls without a notify signal; a binding that also
  // reads `revision` is evaluated again when this number changes.
  ++revision_;
  Q_EMIT answersChanged();
}

bool AgreementModel::complete() const {
  // Only a view of signature_, without a copy; it is used within this call, while the member stays
  // unchanged.
  std::optional<core::ByteView> signature;
  if (signature_)
    signature = core::ByteView(reinterpret_cast<const std::uint8_t*>(signature_->constData()),
                               static_cast<std::size_t>(signature_->size()));
  return agreementIsComplete(elements_, values_, signature);
}

void AgreementModel::setSignature(const QByteArray& png, bool usable) {
  std::optional<QByteArray> next;
  if (usable && !png.isEmpty()) next = png;
  // The same drawing delivered twice is not an edit, so a saved agreement stays saved.
  if (next == signature_) return;
  signature_ = std::move(next);
  markUnsaved();
  answersEdited();
}

void AgreementModel::preview() { produce(false); }
void AgreementModel::signAndSave() { produce(true); }

// Without a signature nothing is rendered, and *signature_ below relies on that. Rendering happens
// in the calling thread for both uses; only the upload becomes a job.
void AgreementModel::produce(bool upload) {
  if (working_ || !signature_) return;
  QByteArray pdf;
  try {
    pdf = renderAgreementPDF(survey_, values_, *signature_, services_.language);
    if (!upload) {
      error_.clear();
      // A preview ends here: nothing is sent, and saved_ keeps its value.
      showPreview(pdf);
      return;
    }
  } catch (...) {
    fail(std::current_exception());
    return;
  }
  // Keeps two outcomes apart. A failed upload leaves the operation as an exception and `completed`
  // is false; a failed reload is caught and carried here, so the upload still counts as done.
  struct Stored {
    std::optional<std::vector<AgreementDocument>> documents;
    std::exception_ptr reloadError;
  };
  auto stored = std::make_shared<Stored>();
  run(
      [services = services_, bytes = bytesOf(pdf), stored](NativeAdminModel&, std::stop_token stop) {
        // The upload must precede the listing, or the new agreement would be absent from the list.
        services.upload(bytes, stop);
        try {
          stored->documents = services.documents(stop);
        } catch (...) {
          stored->reloadError = std::current_exception();
        }
      },
      [this, stored](bool completed) {
        if (!completed) return;
        // Stored, even when the list could not be read again.
        saved_ = true;
        Q_EMIT changed();
        if (stored->documents) {
          documents_ = std::move(*stored->documents);
          Q_EMIT changed();
        } else {
          // reloadError is set whenever `documents` is not, so fail() always receives an exception
          // here. The previous list stays on the page beside the message.
          fail(stored->reloadError);
        }
      });
}

// Throws when the file cannot be written; both callers catch that and pass it to fail().
void AgreementModel::showPreview(const QByteArray& pdf) {
  // By default in the user's own cache folder: in the shared /tmp another
  // user of the computer could read the signed agreement.
  const QString folder = services_.previewFolder.isEmpty()
                             ? QString::fromStdString(foundation::privateTemporaryRoot().string())
                             : services_.previewFolder;
  // A new name for each file, so a later preview does not overwrite one that a viewer still has
  // open.
  const QString path = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".pdf"));
  QSaveFile file(path);
  // QSaveFile writes to a temporary file and gives it the final name on commit. Rights are set
  // before that, so the PDF appears under its name readable by its owner only, and a failed step
  // leaves no half-written PDF.
  if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size() ||
      !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !file.commit())
    throw std::runtime_error("the preview could not be written: " + file.errorString().toStdString());
  // Recorded only after the commit, so the list names just the files that were really written.
  localFiles_.push_back(path);
  Q_EMIT changed();
  if (services_.showFile) services_.showFile(path);
}

void AgreementModel::importFile(const QUrl& url) {
  if (working_) return;
  auto listed = std::make_shared<std::vector<AgreementDocument>>();
  // The file is checked and read inside the job, so a slow drive does not hold up the page, and
  // the exceptions reach the user as the frame's message.
  run(
      [services = services_, path = url.toLocalFile(), listed](NativeAdminModel&, std::stop_token stop) {
        const QFileInfo info(path);
        // A URL that is not a local file gives an empty path and ends here too.
        if (!info.exists()) throw unavailable("the file is gone");
        // The size is checked before reading, so an oversized file is refused without being
        // loaded.
        const qint64 size = info.size();
        if (size <= 0 || size > static_cast<qint64>(kMaxAgreementPdfBytes))
          throw unavailable("the file is empty or too large");
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) throw unavailable("the file cannot be read");
        const QByteArray data = file.read(static_cast<qint64>(kMaxAgreementPdfBytes) + 1);
        services.upload(bytesOf(data), stop);
        *listed = services.documents(stop);
      },
      [this, listed](bool completed) {
        if (!completed) return;
        documents_ = std::move(*listed);
        saved_ = true;
        Q_EMIT changed();
      });
}

void AgreementModel::openAttachment(int document, int attachment) {
  if (working_ || document < 0 || document >= static_cast<int>(documents_.size())) return;
  const auto& stored = documents_[static_cast<std::size_t>(document)];
  // Built by the same function as the list in documents(), so the position chosen on the page
  // finds the same attachment.
  const auto attachments = agreementAttachments(stored.data);
  if (attachment < 0 || attachment >= static_cast<int>(attachments.size())) return;
  const auto id = attachments[static_cast<std::size_t>(attachment)].string("id");
  // An attachment without a text id is listed but cannot be requested, so the call does nothing.
  if (!id) return;
  auto fetched = std::make_shared<core::Bytes>();
  run(
      [download = services_.download, documentID = stored.id, attachmentID = *id, fetched](NativeAdminModel&,
                                                                                           std::stop_token stop) {
        *fetched = download(documentID, attachmentID, stop);
      },
      [this, fetched](bool completed) {
        if (!completed) return;
        // This callback runs after the operation has ended, so a failed write is no longer
        // reported by the frame and has to be caught here.
        try {
          showPreview(QByteArray(reinterpret_cast<const char*>(fetched->data()), static_cast<qsizetype>(fetched->size())));
        } catch (...) {
          fail(std::current_exception());
        }
      });
}

void AgreementModel::chooseStartDate() {
  // A repeated call while the sheet is open must not throw the user back from a month already
  // paged to.
  if (choosingDate_) return;
  choosingDate_ = true;
  shown_ = QDate(date_.year(), date_.month(), 1);
  Q_EMIT dateChanged();
}

void AgreementModel::moveMonth(int delta) {
  // Years roll over by themselves: January 2024 with a delta of -1 shows December 2023.
  shown_ = shown_.addMonths(delta);
  Q_EMIT dateChanged();
}

void AgreementModel::pickDay(int year, int month, int day) {
  // The page counts months from 0 and QDate from 1. pickDay(2024, 1, 30) means February 30, which
  // is invalid and leaves the date as it was.
  const QDate picked(year, month + 1, day);
  if (!picked.isValid()) return;
  // Only the selection changes here; the answer itself is written by applyStartDate().
  date_ = picked;
  Q_EMIT dateChanged();
}

bool AgreementModel::isChosenDay(int year, int month, int day) const { return date_ == QDate(year, month + 1, day); }

QString AgreementModel::shownMonthTitle() const {
  // The standalone form is the month name as used without a day, which differs in some languages.
  return QLocale(toQString(services_.language)).standaloneMonthName(shown_.month()) + QStringLiteral(" ") +
         QString::number(shown_.year());
}

void AgreementModel::applyStartDate() {
  // The answer goes under a fixed name rather than through a row, in the very format
  // isAgreementDate() accepts. Html texts with that placeholder follow through answersEdited().
  values_[std::string(kStartDateName)] = date_.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
  markUnsaved();
  choosingDate_ = false;
  Q_EMIT dateChanged();
  answersEdited();
}

void AgreementModel::dismissDate() {
  if (!choosingDate_) return;
  // Closing leaves date_ alone, so a day picked but not applied is still selected when the sheet
  // opens again.
  choosingDate_ = false;
  Q_EMIT dateChanged();
}

void AgreementModel::removeLocalFiles() {
  // The list is kept, so the destructor tries the same paths again; for a file already gone
  // QFile::remove just returns false.
  for (const QString& file : localFiles_) QFile::remove(file);
}

}  // namespace corvane::app::admin::agreements
