/*
 * Keeps the list of central knowledge documents and turns each action on it into a backend
 * function call. The calls run in jobs that hold their result or exception in locals and hand it
 * to a posted step, which updates the members and emits the signals. Writes pass through change,
 * which lets one run at a time and lists everything again after success, so documents_ is filled
 * from the backend's answer and not edited in place. A failed listing, change or export ends as
 * text in adminError_, while a failed Markdown read travels in its own signal.
 */
#include "knowledge/central_knowledge_model.h"

#include <algorithm>
#include <fstream>

#include "corvane/backend/auth.h"
#include "corvane/backend/backend.h"
#include "corvane/core/base64.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/file_names.h"
#include "knowledge/central_knowledge_editor.h"
#include "knowledge/model/content_media.h"
#include "knowledge/model/knowledge_catalogue.h"
#include "knowledge/model/knowledge_records.h"
#include "corvane/foundation/private_cache_folder.h"
#include "ui/qt_conversions.h"

namespace corvane::knowledge {
namespace {

using core::JSONValue;

// Gives the fallback both for a missing key and for a value that is not a text.
std::string textOr(const JSONValue& map, std::string_view key, std::string fallback = {}) {
  const JSONValue* value = map.member(key);
  return value != nullptr && value->stringValue() != nullptr ? *value->stringValue() : fallback;
}

}  // namespace

std::optional<ManagedKnowledgeDocument> ManagedKnowledgeDocument::fromAnswer(const JSONValue& entry) {
  const JSONValue* id = entry.member("id");
  const JSONValue* knowledge = entry.member("centralKnowledge");
  // An entry without a text ID or a metadata object is no document; runLoad skips it and keeps the
  // others.
  if (id == nullptr || id->stringValue() == nullptr || knowledge == nullptr || !knowledge->isObject()) return std::nullopt;
  ManagedKnowledgeDocument document;
  document.id = *id->stringValue();
  document.knowledge = *knowledge;
  const JSONValue* original = entry.member("originalFileName");
  // `name` steps in only when the original file name is missing or not a text; an empty original
  // name is kept as it is.
  document.fileName = original != nullptr && original->stringValue() != nullptr ? *original->stringValue() : textOr(entry, "name");
  document.markdownEditable = entry.flag("markdownEditable").value_or(false);
  document.processingStatus = textOr(entry, "status");
  document.processingMessage = textOr(entry, "statusBericht");
  return document;
}

ManagedKnowledgeDocument ManagedKnowledgeDocument::newDraft(bool tenantScope, const std::vector<std::string>& schoolIDs) {
  ManagedKnowledgeDocument draft;
  draft.fileName = "knowledge.md";
  draft.markdownEditable = true;
  JSONValue schools = JSONValue::array();
  // Without tenant scope the draft starts with the first school only: from s1 and s2 it takes s1.
  // With no schools the list stays empty, and the editor's canSave holds the draft back until one
  // is chosen.
  if (!tenantScope && !schoolIDs.empty()) schools.push_back(JSONValue(schoolIDs.front()));
  draft.knowledge = JSONValue::object({{"title", ""},
                                       {"type", "document"},
                                       {"status", "draft"},
                                       {"scope", tenantScope ? "tenant" : "schools"},
                                       {"schoolIds", schools},
                                       {"audience", JSONValue::object({{"medewerkers", true}, {"leerlingen", true}})},
                                       {"tags", JSONValue::array()},
                                       {"departments", JSONValue::array()}});
  return draft;
}

std::string ManagedKnowledgeDocument::title() const {
  const JSONValue* title = knowledge.member("title");
  // The file name steps in only when there is no title text at all. A new draft has an empty
  // title, so it shows as empty and not as knowledge.md.
  return title != nullptr && title->stringValue() != nullptr ? *title->stringValue() : fileName;
}

// The functions a model with adminOnly set may call. A function added to this class has to be
// listed here too, or callKnowledgeFunction refuses it in that mode.
const std::vector<std::string>& CentralKnowledgeModel::centralKnowledgeFunctions() {
  static const std::vector<std::string> names{
      "listCentralKnowledge",   "getCentralKnowledgeMarkdown", "createCentralKnowledgeMarkdown",
      "updateCentralKnowledge", "removeCentralKnowledge",      "reorderCentralKnowledge",
      "importCentralKnowledgeBundle", "exportCentralKnowledgeBundle"};
  return names;
}

CentralKnowledgeModel::CentralKnowledgeModel(Services services, QObject* parent)
    : QObject(parent), services_(std::move(services)), self_(this) {
}

CentralKnowledgeModel::~CentralKnowledgeModel() {
  // The jobs capture this, so stopping them comes before anything else is torn down.
  jobs_.stopAll();
  discardExport();
}

QString CentralKnowledgeModel::messageOf(const std::exception_ptr& error) const {
  if (services_.message) return services_.message(error);
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("CHAT.GENERIC_ERROR");
  }
}

void CentralKnowledgeModel::verifySession() const {
  // An unset ownerSignedIn counts as signed out. The check runs inside the job with each call, so
  // a session that ended after the job was started still stops the request.
  if (services_.backend == nullptr || !services_.ownerSignedIn || !services_.ownerSignedIn()) throw ContentUnavailable();
}

JSONValue CentralKnowledgeModel::callKnowledgeFunction(const std::string& name, JSONValue payload,
                                                       std::stop_token stop) const {
  verifySession();
  if (services_.adminOnly) {
    const auto& allowed = centralKnowledgeFunctions();
    if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) throw ContentUnavailable();
  }
  if (!payload.isObject()) payload = JSONValue::object();
  // Written over whatever the caller put under this key, so each call stays with the model's own
  // tenant.
  payload["tenant"] = JSONValue(services_.tenant);
  if (!services_.call) throw ContentUnavailable();
  JSONValue answer = services_.call(name, payload, kCallTimeoutSeconds, stop);
  // The callers go straight to the answer's members, so anything but an object becomes an
  // exception here.
  if (!answer.isObject()) throw ContentUnavailable();
  return answer;
}

std::string CentralKnowledgeModel::markdown(const std::string& fileID, std::stop_token stop) const {
  const JSONValue answer = callKnowledgeFunction("getCentralKnowledgeMarkdown", JSONValue::object({{"fileId", fileID}}), stop);
  const JSONValue* text = answer.member("markdown");
  // Only a missing or non-text value is a failure; an empty text is a valid document.
  if (text == nullptr || text->stringValue() == nullptr) throw ContentUnavailable();
  return *text->stringValue();
}

std::filesystem::path CentralKnowledgeModel::writeExport(std::stop_token stop) const {
  const JSONValue answer = callKnowledgeFunction("exportCentralKnowledgeBundle", JSONValue::object(), stop);
  const JSONValue* encoded = answer.member("bundleBase64");
  std::optional<core::Bytes> bytes;
  if (encoded != nullptr && encoded->stringValue() != nullptr) bytes = core::base64Decode(*encoded->stringValue());
  if (!bytes) throw ContentUnavailable();
  // The name comes from the answer and becomes part of a path below, so it is sanitised first.
  const std::string name = foundation::sanitizedFileName(textOr(answer, "fileName", "knowledge.okf.zip"));
  const std::filesystem::path base =
      services_.temporaryFolder.empty() ? foundation::privateTemporaryRoot() : services_.temporaryFolder;
  // Each export gets a folder of its own, so equal file names do not collide and discardExport can
  // remove the folder whole.
  const std::filesystem::path folder = base / "knowledge-export" / core::randomUuid();
  std::filesystem::create_directories(folder);
  // The rights are narrowed while the folder is still empty, before any content is written.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  const std::filesystem::path file = folder / name;
  // The content is written under a temporary name and renamed once complete, so the final name
  // never stands for half a file: knowledge.okf.zip is first .knowledge.okf.zip.part. Both lie in
  // one folder, which keeps the rename within one file system.
  const std::filesystem::path partial = folder / ("." + name + ".part");
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    // Closing flushes the buffer, so a full disk may show only now; the stream has to be checked
    // after this and not before.
    out.close();
    if (!out) throw std::runtime_error("FILE.UNAVAILABLE");
  }
  std::filesystem::permissions(partial, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace);
  std::filesystem::rename(partial, file);
  return file;
}

QVariantList CentralKnowledgeModel::documentRows() const {
  QVariantList rows;
  for (std::size_t i = 0; i < documents_.size(); ++i) {
    const auto& d = documents_[i];
    // A finished document has an empty state. Any other shows the backend's message, or its bare
    // status when there is no message.
    const bool finished = d.processingStatus == "afgerond";
    rows.push_back(QVariantMap{{"id", app::toQString(d.id)},
                               {"title", app::toQString(d.title())},
                               {"fileName", app::toQString(d.fileName)},
                               {"state", finished ? QString() : app::toQString(d.processingMessage.empty() ? d.processingStatus : d.processingMessage)},
                               {"markdownEditable", d.markdownEditable},
                               {"first", i == 0},
                               {"last", i + 1 == documents_.size()}});
  }
  return rows;
}

QVariantList CentralKnowledgeModel::matching(const QString& query) const {
  const std::string wanted = query.toStdString();
  QVariantList rows;
  // The rows are built from the whole list before the filter, so first and last tell the place in
  // the full order, which is the one move works on. If only the second of three documents matches,
  // its row has both false.
  const QVariantList all = documentRows();
  for (std::size_t i = 0; i < documents_.size(); ++i)
    if (knowledgeQueryMatches(wanted, {documents_[i].title(), documents_[i].fileName}))
      rows.push_back(all[static_cast<qsizetype>(i)]);
  return rows;
}

QStringList CentralKnowledgeModel::manageableSchools() const {
  QStringList ids;
  for (const auto& id : schoolIDs_) ids << app::toQString(id);
  return ids;
}

void CentralKnowledgeModel::setAdminError(const QString& error) {
  if (error == adminError_) return;
  adminError_ = error;
  Q_EMIT changed();
}

// Lists everything again and then calls `then`, whether the listing worked or not. load turns a
// second listing away; change calls this directly, with busy_ still on.
void CentralKnowledgeModel::runLoad(std::function<void()> then) {
  adminLoading_ = true;
  adminError_.clear();
  Q_EMIT changed();
  jobs_.start([this, then = std::move(then)](std::stop_token stop) {
    std::optional<JSONValue> answer;
    std::exception_ptr failure;
    try {
      answer = callKnowledgeFunction("listCentralKnowledge", JSONValue::object(), stop);
    } catch (...) {
      failure = std::current_exception();
    }
    // Jobs are stopped as the model is destroyed, so a stopped one posts nothing to it.
    if (stop.stop_requested()) return;
    post([this, answer = std::move(answer), failure, then] {
      // Cleared on failure too, so after a failed listing neither old rows nor old rights remain.
      // List and rights are replaced together before changed is emitted, so no listener sees a
      // half-filled state.
      documents_.clear();
      canManageTenantScope_ = false;
      schoolIDs_.clear();
      if (answer) {
        const JSONValue* access = answer->member("access");
        if (access != nullptr && access->isObject()) {
          canManageTenantScope_ = access->flag("canManageTenantScope").value_or(false);
          const JSONValue* schools = access->member("schoolIds");
          // The school IDs count only as a whole: one entry that is not a text leaves schoolIDs_
          // empty rather than partly filled.
          if (schools != nullptr && schools->arrayValue() != nullptr &&
              std::all_of(schools->arrayValue()->begin(), schools->arrayValue()->end(),
                          [](const JSONValue& s) { return s.stringValue() != nullptr; }))
            for (const auto& s : *schools->arrayValue()) schoolIDs_.push_back(*s.stringValue());
        }
        if (const JSONValue* files = answer->member("files"); files != nullptr && files->arrayValue() != nullptr)
          for (const auto& entry : *files->arrayValue())
            if (auto document = ManagedKnowledgeDocument::fromAnswer(entry)) documents_.push_back(std::move(*document));
      } else {
        adminError_ = messageOf(failure);
      }
      adminLoading_ = false;
      Q_EMIT changed();
      if (then) then();
    });
  });
}

void CentralKnowledgeModel::load() {
  if (adminLoading_) return;
  runLoad({});
}

bool CentralKnowledgeModel::change(std::function<void(std::stop_token)> request) {
  // When this refuses, nothing is sent and no finished follows, so callers must look at the result
  // before they wait for the signal.
  if (busy_ || adminLoading_) return false;
  busy_ = true;
  adminError_.clear();
  Q_EMIT changed();
  jobs_.start([this, request = std::move(request)](std::stop_token stop) {
    std::exception_ptr failure;
    try {
      request(stop);
    } catch (...) {
      failure = std::current_exception();
    }
    if (stop.stop_requested()) return;
    post([this, failure] {
      if (failure) {
        adminError_ = messageOf(failure);
        // Switched off before the signals, so a handler of finished can start the next request.
        busy_ = false;
        Q_EMIT changed();
        Q_EMIT finished(false);
        return;
      }
      // finished(true) waits for the new list, so its receivers find the change in documents_. It
      // speaks for the request alone: if just the listing fails, the error stands in adminError_
      // and the signal still says true.
      runLoad([this] {
        busy_ = false;
        Q_EMIT changed();
        Q_EMIT finished(true);
      });
    });
  });
  return true;
}

bool CentralKnowledgeModel::save(const ManagedKnowledgeDocument& document, const std::optional<std::string>& markdown) {
  JSONValue payload = JSONValue::object({{"knowledge", document.knowledge}});
  // Without a text the key is left out altogether, which differs from sending an empty text.
  if (markdown) payload["markdown"] = JSONValue(*markdown);
  std::string name;
  // The ID decides between updating and creating; a file name is sent only when creating.
  if (!document.id.empty()) {
    payload["fileId"] = JSONValue(document.id);
    name = "updateCentralKnowledge";
  } else {
    payload["fileName"] = JSONValue(document.fileName);
    name = "createCentralKnowledgeMarkdown";
  }
  // The answer's content is not needed, as change lists everything again; a failure arrives as an
  // exception.
  return change([this, name, payload](std::stop_token stop) { (void)callKnowledgeFunction(name, payload, stop); });
}

bool CentralKnowledgeModel::importBundle(const std::string& bytes, const JSONValue& knowledge) {
  // Checked before encoding, because Base64 makes the data a third larger: 6 MiB become 8 MiB of
  // text.
  if (bytes.size() > kMaxKnowledgeBundleBytes) {
    // While another request runs, this returns false without an error text, just as change does.
    if (busy_ || adminLoading_) return false;
    setAdminError(messageOf(std::make_exception_ptr(KnowledgeBundleRefused())));
    return false;
  }
  const JSONValue payload = JSONValue::object({{"bundleBase64", core::base64Encode(std::string_view(bytes))}, {"knowledge", knowledge}});
  return change([this, payload](std::stop_token stop) {
    (void)callKnowledgeFunction("importCentralKnowledgeBundle", payload, stop);
  });
}

bool CentralKnowledgeModel::remove(const QString& fileID) {
  const JSONValue payload = JSONValue::object({{"fileId", fileID.toStdString()}});
  return change([this, payload](std::stop_token stop) { (void)callKnowledgeFunction("removeCentralKnowledge", payload, stop); });
}

bool CentralKnowledgeModel::reorder(const std::vector<ManagedKnowledgeDocument>& order) {
  // The whole order is sent, with places counted from zero: three documents get 0, 1 and 2.
  JSONValue items = JSONValue::array();
  for (std::size_t i = 0; i < order.size(); ++i)
    items.push_back(JSONValue::object({{"fileId", order[i].id}, {"order", static_cast<double>(i)}}));
  const JSONValue payload = JSONValue::object({{"items", items}});
  return change([this, payload](std::stop_token stop) { (void)callKnowledgeFunction("reorderCentralKnowledge", payload, stop); });
}

void CentralKnowledgeModel::move(const QString& fileID, int offset) {
  const std::string id = fileID.toStdString();
  const auto found = std::find_if(documents_.begin(), documents_.end(), [&](const auto& d) { return d.id == id; });
  if (found == documents_.end()) return;
  // Signed, so that an offset of -1 on the first document gives -1 and is caught by the range
  // check instead of wrapping round.
  const auto i = static_cast<long>(found - documents_.begin());
  const long target = i + offset;
  if (target < 0 || target >= static_cast<long>(documents_.size())) return;
  std::vector<ManagedKnowledgeDocument> order = documents_;
  // Two places are swapped and nothing between them shifts: in a, b, c an offset of 1 on b gives
  // a, c, b, and an offset of 2 on a gives c, b, a. Only the copy changes; documents_ follows with
  // the listing after the request.
  std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(target)]);
  (void)reorder(order);
}

void CentralKnowledgeModel::exportBundle() {
  // An export waits for changes and listings to end but does not hold them up, since change and
  // load do not look at exporting_.
  if (exporting_ || busy_ || adminLoading_) return;
  exporting_ = true;
  Q_EMIT changed();
  jobs_.start([this](std::stop_token stop) {
    std::optional<std::filesystem::path> file;
    std::exception_ptr failure;
    try {
      file = writeExport(stop);
    } catch (...) {
      failure = std::current_exception();
    }
    post([this, file, failure] {
      if (file) {
        // The earlier export goes only once the new file is complete, so a failed export leaves it
        // in place.
        discardExport();
        exported_ = *file;
      } else {
        adminError_ = messageOf(failure);
      }
      exporting_ = false;
      Q_EMIT changed();
    });
  });
}

void CentralKnowledgeModel::discardExport() {
  if (exported_.empty()) return;
  std::error_code ignored;
  // Removes the parent folder with all it holds, so exported_ may only ever be a path from
  // writeExport, which makes that folder for one file. An error is ignored, and the path is
  // forgotten either way.
  std::filesystem::remove_all(exported_.parent_path(), ignored);
  exported_.clear();
  Q_EMIT changed();
}

QVariantMap CentralKnowledgeModel::draft() const {
  const auto d = ManagedKnowledgeDocument::newDraft(canManageTenantScope_, schoolIDs_);
  return {{"id", QString()}, {"title", app::toQString(d.title())}, {"fileName", app::toQString(d.fileName)}, {"markdownEditable", true}};
}

bool CentralKnowledgeModel::saveMarkdown(const QString& fileID, const QString& title, const QString& markdown) {
  ManagedKnowledgeDocument document = ManagedKnowledgeDocument::newDraft(canManageTenantScope_, schoolIDs_);
  if (!fileID.isEmpty()) {
    const auto found = std::find_if(documents_.begin(), documents_.end(),
                                    [&](const auto& d) { return app::toQString(d.id) == fileID; });
    if (found == documents_.end()) return false;
    // The listed document replaces the draft completely, so metadata other than the title goes
    // back as it came.
    document = *found;
  }
  document.knowledge["title"] = JSONValue(title.trimmed().toStdString());
  std::optional<std::string> text;
  if (document.markdownEditable) text = markdown.toStdString();
  return save(document, text);
}

QObject* CentralKnowledgeModel::editor(const QString& fileID, QObject* parent) {
  if (fileID.isEmpty())
    return new CentralKnowledgeEditor(*this, ManagedKnowledgeDocument::newDraft(canManageTenantScope_, schoolIDs_),
                                      services_.schoolEdition, parent);
  const auto found = std::find_if(documents_.begin(), documents_.end(), [&](const auto& d) { return app::toQString(d.id) == fileID; });
  if (found == documents_.end()) return nullptr;
  auto* made = new CentralKnowledgeEditor(*this, *found, services_.schoolEdition, parent);
  // The editor's constructor has already connected markdownRead, so the answer finds its listener.
  // For a document whose Markdown is not editable this returns at once.
  made->loadMarkdown();
  return made;
}

bool CentralKnowledgeModel::importBundleFile(const QUrl& file, const QString& title) {
  // Checked before the file is read, as importBundle would turn the request down anyway.
  if (busy_ || adminLoading_) return false;
  std::string bytes;
  try {
    bytes = readKnowledgeBundle(std::filesystem::path(file.toLocalFile().toStdString()));
  } catch (...) {
    setAdminError(messageOf(std::current_exception()));
    return false;
  }
  // The metadata comes from a fresh draft with just the title replaced, so an imported document
  // starts with status draft and the user's default scope.
  JSONValue knowledge = ManagedKnowledgeDocument::newDraft(canManageTenantScope_, schoolIDs_).knowledge;
  knowledge["title"] = JSONValue(title.trimmed().toStdString());
  return importBundle(bytes, knowledge);
}

// Sets no busy flag, so reads for several editors can be started side by side; the ID travels with
// the answer so that each editor can pick out its own.
void CentralKnowledgeModel::readMarkdown(const QString& fileID) {
  jobs_.start([this, id = fileID.toStdString()](std::stop_token stop) {
    std::optional<std::string> text;
    std::exception_ptr failure;
    try {
      text = markdown(id, stop);
    } catch (...) {
      failure = std::current_exception();
    }
    if (stop.stop_requested()) return;
    post([this, id, text, failure] {
      Q_EMIT markdownRead(app::toQString(id), text ? app::toQString(*text) : QString(), text ? QString() : messageOf(failure));
    });
  });
}

}  // namespace corvane::knowledge
