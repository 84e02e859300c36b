/*
 * Lists the published records of one form, schools or the subjects of the selected school, and
 * creates, edits and deletes them in the document database. load() runs fetch() on a job thread
 * and puts the result into records_ on the GUI thread, where rows() filters it for the view.
 * openRecord() and openNew() fill editing_ and values_; save() turns the typed text into values,
 * hands copies to write(), and on success closes the sheet and loads again. Deleting goes from
 * askDelete() through confirmDelete() to remove(). The import and school system screens are child
 * objects held in guarded pointers while open.
 */
#include "admin/shell/admin_organization_model.h"

#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>

#include "admin/model/admin_records.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_import_model.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_texts.h"
#include "admin/values/admin_values.h"
#include "admin/values/name_based_uuid.h"
#include "admin/values/organization_values.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/document_snapshot.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/file_failure.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using backend::FieldPath;
using core::JSONValue;

// Looks only at the top level of the record; an absent key and a value that is not a string both
// give an empty string.
std::string stringAt(const DocumentData& data, std::string_view key) {
  const auto it = data.find(std::string(key));
  return it != data.end() && it->second.stringValue() ? *it->second.stringValue() : std::string();
}

// Walks down one piece per call and writes the changed maps back on the way up. `pieces` must hold
// at least one entry, since the end is recognised by its last index. With {"a", "b"}, the call for
// "a" takes the map under it, the next call sets "b" in that map, and the map is then stored under
// "a" again.
void setNested(DocumentData& data, const std::vector<std::string>& pieces, std::size_t at, DocumentValue value) {
  if (at + 1 == pieces.size()) {
    data[pieces[at]] = std::move(value);
    return;
  }
  // Starting from a copy of the map already there keeps its other keys: "a.b" followed by "a.c"
  // leaves both under "a". A value that is not a map is replaced by one.
  DocumentData child;
  if (const auto it = data.find(pieces[at]); it != data.end() && it->second.mapValue()) child = *it->second.mapValue();
  setNested(child, pieces, at + 1, std::move(value));
  data[pieces[at]] = DocumentValue(std::move(child));
}

// Splits a field key at its dots and leaves out empty pieces: "a.b" gives "a" and "b", "a..b."
// gives the same two, and an empty key or one of dots alone gives none.
std::vector<std::string> pieces(const std::string& key) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= key.size()) {
    // Without a further dot, find() returns npos and the minimum turns that into the key's length,
    // so the last piece is cut like the others. `start` then lands one past the length and ends
    // the loop.
    const std::size_t dot = std::min(key.find('.', start), key.size());
    if (dot > start) out.push_back(key.substr(start, dot - start));
    start = dot + 1;
  }
  return out;
}

bool hasRole(const NativeAdminModel& model, std::string_view role) { return model.hasRole(role); }

}  // namespace

// Reads nothing yet: loading_ starts out true, so the screen counts as loading, not as empty,
// until load() is called and answers.
AdminOrganizationModel::AdminOrganizationModel(NativeAdminModel& model, const AdminTexts& texts, TenantFormSchema form,
                                               QString pendingSearch, QObject* parent)
    : AdminListEditorState(parent),
      model_(model),
      texts_(texts),
      form_(std::move(form)),
      query_(std::move(pendingSearch)) {}

AdminOrganizationModel::~AdminOrganizationModel() = default;

QString AdminOrganizationModel::title() const { return toQString(texts_.text(form_.title)); }

// The search works on the records already held: the signal makes the view call rows() again, and
// the database is not asked.
void AdminOrganizationModel::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  Q_EMIT rowsChanged();
}

QVariantList AdminOrganizationModel::rows() const {
  QVariantList out;
  const std::string query = query_.toStdString();
  for (const auto& record : records_) {
    const std::string name = adminRecordName(record);
    const std::string brin = stringAt(record.data, "brinNummer");
    const std::string abbreviation = stringAt(record.data, "afkorting");
    // The abbreviation and the BRIN number are both searched for either form, though only one of
    // them is shown as the detail.
    if (!adminQueryMatches(query, {name, brin, abbreviation})) continue;
    std::string link;
    // The link stays empty for subjects, without a companion origin, and when the model gives no
    // address for the school; copyEntreeLink() takes empty as nothing to copy.
    if (isSchools() && !companionOrigin_.empty())
      link = model_.entreeLoginURL(record.data, companionOrigin_).value_or("");
    out.push_back(QVariantMap{{"id", toQString(record.id)},
                              {"name", toQString(name)},
                              {"detail", toQString(isSchools() ? brin : abbreviation)},
                              {"entreeLink", toQString(link)}});
  }
  return out;
}

bool AdminOrganizationModel::canCreate() const {
  return !isSchools() || hasRole(model_, "badmin") || hasRole(model_, "super");
}

bool AdminOrganizationModel::busy() const { return model_.busy(); }

// canSave() depends on the model's busy flag, so the editor's state is announced along with it,
// and an open import screen is told as well.
void AdminOrganizationModel::modelBusyChanged() {
  Q_EMIT busyChanged();
  Q_EMIT editorChanged();
  if (importer_) importer_->modelChanged();
  if (registry_) registry_->modelChanged();
}

void AdminOrganizationModel::modelImportChanged() {
  if (importer_) importer_->modelChanged();
  if (registry_) registry_->modelChanged();
}

bool AdminOrganizationModel::canImportRegistry() const {
  return isSchools() && hasRole(model_, "super") && model_.services().edition() == "school";
}

QObject* AdminOrganizationModel::registryImporter() const { return registry_.data(); }

// Does nothing while either import screen is open or the model is busy, so the two imports are not
// open side by side.
void AdminOrganizationModel::openRegistryImport() {
  if (!canImportRegistry() || registry_ || importer_ || model_.busy()) return;
  registry_ = new AdminDuoImportModel(model_, texts_, this);
  // The list is read again behind the import screen, which stays open until closeRegistryImport()
  // is called.
  connect(registry_.data(), &AdminDuoImportModel::imported, this, [this] {
    Q_EMIT saved();
    load();
  });
  Q_EMIT importerChanged();
  registry_->load();
}

// Refused while the model is busy, so the screen is not taken away under a running operation.
void AdminOrganizationModel::closeRegistryImport() {
  if (!registry_ || model_.busy()) return;
  // Deletion waits for the event loop because the call can come from the screen being closed. The
  // pointer would keep its value until then, so it is cleared by hand and readers of
  // importerChanged() already get null.
  registry_->deleteLater();
  registry_.clear();
  Q_EMIT importerChanged();
  load();
}

namespace {
AdminOrganizationModel::SchoolSystemScreen& schoolSystemScreen() {
  // Made at first use, so a registration does not depend on the order in which static objects are
  // set up. All instances of this model share it.
  static AdminOrganizationModel::SchoolSystemScreen screen;
  return screen;
}
}  // namespace

// A later registration replaces the earlier one. The properties that read it are constant, so a
// view that has already read them does not notice a change.
void AdminOrganizationModel::registerSchoolSystemScreen(SchoolSystemScreen screen) {
  schoolSystemScreen() = std::move(screen);
}

bool AdminOrganizationModel::canLinkSchoolSystems() const {
  return isSchools() && hasRole(model_, "super") && model_.services().edition() == "school" &&
         static_cast<bool>(schoolSystemScreen().make);
}

QString AdminOrganizationModel::schoolSystemSource() const { return schoolSystemScreen().qml; }

// The school must be in the list as last loaded; an unknown id is ignored, as is a `make` that
// returns null.
void AdminOrganizationModel::openSchoolSystem(const QString& id, bool eduV) {
  if (!canLinkSchoolSystems() || schoolSystem_ || importer_ || registry_ || model_.busy()) return;
  const auto record = std::find_if(records_.begin(), records_.end(),
                                   [&](const AdminManagedRecord& r) { return r.id == id.toStdString(); });
  if (record == records_.end()) return;
  // The record is passed as a reference into records_, which the next load replaces, so a `make`
  // that needs it for longer has to copy it.
  schoolSystem_ = schoolSystemScreen().make(model_, texts_, *record, eduV, this);
  if (!schoolSystem_) return;
  // The screen is known here only as a QObject, so the connection goes by signature text. It is
  // checked at run time, not by the compiler: renaming the signal or the slot breaks it without a
  // build error.
  connect(schoolSystem_.data(), SIGNAL(closeRequested()), this, SLOT(closeSchoolSystem()));
  Q_EMIT importerChanged();
}

void AdminOrganizationModel::closeSchoolSystem() {
  if (!schoolSystem_) return;
  // This runs as the answer to the screen's own closeRequested() signal, so deleting it at once
  // would destroy the object while it is still emitting.
  schoolSystem_->deleteLater();
  schoolSystem_.clear();
  Q_EMIT importerChanged();
}

QObject* AdminOrganizationModel::importer() const { return importer_.data(); }

void AdminOrganizationModel::openImport() {
  if (!canUpload() || importer_ || registry_ || model_.busy()) return;
  importer_ = new AdminImportModel(model_, texts_, form_.id, this);
  // A schools import marks the model's lists stale; the list follows.
  connect(importer_.data(), &AdminImportModel::imported, this, [this] {
    Q_EMIT saved();
    load();
  });
  Q_EMIT importerChanged();
}

// Like closeRegistryImport(), it waits until the model is no longer busy and reads the list again.
void AdminOrganizationModel::closeImport() {
  if (!importer_ || model_.busy()) return;
  importer_->deleteLater();
  importer_.clear();
  Q_EMIT importerChanged();
  load();
}

// Runs on a job thread; whatever it throws becomes loadError_ through load(). Access is checked
// before the query and again after it, before a record is returned.
std::vector<AdminManagedRecord> AdminOrganizationModel::fetch(std::stop_token stop) const {
  model_.ensureAccess();
  if (form_.id != "scholen" && form_.id != "vakken") throw unavailable("this form has no organisation records");
  auto query = model_.publishedQuery(form_.id);
  const auto schools = model_.schools();
  if (form_.id == "vakken") {
    const std::string school = model_.schoolID();
    // A selected school that is not among the user's schools gives an empty list, not an error,
    // and no query is sent.
    if (std::none_of(schools.begin(), schools.end(), [&](const AdminSchool& s) { return s.id == school; })) return {};
    query = std::move(query).whereEqualTo(FieldPath("schoolRef"),
                                          DocumentValue(backend::DocumentReference{model_.db().name(), "scholen/" + school}));
  }
  query = std::move(query).orderBy(FieldPath(isSchools() ? "naam" : "order"));
  const auto found = model_.db().query(query, backend::Source::server, stop);
  model_.ensureAccess();
  // The query for schools is not limited to the user's own, so they are picked out here for users
  // without a board or platform role. Subjects need no such step, as their query already names the
  // school.
  const bool everySchool = hasRole(model_, "badmin") || hasRole(model_, "super");
  std::vector<AdminManagedRecord> out;
  for (const auto& document : found.documents) {
    if (!document.exists()) continue;
    if (isSchools() && !everySchool &&
        std::none_of(schools.begin(), schools.end(), [&](const AdminSchool& s) { return s.id == document.id(); }))
      continue;
    out.push_back(AdminManagedRecord{document.id(), *document.data});
  }
  return out;
}

// Calls may overlap, and only the newest one counts. If load 5 is still running when load 6
// starts, the answer to 5 finds loadGeneration_ at 6 and is dropped, and loading_ stays true until
// 6 answers. The counter needs no lock, because it is changed and compared on the GUI thread. The
// old records stay listed in the meantime.
void AdminOrganizationModel::load() {
  loading_ = true;
  const int generation = ++loadGeneration_;
  Q_EMIT rowsChanged();
  jobs_.run(
      this, [this](std::stop_token stop) { return fetch(stop); },
      [this, generation](std::vector<AdminManagedRecord> records) {
        if (generation != loadGeneration_) return;
        records_ = std::move(records);
        loadError_.clear();
        loading_ = false;
        Q_EMIT rowsChanged();
      },
      [this, generation](std::exception_ptr error) {
        if (generation != loadGeneration_) return;
        // A failed load empties the list, so old rows do not stand beside the error as if they
        // were current.
        records_.clear();
        loadError_ = toQString(foundation::nativeErrorMessage(error));
        loading_ = false;
        Q_EMIT rowsChanged();
      });
}

// Opens the sheet on a copy of the listed record. A later load replaces records_ but not this
// copy, so write() compares the stored fields with what the user saw on opening.
void AdminOrganizationModel::openRecord(const QString& id) {
  const auto it = std::find_if(records_.begin(), records_.end(), [&](const auto& r) { return r.id == id.toStdString(); });
  if (it == records_.end()) return;
  editing_ = *it;
  values_.clear();
  unsaved_.clear();
  editorError_.clear();
  model_.setError(std::nullopt);
  model_.setNotice(std::nullopt);
  const JSONValue record = backend::documentDataToJSON(it->data);
  // The starting texts go straight into values_ without being marked in unsaved_, so a sheet just
  // opened has nothing to save.
  for (const auto& field : form_.fields) values_[field.key] = editorInitialText(field, record);
  Q_EMIT editorOpened();
  Q_EMIT editorChanged();
}

void AdminOrganizationModel::openNew() {
  if (!canCreate()) return;
  // A record with an empty id stands for a new one; the title, canSave() and write() tell the two
  // cases apart by it.
  editing_ = AdminManagedRecord{};
  values_.clear();
  unsaved_.clear();
  editorError_.clear();
  model_.setError(std::nullopt);
  model_.setNotice(std::nullopt);
  for (const auto& field : form_.fields) values_[field.key] = editorInitialText(field, JSONValue::object());
  Q_EMIT editorOpened();
  Q_EMIT editorChanged();
}

QString AdminOrganizationModel::editorTitle() const {
  if (!editing_) return {};
  if (!editing_->id.empty()) return toQString(adminRecordName(*editing_));
  return toQString(texts_.text(isSchools() ? "FORMS.NEW_SCHOOL" : "ADMIN.VAKKEN.NEW_VAK"));
}

// The view gets this list when the sheet opens or closes, not on each keystroke. Validity after
// that comes from fieldValid(), asked again as revision_ changes.
QVariantList AdminOrganizationModel::editorFields() const {
  QVariantList out;
  if (!editing_) return out;
  const bool existing = !editing_->id.empty();
  const auto& typed = unsaved_.changedKeys();
  for (const auto& field : form_.fields) {
    const std::string text = values_.contains(field.key) ? values_.at(field.key) : std::string();
    QVariantList options;
    if (field.options)
      for (const auto& option : *field.options) options.push_back(QVariantMap{{"value", toQString(option.value)}, {"label", toQString(option.label)}});
    out.push_back(QVariantMap{{"key", toQString(field.key)},
                              {"label", toQString(texts_.text(field.label))},
                              {"kind", toQString(field.kind)},
                              {"text", toQString(text)},
                              {"valid", editorFieldIsValid(field, text, existing, typed.contains(field.key))},
                              {"options", options}});
  }
  return out;
}

// False when no sheet is open and for a key the form does not have.
bool AdminOrganizationModel::fieldValid(const QString& key) const {
  if (!editing_) return false;
  const std::string k = key.toStdString();
  for (const auto& field : form_.fields)
    if (field.key == k)
      return editorFieldIsValid(field, values_.contains(k) ? values_.at(k) : std::string(), !editing_->id.empty(),
                                unsaved_.changedKeys().contains(k));
  return false;
}

// An existing record needs at least one typed change, while a new one may be saved as soon as its
// fields are valid. Fields nobody typed in are checked too, so one invalid field blocks the save.
bool AdminOrganizationModel::canSave() const {
  if (!editing_ || model_.busy()) return false;
  const bool existing = !editing_->id.empty();
  if (existing && !unsaved_.dirty()) return false;
  for (const auto& field : form_.fields) {
    const std::string text = values_.contains(field.key) ? values_.at(field.key) : std::string();
    if (!editorFieldIsValid(field, text, existing, unsaved_.changedKeys().contains(field.key))) return false;
  }
  return true;
}

void AdminOrganizationModel::setFieldText(const QString& key, const QString& text) {
  // Text typed during a running save is dropped: when that save succeeds, the sheet closes and
  // values_ is cleared.
  if (!editing_ || model_.busy()) return;
  const std::string k = key.toStdString();
  // Unknown keys are stopped here because write() refuses the whole save if it meets one.
  if (std::none_of(form_.fields.begin(), form_.fields.end(), [&](const TenantFormField& f) { return f.key == k; })) return;
  values_[k] = text.toStdString();
  unsaved_.change(k);
  ++revision_;
  Q_EMIT editorChanged();
}

// Runs on a job thread with copies of the record and the values, and reports every refusal by
// throwing. `values` must be a JSON object. The rights are worked out again here, since canSave()
// looks only at the fields and the busy flag.
void AdminOrganizationModel::write(const AdminManagedRecord& initial, const JSONValue& values, std::stop_token stop) const {
  model_.ensureAccess();
  for (const auto& [key, value] : *values.objectValue())
    if (std::none_of(form_.fields.begin(), form_.fields.end(), [&](const TenantFormField& f) { return f.key == key; }))
      throw unavailable("a value outside the form");
  const auto schools = model_.schools();
  const bool board = hasRole(model_, "badmin") || hasRole(model_, "super");
  const bool known = [&] {
    const std::string wanted = isSchools() ? initial.id : model_.schoolID();
    return std::any_of(schools.begin(), schools.end(), [&](const AdminSchool& s) { return s.id == wanted; });
  }();
  // Board and platform roles may write any school and create new ones; others may only change an
  // existing school from their own list. For a subject the selected school must be in that list,
  // whatever the role.
  if (isSchools() ? !(board || (!initial.id.empty() && known)) : !known)
    throw unavailable("no right to this school");
  auto& db = model_.db();
  const backend::DocumentReference school{db.name(), "scholen/" + model_.schoolID()};

  if (!initial.id.empty()) {
    GuardedWrite change{backend::DocumentPath::fromSegments({form_.id, initial.id})};
    change.schema = form_.schema;
    // The record must still be a published production record, and a subject must still belong to
    // the selected school.
    change.identity = {{FieldPath("_fl_meta_.env"), DocumentValue("production")},
                       {FieldPath("_fl_meta_.status"), DocumentValue("publish")}};
    if (!isSchools()) change.identity.emplace_back(FieldPath("schoolRef"), DocumentValue(school));
    for (const auto& [key, value] : *values.objectValue()) {
      // Each saved field is expected to hold what it held when the sheet opened, with an empty
      // value standing for an absent one. If "naam" was "A" and "B" is typed, a stored "C" is a
      // mismatch. Fields that are not saved add no expectation, so a change to them by someone
      // else does not count here.
      const auto* loaded = backend::storedField(initial.data, FieldPath(key));
      change.expected.push_back(
          FieldExpectation{FieldPath(key), loaded ? *loaded : DocumentValue(), ExpectationKind::exact});
      change.changes.emplace_back(FieldPath(key), DocumentValue::fromJSON(value));
    }
    try {
      model_.guardedWrite(db, change, stop);
    } catch (const foundation::FileFailure&) {
      // Tell a record someone else changed apart from the other refusals.
      const auto stored = db.get(change.path, backend::Source::server);
      // The fields are compared with the record as it is stored now. One difference is enough for
      // the message that the record changed; if the record is gone or the fields all match, the
      // refusal had another cause and is passed on as it came.
      if (stored.exists())
        for (const auto& expectation : change.expected) {
          const auto* now = backend::storedField(*stored.data, expectation.field);
          const DocumentValue current = now ? *now : DocumentValue();
          // Shown with its own text.
          if (!(current == expectation.value)) throw AdminFailure(texts_.text("ADMIN.RECORD_CHANGED"));
        }
      throw;
    }
  } else {
    std::string id;
    if (isSchools()) {
      const auto* brin = values.member("brinNummer");
      // The id is derived from the BRIN number and the tenant key, so entering the same school
      // twice aims at one document, not two. Subjects get a random id, so two of the same name
      // stay apart.
      id = adminNameBasedID((brin && brin->isString() ? *brin->stringValue() : std::string()) + model_.tenantKey());
    } else {
      id = core::randomUuid();
    }
    DocumentData data;
    for (const auto& [key, value] : *values.objectValue()) {
      // A dotted key becomes nested maps: "a.b" is stored as "b" inside "a". A key without any
      // piece is skipped, as setNested() needs at least one.
      const auto path = pieces(key);
      if (!path.empty()) setNested(data, path, 0, DocumentValue::fromJSON(value));
    }
    // The id, the lists, the school reference and the metadata are set after the form's values, so
    // a form field of the same name cannot replace them.
    data["id"] = DocumentValue(id);
    if (isSchools()) {
      data["leerlingen"] = DocumentValue(DocumentValue::Array{});
      data["medewerkers"] = DocumentValue(DocumentValue::Array{});
    } else {
      data["schoolRef"] = DocumentValue(school);
      // Only a new subject without an abbreviation gets one made from its name; clearing it in an
      // existing subject does not bring it back.
      if (stringAt(data, "afkorting").empty()) data["afkorting"] = DocumentValue(nameInitials(stringAt(data, "naam")));
    }
    // "env" and "status" carry the values that later edits and deletions demand, and fetch() lists
    // published records, so a record made without them could not be managed from this screen. The
    // two dates are filled in by the server, not from this device's clock.
    DocumentValue::Map meta{{"createdBy", DocumentValue(model_.uid())},
                            {"env", DocumentValue("production")},
                            {"locale", DocumentValue(model_.tenantKey())},
                            {"schema", DocumentValue(form_.id)},
                            {"schemaType", DocumentValue("collection")},
                            {"status", DocumentValue("publish")},
                            {"docId", DocumentValue(id)},
                            {"fl_id", DocumentValue(id)},
                            {"createdDate", DocumentValue::serverTimestamp()},
                            {"lastModifiedDate", DocumentValue::serverTimestamp()}};
    data["_fl_meta_"] = DocumentValue(std::move(meta));
    data["vervaltOp"] = model_.retentionExpiry(form_.id);
    model_.ensureAccess();
    model_.createIfAbsent(db, backend::DocumentPath::fromSegments({form_.id, id}), std::move(data), stop);
  }
  model_.ensureAccess();
}

void AdminOrganizationModel::save() {
  if (!canSave()) return;
  const bool existing = !editing_->id.empty();
  // Worked out on the GUI thread before the job starts, so the job does not read editing_ or
  // values_, which belong to that thread.
  const JSONValue values = editorSaveValues(form_, values_, existing, unsaved_.changedKeys());
  const AdminManagedRecord initial = *editing_;
  // One operation at a time per model: dropped while another runs.
  startFramed(
      jobs_, this, model_,
      [this, initial, values](NativeAdminModel&, std::stop_token stop) { write(initial, values, stop); },
      [this](bool written) {
        if (!written) {
          // The sheet stays open with what was typed.
          editorError_ = toQString(model_.error().value_or(std::string()));
          Q_EMIT editorChanged();
          return;
        }
        // What the model holds about schools is out of date after this save, so it is marked
        // before load() starts the next fetch.
        if (isSchools()) model_.setLoaded(false);
        closeEditor();
        Q_EMIT saved();
        load();
      },
      texts_.text("ADMIN.CHANGES_SAVED"));
}

// Sends no signal: rows already shown get their links the next time rowsChanged() goes out.
void AdminOrganizationModel::setCompanionOrigin(std::string origin) { companionOrigin_ = std::move(origin); }

void AdminOrganizationModel::copyEntreeLink(const QString& id) {
  // Searches the rows as shown, so a school hidden by the current search is not found, and the
  // link copied is the one in its row.
  for (const auto& row : rows()) {
    const auto map = row.toMap();
    if (map.value("id").toString() != id) continue;
    const QString link = map.value("entreeLink").toString();
    if (link.isEmpty()) return;
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(link);
    copiedLink_ = link;
    Q_EMIT rowsChanged();
    return;
  }
}

bool AdminOrganizationModel::canDelete() const {
  return !isSchools() || hasRole(model_, "badmin") || hasRole(model_, "super");
}

QString AdminOrganizationModel::removingName() const {
  return removing_ ? toQString(adminRecordName(*removing_)) : QString();
}

void AdminOrganizationModel::askDelete(const QString& id) {
  if (!canDelete()) return;
  const auto found = std::find_if(records_.begin(), records_.end(),
                                  [&](const AdminManagedRecord& r) { return r.id == id.toStdString(); });
  if (found == records_.end()) return;
  // A copy is kept, so a load between the question and the answer does not change which version of
  // the record is to be deleted.
  removing_ = *found;
  Q_EMIT removingChanged();
}

void AdminOrganizationModel::cancelDelete() {
  if (!removing_) return;
  removing_.reset();
  Q_EMIT removingChanged();
}

void AdminOrganizationModel::confirmDelete() {
  if (!removing_) return;
  const AdminManagedRecord record = *removing_;
  // Cleared before the job starts, so the question closes whatever the outcome and a second
  // confirmation finds nothing to delete.
  removing_.reset();
  Q_EMIT removingChanged();
  // Asked while another operation runs: dropped.
  startFramed(
      jobs_, this, model_, [this, record](NativeAdminModel&, std::stop_token stop) { remove(record, stop); },
      [this](bool removed) {
        if (!removed) return;
        model_.setLoaded(false);
        Q_EMIT saved();
        load();
      },
      texts_.text("ADMIN.CHANGES_SAVED"));
}

// Runs on a job thread and checks the rights again there. A school needs a board or platform role;
// a subject needs the selected school to be among the user's schools and to be its own.
void AdminOrganizationModel::remove(const AdminManagedRecord& record, std::stop_token stop) const {
  model_.ensureAccess();
  if (form_.id != "scholen" && form_.id != "vakken") throw unavailable("this form has no deletion");
  const auto schools = model_.schools();
  const std::string selected = model_.schoolID();
  if (isSchools()) {
    if (!hasRole(model_, "badmin") && !hasRole(model_, "super")) throw unavailable("no right to delete schools");
  } else {
    if (std::none_of(schools.begin(), schools.end(), [&](const AdminSchool& s) { return s.id == selected; }))
      throw unavailable("the selected school is not among the schools");
    const auto* ref = backend::storedField(record.data, FieldPath("schoolRef"));
    // A missing schoolRef and one that is not a reference both end as null and are refused, just
    // like a reference to another school.
    const auto* reference = ref ? ref->referenceValue() : nullptr;
    if (!reference || reference->path != "scholen/" + selected) throw unavailable("the subject belongs to another school");
  }
  GuardedWrite removal{backend::DocumentPath::fromSegments({form_.id, record.id})};
  removal.schema = form_.schema;
  removal.identity = {{FieldPath("_fl_meta_.env"), DocumentValue("production")},
                      {FieldPath("_fl_meta_.status"), DocumentValue("publish")}};
  // The stored record must be exactly the listed one (its reference to the
  // selected school included).
  removal.wholeRecord = record.data;
  removal.remove = true;
  model_.guardedWrite(model_.db(), removal, stop);
}

// Discards the typed values without asking. editorOpened() is sent on closing too, because it is
// what makes the view fetch editorFields() again, now an empty list.
void AdminOrganizationModel::closeEditor() {
  editing_.reset();
  values_.clear();
  unsaved_.clear();
  editorError_.clear();
  Q_EMIT editorOpened();
  Q_EMIT editorChanged();
}

void AdminOrganizationModel::cancelEditor() {
  if (!editing_ || model_.busy()) return;
  // With unsaved changes the sheet stays open, and the signal lets the view see leaveAsked().
  // confirmLeave() or stayInEditor() then gives the answer.
  if (!unsaved_.requestLeave()) {
    Q_EMIT editorChanged();
    return;
  }
  closeEditor();
  load();
}

// The answer to that question: what was typed is dropped and the list is read again.
void AdminOrganizationModel::confirmLeave() {
  closeEditor();
  load();
}

// Takes the question back and keeps both the sheet and the typed values.
void AdminOrganizationModel::stayInEditor() {
  unsaved_.stay();
  Q_EMIT editorChanged();
}

}  // namespace corvane::app::admin
