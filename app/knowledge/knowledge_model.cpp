/*
 * Gathers what the knowledge screen shows and carries out what the user does there. load fetches
 * the sources in a background job into a Loaded, and a posted step moves that into state_, notes_,
 * errors_ and account_; the reading methods turn these into fresh lists for QML at each call. Work
 * that blocks runs in a job and its outcome comes back through post, so the shared members are not
 * written from inside a job. Changes of content end in bump, which tells QML to read again. open
 * and openLink decide which sheet an entry gets.
 */
#include "knowledge/knowledge_model.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include <QDateTime>
#include <QLocale>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QTimer>
#include <QUrl>

#include "assistants/assistant_backend.h"
#include "corvane/core/unicode.h"
#include "corvane/core/web_link.h"
#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/query.h"
#include "corvane/foundation/flamelink_store.h"
#include "knowledge/content_viewer.h"
#include "knowledge/course_model.h"
#include "news/news_card.h"
#include "ui/name_order.h"
#include "ui/interface_locale.h"
#include "ui/qt_conversions.h"

namespace corvane::knowledge {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

namespace {

QStringList qlist(const std::vector<std::string>& texts) {
  QStringList out;
  for (const std::string& text : texts) out << app::toQString(text);
  return out;
}

// Selects the published production records of one schema in one locale. loadAll passes "default"
// as the locale for the platform's records and the tenant's own key for the tenant's; order and
// limit are added by the caller.
backend::Query publishedQuery(const std::string& schema, const std::string& locale) {
  return backend::Query(backend::CollectionPath(schema))
      .whereEqualTo(backend::FieldPath("_fl_meta_.env"), DocumentValue("production"))
      .whereEqualTo(backend::FieldPath("_fl_meta_.status"), DocumentValue("publish"))
      .whereEqualTo(backend::FieldPath("_fl_meta_.locale"), DocumentValue(locale))
      .whereEqualTo(backend::FieldPath("_fl_meta_.schema"), DocumentValue(schema));
}

// An answer that is not an object becomes an empty map, so callers can look up "items" or "files"
// without checking the shape first.
DocumentData mapOf(const JSONValue& answer) {
  const DocumentValue value = DocumentValue::fromJSON(answer);
  if (const DocumentValue::Map* map = value.mapValue()) return *map;
  return {};
}

JSONValue tagsJSON(const std::vector<std::string>& tags) {
  JSONValue list = JSONValue::array();
  for (const std::string& tag : tags) list.push_back(JSONValue(tag));
  return list;
}

}  // namespace

// What one load brings back from its job. The optionals tell "not found out" from "empty": notes
// without a value means the call failed, an empty list means the user has none. errors maps a
// source's name to the message shown for it.
struct KnowledgeModel::Loaded {
  std::vector<KnowledgeEntry> entries;
  std::optional<std::vector<PersonalKnowledgeNote>> notes;
  std::map<std::string, std::string> errors;
  DocumentData account;
  std::optional<std::string> schoolName;
  std::optional<std::vector<std::string>> departments;
};

KnowledgeModel::KnowledgeModel(app::session::SignedInContext context, Services services, QObject* parent)
    : QObject(parent), context_(std::move(context)), services_(std::move(services)), self_(this) {}

// The jobs capture this and read context_ and services_, so they are stopped before the members
// are destroyed.
KnowledgeModel::~KnowledgeModel() { jobs_.stopAll(); }

// Without a text service the key itself comes back. noteRow and videoCategories take an answer
// equal to the key as a missing text and choose a fallback.
std::string KnowledgeModel::text(std::string_view key) const {
  return services_.texts ? services_.texts(key, {}) : std::string(key);
}

// Parameters pass through QVariant's string form, so a number 3 fills its place as "3"; a value
// with no string form fills it with nothing.
QString KnowledgeModel::t(const QString& key, const QVariantMap& params) const {
  foundation::TextParams values;
  for (auto it = params.begin(); it != params.end(); ++it) values[it.key().toStdString()] = it.value().toString().toStdString();
  return app::toQString(services_.texts ? services_.texts(key.toStdString(), values) : key.toStdString());
}

// Rethrows the stored exception to choose the text by its type. The three knowledge errors have
// texts of their own; the empty catch-all lets the others fall through to the general wording
// below.
std::string KnowledgeModel::message(const std::exception_ptr& error) const {
  try {
    std::rethrow_exception(error);
  } catch (const ContentUnavailable&) {
    return text("FILE.UNAVAILABLE");
  } catch (const ContentInvalidName&) {
    return text("FILE.INVALID_NAME");
  } catch (const KnowledgeBundleRefused&) {
    return text(kBundleRefusalKey);
  } catch (...) {
  }
  return assistants::friendlyErrorMessage(error);
}

// Emits on a real change alone, so writing back the value already held causes no new round of
// updates.
void KnowledgeModel::setError(const QString& error) {
  if (error_ == error) return;
  error_ = error;
  Q_EMIT stateChanged();
}

void KnowledgeModel::setNotice(const QString& notice) {
  if (notice_ == notice) return;
  notice_ = notice;
  Q_EMIT stateChanged();
}

void KnowledgeModel::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  Q_EMIT stateChanged();
}

// The reading methods return new lists and send no signal themselves, so whoever changes entries,
// pins, notes or account_ has to call this afterwards or the screen keeps its old rows.
void KnowledgeModel::bump() {
  ++revision_;
  Q_EMIT contentChanged();
}

bool KnowledgeModel::offline() const { return services_.offline && services_.offline(); }

// Built anew at each call because the interface language may change while the model lives; Dutch
// stands in when no language service is set.
KnowledgeUser KnowledgeModel::user() const {
  KnowledgeUser user;
  user.uid = context_.uid;
  user.tenant = context_.tenant.tenant;
  user.roles = context_.roles();
  user.schoolID = context_.session.schoolID;
  user.language = services_.language ? services_.language() : std::string("nl");
  return user;
}

ContentAccess KnowledgeModel::contentAccess() const { return ContentAccess{services_.backend, services_.ownerSignedIn, user()}; }

// Blocks until the function answers, so it belongs in a job. The signed-in tenant is written over
// any "tenant" the payload brings, and a payload that is not an object is replaced by an empty one
// first, since only an object can take the field.
JSONValue KnowledgeModel::knowledgeCall(const std::string& name, JSONValue payload, std::stop_token stop) const {
  if (!payload.isObject()) payload = JSONValue::object();
  payload["tenant"] = JSONValue(context_.tenant.tenant);
  if (!services_.call) throw ContentUnavailable();
  return services_.call(name, payload, kCallTimeoutSeconds, stop);
}

std::unique_ptr<NativeContentMedia> KnowledgeModel::makeMedia() const {
  NativeContentMedia::Services media;
  media.backend = services_.backend;
  media.ownerSignedIn = services_.ownerSignedIn;
  // Copies the callable instead of capturing this, so the media object does not refer back to the
  // model. It passes no timeout of its own, unlike knowledgeCall.
  media.call = [call = services_.call](const std::string& name, const JSONValue& payload, std::stop_token stop) {
    return call(name, payload, std::nullopt, stop);
  };
  media.download = services_.download;
  media.temporaryFolder = services_.temporaryFolder;
  return std::make_unique<NativeContentMedia>(std::move(media), context_.tenant.tenant);
}

// ------------------------------------------------------------- loading

std::optional<std::vector<PersonalKnowledgeNote>> KnowledgeModel::loadNotes(std::stop_token stop) const {
  // A failed call gives nullopt and an answer without "items" an empty list; the callers keep the
  // old notes in the first case and replace them in the second. A record that fromRecord does not
  // accept is skipped without losing the rest.
  try {
    const DocumentData answer = mapOf(knowledgeCall("listPersonalKnowledgeItems", JSONValue::object(), stop));
    std::vector<PersonalKnowledgeNote> notes;
    if (const auto items = answer.find("items"); items != answer.end() && items->second.arrayValue() != nullptr)
      for (const DocumentValue& item : *items->second.arrayValue())
        if (item.mapValue() != nullptr)
          if (auto note = PersonalKnowledgeNote::fromRecord(*item.mapValue())) notes.push_back(std::move(*note));
    return notes;
  } catch (...) {
    return std::nullopt;
  }
}

// Runs in a job and writes to its result alone, not to the model. Each source has its own try
// block, so one that fails costs its own entries and leaves a message under its name while the
// others still load.
KnowledgeModel::Loaded KnowledgeModel::loadAll(std::stop_token stop) const {
  Loaded out;
  const KnowledgeUser who = user();
  backend::Backend& backend = *services_.backend;
  backend::DocumentDatabase& central = backend.database();
  const std::string& tenant = context_.tenant.tenant;
  // The tenant "default" works in the central database itself. Its own database is then the
  // central one, and the tenant sources further down are skipped.
  const bool isCentral = tenant == "default";
  backend::DocumentDatabase& own = isCentral ? central : backend.database(tenant);

  try {
    const auto snapshot = central.query(publishedQuery("documentatie", "default").orderBy(backend::FieldPath("order")),
                                        backend::Source::server, stop);
    for (const auto& document : snapshot.documents)
      if (auto entry = platformEntry(document.id(), *document.data, who)) out.entries.push_back(std::move(*entry));
  } catch (...) {
    out.errors["platform"] = message(std::current_exception());
  }
  try {
    // The limit counts records before newsEntry has judged them for this user, so fewer than 20
    // items can remain.
    const auto snapshot = central.query(
        publishedQuery("nieuws", "default").orderBy(backend::FieldPath("order")).limit(20),
        backend::Source::server, stop);
    for (const auto& document : snapshot.documents)
      if (auto entry = newsEntry(document.id(), *document.data, who)) out.entries.push_back(std::move(*entry));
  } catch (...) {
    out.errors["news"] = message(std::current_exception());
  }
  out.notes = loadNotes(stop);
  if (!isCentral) {
    try {
      const auto snapshot =
          own.query(publishedQuery("documentatie", tenant).orderBy(backend::FieldPath("order")), backend::Source::server, stop);
      for (const auto& document : snapshot.documents)
        if (auto entry = linkEntry(document.id(), *document.data, who)) out.entries.push_back(std::move(*entry));
    } catch (...) {
      out.errors["links"] = message(std::current_exception());
    }
    try {
      // The school goes along only when it is known and not empty; otherwise the payload holds
      // just the tenant that knowledgeCall adds.
      JSONValue payload = JSONValue::object();
      if (who.schoolID && !who.schoolID->empty()) payload["schoolId"] = JSONValue(*who.schoolID);
      const DocumentData answer = mapOf(knowledgeCall("listPublishedCentralKnowledge", payload, stop));
      if (const auto files = answer.find("files"); files != answer.end() && files->second.arrayValue() != nullptr)
        for (const DocumentValue& file : *files->second.arrayValue())
          if (file.mapValue() != nullptr)
            if (auto entry = centralKnowledgeEntry(*file.mapValue())) out.entries.push_back(std::move(*entry));
    } catch (...) {
      out.errors["documents"] = message(std::current_exception());
    }
    // Assistants and templates are for employees and administrators; for anyone else the calls are
    // not made, so they leave no error either.
    const bool staff = who.has("medewerker") || who.isAdmin();
    if (staff && services_.functions != nullptr) {
      try {
        assistants::AssistantBackend library(*services_.functions, tenant);
        const DocumentValue::Array constraints{DocumentValue(DocumentValue::Map{
            {"type", "where"}, {"field", "_fl_meta_.status"}, {"op", "=="}, {"value", "publish"}})};
        for (const DocumentData& record : library.readList(constraints, stop))
          if (auto entry = assistantEntry(record, who)) out.entries.push_back(std::move(*entry));
      } catch (...) {
        out.errors["assistants"] = message(std::current_exception());
      }
    }
    if (staff) {
      try {
        const JSONValue payload =
            JSONValue::object({{"schoolId", who.schoolID.value_or("")}, {"env", "production"}});
        for (KnowledgeEntry& entry : templateEntries(mapOf(knowledgeCall("listAvailableDocumentTemplates", payload, stop))))
          out.entries.push_back(std::move(entry));
      } catch (...) {
        out.errors["templates"] = message(std::current_exception());
      }
    }
    if (who.schoolID) {
      // The name is taken from the school record of the session when that has one, which saves a
      // read; otherwise from the tenant's database. If both give nothing it stays empty, and
      // sectionTitle falls back to a general heading.
      std::string name;
      if (context_.session.school)
        if (const std::string* text = textField(*context_.session.school, "naam")) name = *text;
      if (name.empty()) {
        try {
          const auto school = own.get(backend::DocumentPath("scholen/" + *who.schoolID), backend::Source::defaultSource, stop);
          if (school.exists())
            if (const std::string* text = textField(*school.data, "naam")) name = *text;
        } catch (...) {
        }
      }
      out.schoolName = name;
      // Departments are read only for an employee whose profile carries an id, since that id names
      // the record. In other cases the optional stays without a value and load keeps the
      // departments it has.
      const std::string* profile = context_.session.profile ? textField(*context_.session.profile, "id") : nullptr;
      if (profile != nullptr && who.has("medewerker")) {
        try {
          const auto employee = own.get(backend::DocumentPath("medewerkers/" + *profile), backend::Source::defaultSource, stop);
          if (employee.exists()) {
            // The set sorts the names and drops repeats: "Team B", "Team A", "Team B" becomes
            // "Team A", "Team B". Values that are not text, and empty ones, are left out.
            std::set<std::string> names;
            if (const auto list = employee.data->find("afdelingen"); list != employee.data->end() && list->second.arrayValue())
              for (const DocumentValue& value : *list->second.arrayValue())
                if (value.stringValue() != nullptr && !value.stringValue()->empty()) names.insert(*value.stringValue());
            out.departments = std::vector<std::string>(names.begin(), names.end());
          }
        } catch (...) {
        }
      }
    }
  }
  try {
    const auto account = central.get(backend::DocumentPath("accounts/" + context_.uid), backend::Source::server, stop);
    if (account.exists()) out.account = *account.data;
  } catch (...) {
  }
  return out;
}

// loading_ is set before the job starts and cleared in the posted step, so a second call while one
// runs does nothing.
void KnowledgeModel::load() {
  if (loading_ || services_.backend == nullptr) return;
  loading_ = true;
  Q_EMIT stateChanged();
  jobs_.start([this](std::stop_token stop) {
    Loaded loaded = loadAll(stop);
    post([this, loaded = std::move(loaded)]() mutable {
      state_.entries = std::move(loaded.entries);
      // A failed read of the notes leaves the earlier ones in place and sets the error beside
      // them; success clears that error.
      if (loaded.notes) {
        notes_ = std::move(*loaded.notes);
        errors_.erase("notes");
      } else {
        errors_["notes"] = text("DOCUMENTATIE.PERSONAL.LOAD_ERROR");
      }
      for (auto& [key, value] : loaded.errors) errors_[key] = value;
      // An optional without a value means this load did not learn it, so the earlier name or
      // departments stay.
      if (loaded.schoolName) schoolName_ = *loaded.schoolName;
      if (loaded.departments) state_.departments = *loaded.departments;
      account_ = std::move(loaded.account);
      // The pins are derived from account_, so the account has to be replaced first.
      state_.pins = pinsOf(account_);
      state_.noteCount = notes_.size();
      state_.loaded = true;
      loading_ = false;
      // bump and the signals come last, when every member belongs to the new load; a handler that
      // reads the model then sees no mixture of old and new.
      bump();
      Q_EMIT stateChanged();
      Q_EMIT loadFinished();
    });
  });
}

// ------------------------------------------------------------- reading

QString KnowledgeModel::sectionTitle(KnowledgeSection section) const {
  switch (section) {
    case KnowledgeSection::platform: return app::toQString(std::string(foundation::appTitle(services_.brand)));
    case KnowledgeSection::personal: return app::toQString(text("KENNISBANK.SECTIONS.PERSONAL"));
    // The school's own name wins; without one the heading depends on the brand.
    case KnowledgeSection::school:
      return !schoolName_.empty() ? app::toQString(schoolName_)
             : services_.brand == foundation::DesktopBrand::school ? app::toQString(text("KENNISBANK.SECTIONS.SCHOOL"))
                                                                    : app::toQString(text("KENNISBANK.SECTIONS.LOCATION"));
    case KnowledgeSection::board:
      return app::toQString(text(services_.brand == foundation::DesktopBrand::school ? "KENNISBANK.SECTIONS.BOARD_SCHOOL"
                                                                                    : "KENNISBANK.SECTIONS.BOARD_ORGANIZATION"));
  }
  return {};
}

// The "id" of a view is its raw value, which entries and rememberView take back. Counts come from
// state_, so they follow each bump.
QVariantList KnowledgeModel::sections() const {
  QVariantList out;
  for (const KnowledgeSection section : visibleSections(context_.tenant.tenant)) {
    const QString title = sectionTitle(section);
    QVariantList views;
    for (const KnowledgeView view : state_.views(section))
      views << QVariantMap{{"id", app::toQString(std::string(rawValue(view)))},
                           {"title", app::toQString(text(titleKey(view)))},
                           {"icon", app::toQString(std::string(systemImage(view)))},
                           {"count", static_cast<int>(state_.count(view))}};
    out << QVariantMap{{"id", app::toQString(std::string(rawValue(section)))}, {"title", title}, {"views", views}};
  }
  return out;
}

// Empty when the account holds no view that can be recognised; the screen then has no remembered
// view to open.
QString KnowledgeModel::savedView() const {
  const auto view = savedViewOf(account_);
  return view ? app::toQString(std::string(rawValue(*view))) : QString();
}

QVariantMap KnowledgeModel::sourceErrors() const {
  QVariantMap out;
  for (const auto& [key, value] : errors_) out.insert(app::toQString(key), app::toQString(value));
  return out;
}

QString KnowledgeModel::notesError() const {
  const auto found = errors_.find("notes");
  return found != errors_.end() ? app::toQString(found->second) : QString();
}

namespace {


}  // namespace

namespace {
// The help text of an entry's open button, by its link type.
std::string_view openHelpKey(std::string_view linkType) noexcept {
  if (linkType == "video") return "ADMIN.DOCUMENTATIE_CARD.VIEW_VIDEO";
  if (linkType == "e-learning") return "ADMIN.DOCUMENTATIE_CARD.VIEW_COURSE";
  if (linkType == "sidebar") return "ADMIN.DOCUMENTATIE_CARD.OPEN_IN_SIDEBAR";
  // An entry without a link type lands here too, as rowOf passes an empty text for it.
  return "ADMIN.DOCUMENTATIE_CARD.OPEN_EXTERNAL_LINK";
}
}  // namespace

// Flattens an entry to the values a QML row shows; what the record lacks becomes an empty text or
// list. "key" is the handle that open, picture and toggleFavourite take back.
QVariantMap KnowledgeModel::rowOf(const KnowledgeEntry& entry) const {
  const auto link = entry.linkType();
  const auto url = entry.imageURL();
  const std::string* category = textField(entry.data, "categorie");
  QStringList tags;
  if (const auto found = entry.data.find("tags"); found != entry.data.end() && found->second.arrayValue() != nullptr) {
    for (const DocumentValue& tag : *found->second.arrayValue())
      if (tag.stringValue() != nullptr) tags << app::toQString(*tag.stringValue());
  }
  QString date;
  if (const auto meta = entry.data.find("_fl_meta_"); meta != entry.data.end())
    if (const DocumentValue* created = meta->second.member("createdDate"))
      if (const auto stamp = created->timestampValue()) {
        // The stored moment is turned into local time before the day is taken: 23:30 UTC on 5
        // January reads as 6 January in a zone one hour ahead.
        const QDate day = QDateTime::fromSecsSinceEpoch(stamp->seconds).toLocalTime().date();
        date = app::dayText(day, app::interfaceLocale(user().language));
      }
  // "hasImage" can be true while "imageUrl" is empty: the record then names a media id alone, and
  // picture has to find the address.
  return {{"key", app::toQString(entry.key)},
          {"kind", app::toQString(std::string(rawValue(entry.kind)))},
          {"title", app::toQString(entry.title)},
          {"description", app::toQString(entry.description)},
          {"icon", app::toQString(entry.systemImage)},
          {"pinned", state_.pins.contains(entry.key)},
          {"linkType", link ? app::toQString(*link) : QString()},
          {"imageUrl", url ? app::toQString(*url) : QString()},
          {"hasImage", url.has_value() || entry.imageID().has_value()},
          {"category", category != nullptr ? app::toQString(*category) : QString()},
          {"section", app::toQString(std::string(rawValue(entry.section)))},
          {"sectionTitle", sectionTitle(entry.section)},
          {"viewTitle", app::toQString(text(titleKey(entry.view)))},
          {"tags", tags},
          {"date", date},
          {"openHelp", app::toQString(text(openHelpKey(link.value_or(""))))},
          {"departments", qlist(entry.departments)}};
}

namespace {
// A note's text as its row previews it.
QString notePreview(const std::string& content) {
  static const QRegularExpression marks(QStringLiteral("[#*_`>\\[\\]()!\\-]"));
  static const QRegularExpression blanks(QStringLiteral("\\s+"));
  // Marks are removed before blanks are joined, so the gaps they leave close up too: "## Plan", a
  // line break and "- **call**" become "Plan call".
  QString plain = app::toQString(content);
  plain.remove(marks);
  plain = plain.replace(blanks, QStringLiteral(" ")).trimmed();
  const std::string text = plain.toStdString();
  // Counts characters as the user sees them, so a cut does not split an emoji or an accented
  // letter. A text of exactly 180 stays whole; a longer one keeps 180 and gains an ellipsis.
  if (core::graphemeCount(text) <= 180) return plain;
  return app::toQString(core::firstGraphemes(text, 180)) + QChar(0x2026);
}
}  // namespace

QVariantMap KnowledgeModel::noteRow(const PersonalKnowledgeNote& note) const {
  QString tagsText;
  for (const std::string& tag : note.tags) tagsText += (tagsText.isEmpty() ? QString() : QStringLiteral(", ")) + app::toQString(tag);
  // The day of its last change; its tags show as chips of their own.
  QString meta;
  // The form with milliseconds is tried first and the plain form second. A text that fits neither
  // leaves the day empty instead of showing a wrong one.
  QDateTime changed = QDateTime::fromString(app::toQString(note.updatedAt), Qt::ISODateWithMs);
  if (!changed.isValid()) changed = QDateTime::fromString(app::toQString(note.updatedAt), Qt::ISODate);
  if (changed.isValid()) meta = app::dayText(changed.toLocalTime().date(), app::interfaceLocale(user().language));
  QStringList tags;
  for (const std::string& tag : note.tags)
    if (!tag.empty()) tags << app::toQString(tag);
  // The key is composed from the note's source, which is free text from the record. For a source
  // without a text of its own the lookup gives the key back, and the wording for "manual" is used.
  const std::string sourceKey = "DOCUMENTATIE.PERSONAL.SOURCE." + note.source;
  std::string sourceHelp = text(sourceKey);
  if (sourceHelp == sourceKey) sourceHelp = text("DOCUMENTATIE.PERSONAL.SOURCE.manual");
  const QString icon = note.source == "chat" ? QStringLiteral("bubble.left")
                       : note.source == "voice" ? QStringLiteral("mic")
                                                : QStringLiteral("square.and.pencil");
  return {{"id", app::toQString(note.id)},
          {"title", app::toQString(note.title)},
          {"content", app::toQString(note.content)},
          {"tags", tags},
          {"tagsText", tagsText},
          {"source", app::toQString(note.source)},
          {"updatedAt", app::toQString(note.updatedAt)},
          {"createdAt", app::toQString(note.createdAt)},
          {"preview", notePreview(note.content)},
          {"meta", meta},
          {"sourceIcon", icon},
          {"sourceHelp", app::toQString(sourceHelp)}};
}

// A view id that is not recognised gives an empty list, the same as a view without entries.
QVariantList KnowledgeModel::entries(const QString& view) const {
  QVariantList out;
  const auto which = viewFromRaw(view.toStdString());
  if (!which) return out;
  for (const KnowledgeEntry& entry : state_.list(*which)) out << rowOf(entry);
  return out;
}

// Searches the same sections that sections lists for this tenant, so a result always belongs to a
// section the screen shows.
QVariantList KnowledgeModel::search(const QString& query) const {
  QVariantList out;
  for (const KnowledgeEntry& entry : state_.search(query.toStdString(), visibleSections(context_.tenant.tenant)))
    out << rowOf(entry);
  return out;
}

QVariantMap KnowledgeModel::latestVideo() const {
  const auto latest = state_.latestVideo();
  return latest ? rowOf(*latest) : QVariantMap();
}

QVariantList KnowledgeModel::videoCategories() const {
  // The set leaves each category once, in byte order, however many videos share it.
  std::set<std::string> categories;
  for (const KnowledgeEntry& entry : state_.list(KnowledgeView::videos))
    if (const std::string* category = textField(entry.data, "categorie")) categories.insert(*category);
  QVariantList out;
  for (const std::string& category : categories) {
    std::string upper = category;
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // bytes outside ASCII can be. "uitleg" gives the key "DOCUMENTATIE.TABS.UITLEG"; with no text
    // for it the category itself becomes the label.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const std::string key = "DOCUMENTATIE.TABS." + upper;
    const std::string label = text(key);
    out << QVariantMap{{"value", app::toQString(category)}, {"label", app::toQString(label == key ? category : label)}};
  }
  return out;
}

QVariantList KnowledgeModel::newsCards(const QString& qcategory) const {
  const std::string category = qcategory.toStdString();
  const std::string readMore = text("NIEUWS.READ_MORE");
  QVariantList out;
  // Counts the cards that pass the filter, not the entries looked at, so the picture side
  // alternates without gaps: positions 0, 1, 2 give leading, trailing, leading whichever category
  // is chosen.
  int position = 0;
  for (const KnowledgeEntry& entry : state_.list(KnowledgeView::news)) {
    // An empty category lets every item through; otherwise an item without a category is left out
    // as well.
    if (!category.empty()) {
      const std::string* own = textField(entry.data, "categorie");
      if (own == nullptr || *own != category) continue;
    }
    // Stays empty for an entry without content, which still gets its row and its position.
    QVariantMap card;
    if (entry.content) {
      const news::NewsCardContent content = news::newsCardContent(*entry.content, readMore);
      card = {{"sourceID", app::toQString(entry.content->sourceID)},
              {"anchor", app::toQString(content.anchor)},
              {"title", app::toQString(content.title)},
              {"subtitle", app::toQString(content.subtitle)},
              {"body", app::toQString(content.body)},
              {"closing", app::toQString(content.closing)},
              {"date", app::toQString(content.date)},
              {"category", app::toQString(content.category)},
              {"categorySymbol", app::toQString(content.categorySymbol)},
              {"tags", qlist(content.tags)},
              {"imageURL", QString()},
              {"hasLink", content.link.has_value()},
              {"linkTitle", content.link ? app::toQString(content.link->title) : QString()},
              {"linkSymbol", content.link ? app::toQString(content.link->symbol) : QString()},
              {"imageLeading", position % 2 == 0}};
    }
    ++position;
    out << QVariantMap{{"key", app::toQString(entry.key)}, {"card", card}};
  }
  return out;
}

// Answers at once with what is known and finds the rest in the background: a first call for a
// media id returns an empty text, and picturesChanged tells QML to ask again once the address is
// there.
QString KnowledgeModel::picture(const QString& qkey) {
  const std::string key = qkey.toStdString();
  if (const auto known = pictures_.find(key); known != pictures_.end()) return app::toQString(known->second);
  // The empty text marks the key as asked for before any work starts. Without it each repaint that
  // calls again would start another job; it also means a picture that failed is not tried a second
  // time.
  pictures_[key] = std::string();
  const auto found = entry(key);
  if (!found) return {};
  if (const auto direct = found->imageURL()) {
    pictures_[key] = *direct;
    return app::toQString(*direct);
  }
  const auto mediaID = found->imageID();
  if (!mediaID || !found->content) return {};
  if (!media_) media_ = makeMedia();
  // The item is captured as a copy, because a load finishing meanwhile may replace the entries it
  // came from.
  jobs_.start([this, key, mediaID = *mediaID, item = *found->content](std::stop_token stop) {
    std::string address;
    try {
      address = media_->url(mediaID, item, stop);
    } catch (...) {
      return;  // the card keeps its placeholder
    }
    post([this, key, address] {
      pictures_[key] = mediaAddress(address).toString().toStdString();
      ++pictureRevision_;
      Q_EMIT picturesChanged();
    });
  });
  return {};
}

QVariantList KnowledgeModel::departmentGroups() const {
  QVariantList out;
  for (const auto& [name, list] : state_.departmentGroups()) {
    QVariantList rows;
    for (const KnowledgeEntry& entry : list) rows << rowOf(entry);
    out << QVariantMap{{"name", app::toQString(name)}, {"entries", rows}};
  }
  return out;
}

QVariantList KnowledgeModel::notes(const QString& query, const QString& tag, const QString& sort) const {
  QVariantList out;
  for (const PersonalKnowledgeNote& note :
       filteredKnowledgeNotes(notes_, query.toStdString(), tag.toStdString(), sort.toStdString()))
    out << noteRow(note);
  return out;
}

QVariantList KnowledgeModel::recentNotes() const {
  QVariantList out;
  // Sorts a copy, so notes_ keeps its order. The times are compared as text, which follows time as
  // long as they share one ISO form and zone: "2026-01-05T10:00:00Z" comes before
  // "2026-01-04T18:00:00Z". Equal times keep their order.
  std::vector<PersonalKnowledgeNote> sorted = notes_;
  std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.updatedAt > b.updatedAt; });
  for (std::size_t i = 0; i < sorted.size() && i < 3; ++i) out << noteRow(sorted[i]);
  return out;
}

QVariantList KnowledgeModel::searchNotes(const QString& query) const {
  // A query of blanks alone finds nothing and does not reach the filter.
  if (trimmedText(query.toStdString()).empty()) return {};
  return notes(QString::fromStdString(trimmedText(query.toStdString())), QString(), QStringLiteral("updated"));
}

// Counts tags without regard to case and shows the spelling met first: "Toets", "Plan" and "toets"
// give Plan 1 and Toets 2.
QVariantList KnowledgeModel::noteTags() const {
  struct Option {
    QString label;
    int count = 0;
  };
  std::vector<Option> options;
  std::map<QString, std::size_t> byLower;
  for (const PersonalKnowledgeNote& note : notes_)
    for (const std::string& tag : note.tags) {
      const QString spelled = app::toQString(tag);
      // emplace keeps the existing position when the tag is known; for a new one options.size() is
      // the index the option is about to get. These are positions, so sorting has to wait until
      // the counting is done.
      const auto [at, added] = byLower.emplace(spelled.toLower(), options.size());
      if (added) options.push_back({spelled, 0});
      ++options[at->second].count;
    }
  const app::NameOrder order(user().language);
  std::stable_sort(options.begin(), options.end(),
                   [&](const Option& a, const Option& b) { return order.compare(a.label, b.label) < 0; });
  QVariantList out;
  for (const Option& option : options) out << QVariantMap{{"tag", option.label}, {"count", option.count}};
  return out;
}

QString KnowledgeModel::notesIntro() const {
  // The brand chooses between the wording for schools and the one for other organizations, here
  // and in noteContentHint.
  return app::toQString(text(services_.brand == foundation::DesktopBrand::school ? "DOCUMENTATIE.TAB_INTRO.PERSONAL"
                                                                                : "DOCUMENTATIE.TAB_INTRO.PERSONAL_ORGANIZATION"));
}

QString KnowledgeModel::noteContentHint() const {
  return app::toQString(text(services_.brand == foundation::DesktopBrand::school ? "DOCUMENTATIE.PERSONAL.CONTENT_HINT"
                                                                                : "DOCUMENTATIE.PERSONAL.CONTENT_HINT_ORGANIZATION"));
}

// Reads only the notes again, without the full load. When it fails, the notes on the screen and
// their count stay, and the error is set once more.
void KnowledgeModel::retryNotes() {
  jobs_.start([this](std::stop_token stop) {
    auto reloaded = loadNotes(stop);
    post([this, reloaded = std::move(reloaded)]() mutable {
      if (reloaded) {
        notes_ = std::move(*reloaded);
        errors_.erase("notes");
        state_.noteCount = notes_.size();
      } else {
        errors_["notes"] = text("DOCUMENTATIE.PERSONAL.LOAD_ERROR");
      }
      bump();
    });
  });
}

bool KnowledgeModel::noteSavable(const QString& title, const QString& content, const QString& tags) const {
  // Fills a throwaway note so that the form is judged by the same isSavable that saveNote applies.
  PersonalKnowledgeNote note;
  note.title = title.toStdString();
  note.content = content.toStdString();
  note.tags = commaSeparatedList(tags.toStdString());
  return note.isSavable();
}

bool KnowledgeModel::noteEdited(const QVariantMap& note, const QString& title, const QString& content,
                                const QString& tags, const QString& pendingTag) const {
  // The tags may come as one comma-separated text or as a list, so both are brought to a list
  // before comparing.
  const QVariant opened = note.value(QStringLiteral("tags"));
  const QStringList openedTags = opened.typeId() == QMetaType::QString
                                     ? opened.toString().split(QLatin1Char(','), Qt::SkipEmptyParts)
                                     : opened.toStringList();
  // The order of the tags counts: "a,b" against "b,a" is an edit, while "a,,b" equals "a,b"
  // because empty parts are dropped. A tag typed but not yet added counts too, so closing the form
  // does not lose it unnoticed.
  return title != note.value(QStringLiteral("title")).toString() ||
         content != note.value(QStringLiteral("content")).toString() ||
         tags.split(QLatin1Char(','), Qt::SkipEmptyParts) != openedTags || !pendingTag.trimmed().isEmpty();
}

QString KnowledgeModel::noteTitleCut(const QString& title) const {
  const std::string whole = title.toStdString();
  // At most 200 visible characters; a title within that is returned as it came.
  if (core::graphemeCount(whole) <= 200) return title;
  return QString::fromStdString(core::firstGraphemes(whole, 200));
}

// Keeps each exact spelling, so "Toets" and "toets" both stay, where noteTags would merge them.
// The order follows the interface language and decides which spelling committedTags meets first.
std::vector<QString> KnowledgeModel::knownTags() const {
  std::vector<QString> known;
  for (const PersonalKnowledgeNote& note : notes_)
    for (const std::string& tag : note.tags) {
      const QString spelled = app::toQString(tag);
      if (std::find(known.begin(), known.end(), spelled) == known.end()) known.push_back(spelled);
    }
  const app::NameOrder order(user().language);
  std::stable_sort(known.begin(), known.end(), [&](const QString& a, const QString& b) { return order.compare(a, b) < 0; });
  return known;
}

// Adds the typed tags to those already chosen and returns the new list. With "Plan" chosen and
// "Toets" known from other notes, the input "toets, plan" gives "Plan", "Toets": the first takes
// the known spelling, the second is there already.
QStringList KnowledgeModel::committedTags(const QStringList& tags, const QString& input) const {
  static constexpr qsizetype kLongestTag = 60;
  static constexpr qsizetype kMostTags = 20;
  const std::vector<QString> known = knownTags();
  QStringList out = tags;
  for (const QString& raw : input.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    const std::string trimmed = trimmedBlanks(raw.toStdString());
    // The first 60 characters as the user sees them, fewer when those
    // take more than 60 code units.
    std::size_t keep = 60;
    QString piece = app::toQString(core::firstGraphemes(trimmed, keep));
    while (piece.size() > kLongestTag && keep > 0) piece = app::toQString(core::firstGraphemes(trimmed, --keep));
    // Blank parts are passed over, and once 20 tags are in the list the rest of the input adds
    // nothing.
    if (piece.isEmpty() || out.size() >= kMostTags) continue;
    // Taken before the spelling may change below; the known spelling has the same lower-case form,
    // so the check for duplicates stays right either way.
    const QString lower = piece.toLower();
    for (const QString& spelled : known)
      if (spelled.toLower() == lower) {
        piece = spelled;
        break;
      }
    if (std::any_of(out.begin(), out.end(), [&](const QString& tag) { return tag.toLower() == lower; })) continue;
    out << piece;
  }
  return out;
}

QStringList KnowledgeModel::tagSuggestions(const QStringList& tags, const QString& input) const {
  QStringList out;
  // Every text contains the empty one, so without this an empty field would suggest all known
  // tags.
  if (input.isEmpty()) return out;
  for (const QString& spelled : knownTags()) {
    if (!spelled.contains(input, Qt::CaseInsensitive) || tags.contains(spelled)) continue;
    out << spelled;
    // Stops at 12 suggestions, the first ones in name order.
    if (out.size() == 12) break;
  }
  return out;
}

bool KnowledgeModel::noteContentTooLong(const QString& content) const {
  // Exactly 20000 visible characters still pass.
  return core::graphemeCount(content.toStdString()) > 20000;
}

// Returns a copy, which stays valid for the caller when a later load replaces the entries.
std::optional<KnowledgeEntry> KnowledgeModel::entry(const std::string& key) const {
  for (const KnowledgeEntry& entry : state_.entries)
    if (entry.key == key) return entry;
  return std::nullopt;
}

// ------------------------------------------------------------- changes

void KnowledgeModel::toggleFavourite(const QString& qkey) {
  // Shows the change at once and writes it afterwards: the pins and account_ change here, the job
  // stores the list, and only a failed write comes back to undo both and set an error.
  const std::string key = qkey.toStdString();
  const FavouriteChange change = toggledFavourite(account_, state_.pins, key);
  // The earlier value is kept for the undo, and so is its absence, so that a field the account
  // never had can be removed again instead of staying behind as an empty list.
  const auto before = account_.find(change.field);
  const std::optional<DocumentValue> previous =
      before != account_.end() ? std::optional<DocumentValue>(before->second) : std::nullopt;
  if (change.wasFavourite)
    state_.pins.erase(key);
  else
    state_.pins.insert(key);
  DocumentValue::Array list;
  for (const std::string& id : change.ids) list.emplace_back(id);
  account_[change.field] = DocumentValue(list);
  bump();
  jobs_.start([this, change, key, previous](std::stop_token stop) {
    bool saved = true;
    try {
      foundation::FlamelinkStore store(*services_.backend, context_.uid, context_.tenant.tenant);
      foundation::FieldValue::Array ids;
      for (const std::string& id : change.ids) ids.emplace_back(id);
      store.upsert("accounts", context_.uid, {{change.field, foundation::FieldValue(ids)}},
                   foundation::FlamelinkStore::kStatusPublished, stop);
    } catch (...) {
      saved = false;
    }
    if (saved) return;
    post([this, change, key, previous] {
      if (change.wasFavourite)
        state_.pins.insert(key);
      else
        state_.pins.erase(key);
      if (previous)
        account_[change.field] = *previous;
      else
        account_.erase(change.field);
      bump();
      setError(app::toQString(text("KENNISBANK.PIN_ERROR")));
    });
  });
}

void KnowledgeModel::rememberView(const QString& qview) {
  // Each call makes the timers before it stale, so a view is written only when it stays open for
  // two seconds. Opening one view at 0 s and another at 1 s: the first timer fires at 2 s with
  // generation 1 against 2 and stops, the second writes at 3 s. It counts before the checks below,
  // so returning to the saved view also cancels a write that was waiting.
  const int generation = ++viewGeneration_;
  const auto view = viewFromRaw(qview.toStdString());
  if (!view) return;
  if (savedViewOf(account_) == view) return;
  const std::string raw(rawValue(*view));
  QTimer::singleShot(2000, this, [this, raw, generation] { persistView(raw, generation); });
}

void KnowledgeModel::persistView(const std::string& raw, int generation) {
  if (generation != viewGeneration_ || services_.backend == nullptr) return;
  // Starts from the stored map, so its other fields survive when "view" is set.
  DocumentValue::Map state;
  if (const auto found = account_.find("kennisbankStaat"); found != account_.end() && found->second.mapValue())
    state = *found->second.mapValue();
  state["view"] = DocumentValue(raw);
  // account_ takes the view before the write is done, so rememberView already treats it as saved.
  account_["kennisbankStaat"] = DocumentValue(state);
  bump();
  jobs_.start([this, state](std::stop_token stop) {
    try {
      foundation::FlamelinkStore store(*services_.backend, context_.uid, context_.tenant.tenant);
      store.upsert("accounts", context_.uid, {{"kennisbankStaat", foundation::FieldValue(DocumentValue(state))}},
                   foundation::FlamelinkStore::kStatusPublished, stop);
    } catch (...) {
      // The remembered view is a convenience; a failed write says nothing.
    }
  });
}

void KnowledgeModel::saveNote(const QVariantMap& input) {
  // A save or delete under way refuses this one without a signal; a note that cannot be saved does
  // answer, with noteSaved(false).
  if (busy_) return;
  PersonalKnowledgeNote note;
  note.id = input.value("id").toString().toStdString();
  note.title = trimmedText(input.value("title").toString().toStdString());
  note.content = trimmedText(input.value("content").toString().toStdString());
  for (const std::string& tag : commaSeparatedList(input.value("tags").toString().toStdString()))
    note.tags.push_back(trimmedBlanks(tag));
  if (!note.isSavable()) {
    Q_EMIT noteSaved(false);
    return;
  }
  setBusy(true);
  jobs_.start([this, note](std::stop_token stop) {
    std::exception_ptr failure;
    // Tells two outcomes apart: loadNotes catches its own errors, so failure means the save itself
    // went wrong, while a missing list means the note was saved but could not be read back.
    std::optional<std::vector<PersonalKnowledgeNote>> reloaded;
    try {
      JSONValue payload = JSONValue::object(
          {{"item", JSONValue::object({{"title", note.title}, {"content", note.content}, {"tags", tagsJSON(note.tags)}})}});
      // The id goes along only for a note that already has one.
      if (!note.id.empty()) payload["id"] = JSONValue(note.id);
      (void)knowledgeCall("savePersonalKnowledgeItem", payload, stop);
      // Read after the save in the same job, so the list contains the note as the server stored
      // it.
      reloaded = loadNotes(stop);
    } catch (...) {
      failure = std::current_exception();
    }
    post([this, failure, reloaded = std::move(reloaded)]() mutable {
      // Cleared before noteSaved is sent, so a handler may start the next save or delete straight
      // away.
      setBusy(false);
      if (failure) {
        setError(app::toQString(message(failure)));
        Q_EMIT noteSaved(false);
        return;
      }
      setNotice(app::toQString(text("DOCUMENTATIE.PERSONAL.SAVED")));
      if (reloaded) {
        notes_ = std::move(*reloaded);
        errors_.erase("notes");
      } else {
        // The save still counts as done: the old list stays, the notes show their load error, and
        // noteSaved(true) follows.
        errors_["notes"] = text("DOCUMENTATIE.PERSONAL.LOAD_ERROR");
      }
      state_.noteCount = notes_.size();
      bump();
      Q_EMIT noteSaved(true);
    });
  });
}

void KnowledgeModel::deleteNote(const QString& id) {
  // Shares busy_ with saveNote, so one change to the notes runs at a time.
  if (busy_ || id.isEmpty()) return;
  setBusy(true);
  jobs_.start([this, id = id.toStdString()](std::stop_token stop) {
    std::exception_ptr failure;
    std::optional<std::vector<PersonalKnowledgeNote>> reloaded;
    try {
      (void)knowledgeCall("deletePersonalKnowledgeItem", JSONValue::object({{"id", id}}), stop);
      // Read only once the delete has succeeded, because a failed call throws before this point
      // and leaves the list as it was.
      reloaded = loadNotes(stop);
    } catch (...) {
      failure = std::current_exception();
    }
    post([this, failure, reloaded = std::move(reloaded)]() mutable {
      setBusy(false);
      if (failure) {
        setError(app::toQString(message(failure)));
        return;
      }
      setNotice(app::toQString(text("DOCUMENTATIE.PERSONAL.DELETED")));
      if (reloaded) notes_ = std::move(*reloaded);
      state_.noteCount = notes_.size();
      bump();
    });
  });
}

// ------------------------------------------------------------- opening

QVariantMap KnowledgeModel::open(const QString& qkey) {
  // Answers with a map whose "sheet" tells QML what to show. "none" means there is nothing to
  // show: the action was handed to a service, nothing could be opened, or the key is unknown.
  const auto found = entry(qkey.toStdString());
  if (!found) return {{"sheet", "none"}};
  const KnowledgeEntry& e = *found;
  const QString title = app::toQString(e.title);
  switch (e.kind) {
    case KnowledgeEntry::Kind::knowledge:
      return {{"sheet", "markdown"}, {"title", title}, {"key", qkey}};
    case KnowledgeEntry::Kind::assistant:
      // The service wants the bare id, so the prefix is cut off: "assistent:abc" gives "abc".
      if (services_.startAssistant) services_.startAssistant(e.key.substr(std::string_view("assistent:").size()));
      return {{"sheet", "none"}};
    case KnowledgeEntry::Kind::template_:
      if (services_.startChat) services_.startChat();
      return {{"sheet", "none"}};
    case KnowledgeEntry::Kind::news:
      return {{"sheet", "news"}, {"target", e.content ? app::toQString(e.content->sourceID) : QString()}};
    // Only documentation goes on below, where its link type decides.
    case KnowledgeEntry::Kind::documentation: break;
  }
  const std::string linkType = e.linkType().value_or("");
  const std::string* linkText = textField(e.data, "link");
  const std::string link = linkText != nullptr ? *linkText : std::string();
  if (linkType == "video") {
    std::string videoID;
    if (const auto ref = e.data.find("videoReference"); ref != e.data.end() && ref->second.referenceValue()) {
      const std::string& path = ref->second.referenceValue()->path;
      // The id is the last part of the path: "videos/abc" gives "abc". Without a slash rfind gives
      // npos, which plus one wraps to 0, and the whole path is taken. An entry with no reference
      // falls back to its own content id.
      videoID = path.substr(path.rfind('/') + 1);
    } else if (e.content) {
      videoID = e.content->sourceID;
    }
    return {{"sheet", "video"}, {"title", title}, {"videoId", app::toQString(videoID)}, {"key", qkey}};
  }
  if (linkType == "e-learning") return {{"sheet", "course"}, {"title", title}, {"key", qkey}};
  // isWebLink alone is not enough here, because mail addresses reach openURL through it as well; a
  // web sheet needs http or https.
  const bool isAddress = (link.starts_with("https://") || link.starts_with("http://")) && core::isWebLink(link);
  if (linkType == "sidebar") {
    if (isAddress) return {{"sheet", "web"}, {"title", title}, {"url", app::toQString(link)}};
    return {{"sheet", "none"}};
  }
  openLinkText(link);
  return {{"sheet", "none"}};
}

// A web or mail address goes to the browser (or mail program); a path with
// no scheme is the web application's; any other scheme ("file:",
// "javascript:", an application's own) opens nothing.
void KnowledgeModel::openLinkText(const std::string& link) {
  if (link.empty()) return;
  if (core::isWebLink(link)) {
    if (services_.openURL) services_.openURL(link);
    return;
  }
  const QUrl url(app::toQString(link));
  // A text such as "//host/page" has no scheme but names another host, so it is not treated as a
  // path; "/page" is, and goes to the companion.
  if (!url.scheme().isEmpty() || link.starts_with("//")) return;
  if (services_.openCompanion) services_.openCompanion(link);
}

// Looks for the news item by its content id, not by its entry key, and stops at the first match.
// The sheet is asked for by signal, where open returns it.
void KnowledgeModel::openLink(const QString& sourceID) {
  const std::string id = sourceID.toStdString();
  for (const KnowledgeEntry& e : state_.list(KnowledgeView::news)) {
    if (!e.content || e.content->sourceID != id) continue;
    const news::NewsLinkAction action = news::newsLinkAction(*e.content);
    const QString title = app::toQString(e.content->localizedValue("titel"));
    switch (action.kind) {
      case news::NewsLinkAction::Kind::video:
        Q_EMIT sheetRequested({{"sheet", "video"}, {"videoId", app::toQString(action.target)}, {"title", title}});
        return;
      case news::NewsLinkAction::Kind::web:
        // The same test as in open: an address goes to the web sheet, and other text to
        // openLinkText, which decides by its scheme.
        if ((action.target.starts_with("https://") || action.target.starts_with("http://")) && core::isWebLink(action.target))
          Q_EMIT sheetRequested({{"sheet", "web"}, {"url", app::toQString(action.target)}, {"title", title}});
        else
          openLinkText(action.target);
        return;
      case news::NewsLinkAction::Kind::browser:
      case news::NewsLinkAction::Kind::companion: openLinkText(action.target); return;
    }
    return;
  }
}

void KnowledgeModel::openExternally(const QString& url) {
  const std::string address = url.toStdString();
  if (services_.openURL && core::isWebLink(address)) services_.openURL(address);
}

QObject* KnowledgeModel::markdownViewer(const QString& key, const QString& noteID, QObject* parent) {
  auto* viewer = new ContentViewer(*this, ContentViewer::Kind::markdown, parent != nullptr ? parent : this);
  // The QML engine takes over an object returned from a called method unless told otherwise. The
  // parent owns the viewer here, and the garbage collector must not delete it as well.
  QQmlEngine::setObjectOwnership(viewer, QQmlEngine::CppOwnership);
  // A note id takes precedence over the key. When no note has it, or no entry has the key, the
  // caller still gets a viewer, with nothing loaded into it.
  if (!noteID.isEmpty()) {
    for (const PersonalKnowledgeNote& note : notes_)
      if (app::toQString(note.id) == noteID) viewer->showText(app::toQString(note.title), app::toQString(note.content));
    return viewer;
  }
  if (const auto found = entry(key.toStdString())) viewer->loadKnowledgeMarkdown(*found);
  return viewer;
}

QObject* KnowledgeModel::videoViewer(const QString& videoID, const QString& title, const QString& courseID,
                                     QObject* parent) {
  auto* viewer = new ContentViewer(*this, ContentViewer::Kind::video, parent != nullptr ? parent : this);
  QQmlEngine::setObjectOwnership(viewer, QQmlEngine::CppOwnership);
  viewer->loadVideo(videoID.toStdString(), title, courseID.toStdString());
  return viewer;
}

QObject* KnowledgeModel::imageViewer(const QString& key, QObject* parent) {
  auto* viewer = new ContentViewer(*this, ContentViewer::Kind::image, parent != nullptr ? parent : this);
  QQmlEngine::setObjectOwnership(viewer, QQmlEngine::CppOwnership);
  if (const auto found = entry(key.toStdString())) viewer->loadImage(*found);
  return viewer;
}

QObject* KnowledgeModel::courseModel(const QString& key, QObject* parent) {
  const auto found = entry(key.toStdString());
  // A course is built from its content record, so an unknown key or an entry without content gives
  // null, which the caller has to expect.
  if (!found || !found->content) return nullptr;
  auto* course = new CourseModel(*this, *found->content, parent != nullptr ? parent : this);
  QQmlEngine::setObjectOwnership(course, QQmlEngine::CppOwnership);
  // Started before the model is returned, so the caller need not call load itself. The course
  // works on its own copy of the record and is unaffected when the entries are replaced.
  course->load();
  return course;
}

}  // namespace corvane::knowledge
