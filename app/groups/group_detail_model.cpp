/*
 * Backs the page of one teacher group, from its students and AI access to its lessons, reports and
 * chats. Slow calls are posted to worker_, and their results return through gui_ to lambdas that
 * store them and call touch(), which tells the view to read the getters again. load() comes first:
 * read() collects the data without changing a member, then applyLoaded() stores it and, for a
 * school, starts the lesson listener, the reports and the chats. Access actions and policy saves
 * share busy_, so one of them runs at a time, and the policy in the reply replaces the local copy
 * without a new load.
 */
#include "groups/group_detail_model.h"

#include <algorithm>

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QTimeZone>

#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "corvane/core/uuid.h"
#include "corvane/foundation/backend_values.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/flamelink_store.h"
#include "groupchats/group_chat_records.h"
#include "groups/groups_model.h"
#include "groups/record_fields.h"
#include "groups/student_history.h"
#include "ui/gui_tasks.h"
#include "ui/interface_locale.h"
#include "ui/qt_conversions.h"
#include "ui/unsaved_edits.h"
#include "workspace/background_work.h"

namespace corvane::groups {
namespace {

using backend::DocumentReference;
using backend::DocumentValue;
using backend::FieldPath;
using core::JSONValue;

// Returns a copy, with an empty Record for a null pointer or a value that is not a map, so the
// result of member() can be passed in unchecked.
Record mapOr(const DocumentValue* value) {
  return value != nullptr && value->mapValue() != nullptr ? *value->mapValue() : Record{};
}

// The restrictions of the session a group policy holds.
TeacherPolicyForm sessionRestrictions(const Policy& groupPolicy) {
  // Walks availability, activeSession and restrictions in turn. A missing or non-map value at any
  // level gives a default form, the same result as a group without a session.
  const auto* availability = member(groupPolicy, "availability");
  if (availability == nullptr || availability->mapValue() == nullptr) return {};
  const auto* session = availability->member("activeSession");
  if (session == nullptr || session->mapValue() == nullptr) return {};
  const auto* restrictions = session->member("restrictions");
  if (restrictions == nullptr || restrictions->mapValue() == nullptr) return {};
  return TeacherPolicyForm::from(restrictions->mapValue());
}

JSONValue toJSON(const Policy& map) { return DocumentValue(map).toJSON(); }

// The conversion to UTC has to come first, because the closing Z is plain text in the format.
// 14:30 in a zone two hours ahead of UTC becomes 12:30:00.000Z.
std::string isoMillis(const QDateTime& time) {
  return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
}

// Limits travel as text so that an unset limit, shown as an empty field, stays distinct from a
// limit of 0.
QVariantMap formMap(const TeacherPolicyForm& form) {
  return {{"blockAccess", form.blockAccess},
          {"closedMode", form.closedMode},
          {"blockInternet", form.blockInternet},
          {"blockImages", form.blockImages},
          {"blockCode", form.blockCode},
          {"blockConnectors", form.blockConnectors},
          {"contextLimit", form.contextLimit ? QString::number(*form.contextLimit) : QString()},
          {"sessionLimit", form.sessionLimit ? QString::number(*form.sessionLimit) : QString()}};
}

// Changes one field by the key that formMap() uses for it. An unknown key leaves the form as it
// was, which the callers notice by comparing the form before and after.
void setFormField(TeacherPolicyForm& form, const QString& field, const QVariant& value) {
  if (field == "contextLimit" || field == "sessionLimit") {
    // Both limits arrive as typed text and go through limitValue(), so the stored value can differ
    // from what was typed.
    const std::string text = value.toString().toStdString();
    (field == "contextLimit" ? form.contextLimit : form.sessionLimit) = limitValue(std::string_view(text));
    return;
  }
  const bool on = value.toBool();
  if (field == "blockAccess") form.blockAccess = on;
  else if (field == "closedMode") form.closedMode = on;
  else if (field == "blockInternet") form.blockInternet = on;
  else if (field == "blockImages") form.blockImages = on;
  else if (field == "blockCode") form.blockCode = on;
  else if (field == "blockConnectors") form.blockConnectors = on;
}

QTimeZone userZone() { return QTimeZone::systemTimeZone(); }

}  // namespace

// Only a missing or non-text id rejects the record. Every other field has a fallback, so an
// incomplete student still gets a row.
std::optional<StudentRow> StudentRow::from(const Record& data) {
  const auto* id = member(data, "id");
  if (id == nullptr || id->stringValue() == nullptr) return std::nullopt;
  StudentRow row;
  row.id = *id->stringValue();
  const auto* first = member(data, "voornaam");
  // The fallback to "naam" applies when "voornaam" is missing or not text. A "voornaam" that is
  // present but empty is kept as it is.
  row.firstName = first != nullptr && first->stringValue() != nullptr ? *first->stringValue() : textOf(data, "naam");
  std::vector<std::string> last;
  for (const char* key : {"tussenvoegsel", "achternaam"}) {
    if (std::string part = textOf(data, key); !part.empty()) last.push_back(std::move(part));
  }
  // Empty parts were skipped above, so no stray space appears: "van" and "Dijk" give "van Dijk",
  // and "Dijk" alone stays "Dijk".
  for (std::size_t i = 0; i < last.size(); ++i) row.lastName += (i == 0 ? "" : " ") + last[i];
  // The lower-cased form is also what studentRows() sorts on and copyEmail() puts on the
  // clipboard.
  row.email = lowered(textOf(data, "email"));
  const auto* account = member(data, "heeftAccount");
  // Only a stored true counts. A missing field or a value of another type means no account.
  row.hasAccount = account != nullptr && account->boolValue() == true;
  row.policy = TeacherPolicyForm::from(member(data, "docentAiPolicy"));
  return row;
}

// Puts the space in only when both parts are filled. With both empty the result is an empty
// string.
std::string StudentRow::displayName() const {
  if (firstName.empty()) return lastName;
  if (lastName.empty()) return firstName;
  return firstName + " " + lastName;
}

// Gives nullopt for a value that is not an object, an empty object or one without a text id.
// loadReports() drops such entries and keeps the others.
std::optional<WeeklyReportRow> WeeklyReportRow::from(const JSONValue& data) {
  if (data.objectValue() == nullptr || data.objectValue()->empty()) return std::nullopt;
  const auto id = data.string("id");
  if (!id) return std::nullopt;
  WeeklyReportRow row;
  row.id = *id;
  // Topics are taken only when every element is an object, so a single odd element leaves the row
  // without topics but does not reject the report.
  if (const auto* topics = data.member("topics"); topics != nullptr && topics->arrayValue() != nullptr &&
                                                  std::all_of(topics->arrayValue()->begin(), topics->arrayValue()->end(),
                                                              [](const JSONValue& t) { return t.isObject(); })) {
    for (const auto& topic : *topics->arrayValue()) {
      // The first text found among label, name and key is used. A topic with none of them is
      // skipped and takes up none of the five places, so seven topics of which one is nameless
      // give the first five named ones.
      auto label = topic.string("label");
      if (!label) label = topic.string("name");
      if (!label) label = topic.string("key");
      if (label && row.topics.size() < 5) row.topics.push_back(*label);
    }
  }
  // Either date may stay unset, and reportRows() then leaves that side out of the period.
  if (const auto* start = data.member("periodStart")) row.start = foundation::backendDate(*start);
  if (const auto* end = data.member("periodEnd")) row.end = foundation::backendDate(*end);
  // An absent count becomes 0, so it cannot be told apart from a reported zero.
  auto count = [&](const char* key) { return static_cast<int>(data.number(key).value_or(0)); };
  row.conversations = count("conversationCount");
  row.guided = count("guidedConversationCount");
  row.alerts = count("alertCount");
  row.activeStudents = count("activeUserCount");
  return row;
}

// The id is required, because rows are addressed by it. A missing name or activity becomes empty,
// and a missing archived flag counts as false.
std::optional<GroupChatRow> GroupChatRow::from(const JSONValue& data) {
  const auto id = data.string("id");
  if (!id) return std::nullopt;
  return GroupChatRow{*id, data.string("name").value_or(""), data.string("activity").value_or(""),
                      data.flag("archived").value_or(false)};
}

// Reads no group data; that waits for load(). The groups pointer is dereferenced at once and kept
// as a reference, so it must not be null and must outlive this model.
GroupDetailModel::GroupDetailModel(GroupEntry entry, GroupsModel* groups, QObject* parent)
    : QObject(parent),
      entry_(std::move(entry)),
      groups_(*groups),
      gui_(std::make_unique<app::GuiTasks>()),
      worker_(std::make_unique<workspace::WorkerQueue>()) {
  app::UnsavedEdits::shared().hold(this);
}

GroupDetailModel::~GroupDetailModel() {
  // Open and closing history sheets read this model from their threads.
  for (auto* sheet : findChildren<StudentHistoryModel*>(Qt::FindDirectChildrenOnly)) delete sheet;
  // The listener goes before the worker because its callbacks hold a raw pointer to gui_. Worker
  // tasks also post to gui_ through this, so the queue is reset here while gui_ still exists.
  stopListening();
  worker_.reset();
}

QString GroupDetailModel::say(std::string_view key, const foundation::TextParams& params) const {
  return app::toQString(groups_.services().say(key, params));
}

std::string GroupDetailModel::tenant() const { return groups_.context().tenant.tenant; }

// The revision goes up before the signal, so a slot that reads it during changed() sees the new
// number.
void GroupDetailModel::touch() {
  ++revision_;
  Q_EMIT changed();
}

QString GroupDetailModel::name() const { return app::toQString(entry_.group.name); }
QString GroupDetailModel::key() const { return app::toQString(entry_.id()); }

bool GroupDetailModel::canEdit() const { return lesson() && groups_.rights().canEditLessonGroup(entry_); }

bool GroupDetailModel::school() const { return groups_.school(); }

QVariantList GroupDetailModel::tabs() const {
  struct Tab {
    const char* key;
    const char* title;
  };
  // The table order is the tab order. With school() true a home group gets all six tabs and a
  // lesson group five; with it false only the students tab remains.
  static constexpr Tab kTabs[] = {{"students", "GROUP_PAGE.AI_POLICY.STUDENTS"}, {"access", "ADMIN.TOEGANGSTIJDEN.AI_ACCESS"},
                                  {"policy", "GROUP_PAGE.AI_POLICY.TITLE"},      {"lessons", "LESSONS.TITLE"},
                                  {"reports", "GROUPS_DASHBOARD.REPORTS"},       {"chats", "GROUP_CHAT.PANEL_TITLE"}};
  QVariantList tabs;
  for (const Tab& tab : kTabs) {
    if (!school() && std::string_view(tab.key) != "students") continue;
    // Matches applyLoaded(), which requests reports only for groups that are not lesson groups.
    if (std::string_view(tab.key) == "reports" && lesson()) continue;
    tabs.push_back(QVariantMap{{"key", tab.key}, {"title", say(tab.title)}});
  }
  return tabs;
}

bool GroupDetailModel::canViewHistory() const {
  return canViewStudentHistory(groups_.context().session.permissions);
}

QString GroupDetailModel::subtitle() const {
  QStringList parts{say(lesson() ? "GROUPS_DASHBOARD.LESSON_GROUP" : "GROUPS_DASHBOARD.HOME_GROUP")};
  if (!entry_.group.schoolYear.empty()) parts << app::toQString(entry_.group.schoolYear);
  // Students are counted from the loaded rows, so this figure can change after a load. The teacher
  // count below comes from the references in entry_.
  parts << say("GROUPS_DASHBOARD.LESSON_GROUP_STUDENTS", {{"count", std::to_string(students_.size())}});
  if (lesson())
    parts << say("GROUPS_DASHBOARD.LESSON_GROUP_TEACHERS",
                 {{"count", std::to_string(referenceCount(member(entry_.data, "medewerkers")))}});
  return parts.join(QStringLiteral(" \u00b7 "));
}

// Choosing the current column again reverses it, and choosing another starts ascending. From
// firstName ascending, "firstName" gives descending and "email" after that gives email ascending.
void GroupDetailModel::sortStudents(const QString& key) {
  const std::string column = key.toStdString();
  if (column != "firstName" && column != "lastName" && column != "email") return;
  // The direction flips only if natural order is already on. Otherwise the first choice of the
  // current column switches natural order on and starts ascending.
  if (column == studentSortKey_ && studentSortNatural_) {
    studentSortAscending_ = !studentSortAscending_;
  } else {
    studentSortKey_ = column;
    studentSortAscending_ = true;
  }
  studentSortNatural_ = true;
  touch();
}

QVariantList GroupDetailModel::studentRows() const {
  // Sorting pointers leaves students_ in its loaded order, which then decides between equal
  // values.
  std::vector<const StudentRow*> sorted;
  for (const auto& s : students_) sorted.push_back(&s);
  const auto field = [this](const StudentRow* row) -> const std::string& {
    return studentSortKey_ == "lastName" ? row->lastName : studentSortKey_ == "email" ? row->email : row->firstName;
  };
  std::stable_sort(sorted.begin(), sorted.end(), [&](const StudentRow* a, const StudentRow* b) {
    // Descending order swaps the operands instead of negating the result. Negation would make
    // equal values compare as less than each other, which std::stable_sort does not allow.
    const std::string& x = field(studentSortAscending_ ? a : b);
    const std::string& y = field(studentSortAscending_ ? b : a);
    return studentSortNatural_ ? naturalLess(x, y) : x < y;
  });
  QVariantList rows;
  for (const StudentRow* s : sorted) {
    rows.push_back(QVariantMap{{"id", app::toQString(s->id)},
                               {"firstName", app::toQString(s->firstName)},
                               {"lastName", app::toQString(s->lastName)},
                               {"email", app::toQString(s->email)},
                               {"hasAccount", s->hasAccount},
                               {"name", app::toQString(s->displayName())}});
  }
  return rows;
}

QVariantList GroupDetailModel::accountRows() const {
  QVariantList rows;
  for (const auto& a : accounts_) {
    rows.push_back(QVariantMap{{"id", app::toQString(a.id)},
                               {"name", app::toQString(a.displayName)},
                               {"email", a.email.empty() ? say("GROUP_PAGE.TABLE.ANONYMOUS") : app::toQString(a.email)}});
  }
  return rows;
}

// Runs on the worker and reports through Loaded, where each part is set only once it is complete.
// A failure to open the store or read the students ends the read at once; a later failure in the
// access data still returns the students and accounts with the error.
GroupDetailModel::Loaded GroupDetailModel::read(std::stop_token stop) const {
  Loaded loaded;
    // The optional lets the store be built inside the try, where a failure becomes an error text,
    // and still be used after it.
    std::optional<foundation::FlamelinkStore> opened;
  try {
    opened.emplace(*groups_.services().backend, groups_.context().uid, groups_.context().tenant.tenant);
  } catch (...) {
    loaded.error = foundation::nativeErrorMessage(std::current_exception());
    return loaded;
  }
  const foundation::FlamelinkStore& store = *opened;
  backend::Backend& backend = *groups_.services().backend;
  try {
    backend::DocumentDatabase& db = store.database("leerlingen");
    std::vector<StudentRow> rows;
    if (!lesson()) {
      // Students of a home group point to it through "stamgroep", so they are found by comparing
      // that field with a reference to this group.
      const auto query =
          store.query("leerlingen").whereEqualTo(FieldPath("stamgroep"), DocumentReference{db.name(), "groepen/" + entry_.group.id});
      for (const auto& document : db.query(query, backend::Source::server, stop).documents) {
        if (auto row = StudentRow::from(recordData(document))) rows.push_back(std::move(*row));
      }
    } else {
      // A lesson group holds the student ids itself. They are queried in slices because an "in"
      // filter takes a limited number of values: with a slice of 10, 23 ids would give queries of
      // 10, 10 and 3. An empty list runs no query and yields an empty student list.
      const auto& ids = entry_.group.studentIDs;
      for (std::size_t start = 0; start < ids.size(); start += kIdSlice) {
        std::vector<DocumentValue> slice;
        for (std::size_t i = start; i < std::min(ids.size(), start + kIdSlice); ++i) slice.emplace_back(ids[i]);
        // Built directly on the collection instead of through store.query(), with the publish
        // status checked on each document below.
        const auto query = backend::Query(backend::CollectionPath("leerlingen")).whereIn(FieldPath::documentId(), slice);
        for (const auto& document : db.query(query, backend::Source::server, stop).documents) {
          const Record data = recordData(document);
          const auto* meta = member(data, "_fl_meta_");
          const auto* status = meta == nullptr ? nullptr : meta->member("status");
          // A record without metadata or without a text status is skipped, just like one with
          // another status.
          if (status == nullptr || status->stringValue() == nullptr || *status->stringValue() != "publish") continue;
          if (auto row = StudentRow::from(data)) rows.push_back(std::move(*row));
        }
      }
    }
    // Set only after all queries have succeeded, so a partial list cannot replace the students
    // already shown.
    loaded.students = std::move(rows);
  } catch (...) {
    loaded.error = foundation::nativeErrorMessage(std::current_exception());
    return loaded;
  }
  if (showsAccounts()) {
    std::vector<AnonymousAccount> accounts;
    for (const auto& id : referenceIDs(member(entry_.data, "accounts"))) {
      // The try sits inside the loop, so one failing account costs neither the other accounts nor
      // the students already collected.
      try {
        const auto snapshot = backend.database().get(backend::CollectionPath("accounts").document(id), backend::Source::defaultSource, stop);
        if (!snapshot.exists()) continue;
        accounts.push_back({id, textOf(*snapshot.data, "displayName"), textOf(*snapshot.data, "email")});
      } catch (...) {
        // An account that cannot be read is left out.
      }
    }
    std::stable_sort(accounts.begin(), accounts.end(),
                     [](const AnonymousAccount& a, const AnonymousAccount& b) { return naturalLess(a.displayName, b.displayName); });
    loaded.accounts = std::move(accounts);
  }
  // Returning here leaves context unset, and applyLoaded() then keeps accessContext_ and both
  // forms as they are.
  if (!school()) return loaded;
  try {
    const std::string collection(TeacherGroup::collection(entry_.group.kind));
    backend::DocumentDatabase& db = store.database(collection);
    const auto snapshot = db.get(backend::CollectionPath(collection).document(entry_.group.id), backend::Source::server, stop);
    // Normalised once as a whole, so that the group policy, the teacher policy and the school
    // reference are all taken from the same converted record.
    const DocumentValue record = foundation::normalizedDocumentValue(DocumentValue(recordData(snapshot)));
    const Record data = mapOr(&record);
    GroupAccessContext context;
    context.groupPolicy = mapOr(member(data, "aiPolicy"));
    context.teacherPolicy = mapOr(member(data, "docentAiPolicy"));
    const Record& tenantRecord = groups_.context().session.tenant;
    // Three cases: a map is normalised and used, an absent field sets an explicit empty policy,
    // and a field of another type leaves tenantPolicy at its initial value.
    if (const auto* policy = member(tenantRecord, "aiPolicy")) {
      if (policy->mapValue() != nullptr) context.tenantPolicy = *foundation::normalizedDocumentValue(*policy).mapValue();
    } else {
      context.tenantPolicy = Policy{};
    }
    if (const auto* school = member(data, "school"); school != nullptr && school->referenceValue() != nullptr) {
      // The id is what follows the last slash, so "scholen/abc" gives "abc". Without a slash
      // rfind() returns npos, adding 1 wraps to 0, and the whole path is used.
      const std::string id = DocumentValue(*school).referenceValue()->path.substr(school->referenceValue()->path.rfind('/') + 1);
      const auto schoolSnapshot = store.database("scholen").get(backend::CollectionPath("scholen").document(id),
                                                                backend::Source::server, stop);
      if (schoolSnapshot.exists()) {
        const DocumentValue schoolRecord = foundation::normalizedDocumentValue(DocumentValue(*schoolSnapshot.data));
        if (const auto* policy = schoolRecord.member("aiPolicy"); policy != nullptr && policy->mapValue() != nullptr)
          context.schoolPolicy = *policy->mapValue();
      }
    }
    // One document at most is read. If there is none, both limit fields keep their initial values.
    const auto limits = store.database("limieten").query(store.query("limieten").limit(1), backend::Source::server, stop);
    if (!limits.documents.empty()) {
      const Record& limit = *limits.documents.front().data;
      const auto* hasHours = member(limit, "heeftToegangsuren");
      context.limitHasAccessHours = hasHours != nullptr && hasHours->boolValue() == true;
      if (const auto* hours = member(limit, "toegangsuren"); hours != nullptr && hours->mapValue() != nullptr)
        context.limitAccessHours = *hours->mapValue();
    }
    // Handed over only when every read above has succeeded, so access is not judged on a
    // half-filled context.
    loaded.context = std::move(context);
  } catch (...) {
    loaded.error = foundation::nativeErrorMessage(std::current_exception());
  }
  return loaded;
}

// loading_ stays set until applyLoaded() has run, so a call made in between does nothing. The old
// error is cleared at once, while the old rows stay visible during the read.
void GroupDetailModel::load() {
  if (loading_) return;
  loading_ = true;
  error_.clear();
  touch();
  QPointer<GroupDetailModel> self(this);
  worker_->post([this](std::stop_token stop) {
    Loaded loaded = read(stop);
    gui_->post([this, loaded = std::move(loaded)]() mutable { applyLoaded(std::move(loaded)); });
  });
}

// Replaces only the parts that were read, so after a failed reload the earlier data stays next to
// the error.
void GroupDetailModel::applyLoaded(Loaded loaded) {
  if (loaded.students) students_ = std::move(*loaded.students);
  if (loaded.accounts) accounts_ = std::move(*loaded.accounts);
  if (loaded.context) {
    accessContext_ = std::move(*loaded.context);
    // Both forms are reset to the stored values, which drops unsent edits. The students must
    // already be replaced at this point, because storedPolicy() takes a student's policy from
    // students_.
    sessionForm_ = sessionRestrictions(accessContext_.groupPolicy);
    policyForm_ = storedPolicy(policyTarget_);
  }
  if (!loaded.error.empty()) error_ = app::toQString(loaded.error);
  // These run even if the read reported an error, since they have their own calls and their own
  // handling of failures.
  if (school()) {
    startLessonListener();
    if (!lesson()) loadReports();
    loadChats();
  }
  loading_ = false;
  touch();
}

// The target is either the word "group" or a student id. An id that is not in students_, for
// instance after a reload without that student, gives an empty form.
TeacherPolicyForm GroupDetailModel::storedPolicy(const std::string& target) const {
  if (target == "group") return TeacherPolicyForm::from(&accessContext_.teacherPolicy);
  for (const auto& s : students_) {
    if (s.id == target) return s.policy;
  }
  return {};
}

// A configured group policy plus two configured students among 25 gives 3. For a lesson group only
// the group policy counts, so the result is 0 or 1.
int GroupDetailModel::configuredPolicyCount() const {
  int count = storedPolicy("group").configured() ? 1 : 0;
  if (!lesson()) count += static_cast<int>(std::count_if(students_.begin(), students_.end(),
                                                          [](const StudentRow& s) { return s.policy.configured(); }));
  return count;
}

QString GroupDetailModel::policyCountText() const {
  const int count = configuredPolicyCount();
  return count > 0 ? say("GROUP_PAGE.AI_POLICY.CONFIGURED_COUNT", {{"count", std::to_string(count)}})
                   : say("GROUP_PAGE.AI_POLICY.DEFAULT");
}

// Switching loads the stored policy of the new target and drops unsaved edits for the old one.
// Choosing the current target again returns early and keeps them.
void GroupDetailModel::setPolicyTarget(const QString& target) {
  const std::string value = target.toStdString();
  if (value == policyTarget_) return;
  policyTarget_ = value;
  policyForm_ = storedPolicy(policyTarget_);
  touch();
}

// The whole group comes first, followed by the students by display name, except for a lesson
// group, which has the group entry alone. The mark follows the stored policies, not the form being
// edited.
QVariantList GroupDetailModel::policyTargets() const {
  const QString mark = QStringLiteral(" \u00b7 ") + say("GROUP_PAGE.AI_POLICY.CONFIGURED");
  QString whole = say("GROUP_PAGE.AI_POLICY.WHOLE_GROUP");
  if (storedPolicy("group").configured()) whole += mark;
  QVariantList targets{QVariantMap{{"value", "group"}, {"text", whole}}};
  if (lesson()) return targets;
  std::vector<const StudentRow*> sorted;
  for (const auto& s : students_) sorted.push_back(&s);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const StudentRow* a, const StudentRow* b) { return naturalLess(a->displayName(), b->displayName()); });
  for (const StudentRow* s : sorted) {
    QString label = app::toQString(s->displayName());
    if (s->policy.configured()) label += mark;
    targets.push_back(QVariantMap{{"value", app::toQString(s->id)}, {"text", label}});
  }
  return targets;
}

QVariantMap GroupDetailModel::sessionFormMap() const { return formMap(sessionForm_); }
QVariantMap GroupDetailModel::policyFormMap() const { return formMap(policyForm_); }

void GroupDetailModel::setSessionField(const QString& field, const QVariant& value) {
  TeacherPolicyForm form = sessionForm_;
  setFormField(form, field, value);
  // An edit that changes nothing emits no signal here, unlike in setPolicyField().
  if (form == sessionForm_) return;
  sessionForm_ = form;
  touch();
}

void GroupDetailModel::setPolicyField(const QString& field, const QVariant& value) {
  TeacherPolicyForm form = policyForm_;
  setFormField(form, field, value);
  if (form == policyForm_) {
    touch();  // the field shows the normalised value again
    return;
  }
  policyForm_ = form;
  touch();
}

QVariantMap GroupDetailModel::accessState() const {
  // The clock is read once and passed to all the checks, so status, icon and remaining time
  // describe the same moment.
  const Moment now = groups_.services().currentTime();
  const QTimeZone zone = userZone();
  const auto& policy = accessContext_.groupPolicy;
  const auto end = access::accessEnd(policy, now);
  const auto evaluation = access::evaluate(accessContext_, now, zone);
  const auto windows = access::plannedWindows(policy);
  // The first match wins: an end time shows the timer even when the mode is scheduled, and the
  // allowed and blocked icons are reached only when neither applies.
  const char* icon = end                                        ? "timer"
                     : evaluation.mode == AccessMode::scheduled ? "clock"
                     : evaluation.allowed                       ? "checkmark.circle"
                                                                : "nosign";
  QString remaining;
  if (end) {
    if (const auto text = access::remainingTimeText(*end, now))
      remaining = say("ADMIN.TOEGANGSTIJDEN.REMAINING") + ": " + app::toQString(*text);
  }
  const bool temporary = access::temporaryAccessRelevant(accessContext_, now, zone);
  // Chooses between the extend and start texts on the buttons. setAccessDuration() repeats this
  // test with its own clock reading when a button is used.
  const bool running = access::activeSessionEnd(policy, now).has_value();
  QVariantList windowRows;
  const QLocale locale = app::interfaceLocale();
  for (const auto& window : windows) {
    const auto toLocal = [&](Moment m) {
      return QDateTime::fromMSecsSinceEpoch(
          std::chrono::duration_cast<std::chrono::milliseconds>(m.time_since_epoch()).count(), zone);
    };
    // The end shows only its time, so the date in the label is that of the start.
    const QString label = locale.toString(toLocal(window.start), QLocale::ShortFormat) + QStringLiteral(" \u2013 ") +
                          locale.toString(toLocal(window.end).time(), QLocale::ShortFormat);
    windowRows.push_back(QVariantMap{{"id", app::toQString(window.id)}, {"label", label}});
  }
  QVariantList durations;
  for (int minutes : {30, 45, 60}) {
    durations.push_back(QVariantMap{
        {"minutes", minutes},
        {"text", say(running ? "ADMIN.TOEGANGSTIJDEN.EXTEND_MINUTES" : "ADMIN.TOEGANGSTIJDEN.START_MINUTES",
                     {{"minutes", std::to_string(minutes)}})}});
  }
  // "planned" holds when the mode is not always on or a window exists, and "restrictions" holds in
  // those cases and also when temporary access is relevant. Always on with one window and no
  // temporary access therefore sets both.
  return {{"status", say(access::statusKey(accessContext_, now, zone))},
          {"icon", QString::fromLatin1(icon)},
          {"remaining", remaining},
          {"temporary", temporary},
          {"running", running},
          {"durations", durations},
          {"restrictions", temporary || evaluation.mode != AccessMode::alwaysOn || !windows.empty()},
          {"planned", evaluation.mode != AccessMode::alwaysOn || !windows.empty()},
          {"windows", windowRows}};
}

// Called on the worker by both access actions and policy saves. The request is taken by value
// because the tenant is added to it, and it must be a JSON object.
JSONValue GroupDetailModel::callManageAiAccess(JSONValue request, std::stop_token stop) const {
  request.mutableObject()->set("tenantId", JSONValue(tenant()));
  const JSONValue reply = groups_.services().call("manageAiAccess", request, kGroupsCallTimeout, stop);
  const JSONValue* policy = reply.member("policy");
  // A reply without a policy object counts as a failure, because the callers replace their local
  // copy with it. The exception reaches their catch blocks and becomes the text in error_.
  if (policy == nullptr || !policy->isObject())
    throw foundation::UserFacingError(groups_.services().say("ADMIN.TOEGANGSTIJDEN.SAVE_ERROR", {}));
  return *policy;
}

// Completes an action with this group as its target and sends it. A call while busy_ is set is
// dropped, not queued, and that flag also covers updatePolicy().
void GroupDetailModel::applyAccessAction(JSONValue action) {
  if (busy_) return;
  busy_ = true;
  error_.clear();
  notice_.clear();
  touch();
  action.mutableObject()->set("targetType", JSONValue(std::string(TeacherGroup::rawValue(entry_.group.kind))));
  action.mutableObject()->set("targetId", JSONValue(entry_.group.id));
  worker_->post([this, action = std::move(action)](std::stop_token stop) {
    // Unset means the call failed. An empty policy is a valid success, so the code after the call
    // tests the optional and not its contents.
    std::optional<Policy> policy;
    std::string failure;
    try {
      const DocumentValue value = foundation::normalizedDocumentValue(callManageAiAccess(action, stop));
      policy = value.mapValue() != nullptr ? *value.mapValue() : Policy{};
    } catch (...) {
      failure = foundation::callableErrorMessage(std::current_exception());
    }
    gui_->post([this, policy = std::move(policy), failure] {
      if (policy) {
        // The returned policy becomes the local state, and the session form is filled from it, so
        // the form shows the restrictions of the session as stored.
        accessContext_.groupPolicy = *policy;
        sessionForm_ = sessionRestrictions(*policy);
        notice_ = say("ADMIN.TOEGANGSTIJDEN.SESSION_UPDATED");
      } else {
        error_ = app::toQString(failure);
      }
      busy_ = false;
      touch();
    });
  });
}

// Sends "extend" while a session is running and "start" otherwise: 45 during a session asks for an
// extension of 45 minutes. The restrictions come from the session form, including edits that were
// not sent before.
void GroupDetailModel::setAccessDuration(int minutes) {
  const Moment now = groups_.services().currentTime();
  const bool running = access::activeSessionEnd(accessContext_.groupPolicy, now).has_value();
  applyAccessAction(JSONValue::object({{"action", running ? "extend" : "start"},
                                       {"durationMinutes", minutes},
                                       {"restrictions", toJSON(sessionForm_.restrictionsMap())}}));
}

void GroupDetailModel::stopAccess() { applyAccessAction(JSONValue::object({{"action", "stop"}})); }

// The window carries the restrictions now in the session form, the same ones a session started at
// this moment would get.
void GroupDetailModel::scheduleAccessWindow(const QDateTime& start, const QDateTime& end) {
  applyAccessAction(JSONValue::object({{"action", "schedule"},
                                       {"startAt", isoMillis(start)},
                                       {"endAt", isoMillis(end)},
                                       {"restrictions", toJSON(sessionForm_.restrictionsMap())}}));
}

void GroupDetailModel::removeAccessWindow(const QString& id) {
  applyAccessAction(JSONValue::object({{"action", "remove-window"}, {"windowId", id.toStdString()}}));
}

namespace {
// Used both for showing and for parsing, so displayed text can be read back. It has no seconds, so
// those are lost on the way.
const QString kWindowFormat = QStringLiteral("yyyy-MM-dd HH:mm");
}

// Proposes a window of one hour that starts an hour from now: at 14:10 it runs from 15:10 to
// 16:10.
void GroupDetailModel::resetWindow() {
  const Moment now = groups_.services().currentTime();
  const QDateTime local = QDateTime::fromMSecsSinceEpoch(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count());
  windowStart_ = local.addSecs(3600);
  windowEnd_ = local.addSecs(7200);
  touch();
}

QString GroupDetailModel::windowStart() const { return windowStart_.toString(kWindowFormat); }
QString GroupDetailModel::windowEnd() const { return windowEnd_.toString(kWindowFormat); }

void GroupDetailModel::setWindowStart(const QString& text) {
  const QDateTime parsed = QDateTime::fromString(text.trimmed(), kWindowFormat);
  // Text that does not parse keeps the old time, and the signal is still sent so that the field
  // shows the stored value again. A start of 11:15:40 is shown as 11:15; entering that same text
  // parses as 11:15:00, which differs and is stored.
  if (!parsed.isValid() || parsed == windowStart_) return touch();
  windowStart_ = parsed;
  touch();
}

// Works as setWindowStart() does. Neither setter compares the two times with each other.
void GroupDetailModel::setWindowEnd(const QString& text) {
  const QDateTime parsed = QDateTime::fromString(text.trimmed(), kWindowFormat);
  if (!parsed.isValid() || parsed == windowEnd_) return touch();
  windowEnd_ = parsed;
  touch();
}

void GroupDetailModel::addWindow() {
  // Checked here as well, so a call made while no window can be added has no effect.
  if (!canAddWindow()) return;
  scheduleAccessWindow(windowStart_, windowEnd_);
}

void GroupDetailModel::savePolicy() { updatePolicy(policyForm_); }
// Removal is a save of an empty form. The service gets the same "update-policy" action, not a
// separate one for deletion.
void GroupDetailModel::removePolicy() { updatePolicy(TeacherPolicyForm{}); }

// Sends the given form for the current target, either this group or one student, and shares busy_
// with the access actions.
void GroupDetailModel::updatePolicy(const TeacherPolicyForm& form) {
  if (busy_) return;
  busy_ = true;
  error_.clear();
  notice_.clear();
  touch();
  const bool group = policyTarget_ == "group";
  JSONValue request = JSONValue::object(
      {{"action", "update-policy"},
       {"targetType", group ? std::string(TeacherGroup::rawValue(entry_.group.kind)) : std::string("leerling")},
       {"targetId", group ? entry_.group.id : policyTarget_},
       {"policy", toJSON(form.policyMap())}});
  // The target is copied into the task because setPolicyTarget() does not look at busy_ and may
  // change the selection before the reply arrives.
  worker_->post([this, request = std::move(request), target = policyTarget_](std::stop_token stop) {
    std::optional<Policy> policy;
    std::string failure;
    try {
      const DocumentValue value = foundation::normalizedDocumentValue(callManageAiAccess(request, stop));
      policy = value.mapValue() != nullptr ? *value.mapValue() : Policy{};
    } catch (...) {
      failure = foundation::callableErrorMessage(std::current_exception());
    }
    gui_->post([this, policy = std::move(policy), failure, target] {
      if (policy) {
        if (target == "group") {
          accessContext_.teacherPolicy = *policy;
        } else {
          for (auto& s : students_) {
            if (s.id == target) {
              s.policy = TeacherPolicyForm::from(&*policy);
              break;
            }
          }
        }
        // The reply was stored under the target it was sent for, while the form follows the
        // current one. If the selection moved from student A to student B during the call, A's row
        // is updated and the form shows B's stored policy.
        policyForm_ = storedPolicy(policyTarget_);
        notice_ = say("APP_MESSAGES.M_80E578CAF4CB");
      } else {
        error_ = app::toQString(failure);
      }
      busy_ = false;
      touch();
    });
  });
}

// The code is computed from the group id and the current time at each call, so no code is kept in
// the model.
QString GroupDetailModel::accessCode() const {
  const Moment now = groups_.services().currentTime();
  return app::toQString(access::accessCode(entry_.group.id, now));
}

void GroupDetailModel::copyAccessCode() {
  // Taken once, so the clipboard and the notice hold the same code even though accessCode()
  // depends on the clock.
  const QString code = accessCode();
  if (auto* clipboard = QGuiApplication::clipboard()) {
    clipboard->clear();
    clipboard->setText(code);
  }
  notice_ = say("LESGROEPEN.ACTIONS.COPY_ACCESS_CODE") + ": " + code;
  touch();
}

// An unknown id or a student without an address leaves the clipboard as it was.
void GroupDetailModel::copyEmail(const QString& studentID) {
  for (const auto& s : students_) {
    if (app::toQString(s.id) == studentID && !s.email.empty()) {
      if (auto* clipboard = QGuiApplication::clipboard()) {
        clipboard->clear();
        clipboard->setText(app::toQString(s.email));
      }
    }
  }
}

void GroupDetailModel::startLessonListener() {
  // applyLoaded() comes here after each load, so the earlier listener has to end first or two
  // would deliver to the same list.
  stopListening();
  try {
    const foundation::FlamelinkStore store = groups_.records();
    backend::DocumentDatabase& db = store.database("lessen");
    const std::string collection(TeacherGroup::collection(entry_.group.kind));
    // Matches lessons that are shared with this group and were created by the signed-in user, so a
    // colleague's lessons for the same group stay out.
    const auto query = store.query("lessen")
                           .whereArrayContains(FieldPath("gedeeldMetGroepen"),
                                               DocumentReference{db.name(), collection + "/" + entry_.group.id})
                           .whereEqualTo(FieldPath("_fl_meta_.createdBy"), groups_.context().uid);
    // The callbacks do not touch lessons_ themselves. They hand a finished list to deliver(),
    // which posts it through gui_, where the list is sorted, compared and stored.
    app::GuiTasks* gui = gui_.get();
    auto deliver = [this, gui](std::vector<SharedLesson> found) {
      gui->post([this, found = std::move(found)]() mutable {
        // Sorting has to precede the comparison, because lessons_ is kept sorted. The same lessons
        // arriving in another order then cause no signal.
        std::stable_sort(found.begin(), found.end(),
                         [](const SharedLesson& a, const SharedLesson& b) { return naturalLess(a.name, b.name); });
        if (found == lessons_) return;
        lessons_ = std::move(found);
        touch();
      });
    };
    // Each snapshot rebuilds the whole list. An error delivers an empty list along the same route,
    // so the lessons disappear instead of staying outdated.
    lessonListener_ = std::make_unique<backend::ListenerRegistration>(db.listenQuery(
        query,
        [deliver](const backend::QuerySnapshot& snapshot) {
          std::vector<SharedLesson> found;
          for (const auto& document : snapshot.documents) {
            const Record data = recordData(document);
            found.push_back({document.id(), textOf(data, "naam"), textOf(data, "model")});
          }
          deliver(std::move(found));
        },
        [deliver](const backend::BackendError&) { deliver({}); }));
  } catch (...) {
    // Sends no signal of its own; applyLoaded() calls touch() after this returns.
    lessons_.clear();
  }
}

void GroupDetailModel::stopListening() { lessonListener_.reset(); }

QVariantList GroupDetailModel::lessonRows() const {
  QVariantList rows;
  for (const auto& l : lessons_) rows.push_back(QVariantMap{{"id", app::toQString(l.id)}, {"name", app::toQString(l.name)}});
  return rows;
}

QString GroupDetailModel::lessonCountText() const {
  return lessons_.size() == 1 ? say("LESSONS.GROUP_PANEL.COUNT_ONE")
                              : say("LESSONS.GROUP_PANEL.COUNT", {{"count", std::to_string(lessons_.size())}});
}

// Asks the service to set the lesson's status to "review". The row is not removed here, since
// lessons_ is filled by the listener. busy_ plays no part, so this can run beside an access
// action.
void GroupDetailModel::hideLesson(const QString& id) {
  const JSONValue request = JSONValue::object({{"record", JSONValue::object({{"id", id.toStdString()}})},
                                               {"tenant", tenant()},
                                               {"env", "production"},
                                               {"status", "review"}});
  worker_->post([this, request](std::stop_token stop) {
    QString failure;
    try {
      const JSONValue reply = groups_.services().call("saveLesson", request, kGroupsCallTimeout, stop);
      // A reply without a true success flag counts as a failure, even though the call itself did
      // not throw.
      if (reply.flag("success") != true) failure = say("ASSISTANTS.OWNERSHIP.ERROR");
    } catch (...) {
      failure = app::toQString(foundation::nativeErrorMessage(std::current_exception()));
    }
    gui_->post([this, failure] {
      // Success changes nothing in this model, and a failure with the text already shown sends no
      // second signal.
      if (failure.isEmpty() || failure == error_) return;
      error_ = failure;
      touch();
    });
  });
}

QVariantList GroupDetailModel::reportRows() const {
  QVariantList rows;
  const QLocale locale = app::interfaceLocale();
  // The start is written without a year because the end carries it, as in "3 Mar – 9 Mar 2030".
  const auto date = [&](Moment m, bool year) {
    const QDate d = QDateTime::fromMSecsSinceEpoch(
                        std::chrono::duration_cast<std::chrono::milliseconds>(m.time_since_epoch()).count())
                        .date();
    return locale.toString(d, year ? QStringLiteral("d MMM yyyy") : QStringLiteral("d MMM"));
  };
  for (const auto& r : reports_) {
    QStringList period;
    if (r.start) period << date(*r.start, false);
    if (r.end) period << date(*r.end, true);
    QStringList figures{QString::number(r.conversations) + " " + say("GROUPS_DASHBOARD.CONVERSATIONS")};
    // Guided conversations are left out when there are none, while the other three figures are
    // shown even at 0.
    if (r.guided > 0) figures << QString::number(r.guided) + " " + say("GROUPS_DASHBOARD.GUIDED_CONVERSATIONS");
    figures << QString::number(r.activeStudents) + " " + say("GROUPS_DASHBOARD.ACTIVE_STUDENTS");
    figures << QString::number(r.alerts) + " " + say("GROUPS_DASHBOARD.ALERTS");
    QStringList topics;
    for (const auto& t : r.topics) topics << app::toQString(t);
    rows.push_back(QVariantMap{
        {"id", app::toQString(r.id)},
        {"period", period.join(QStringLiteral(" \u2013 "))},
        {"figures", figures.join(QStringLiteral(" \u00b7 "))},
        {"topics", topics.isEmpty() ? QString() : say("GROUPS_DASHBOARD.TOPICS") + ": " + topics.join(", ")}});
  }
  return rows;
}

// Asks for at most ten reports on this group. Failure is kept in reportsFailed_ and not in error_,
// so it does not replace a message about another action.
void GroupDetailModel::loadReports() {
  reportsLoading_ = true;
  reportsFailed_ = false;
  touch();
  const JSONValue request = JSONValue::object(
      {{"tenant", tenant()},
       {"env", "production"},
       {"filters", JSONValue::object({{"scopeType", "groep"}, {"scopeId", entry_.group.id}, {"limit", 10}})}});
  worker_->post([this, request](std::stop_token stop) {
    // Stays unset only when the call throws. A reply without a usable list is a success with no
    // reports.
    std::optional<std::vector<WeeklyReportRow>> rows;
    try {
      const JSONValue reply = groups_.services().call("listWeeklyAiReports", request, kGroupsCallTimeout, stop);
      std::vector<WeeklyReportRow> found;
      const auto* list = reply.member("reports");
      // One element that is not an object rejects the whole list, whereas an object without an id
      // is dropped on its own.
      if (list != nullptr && list->arrayValue() != nullptr &&
          std::all_of(list->arrayValue()->begin(), list->arrayValue()->end(), [](const JSONValue& r) { return r.isObject(); })) {
        for (const auto& report : *list->arrayValue()) {
          if (auto row = WeeklyReportRow::from(report)) found.push_back(std::move(*row));
        }
      }
      rows = std::move(found);
    } catch (...) {
    }
    gui_->post([this, rows = std::move(rows)] {
      // After a failure the earlier reports stay in place beside the flag.
      if (rows) reports_ = *rows;
      else reportsFailed_ = true;
      reportsLoading_ = false;
      touch();
    });
  });
}

// For the id "abc" a lesson group gives "lesgroepen/abc" and any other group gives "abc".
// loadChats() compares with this form and createChat() sends it, so both must keep using this
// method.
std::string GroupDetailModel::chatKey() const { return lesson() ? "lesgroepen/" + entry_.group.id : entry_.group.id; }

QVariantList GroupDetailModel::chatRows() const {
  QVariantList rows;
  for (const auto& c : chats_) {
    rows.push_back(QVariantMap{{"id", app::toQString(c.id)},
                               {"name", app::toQString(c.name)},
                               {"activity", c.activity.empty() ? QString() : say("GROUP_CHAT.ACTIVITY_" + c.activity)},
                               {"archived", c.archived}});
  }
  return rows;
}

void GroupDetailModel::loadChats() {
  // The signal is sent only if an earlier failure has to disappear from view. Otherwise the
  // current rows stay until the result arrives.
  if (chatsFailed_) {
    chatsFailed_ = false;
    touch();
  }
  // "nl" is used when the services have no language function set.
  const std::string language = groups_.services().language ? groups_.services().language() : std::string("nl");
  const JSONValue request =
      JSONValue::object({{"action", "list"}, {"tenantId", tenant()}, {"language", language}, {"env", "production"}});
  worker_->post([this, request, key = chatKey()](std::stop_token stop) {
    // Holds the rows and the right to create a chat together, so both are replaced by one reply
    // or, after a failure, both are kept.
    std::optional<std::pair<std::vector<GroupChatRow>, bool>> result;
    try {
      const JSONValue reply = groups_.services().call("groupChat", request, kGroupsCallTimeout, stop);
      std::vector<GroupChatRow> rows;
      if (const auto* list = reply.member("groups"); list != nullptr && list->arrayValue() != nullptr) {
        for (const auto& chat : *list->arrayValue()) {
          const auto* ids = chat.member("groupIds");
          if (ids == nullptr || ids->arrayValue() == nullptr) continue;
          // The request names no group, so the chats are filtered here. A chat shared by several
          // groups is kept when one of its ids equals this group's key.
          const bool ours = std::any_of(ids->arrayValue()->begin(), ids->arrayValue()->end(),
                                        [&](const JSONValue& id) { return id.stringValue() != nullptr && *id.stringValue() == key; });
          if (!ours) continue;
          if (auto row = GroupChatRow::from(chat)) rows.push_back(std::move(*row));
        }
      }
      bool canCreate = false;
      // Two conditions must hold: the general flag is true, and this group is among the available
      // ones. A missing list therefore means no.
      if (reply.flag("canCreate") == true) {
        if (const auto* groups = reply.member("availableGroups"); groups != nullptr && groups->arrayValue() != nullptr)
          canCreate = std::any_of(groups->arrayValue()->begin(), groups->arrayValue()->end(),
                                  [&](const JSONValue& g) { return g.string("id") == key; });
      }
      result = std::make_pair(std::move(rows), canCreate);
    } catch (...) {
    }
    gui_->post([this, result = std::move(result)] {
      if (result) {
        chats_ = result->first;
        canCreateChat_ = result->second;
      } else {
        chatsFailed_ = true;
      }
      touch();
    });
  });
}

// False while a chat is being created, which keeps createChat() from sending a second request
// before the first has ended.
bool GroupDetailModel::canCreateChatNamed(const QString& name) const {
  return !creatingChat_ && groupchats::usableChatName(name.toStdString());
}

void GroupDetailModel::createChat(const QString& name, const QString& activity) {
  if (!canCreateChatNamed(name)) return;
  const std::string trimmedName = groupchats::trimmed(name.toStdString());
  // The request id is kept for a retry with the same trimmed name and activity, so the service
  // gets the same id again. After a failure, "Biology " and then "Biology" share one id, but
  // another activity gets a new one.
  if (!createAttempt_ || createAttempt_->name != trimmedName || createAttempt_->activity != activity.toStdString()) {
    createAttempt_ = CreateAttempt{trimmedName, activity.toStdString(), core::randomUuid()};
  }
  creatingChat_ = true;
  touch();
  const std::string language = groups_.services().language ? groups_.services().language() : std::string("nl");
  const JSONValue request = JSONValue::object({{"action", "create"},
                                               {"tenantId", tenant()},
                                               {"language", language},
                                               {"env", "production"},
                                               {"name", trimmedName},
                                               {"groupIds", JSONValue::array({chatKey()})},
                                               {"activity", createAttempt_->activity},
                                               {"requestId", createAttempt_->requestId}});
  worker_->post([this, request](std::stop_token stop) {
    std::optional<std::string> id;
    std::string failure;
    try {
      const JSONValue reply = groups_.services().call("groupChat", request, kGroupsCallTimeout, stop);
      // A reply without an id still counts as success and gives an empty string. Unset is left for
      // a call that threw.
      id = reply.string("id").value_or("");
    } catch (...) {
      failure = foundation::callableErrorMessage(std::current_exception());
    }
    gui_->post([this, id, failure] {
      creatingChat_ = false;
      if (!id) {
        error_ = app::toQString(failure);
        touch();
        return;
      }
      // Dropped only after success, so creating another chat with the same name later gets its own
      // request id.
      createAttempt_.reset();
      touch();
      // The new chat enters the list through a fresh load and is not added by hand. chatCreated is
      // emitted before that load has returned, so chats_ may not contain the chat yet.
      loadChats();
      if (!id->empty()) Q_EMIT chatCreated(app::toQString(*id));
    });
  });
}

}  // namespace corvane::groups
