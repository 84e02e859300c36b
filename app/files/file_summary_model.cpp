/*
 * Keeps two live listeners for one processed file: one on the file's own record, for the status,
 * and one on the query of its paragraphs, for the rows. Each callback decodes its snapshot and
 * posts the result to the GUI thread, where the model's fields change and changed() is emitted.
 * The fullText_ switch decides whether rows, copy hints and copied text use summaries or full
 * texts. Copying leaves its outcome as a message in copied_.
 */
#include "files/file_summary_model.h"

#include <cmath>

#include <QClipboard>
#include <QGuiApplication>

#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/query.h"
#include "ui/gui_tasks.h"

namespace corvane::files {

namespace {
using backend::DocumentValue;

// Reads leniently, so one odd record can't spoil the list: a record that doesn't exist gives a
// paragraph with just its id, and the other fields keep their defaults.
FileSummaryModel::Paragraph paragraphOf(const backend::DocumentSnapshot& document) {
  FileSummaryModel::Paragraph paragraph;
  paragraph.id = document.id();
  if (!document.exists()) return paragraph;
  const auto& data = *document.data;
  const auto text = [&data](const char* key) -> std::string {
    const auto found = data.find(key);
    // An absent field and one of another type both give an empty text.
    return found != data.end() && found->second.stringValue() ? *found->second.stringValue() : std::string();
  };
  paragraph.summary = text("samenvatting");
  paragraph.text = text("tekstUitDocument");
  if (const auto found = data.find("tokens"); found != data.end()) {
    if (const auto whole = found->second.integerValue()) {
      // The bound keeps the cast below within int64, whose largest value is about 9.22e18, and NaN
      // fails the comparison too. A stored 12.7 becomes 12; a rejected value leaves tokens at 0.
      paragraph.tokens = *whole;
    } else if (const auto number = found->second.numberValue(); number && std::fabs(*number) < 9.0e18) {
      paragraph.tokens = static_cast<std::int64_t>(*number);
    }
  }
  return paragraph;
}
}  // namespace

FileSummaryModel::FileSummaryModel(backend::Backend& backend, CloudFileItem item, std::string uid, Texts texts,
                                   QObject* parent)
    : QAbstractListModel(parent), item_(std::move(item)), texts_(std::move(texts)), self_(this) {
  // The callbacks hold this guarded pointer instead of this, since a posted task can run after the
  // model is deleted; it then reads null and the task returns.
  QPointer<FileSummaryModel> self = self_;
  const backend::DocumentPath record = backend::DocumentPath::fromSegments({"bestanden", item_.id});
  try {
    fileListener_ = std::make_unique<backend::ListenerRegistration>(
        backend.database().listenDocument(record, [self](const backend::DocumentSnapshot& snapshot) {
          auto decoded = CloudFileItem::fromDocument(snapshot);
          // A snapshot that doesn't decode is dropped, so current() keeps the last good record, or
          // item_ while there is none.
          if (!decoded) return;
          app::postToGuiThread([self, decoded = std::move(*decoded)] {
            FileSummaryModel* model = self.data();
            if (model == nullptr) return;
            model->live_ = decoded;
            Q_EMIT model->changed();
          });
        }));
    // The reference must name the same record as the path above. Rows keep the query's order;
    // nothing here sorts them again.
    const backend::Query query =
        backend::Query(backend::CollectionPath("documenten"))
            .whereArrayContains("file", DocumentValue(backend::DocumentReference{std::string(backend::kDefaultDatabase),
                                                                                 "bestanden/" + item_.id}))
            .whereEqualTo("_fl_meta_.createdBy", DocumentValue(uid))
            .orderBy("volgnummer");
    // Results and failures share this route. Each delivery replaces the whole list inside a model
    // reset, so views never see old rows with a new count.
    const auto deliver = [self](std::vector<Paragraph> paragraphs) {
      app::postToGuiThread([self, paragraphs = std::move(paragraphs)]() mutable {
        FileSummaryModel* model = self.data();
        if (model == nullptr) return;
        model->beginResetModel();
        model->paragraphs_ = std::move(paragraphs);
        model->loaded_ = true;
        model->endResetModel();
        Q_EMIT model->changed();
      });
    };
    // A query error delivers an empty list, which still sets loaded_: the view leaves its loading
    // state and rows of an earlier snapshot disappear.
    listener_ = std::make_unique<backend::ListenerRegistration>(backend.database().listenQuery(
        query,
        [deliver](const backend::QuerySnapshot& snapshot) {
          std::vector<Paragraph> paragraphs;
          for (const auto& document : snapshot.documents) paragraphs.push_back(paragraphOf(document));
          deliver(std::move(paragraphs));
        },
        [deliver](const backend::BackendError&) { deliver({}); }));
  } catch (const std::exception&) {
    // When starting a listener throws, the model stays usable but empty. No signal is emitted, as
    // nothing can have connected during construction.
    loaded_ = true;
  }
}

FileSummaryModel::~FileSummaryModel() {
  listener_.reset();
  fileListener_.reset();
}

int FileSummaryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant FileSummaryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= count()) return {};
  const Paragraph& paragraph = paragraphs_[static_cast<std::size_t>(index.row())];
  switch (role) {
    case IdRole: return QString::fromStdString(paragraph.id);
    case ShownTextRole: return QString::fromStdString(fullText_ ? paragraph.text : paragraph.summary);
    case CopyHintRole:
      return QString::fromStdString(
          fullText_ ? texts_("TOOLTIPS.COPY_FULL_TEXT_PARAGRAPH", {{"tokens", std::to_string(paragraph.tokens)}})
                    : texts_("TOOLTIPS.COPY_PARAGRAPH_SUMMARY", {}));
    default: return {};
  }
}

QHash<int, QByteArray> FileSummaryModel::roleNames() const {
  return {{IdRole, "paragraphId"}, {ShownTextRole, "shownText"}, {CopyHintRole, "copyHint"}};
}

// The shown text and the copy hint change in all rows at once, hence the reset. Setting the
// current value again does nothing.
void FileSummaryModel::setFullText(bool fullText) {
  if (fullText == fullText_) return;
  beginResetModel();
  fullText_ = fullText;
  endResetModel();
  Q_EMIT changed();
}

QString FileSummaryModel::statusText() const {
  const auto status = current().statusText(texts_);
  return status ? QString::fromStdString(status->first) : QString();
}

bool FileSummaryModel::statusIsError() const {
  const auto status = current().statusText(texts_);
  return status && status->second;
}

bool FileSummaryModel::showsPlaceholder() const {
  // An empty list means there is nothing to show only once loading is done and the file itself has
  // not failed.
  return loaded_ && paragraphs_.empty() && current().status != "error";
}

QString FileSummaryModel::allText() const {
  QStringList parts;
  for (const auto& paragraph : paragraphs_) {
    parts << QString::fromStdString(fullText_ ? paragraph.text : paragraph.summary);
  }
  return parts.join(QLatin1Char('\n'));
}

void FileSummaryModel::copyAll() {
  if (paragraphs_.empty()) return;
  if (fullText_) {
    // The message names the sum over the paragraphs: 120, 80 and 0 tokens give 200.
    std::int64_t tokens = 0;
    for (const auto& paragraph : paragraphs_) tokens += paragraph.tokens;
    copy(allText(), "TOOLTIPS.TEXT_COPIED_WITH_TOKENS", {{"tokens", std::to_string(tokens)}});
  } else {
    copy(allText(), "TOOLTIPS.SUMMARY_COPIED", {});
  }
}

void FileSummaryModel::copyParagraph(int row) {
  if (row < 0 || row >= count()) return;
  const Paragraph& paragraph = paragraphs_[static_cast<std::size_t>(row)];
  copy(QString::fromStdString(fullText_ ? paragraph.text : paragraph.summary), "TOOLTIPS.SUMMARY_COPIED", {});
}

void FileSummaryModel::copy(const QString& text, const std::string& messageKey, const foundation::TextParams& params) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) {
    copied_ = QString::fromStdString(texts_("TOOLTIPS.COPY_ERROR", {}));
  } else {
    clipboard->setText(text);
    copied_ = QString::fromStdString(texts_(messageKey, params));
  }
  Q_EMIT changed();
}

}  // namespace corvane::files
