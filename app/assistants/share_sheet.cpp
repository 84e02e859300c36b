/*
 * Works out with whom an assistant or lesson can be shared, keeps the user's choices as a set of
 * document paths, and turns them into the record that the backend saves. load() takes the choices
 * from the stored item and gathers groups and people on a worker; the row getters then join those
 * targets with the choices. save() is refused until loading has ended, builds its record before
 * posting, and sends it from the worker. Results return through postQueued behind a QPointer. A
 * path's collection prefix decides which list of the record it goes into, so paths must keep the
 * "collection/id" form.
 */
#include "assistants/share_sheet.h"

#include <algorithm>

#include "assistants/assistant_backend.h"
#include "assistants/assistants_model.h"
#include "assistants/localized_texts.h"
#include "corvane/backend/backend.h"
#include "corvane/backend/query.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/function_gateway.h"
#include "corvane/foundation/l10n.h"
#include "ui/gui_tasks.h"
#include "ui/qt_conversions.h"
#include "workspace/background_work.h"

namespace corvane::assistants {

using backend::DocumentData;
using backend::DocumentReference;
using backend::DocumentValue;

namespace {

std::optional<std::string> optionalText(const DocumentData& data, std::string_view key) {
  const auto it = data.find(key);
  if (it == data.end() || it->second.stringValue() == nullptr) return std::nullopt;
  return *it->second.stringValue();
}

// The list under `key` when every entry is a reference, else empty.
std::vector<DocumentReference> referencesOf(const DocumentData& data, std::string_view key) {
  std::vector<DocumentReference> out;
  const auto it = data.find(key);
  if (it == data.end() || it->second.arrayValue() == nullptr) return out;
  for (const auto& entry : *it->second.arrayValue()) {
    if (entry.referenceValue() == nullptr) return {};
    out.push_back(*entry.referenceValue());
  }
  return out;
}

bool storedBoardWide(const DocumentData& data) {
  const auto it = data.find("isBestuurBreedGedeeldMetMedewerkers");
  // An optional compared with true: a missing field, another type and a stored false all read as
  // not shared.
  return it != data.end() && it->second.boolValue() == true;
}

bool hasRole(const std::vector<std::string>& roles, std::initializer_list<std::string_view> wanted) {
  // One role in common is enough.
  return std::any_of(roles.begin(), roles.end(), [&](const std::string& role) {
    return std::find(wanted.begin(), wanted.end(), role) != wanted.end();
  });
}

}  // namespace

std::optional<ShareTarget> shareTarget(std::string_view collection, const DocumentData& record) {
  const auto id = optionalText(record, "id");
  // Without an id no path can be formed. For the collection "groepen" and the id "g1" without a
  // name, the target has the path "groepen/g1" and the name "g1".
  if (!id) return std::nullopt;
  return ShareTarget{*id, std::string(collection) + "/" + *id, optionalText(record, "name").value_or(*id), {}};
}

ShareTarget colleagueTarget(const std::string& documentId, const DocumentData& record) {
  std::string name;
  // A text "naam" wins over the separate parts. Otherwise the parts present are joined: a first
  // name alone gives no stray space, and a record without either falls back to the document id.
  if (const auto naam = optionalText(record, "naam")) {
    name = *naam;
  } else {
    for (const char* part : {"voornaam", "achternaam"}) {
      const auto piece = optionalText(record, part);
      if (!piece) continue;
      if (!name.empty()) name += ' ';
      name += *piece;
    }
  }
  if (name.empty()) name = documentId;
  std::string detail;
  const auto departments = record.find("afdelingen");
  if (departments != record.end() && departments->second.arrayValue() != nullptr) {
    std::vector<std::string> parts;
    // One entry that is not a text empties the whole detail; otherwise "Maths" and "Art" become
    // "Maths, Art".
    bool texts = true;
    for (const auto& entry : *departments->second.arrayValue()) {
      if (entry.stringValue() == nullptr) {
        texts = false;
        break;
      }
      parts.push_back(*entry.stringValue());
    }
    if (texts) {
      for (std::size_t i = 0; i < parts.size(); ++i) detail += (i == 0 ? "" : ", ") + parts[i];
    }
  }
  return {documentId, "medewerkers/" + documentId, name, detail};
}

std::vector<ShareTarget> groupTargets(const std::vector<DocumentData>& groups,
                                      const std::vector<std::string>& memberGroupIDs, bool groupAdministrator) {
  std::vector<ShareTarget> out;
  for (const auto& group : groups) {
    const auto id = optionalText(group, "id");
    // Administrators skip the membership test, but the id test below holds for them too, since the
    // path is built from the id.
    if (!groupAdministrator &&
        std::find(memberGroupIDs.begin(), memberGroupIDs.end(), id.value_or("")) == memberGroupIDs.end()) {
      continue;
    }
    if (!id) continue;
    out.push_back({*id, "groepen/" + *id, optionalText(group, "naam").value_or(*id), {}});
  }
  return out;
}

std::vector<ShareTarget> sortedByName(std::vector<ShareTarget> targets) {
  // Stable, so people with equal names keep the order they came in.
  std::stable_sort(targets.begin(), targets.end(),
                   [](const ShareTarget& a, const ShareTarget& b) { return nameOrdersBefore(a.name, b.name); });
  return targets;
}

bool shareMatches(const ShareTarget& target, std::string_view search) {
  if (search.empty()) return true;
  // Compared as QString so that accented letters also match regardless of case. The detail counts
  // too, so typing a department finds its people.
  const QString needle = QString::fromUtf8(search.data(), static_cast<qsizetype>(search.size()));
  return app::toQString(target.name).contains(needle, Qt::CaseInsensitive) ||
         app::toQString(target.detail).contains(needle, Qt::CaseInsensitive);
}

std::set<std::string> sharedPaths(const DocumentData& data) {
  std::set<std::string> paths;
  for (const char* list : {"gedeeldMetGroepen", "gedeeldMetMedewerkers", "gedeeldMetLeerlingen"}) {
    // One set for all three lists, so a path stored twice counts once. Only the path is kept;
    // shareRecord() adds the database name again.
    for (const auto& ref : referencesOf(data, list)) paths.insert(ref.path);
  }
  return paths;
}

DocumentData shareRecord(const AssistantItem& item, const ShareChoice& choice, const std::vector<ShareTarget>& groups,
                         const std::vector<ShareTarget>& colleagues, const ShareUser& user, const std::string& database,
                         backend::Timestamp now) {
  DocumentValue::Array groupRefs;
  DocumentValue::Array staffRefs;
  DocumentValue::Array studentRefs;
  // The set holds the paths in ascending order.
  for (const auto& path : choice.chosen) {
    const DocumentValue ref(DocumentReference{database, path});
    // "lesgroepen/" needs its own test because starts_with looks at the beginning only, yet both
    // kinds end up in the one group list.
    if (path.starts_with("groepen/") || path.starts_with("lesgroepen/")) {
      groupRefs.push_back(ref);
    } else if (path.starts_with("medewerkers/")) {
      staffRefs.push_back(ref);
    } else if (path.starts_with("leerlingen/")) {
      studentRefs.push_back(ref);
    }
  }
  // A lesson is sent as a whole record, with only its group list taken from the choices. Its staff
  // list is rebuilt from the stored references, so staff paths among the choices change nothing
  // here.
  if (item.kind == ItemKind::lesson) {
    DocumentData record = item.data;
    DocumentValue::Array kept;
    for (const auto& ref : referencesOf(item.data, "gedeeldMetMedewerkers")) kept.emplace_back(ref);
    record["gedeeldMetGroepen"] = DocumentValue(std::move(groupRefs));
    record["gedeeldMetMedewerkers"] = DocumentValue(std::move(kept));
    return record;
  }
  // From here on the record is partial: the id and the sharing fields, not the rest of the item.
  DocumentData record{{"id", DocumentValue(item.recordID)}};
  // A student's record carries no staff list, names, board-wide flag, date or message.
  if (user.studentOnly) {
    record["gedeeldMetLeerlingen"] = DocumentValue(std::move(studentRefs));
    record["gedeeldMetGroepen"] = DocumentValue(std::move(groupRefs));
    return record;
  }
  DocumentValue::Array names;
  // Names follow the offered lists, groups before colleagues, while the references follow path
  // order, so the two cannot be matched by position.
  for (const auto* list : {&groups, &colleagues}) {
    for (const auto& target : *list) {
      if (choice.chosen.contains(target.path)) names.emplace_back(target.name);
    }
  }
  record["gedeeldMetMedewerkers"] = DocumentValue(std::move(staffRefs));
  record["gedeeldMetGroepen"] = DocumentValue(std::move(groupRefs));
  record["gedeeldMetNamen"] = DocumentValue(std::move(names));
  // Without the right to set it, the flag is left out altogether rather than sent as false.
  if (user.mayShareBoardWide) record["isBestuurBreedGedeeldMetMedewerkers"] = DocumentValue(choice.boardWide);
  std::set<std::string> stored;
  for (const char* list : {"gedeeldMetMedewerkers", "gedeeldMetGroepen"}) {
    for (const auto& ref : referencesOf(item.data, list)) stored.insert(ref.path);
  }
  // Looks for new paths only. With "groepen/a" stored, choosing "groepen/b" as well counts as
  // added; with both stored, taking "groepen/b" off does not.
  const bool added = std::any_of(choice.chosen.begin(), choice.chosen.end(),
                                 [&](const std::string& path) { return !stored.contains(path); });
  // Switching the board-wide flag counts in either direction. The message goes along only with a
  // new date, so narrowing a share among stored groups leaves both fields out.
  if (added || choice.boardWide != storedBoardWide(item.data)) {
    record["gedeeldOp"] = DocumentValue(now);
    record["gedeeldBericht"] = DocumentValue(choice.message);
  }
  return record;
}

// --- The sheet -------------------------------------------------------------

ShareSheetModel::ShareSheetModel(Services services, AssistantItem item, QObject* parent)
    : QObject(parent),
      services_(std::move(services)),
      item_(std::move(item)),
      worker_(std::make_unique<workspace::WorkerQueue>()) {}

ShareSheetModel::~ShareSheetModel() = default;

// Worked out from the roles at each call and not stored, so the texts, the visible parts and the
// record follow the same rule.
ShareUser ShareSheetModel::shareUser() const {
  const auto roles = services_.context.roles();
  return {isStudentOnly(roles), hasRole(roles, {"badmin", "super"})};
}

QString ShareSheetModel::title() const {
  return app::toQString(localized(item_.kind == ItemKind::lesson ? "LESSONS.SHARING.TITLE" : "ASSISTANTS.SHARE_DIALOG.TITLE"));
}

// Students see groups in either edition; others see them only in the school edition.
bool ShareSheetModel::showsGroups() const { return services_.schoolEdition || shareUser().studentOnly; }
// Hidden in one case only: a student who shares a lesson.
bool ShareSheetModel::showsPeople() const { return !(item_.kind == ItemKind::lesson && shareUser().studentOnly); }
QString ShareSheetModel::peopleTitle() const {
  return app::toQString(localized(shareUser().studentOnly ? "NATIVE.ASSISTANTS.CLASSMATES" : "DIALOGS.COLLEAGUES"));
}
bool ShareSheetModel::showsBoardWide() const {
  const ShareUser user = shareUser();
  return user.mayShareBoardWide && item_.kind != ItemKind::lesson && !user.studentOnly;
}
QString ShareSheetModel::boardWideText() const {
  return app::toQString(localized(services_.schoolEdition ? "DIALOGS.SHARE_BOARD_WIDE_EMPLOYEES"
                                                 : "DIALOGS.SHARE_ORGANISATION_WIDE_EMPLOYEES"));
}
bool ShareSheetModel::showsMessage() const { return !shareUser().studentOnly; }

QVariantList ShareSheetModel::rows(const std::vector<ShareTarget>& targets, bool searched) const {
  QVariantList out;
  const std::string search = search_.toStdString();
  for (const auto& t : targets) {
    // The search hides rows but does not touch the choices: someone chosen and then filtered out
    // is still shared with.
    if (searched && !shareMatches(t, search)) continue;
    out.push_back(QVariantMap{{"id", app::toQString(t.id)},
                              {"path", app::toQString(t.path)},
                              {"name", app::toQString(t.name)},
                              {"detail", app::toQString(t.detail)},
                              {"chosen", choice_.chosen.contains(t.path)}});
  }
  return out;
}

// The search field does not narrow the groups, only the people.
QVariantList ShareSheetModel::groups() const { return rows(groups_, false); }
QVariantList ShareSheetModel::people() const { return rows(colleagues_, true); }

void ShareSheetModel::setBoardWide(bool on) {
  if (choice_.boardWide == on) return;
  choice_.boardWide = on;
  Q_EMIT changed();
}

void ShareSheetModel::setMessage(const QString& message) {
  if (message.toStdString() == choice_.message) return;
  choice_.message = message.toStdString();
  Q_EMIT changed();
}

void ShareSheetModel::setSearch(const QString& search) {
  if (search == search_) return;
  search_ = search;
  Q_EMIT changed();
}

void ShareSheetModel::toggle(const QString& path) {
  const std::string key = path.toStdString();
  // erase() returns how many entries it removed: zero means the path was not chosen yet, so it is
  // added.
  if (!choice_.chosen.erase(key)) choice_.chosen.insert(key);
  Q_EMIT changed();
}

void ShareSheetModel::load() {
  // Starts again from the stored item, so a reload discards toggles that were not saved; a typed
  // message is kept.
  choice_.boardWide = storedBoardWide(item_.data);
  choice_.chosen = sharedPaths(item_.data);
  loading_ = true;
  // Marks this load as the latest. If one load carries 4 and another raises the counter to 5, the
  // answer of the first is dropped when it arrives, whichever finishes first.
  const int generation = ++generation_;
  Q_EMIT changed();
  const ShareUser user = shareUser();
  const auto& context = services_.context;
  const auto roles = context.roles();
  QPointer<ShareSheetModel> self(this);
  // The job takes copies of the session, ids and roles, so the worker does not read members that
  // may change meanwhile; `this` serves only as the receiver of the result.
  worker_->post([this, self, generation, user, functions = services_.functions, backend = services_.backend,
                 tenant = context.tenant.tenant, uid = context.uid, session = context.session,
                 groupAdmin = hasRole(roles, {"admin", "badmin", "super"}), lesson = item_.kind == ItemKind::lesson,
                 id = item_.recordID](std::stop_token stop) {
    std::vector<ShareTarget> groups;
    std::vector<ShareTarget> colleagues;
    std::string error;
    // For a student the backend names the possible recipients for this item; for others they come
    // from the session's groups and a query on the staff records.
    if (user.studentOnly) {
      try {
        // Thrown inside the try so that a missing gateway ends in the same error text as a failed
        // call.
        if (functions == nullptr) throw AssistantError::unavailable();
        const DocumentData answer = AssistantBackend(*functions, tenant).call("recipients", {{"id", DocumentValue(id)}}, stop);
        const auto read = [&](const char* list, const char* collection) {
          std::vector<ShareTarget> out;
          const auto it = answer.find(list);
          if (it == answer.end() || it->second.arrayValue() == nullptr) return out;
          for (const auto& entry : *it->second.arrayValue()) {
            // An unusable entry is skipped on its own here, unlike referencesOf(), where one wrong
            // entry empties the list.
            if (entry.mapValue() == nullptr) continue;
            if (auto target = shareTarget(collection, *entry.mapValue())) out.push_back(std::move(*target));
          }
          return out;
        };
        colleagues = read("students", "leerlingen");
        groups = read("groups", "groepen");
      } catch (const std::exception& e) {
        error = friendlyErrorMessage(e);
        // The lists are filled one after the other, so both are emptied to avoid offering half an
        // answer.
        groups.clear();
        colleagues.clear();
      }
    } else {
      groups = groupTargets(session.groups, session.memberGroupIDs, groupAdmin);
      // Lessons get no colleagues, in line with shareRecord(), which leaves a lesson's staff list
      // as stored.
      if (session.schoolID && !lesson && backend != nullptr) {
        try {
          foundation::FlamelinkStore store(*backend, uid, tenant);
          auto& database = store.database("medewerkers");
          // The query matches a whole reference, so the school has to be given with its database
          // name, not as a bare id.
          const DocumentReference school{database.name(), "scholen/" + *session.schoolID};
          const auto found = database.query(store.query("medewerkers")
                                                .whereArrayContains(backend::FieldPath("alleVestigingen"),
                                                                    DocumentValue(school)),
                                            backend::Source::defaultSource, stop);
          std::string own;
          if (session.profile) {
            const auto ownId = session.profile->find("id");
            if (ownId != session.profile->end() && ownId->second.stringValue() != nullptr) own = *ownId->second.stringValue();
          }
          for (const auto& doc : found.documents) {
            // Leaves out the user's own record, recognised by the id in the session's profile.
            if (!doc.exists() || doc.id() == own) continue;
            colleagues.push_back(colleagueTarget(doc.id(), *doc.data));
          }
          colleagues = sortedByName(std::move(colleagues));
        } catch (const std::exception&) {
          colleagues.clear();  // no colleagues to offer, and nothing to say
        }
      }
    }
    app::postQueued(this, [self, generation, groups = std::move(groups), colleagues = std::move(colleagues),
                           error]() mutable {
      ShareSheetModel* m = self.data();
      // Stops when the sheet is gone or a newer load has begun; in the latter case loading_ stays
      // set until that load delivers.
      if (m == nullptr || generation != m->generation_) return;
      m->groups_ = std::move(groups);
      m->colleagues_ = std::move(colleagues);
      if (!error.empty()) m->error_ = app::toQString(error);
      m->loading_ = false;
      Q_EMIT m->changed();
    });
  });
}

void ShareSheetModel::save() {
  // Refused while loading because shareRecord() takes the names from the loaded groups and
  // colleagues; saving earlier would store a share without them.
  if (saving_ || loading_ || services_.functions == nullptr) return;
  saving_ = true;
  Q_EMIT changed();
  std::string database;
  if (services_.backend != nullptr) {
    database = foundation::FlamelinkStore(*services_.backend, services_.context.uid, services_.context.tenant.tenant)
                   .database("medewerkers")
                   .name();
  }
  const backend::Timestamp now =
      services_.now ? services_.now() : backend::Timestamp::fromTimePoint(std::chrono::system_clock::now());
  // Built here and not in the job, so toggles made while the save is under way do not slip into
  // what is sent.
  DocumentData record = shareRecord(item_, choice_, groups_, colleagues_, shareUser(), database, now);
  // The status comes from the stored item and is sent along unchanged; the sheet offers no way to
  // alter it.
  const std::string status = recordPublishStatus(item_.data);
  const bool lesson = item_.kind == ItemKind::lesson;
  QPointer<ShareSheetModel> self(this);
  worker_->post([this, self, lesson, status, record = std::move(record), functions = services_.functions,
                 tenant = services_.context.tenant.tenant](std::stop_token stop) mutable {
    std::string error;
    try {
      const AssistantBackend client(*functions, tenant);
      // The two kinds need different calls: saveLesson() gets the whole lesson, save() the partial
      // record with the sharing fields.
      if (lesson) client.saveLesson(std::move(record), status, stop);
      else client.save(std::move(record), status, std::nullopt, false, stop);
    } catch (const std::exception& e) {
      error = friendlyErrorMessage(e);
    }
    app::postQueued(this, [self, error, lesson] {
      ShareSheetModel* m = self.data();
      if (m == nullptr) return;
      if (!error.empty()) {
        // The user's choices stay for another try.
        m->error_ = app::toQString(error);
        m->saving_ = false;
        Q_EMIT m->changed();
        return;
      }
      const QString notice = app::toQString(localized(lesson ? "ASSISTANTS.MESSAGES.ASSISTANT_SHARED" : "ASSISTANT_SHARE.SAVED"));
      // May run later, from the library, when the sheet could already be closed, hence the second
      // look at the pointer. saving_ stays set until then, which keeps a second save out.
      const auto finish = [self] {
        if (ShareSheetModel* again = self.data()) {
          again->saving_ = false;
          Q_EMIT again->changed();
          Q_EMIT again->done();
        }
      };
      // With a library, the sheet hands over the notice and leaves it to the library to call
      // finish; without one there is nothing to reload, so it finishes at once.
      if (AssistantsModel* library = m->services_.library.data()) {
        library->announceAndReload(notice, finish);
      } else {
        finish();
      }
    });
  });
}

}  // namespace corvane::assistants
