/*
 * Holds the state behind a budget screen: the chosen page, month and school, the report read for
 * them, one open budget editor, one open history and the edited list of alert recipients. load()
 * clears the old report, reads a new one in a background job and hands the result to apply(),
 * which stores it and emits the change signals; the list accessors then build their rows from the
 * stored JSON whenever they are called. Row keys consist of a prefix and a position, and
 * targetOf() turns such a key back into the record behind it. Reads go through load() or request()
 * and are covered by loading_, writes go through write(), and a completed write leads to a new
 * load().
 */
#include "admin/usage/budget_screen_model.h"

#include <cctype>
#include <algorithm>
#include <cmath>
#include <utility>

#include <QLocale>

#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_workspace.h"
#include "admin/usage/usage_fields.h"
#include "admin/usage/usage_figures.h"
#include "admin/usage/usage_operations.h"
#include "admin/values/admin_text.h"
#include "admin/values/school_budget.h"
#include "corvane/foundation/edition_text_key.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// Null for a missing member as well as for one that is not an object, so callers need a single
// check. The pointer refers into the given map and is good only while that map lives unchanged.
const JSONValue* mapMember(const JSONValue& map, std::string_view key) {
  const auto* value = map.member(key);
  return value && value->isObject() ? value : nullptr;
}

// The maps of an array member, in order; others are skipped.
std::vector<JSONValue> maps(const JSONValue& map, std::string_view key) {
  // The elements are copied, and positions count the kept objects alone: with a string between two
  // objects, the second object has index 1. Row keys use these positions, so targetOf() must look
  // keys up through this same function.
  std::vector<JSONValue> out;
  const auto* list = map.member(key);
  if (list == nullptr || !list->isArray()) return out;
  for (const auto& element : *list->arrayValue())
    if (element.isObject()) out.push_back(element);
  return out;
}

// The value is static because memberOrNull() returns a reference to it, which has to outlive the
// call.
const JSONValue& absent() {
  static const JSONValue none;
  return none;
}

// An empty string counts as blank too, since the search then finds nothing.
bool trimmedBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// Lets the formatting helpers take a reference without a null check; they receive a
// default-constructed value for a missing member and choose the fallback text themselves.
const JSONValue& memberOrNull(const JSONValue& map, std::string_view key) {
  const auto* value = map.member(key);
  return value ? *value : absent();
}

}  // namespace

// Travels through one load: the choices go in with the request, the results come back beside them,
// so apply() can check what the answer belongs to. An empty optional means that part was not asked
// for or was not reached. The report and a failure can both be set.
struct BudgetScreenModel::Loaded {
  std::string page;
  std::string month;
  std::string school;
  std::optional<JSONValue> report;
  std::optional<JSONValue> trend;
  std::optional<JSONValue> modelCosts;
  std::optional<JSONValue> recipients;
  bool recipientsFailed = false;
  std::exception_ptr failure;
};

// months_ calls clock_ in its initialiser, so clock_ has to be declared before it in the class;
// members are initialised in declaration order, not in the order of this list.
BudgetScreenModel::BudgetScreenModel(AdminWorkspace& workspace, QObject* parent, Clock clock)
    : AdminSplitScreenState(parent),
      workspace_(workspace),
      model_(workspace.model()),
      clock_(usageClockOr(std::move(clock))),
      months_(startingMonths(clock_(), workspace.texts().language())) {
  const bool board = model_.isSuperOrBoardAdmin();
  // The empty value stands for all schools and is offered to board admins alone.
  if (board) schools_.push_back(QVariantMap{{"value", QString()}, {"label", workspace_.allSchoolsLabel()}});
  const auto schools = model_.schools();
  for (const auto& school : schools) schools_.push_back(QVariantMap{{"value", toQString(school.id)}, {"label", toQString(school.name)}});
  school_ = model_.schoolID();
  // Anyone else without a school of their own starts at the first school listed, so the empty
  // choice is not left standing while there is a school to pick.
  if (!board && school_.empty() && !schools.empty()) school_ = schools.front().id;
  busy_ = model_.busy();
  // waiting() depends on the model's busy flag, so listeners must hear when it flips. The last
  // seen value is kept in busy_ to turn the more general message signal into one stateChanged per
  // flip.
  connect(&workspace, &AdminWorkspace::messagesChanged, this, [this] {
    if (model_.busy() == busy_) return;
    busy_ = model_.busy();
    Q_EMIT stateChanged();
  });
  load();
}

BudgetScreenModel::~BudgetScreenModel() = default;

std::string BudgetScreenModel::text(const std::string& key, const foundation::TextParams& params) const {
  return workspace_.texts().text(key, params);
}

// The values are the page names that load() and the chat accessors compare with, so renaming one
// here means changing it there as well.
QVariantList BudgetScreenModel::pages() const {
  static const std::pair<const char*, const char*> kPages[] = {
      {"overview", "SCHOOL_BUDGET.SUMMARY"},          {"people", "SCHOOL_BUDGET.PEOPLE"},
      {"alerts", "SCHOOL_BUDGET.ALERTS"},             {"settings", "SCHOOL_BUDGET.SETTINGS_TITLE"},
      {"chat", "SCHOOL_BUDGET.KIND_CHAT"},
  };
  QVariantList out;
  for (const auto& [value, key] : kPages) out.push_back(QVariantMap{{"value", value}, {"label", toQString(text(key))}});
  return out;
}

// The shared gate for loads, choices and most edits: true while this screen reads, and also while
// the model is busy with anything else.
bool BudgetScreenModel::waiting() const { return loading_ || model_.busy(); }

QString BudgetScreenModel::month() const { return toQString(months_.month); }
QString BudgetScreenModel::school() const { return toQString(school_); }
QString BudgetScreenModel::page() const { return toQString(page_); }
QString BudgetScreenModel::error() const { return toQString(error_.value_or("")); }

// The new month is stored and announced before load() checks it. If isMonthKey() refuses the
// month, load() returns at once and the previous report stays in place.
void BudgetScreenModel::setMonth(const QString& month) {
  if (waiting() || month.toStdString() == months_.month) return;
  months_.month = month.toStdString();
  Q_EMIT choiceChanged();
  load();
}

// An empty string is a valid choice here, namely the all schools entry. The choice is ignored
// while waiting, so the school cannot change under a running read.
void BudgetScreenModel::setSchool(const QString& school) {
  if (waiting() || school.toStdString() == school_) return;
  school_ = school.toStdString();
  Q_EMIT choiceChanged();
  load();
}

void BudgetScreenModel::setPage(const QString& page) {
  if (waiting() || page.toStdString() == page_) return;
  page_ = page.toStdString();
  Q_EMIT choiceChanged();
  load();
}

// --- loading

void BudgetScreenModel::load() {
  if (waiting() || !isMonthKey(months_.month)) return;
  // Each load gets its own number. apply() drops an answer whose number is no longer the latest.
  const std::uint64_t generation = ++generation_;
  // State is reset before the signals go out, so a listener that reads back at once sees a waiting
  // screen with an empty report. The empty objects make the list accessors return no rows until
  // the answer is in.
  loading_ = true;
  error_.reset();
  report_ = JSONValue::object();
  extras_ = JSONValue::object();
  Q_EMIT stateChanged();
  Q_EMIT reportChanged();
  // The job gets the model pointer and a copy of the choices instead of this, so it does not read
  // members that may change while it runs.
  NativeAdminModel* model = &model_;
  recipients_.reset();
  recipientsFailed_ = false;
  recipientsSaved_ = false;
  Q_EMIT recipientsChanged();
  Loaded request{page_, months_.month, school_, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, nullptr};
  const bool schoolEdition = model_.services().edition() == "school";
  jobs_.run(
      this,
      [model, request, schoolEdition](std::stop_token stop) mutable {
        Loaded loaded = request;
        // Three pages name their own part of the budget report. The overview sends no part, and
        // the chat page uses another callable, also without a part.
        const std::string section = loaded.page == "people" || loaded.page == "alerts" || loaded.page == "settings"
                                        ? loaded.page
                                        : std::string();
        const std::string callable = loaded.page == "chat" ? "getSchoolChatReport" : "getSchoolBudgetReport";
        JSONValue payload = JSONValue::object();
        if (!section.empty()) payload["part"] = JSONValue(section);
        // A failure is returned inside the result rather than thrown, so what was read before it
        // survives. If the report arrives but the trend call fails, apply() still shows the report
        // and sets the error next to it.
        try {
          loaded.report = callBudgetFunction(*model, callable, loaded.month, loaded.school, payload, stop);
          if (loaded.page == "overview") {
            loaded.trend = callBudgetFunction(*model, "getSchoolBudgetReport", loaded.month, loaded.school,
                                              JSONValue::object({{"part", "trend"}}), stop);
            loaded.modelCosts = callBudgetFunction(*model, "getSchoolBudgetReport", loaded.month, loaded.school,
                                                   JSONValue::object({{"part", "modelCosts"}}), stop);
          }
        } catch (...) {
          loaded.failure = std::current_exception();
          return loaded;
        }
        // Asked for after the alerts report has succeeded, and in the school edition alone. It has
        // its own try block so that a failure here leaves the alerts usable.
        if (loaded.page == "alerts" && schoolEdition) {
          try {
            loaded.recipients = callBudgetFunction(*model, "getSchoolBudgetReport", loaded.month, loaded.school,
                                                   JSONValue::object({{"part", "recipients"}}), stop);
          } catch (...) {
            // Only the recipients section says so; no error text.
            loaded.recipientsFailed = true;
          }
        }
        return loaded;
      },
      [this, generation](Loaded loaded) { apply(std::move(loaded), generation); },
      [this, generation](std::exception_ptr failure) {
        // Reached when the job itself fails outside the catch blocks above. The current choices
        // are filled in so that the result passes as current and apply() ends the loading state in
        // the usual way.
        Loaded loaded;
        loaded.failure = failure;
        loaded.page = page_;
        loaded.month = months_.month;
        loaded.school = school_;
        apply(std::move(loaded), generation);
      });
}

// Runs when a load ends, whether it succeeded or not, and is where loading_ is cleared for it. An
// outdated generation returns before touching anything, because loading_ then belongs to the newer
// load.
void BudgetScreenModel::apply(Loaded loaded, std::uint64_t generation) {
  if (generation != generation_) return;
  const bool current = loaded.page == page_ && loaded.month == months_.month && loaded.school == school_;
  if (current && loaded.report) {
    report_ = std::move(*loaded.report);
    // Replaces extras_ as a whole, so it has to come before the per-kind entries below; the other
    // way round, they would be lost.
    if (loaded.trend) extras_ = std::move(*loaded.trend);
    if (loaded.modelCosts) {
      // The answer holds a plain array per kind, while perUseRows() expects an object with a rows
      // member. For example, chat: [a, b] becomes chat: {rows: [a, b]}, and a missing kind becomes
      // an empty list.
      for (const char* kind : {"chat", "image"}) {
        const auto* rows = loaded.modelCosts->member(kind);
        extras_[kind] = JSONValue::object({{"rows", rows ? *rows : JSONValue::array()}});
      }
    }
  }
  if (current && loaded.recipients) {
    const auto* list = loaded.recipients->member("recipients");
    // All or nothing: one entry that is not an object leaves recipients_ empty, so no partly read
    // list can be edited and saved back. An empty array passes and gives an empty selection.
    bool maps = list && list->isArray();
    if (maps)
      for (const auto& entry : *list->arrayValue()) maps = maps && entry.isObject();
    if (maps) {
      // Copied before the next line moves the answer away, because list points into that answer.
      chosen_ = *list->arrayValue();
      recipients_ = std::move(*loaded.recipients);
    }
  }
  recipientsFailed_ = current && loaded.recipientsFailed;
  if (loaded.failure) error_ = foundation::nativeErrorMessage(loaded.failure);
  loading_ = false;
  // load() clears recipientsSaved_ when it starts, so the saved mark of saveRecipients() is
  // carried over the reload in this flag. It is used up once and shown only if the reload worked.
  if (markSavedAfterLoad_) {
    markSavedAfterLoad_ = false;
    recipientsSaved_ = !loaded.failure;
  }
  Q_EMIT recipientsChanged();
  Q_EMIT reportChanged();
  Q_EMIT stateChanged();
  // Emitted last, after loading_ is cleared, so a listener can start its next action straight from
  // this signal.
  Q_EMIT finished(!loaded.failure && current);
}

// --- figures

bool BudgetScreenModel::usageUnavailable() const { return report_.flag("usageAvailable") == false; }
bool BudgetScreenModel::showComputedNote() const { return report_.flag("showPeople") == true; }

// Builds the text lines shared by budget cards, trend months, models and people: title, measured
// cost and requests, in that order.
QVariantList BudgetScreenModel::usageLines(const std::string& title, const JSONValue& row) const {
  const std::string language = workspace_.texts().language();
  QVariantList lines{toQString(title)};
  lines.push_back(toQString(text("SCHOOL_BUDGET.MEASURED") + ": " + budgetEuroText(memberOrNull(row, "measuredEur"),
                                                                          text("SCHOOL_BUDGET.UNKNOWN"))));
  lines.push_back(toQString(text("SCHOOL_BUDGET.REQUESTS") + ": " + budgetNumberText(memberOrNull(row, "requests"))));
  // The extra line appears for a positive count alone: 0, a missing member or a number with no
  // integer value adds nothing, while 3 gives a fourth line.
  const auto unpriced = row.member("unpriced");
  if (unpriced && unpriced->isNumber() && unpriced->intValue().value_or(0) > 0)
    lines.push_back(toQString(text("SCHOOL_BUDGET.UNPRICED", {{"count", budgetNumberText(*unpriced)}})));
  return lines;
}

// The school argument only decides whether the card gets buttons; the caller works out canEdit,
// because the rule differs between the organisation and a school.
QVariantMap BudgetScreenModel::budgetCard(const std::string& key, const std::string& title, const JSONValue& row,
                                          const std::string& kind, const std::string& school, bool canEdit) const {
  QVariantMap card{{"key", toQString(key)}, {"title", toQString(title)}, {"kind", toQString(kind)}, {"lines", usageLines(title, row)}};
  card["budget"] = toQString(budgetCentsText(memberOrNull(row, "budgetCents"), text("SCHOOL_BUDGET.NOT_SET")));
  card["remaining"] = toQString(budgetEuroText(memberOrNull(row, "remainingEur"), text("SCHOOL_BUDGET.UNKNOWN")));
  QString basis;
  // The number of accounts behind a budget is shown only when the report also allows people to be
  // shown.
  if (row.string("budgetSource") == "accounts" && report_.flag("showPeople") == true)
    basis = toQString(text("SCHOOL_BUDGET.BASIS_ACCOUNTS", {{"count", budgetNumberText(memberOrNull(row, "accounts"))}}));
  card["basis"] = basis;
  QString status;
  bool exceeded = false;
  // No level means a blank status. A level of 100 or more gives the exceeded text, and a lower
  // one, say 80, gives the near-limit text with 80 as its percentage.
  if (const auto level = budgetAlertLevel(memberOrNull(row, "measuredEur"), memberOrNull(row, "budgetCents"))) {
    exceeded = *level >= 100;
    status = exceeded ? toQString(text("SCHOOL_BUDGET.EXCEEDED"))
                      : toQString(text("SCHOOL_BUDGET.NEAR_LIMIT", {{"percent", std::to_string(*level)}}));
  }
  card["status"] = status;
  card["exceeded"] = exceeded;
  // A school row without an id gets no buttons, which matches targetOf(): it finds no target for
  // such a row.
  card["hasButtons"] = kind == "organisation" || !school.empty();
  card["canEdit"] = canEdit;
  return card;
}

// The organisation card comes first when the report has one, then one card per school row. The
// number in the key is the row's position and is read back by targetOf().
QVariantList BudgetScreenModel::cards() const {
  QVariantList out;
  if (const auto* organisation = mapMember(report_, "organisation"))
    out.push_back(budgetCard("organisation", text("SCHOOL_BUDGET.ORGANISATION"), *organisation, "organisation", {},
                             report_.flag("canEditOrganisation") == true));
  const auto rows = maps(report_, "rows");
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    std::string title = textOr(row, "schoolName");
    // Usage that belongs to no named school still gets a card, under a title that depends on the
    // edition.
    if (title.empty()) title = text(unassignedSchoolKey(model_.services().edition()));
    const auto schoolID = row.string("schoolId");
    // Editing needs the report's permission and a school id, as there is nothing to attach a
    // budget to without one.
    out.push_back(budgetCard("rows-" + std::to_string(i), title, row, "school", schoolID.value_or(""),
                             report_.flag("canEdit") == true && schoolID.has_value()));
  }
  return out;
}

QVariantList BudgetScreenModel::trend() const {
  const std::string language = workspace_.texts().language();
  QVariantList out;
  const auto entries = maps(extras_, "trend");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    const std::string title = monthLabel(textOr(entry, "month"), language);
    const auto measured = entry.number("measuredEur");
    out.push_back(QVariantMap{{"key", toQString("trend-" + std::to_string(i))},
                              {"title", toQString(title)},
                              {"shortTitle", toQString(textOr(entry, "month"))},
                              {"lines", usageLines(title, entry)},
                              {"value", measured && std::isfinite(*measured) ? std::max(0.0, *measured) : 0.0},
                              {"valueText", toQString(budgetEuroText(memberOrNull(entry, "measuredEur"),
                                                             text("SCHOOL_BUDGET.UNKNOWN")))}});
  }
  return out;
}

// Starts from 0, so negative amounts never lower it, and skips the same non-finite values as
// trend(). The result is 0 without any usable month, so code that divides by it has to handle
// that.
double BudgetScreenModel::trendMaximum() const {
  double most = 0;
  for (const auto& entry : maps(extras_, "trend"))
    if (const auto measured = entry.number("measuredEur"); measured && std::isfinite(*measured))
      most = std::max(most, *measured);
  return most;
}

QVariantList BudgetScreenModel::modelRows() const {
  QVariantList out;
  const auto entries = maps(report_, "models");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string title = textOr(entries[i], "provider") + " \u00b7 " + textOr(entries[i], "model");
    out.push_back(QVariantMap{{"key", toQString("models-" + std::to_string(i))},
                              {"title", toQString(title)},
                              {"lines", usageLines(title, entries[i])}});
  }
  return out;
}

// Reads the per-kind entries that apply() puts into extras_. Those are filled for the overview
// page, and load() empties them, so other pages get no rows. The kind is part of the key to keep
// chat-0 and image-0 apart.
QVariantList BudgetScreenModel::perUseRows() const {
  QVariantList out;
  for (const char* kind : {"chat", "image"}) {
    const auto* entry = mapMember(extras_, kind);
    if (entry == nullptr) continue;
    const auto rows = maps(*entry, "rows");
    for (std::size_t i = 0; i < rows.size(); ++i)
      out.push_back(QVariantMap{{"key", toQString(std::string(kind) + "-" + std::to_string(i))},
                                {"label", toQString(textOr(rows[i], "model"))},
                                {"value", toQString(budgetEuroText(memberOrNull(rows[i], "perUseEur"),
                                                           text("SCHOOL_BUDGET.UNKNOWN")))}});
  }
  return out;
}

// Gives no rows at all without an invoice check. Otherwise the invoiced and the measured amount
// follow each other for comparison, and a row with an empty label carries the date.
QVariantList BudgetScreenModel::invoiceCheck() const {
  const auto* check = mapMember(report_, "invoiceCheck");
  if (check == nullptr) return {};
  const std::string unknown = text("SCHOOL_BUDGET.UNKNOWN");
  return {QVariantMap{{"label", toQString(text("SCHOOL_BUDGET.INVOICE_CHECK"))},
                      {"value", toQString(budgetEuroText(memberOrNull(*check, "invoiceEur"), unknown))}},
          QVariantMap{{"label", toQString(text("SCHOOL_BUDGET.MEASURED"))},
                      {"value", toQString(budgetEuroText(memberOrNull(*check, "measuredEur"), unknown))}},
          QVariantMap{{"label", QString()}, {"value", toQString(textOr(*check, "asOf"))}}};
}

QString BudgetScreenModel::measuredAtLine() const {
  const auto at = report_.string("measuredAt");
  return at ? toQString(text("SCHOOL_BUDGET.UPDATED", {{"date", *at}})) : QString();
}

// Empty unless the rate is a number; a missing date still gives the line, with whatever textOr()
// returns for it.
QString BudgetScreenModel::rateLine() const {
  const auto* rate = report_.member("usdToEur");
  if (rate == nullptr || !rate->isNumber()) return {};
  return toQString(text("SCHOOL_BUDGET.RATE", {{"rate", budgetNumberText(*rate)}, {"date", textOr(report_, "rateDate")}}));
}

QVariantList BudgetScreenModel::people() const {
  QVariantList out;
  const auto entries = maps(report_, "people");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& person = entries[i];
    const std::string name = budgetPersonLabel(person);
    QVariantList lines = usageLines(name + " \u00b7 " + textOr(person, "schoolName"), person);
    const auto role = person.string("role");
    const auto roleKey = budgetRoleKey(role, model_.services().edition());
    // A role that budgetRoleKey() does not know is shown as a dash rather than as its raw value.
    const std::string roleText = roleKey ? text(*roleKey) : std::string("\u2014");
    lines.push_back(toQString(text("SCHOOL_BUDGET.ROLE") + ": " + roleText));
    lines.push_back(toQString(text("SCHOOL_BUDGET.BUDGET") + ": " +
                      (role == "leerling" ? text("SCHOOL_BUDGET.NO_PUPIL_BUDGET")
                                          : budgetCentsText(memberOrNull(person, "budgetCents"),
                                                            text("SCHOOL_BUDGET.NOT_SET")))));
    const auto* exception = person.member("exception");
    // These are the same conditions under which targetOf() accepts a people key. Keep the two in
    // step, or a row shows buttons that do nothing.
    const bool editable = role != "leerling" && person.string("uid") && exception && exception->isObject();
    out.push_back(QVariantMap{
        {"key", toQString("people-" + std::to_string(i))}, {"name", toQString(name)}, {"lines", lines}, {"hasButtons", editable}});
  }
  return out;
}

// The namespace has to be written out: inside the class, the plain name finds this member instead
// of the free function.
std::vector<std::string> BudgetScreenModel::budgetRoles() const {
  return admin::budgetRoles(model_.services().edition());
}

QString BudgetScreenModel::schoolLabel() const { return workspace_.schoolPickerLabel(); }

bool BudgetScreenModel::pupilsHint() const { return model_.services().edition() == "school"; }

bool BudgetScreenModel::hasRoleDefaults() const { return mapMember(report_, "roleDefaults") != nullptr; }

// Lists the default budgets per role, first for the organisation, then for the chosen school if
// the report names one. Both groups follow the order of budgetRoles(), and a role without a record
// is left out.
QVariantList BudgetScreenModel::roleRows() const {
  QVariantList out;
  const auto* defaults = mapMember(report_, "roleDefaults");
  if (defaults == nullptr) return out;
  const JSONValue* organisation = mapMember(*defaults, "organisation");
  // Declared before the reference below, which may bind to it and is used until the end of the
  // method.
  const JSONValue none = JSONValue::object();
  const JSONValue& orgDefaults = organisation ? *organisation : none;
  const std::string notSet = text("SCHOOL_BUDGET.NOT_SET");
  const auto add = [&](const std::string& section, const std::string& scope, const JSONValue& records, bool canEdit) {
    for (const auto& role : budgetRoles()) {
      const auto* record = mapMember(records, role);
      if (record == nullptr) continue;
      const std::string label = text(budgetRolePluralKey(role, model_.services().edition()));
      std::string amount;
      const auto* cents = record->member("budgetCents");
      const auto* orgRecord = mapMember(orgDefaults, role);
      const auto* orgCents = orgRecord ? orgRecord->member("budgetCents") : nullptr;
      // The school's own amount wins. Without one, a school role shows that it follows the
      // organisation: no number here and 2500 cents there gives the follows text with 2500 cents
      // formatted. If neither has a number, the role is shown as not set.
      if (cents && cents->isNumber()) amount = budgetCentsText(*cents, notSet);
      else if (scope == "schoolRole" && orgCents && orgCents->isNumber())
        amount = text("SCHOOL_BUDGET.FOLLOWS_ORGANISATION", {{"amount", budgetCentsText(*orgCents, notSet)}});
      else amount = notSet;
      // The scope in the key tells the two groups apart, as the same role can occur in both.
      // targetOf() splits the key at this prefix.
      out.push_back(QVariantMap{{"key", toQString(scope + "-" + role)},
                                {"section", toQString(section)},
                                {"label", toQString(label)},
                                {"text", toQString(label + ": " + amount)},
                                {"canEdit", canEdit}});
    }
  };
  add("organisation", "role", orgDefaults, report_.flag("canEditOrganisationDefaults") == true);
  if (const auto* school = mapMember(*defaults, "school"); school && school->string("schoolId")) {
    const auto* budgets = mapMember(*school, "budgets");
    // There is no separate flag for these rows: when the report includes a school with an id, they
    // are editable. A school without a budgets object simply yields no rows.
    add("school", "schoolRole", budgets ? *budgets : none, true);
  }
  return out;
}

// Empty under the same condition that makes roleRows() leave out the school section, so no heading
// stands above nothing.
QString BudgetScreenModel::schoolRolesHeader() const {
  const auto* defaults = mapMember(report_, "roleDefaults");
  const auto* school = defaults ? mapMember(*defaults, "school") : nullptr;
  if (school == nullptr || !school->string("schoolId")) return {};
  return toQString(text("SCHOOL_BUDGET.ROLE_DEFAULTS_SCHOOL", {{"school", textOr(*school, "schoolName")}}));
}

// These keys lead to a history but not to the editor: editBudget() turns them away, while
// loadHistory() accepts them.
QVariantList BudgetScreenModel::deviations() const {
  QVariantList out;
  const auto entries = maps(report_, "deviations");
  const std::string notSet = text("SCHOOL_BUDGET.NOT_SET");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    out.push_back(QVariantMap{{"key", toQString("deviations-" + std::to_string(i))},
                              {"title", toQString(budgetPersonLabel(entry) + " \u00b7 " + textOr(entry, "schoolName"))},
                              {"budget", toQString(budgetCentsText(memberOrNull(entry, "budgetCents"), notSet))},
                              {"reason", toQString(textOr(entry, "reason"))},
                              {"changedBy", toQString(textOr(entry, "changedBy"))},
                              {"changedAt", toQString(textOr(entry, "changedAt"))}});
  }
  return out;
}

bool BudgetScreenModel::peopleTruncated() const { return report_.flag("truncated") == true; }

QVariantList BudgetScreenModel::alerts() const {
  QVariantList out;
  const auto entries = maps(report_, "alerts");
  const std::string notSet = text("SCHOOL_BUDGET.NOT_SET");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& alert = entries[i];
    const auto* threshold = alert.member("threshold");
    // A missing or non-numeric threshold counts as 0 and is therefore worded as a warning; 100 and
    // above is worded as exceeded.
    const std::int64_t level = threshold && threshold->isNumber() ? threshold->intValue().value_or(0) : 0;
    const std::string school = textOr(alert, "schoolName");
    const std::string scope = textOr(alert, "scope");
    std::string title;
    // Any scope other than these two is treated as a person, with the school added after the name
    // when it is known.
    if (scope == "organisation") title = text("SCHOOL_BUDGET.ORGANISATION");
    else if (scope == "school") title = school.empty() ? text(unassignedSchoolKey(model_.services().edition())) : school;
    else title = budgetPersonLabel(alert) + (school.empty() ? std::string() : " \u00b7 " + school);
    const bool exceeded = level >= 100;
    out.push_back(QVariantMap{
        {"key", toQString("alerts-" + std::to_string(i))},
        {"title", toQString(title)},
        {"status", toQString(text(exceeded ? "SCHOOL_BUDGET.ALERT_EXCEEDED" : "SCHOOL_BUDGET.ALERT_WARNING",
                          {{"threshold", std::to_string(level)}}))},
        {"exceeded", exceeded},
        {"figures", toQString(budgetCentsText(memberOrNull(alert, "measuredCents"), notSet) + " / " +
                      budgetCentsText(memberOrNull(alert, "budgetCents"), notSet))},
        {"date", toQString(textOr(alert, "createdAt"))},
        {"seen", alert.flag("seen") == true}});
  }
  return out;
}

// A missing seen mark counts as unseen, the same test acknowledgeAlerts() uses; that method also
// needs an id before it can send an alert.
int BudgetScreenModel::unseenAlerts() const {
  int unseen = 0;
  for (const auto& alert : maps(report_, "alerts"))
    if (alert.flag("seen") != true) ++unseen;
  return unseen;
}

QVariantList BudgetScreenModel::chatFigures() const {
  // The report of the other pages comes from a different callable, so its members must not be read
  // as chat figures.
  if (page_ != "chat") return {};
  return {QVariantMap{{"label", toQString(text("SCHOOL_BUDGET.KIND_CHAT"))},
                      {"value", toQString(budgetNumberText(memberOrNull(report_, "messages")))}},
          QVariantMap{{"label", toQString(text("SCHOOL_BUDGET.KIND_IMAGE"))},
                      {"value", toQString(budgetNumberText(memberOrNull(report_, "images")))}},
          QVariantMap{{"label", toQString(text("SHARED.ACCOUNTS.TITLE"))},
                      {"value", toQString(budgetNumberText(memberOrNull(report_, "activeAccounts")))}}};
}

QVariantList BudgetScreenModel::chatModels() const {
  // Needed because the other report has a models list as well, which modelRows() reads with
  // different members.
  if (page_ != "chat") return {};
  QVariantList out;
  const auto entries = maps(report_, "models");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& entry = entries[i];
    out.push_back(QVariantMap{{"key", toQString("chatModels-" + std::to_string(i))},
                              {"title", toQString(textOr(entry, "identifier"))},
                              {"value", toQString(budgetNumberText(memberOrNull(entry, "messages")) + " \u00b7 " +
                                          budgetNumberText(memberOrNull(entry, "images")))}});
  }
  return out;
}

bool BudgetScreenModel::showPeople() const { return report_.flag("showPeople") == true; }
bool BudgetScreenModel::canEditSettings() const { return report_.flag("canEdit") == true; }
QString BudgetScreenModel::settingsUpdated() const { return toQString(textOr(report_, "updatedAt")); }

// --- editor and history

std::optional<BudgetScreenModel::Target> BudgetScreenModel::targetOf(const QString& cardKey) const {
  const std::string key = cardKey.toStdString();
  const JSONValue* row = nullptr;
  std::string title;
  std::string kind;
  // Lives outside the branch below because row may point into it until the end of the method.
  std::vector<JSONValue> rows;
  if (key == "organisation") {
    row = mapMember(report_, "organisation");
    title = text("SCHOOL_BUDGET.ORGANISATION");
    kind = "organisation";
  } else if (key.rfind("rows-", 0) == 0) {
    rows = maps(report_, "rows");
    // The text after the five characters of the prefix is the position: rows-12 gives 12. An index
    // past the end leaves row null, and the method then ends without a target.
    const std::size_t index = static_cast<std::size_t>(std::stoul(key.substr(5)));
    if (index < rows.size()) row = &rows[index];
    kind = "school";
    if (row) title = textOr(*row, "schoolName");
  }
  for (const char* scope : {"role", "schoolRole"}) {
    const std::string prefix = std::string(scope) + "-";
    // Tests whether the key starts with the prefix. A schoolRole key does not match role-, since
    // the comparison is made at position 0, so the order of the two scopes does not matter.
    if (key.rfind(prefix, 0) != 0) continue;
    const std::string role = key.substr(prefix.size());
    const auto* defaults = mapMember(report_, "roleDefaults");
    if (defaults == nullptr) return std::nullopt;
    const JSONValue* records = nullptr;
    std::string schoolID;
    // The school id stays empty for the organisation's defaults, which tells the later calls that
    // no school is meant.
    if (std::string(scope) == "role") {
      records = mapMember(*defaults, "organisation");
    } else if (const auto* school = mapMember(*defaults, "school"); school && school->string("schoolId")) {
      records = mapMember(*school, "budgets");
      schoolID = *school->string("schoolId");
    }
    const auto* record = records ? mapMember(*records, role) : nullptr;
    if (record == nullptr) return std::nullopt;
    JSONValue data = *record;
    data["scope"] = JSONValue(std::string(scope));
    data["role"] = JSONValue(role);
    return Target{text(budgetRolePluralKey(role, model_.services().edition())), std::move(data), schoolID};
  }
  if (key.rfind("deviations-", 0) == 0) {
    const auto entries = maps(report_, "deviations");
    const std::size_t index = static_cast<std::size_t>(std::stoul(key.substr(11)));
    if (index >= entries.size()) return std::nullopt;
    JSONValue data = entries[index];
    // A deviation carries its scope in the kind member, while the payload expects it under scope.
    data["scope"] = JSONValue(textOr(entries[index], "kind"));
    return Target{budgetPersonLabel(entries[index]), std::move(data), school_};
  }
  if (key.rfind("people-", 0) == 0) {
    const auto people = maps(report_, "people");
    const std::size_t index = static_cast<std::size_t>(std::stoul(key.substr(7)));
    if (index >= people.size()) return std::nullopt;
    const auto& person = people[index];
    const auto uid = person.string("uid");
    const auto* exception = person.member("exception");
    // Repeats the rule from people() instead of relying on the view: no editing without an id or
    // exception record, and none for pupils.
    if (!uid || !exception || !exception->isObject() || person.string("role") == "leerling") return std::nullopt;
    JSONValue data = *exception;
    data["scope"] = JSONValue("person");
    data["uid"] = JSONValue(*uid);
    return Target{budgetPersonLabel(person), std::move(data), school_};
  }
  if (row == nullptr) return std::nullopt;
  const std::string school = kind == "school" ? textOr(*row, "schoolId") : std::string();
  // A row for usage without a school has nothing to store a budget on, so it is no target.
  if (kind == "school" && school.empty()) return std::nullopt;
  JSONValue data = *row;
  data["scope"] = JSONValue(kind);
  // The amount set by hand goes before the budget in effect: with setCents 5000 and budgetCents
  // 7000, the editor starts at 5000. The result goes into budgetCents because openEditor() and
  // editorDirty() read that member.
  if (const auto* set = row->member("setCents")) data["budgetCents"] = *set;
  else if (const auto* budget = row->member("budgetCents")) data["budgetCents"] = *budget;
  else data["budgetCents"] = JSONValue();
  return Target{title, std::move(data), school};
}

void BudgetScreenModel::editBudget(const QString& cardKey) {
  if (waiting() || cardKey.startsWith(QStringLiteral("deviations-"))) return;
  if (auto target = targetOf(cardKey)) openEditor(std::move(*target));
}

// Fills the fields with exactly the values editorDirty() compares against, so a freshly opened
// editor counts as unchanged. The amount is read before the target is moved away.
void BudgetScreenModel::openEditor(Target target) {
  editorAmount_ = budgetAmountText(memberOrNull(target.data, "budgetCents")).value_or("");
  editorFrom_ = months_.month;
  editorReason_.clear();
  editorError_.reset();
  editing_ = std::move(target);
  Q_EMIT editorChanged();
}

// Worked out from the fields each time instead of kept as a flag, so typing the old amount back
// makes the editor clean again. An amount that cannot be put into text counts as an empty field.
bool BudgetScreenModel::editorDirty() const {
  if (!editing_) return false;
  return editorAmount_ != budgetAmountText(memberOrNull(editing_->data, "budgetCents")).value_or("") ||
         editorFrom_ != months_.month || !editorReason_.empty();
}

bool BudgetScreenModel::editorCanSave() const {
  if (!editing_ || editorSaving_) return false;
  // Building the payload is the validity check, and saveBudget() uses the same call, so the button
  // and the save agree on what is acceptable.
  return editorDirty() && makeSchoolBudgetPayload(editing_->data, editorAmount_, editorFrom_, editorReason_).has_value();
}

QString BudgetScreenModel::email() const { return toQString(email_); }

void BudgetScreenModel::setEmail(const QString& email) {
  email_ = email.toStdString();
  Q_EMIT emailChanged();
}

// Runs one background read with the month as it is now. It does not touch loading_: the caller
// sets it beforehand, done has to clear it, and requestFailed() does so on failure. The work gets
// everything through its arguments and captures, not from this object.
template <class Work, class Done>
void BudgetScreenModel::request(std::string school, Work work, Done done) {
  NativeAdminModel* model = &model_;
  jobs_.run(
      this,
      [model, month = months_.month, school = std::move(school), work = std::move(work)](std::stop_token stop) {
        return work(*model, month, school, stop);
      },
      std::move(done), [this](std::exception_ptr failure) { requestFailed(failure); });
}

// Runs one write. The operation has no result, so it must throw to report failure; done then
// receives true or false. The return value says whether the write was started at all.
template <class Operation, class Done>
bool BudgetScreenModel::write(std::string school, Operation operation, Done done) {
  return startFramed(
      jobs_, this, model_,
      [month = months_.month, school = std::move(school), operation = std::move(operation)](NativeAdminModel& model,
                                                                                    std::stop_token stop) {
        operation(model, month, school, stop);
      },
      std::move(done));
}

// Ends a read started by request(). The report on screen stays as it was, and only the error text
// changes.
void BudgetScreenModel::requestFailed(std::exception_ptr failure) {
  error_ = foundation::nativeErrorMessage(failure);
  loading_ = false;
  Q_EMIT stateChanged();
  Q_EMIT finished(false);
}

void BudgetScreenModel::findPerson() {
  if (waiting()) return;
  loading_ = true;
  Q_EMIT stateChanged();
  const auto first = email_.find_first_not_of(" \t\r\n");
  // Cuts white space from both ends: " abc " has its first letter at 1 and its last at 3, so 3 - 1
  // + 1 = 3 characters are taken. Blank input is handled separately, as substr() throws when given
  // npos as its start.
  const std::string address =
      first == std::string::npos ? std::string() : email_.substr(first, email_.find_last_not_of(" \t\r\n") - first + 1);
  request(
      school_,
      [address](NativeAdminModel& model, const std::string& month, const std::string& school, std::stop_token stop) {
        return callBudgetFunction(model, "getSchoolBudgetReport", month, school,
                                  JSONValue::object({{"part", "findPerson"}, {"email", address}}), stop);
      },
      [this, school = school_](JSONValue answer) {
        loading_ = false;
        const auto* person = answer.member("person");
        const auto* exception = person && person->isObject() ? person->member("exception") : nullptr;
        const auto uid = person && person->isObject() ? person->string("uid") : std::nullopt;
        // An answer without a person, an exception record or an id all ends in the same not-found
        // text. Pupils are found but refused, in line with targetOf().
        if (!exception || !exception->isObject() || !uid) {
          error_ = text("SCHOOL_BUDGET.NOT_FOUND");
        } else if (person->string("role") == "leerling") {
          error_ = text("SCHOOL_BUDGET.NO_PUPIL_EXCEPTION");
        } else {
          JSONValue data = *exception;
          data["scope"] = JSONValue("person");
          data["uid"] = JSONValue(*uid);
          error_.reset();
          openEditor(Target{budgetPersonLabel(*person), std::move(data), school});
        }
        Q_EMIT stateChanged();
        // error_ is empty just when the editor was opened, so it doubles as the success flag.
        Q_EMIT finished(!error_);
      });
}

void BudgetScreenModel::cancelEdit() {
  // The editor has to stay open while saving, because a failure is shown in it together with what
  // was typed.
  if (editorSaving_) return;
  editing_.reset();
  Q_EMIT editorChanged();
}

QString BudgetScreenModel::editorTitle() const { return editing_ ? toQString(editing_->title) : QString(); }
QString BudgetScreenModel::editorAmount() const { return toQString(editorAmount_); }
QString BudgetScreenModel::editorFrom() const { return toQString(editorFrom_); }
QString BudgetScreenModel::editorReason() const { return toQString(editorReason_); }
QString BudgetScreenModel::editorError() const { return toQString(editorError_.value_or("")); }

// Like the two setters below, this signals the editor as a whole, since whether it is changed and
// can be saved depends on all three fields. An earlier editor error is not cleared here.
void BudgetScreenModel::setEditorAmount(const QString& text) {
  editorAmount_ = text.toStdString();
  Q_EMIT editorChanged();
}
void BudgetScreenModel::setEditorFrom(const QString& text) {
  editorFrom_ = text.toStdString();
  Q_EMIT editorChanged();
}
void BudgetScreenModel::setEditorReason(const QString& text) {
  editorReason_ = text.toStdString();
  Q_EMIT editorChanged();
}

void BudgetScreenModel::saveBudget() {
  if (!editing_ || editorSaving_ || waiting()) return;
  const auto payload = makeSchoolBudgetPayload(editing_->data, editorAmount_, editorFrom_, editorReason_);
  if (!payload) {
    // Nothing is sent; what was typed stays for correction.
    editorError_ = text("SCHOOL_BUDGET.INVALID_INPUT");
    Q_EMIT editorChanged();
    Q_EMIT finished(false);
    return;
  }
  // The error of an earlier attempt stays until this one ends; the
  // editor shows the failure of this one.
  const bool started = write(
      editing_->school,
      [payload = *payload](NativeAdminModel& model, const std::string& month, const std::string& school,
                           std::stop_token stop) {
        const JSONValue answer = callBudgetFunction(model, "saveSchoolBudget", month, school, payload, stop);
        // An answer without a true saved mark counts as failure, so a call that merely returns
        // does not close the editor.
        if (answer.flag("saved") != true) throw unavailable("the budget was not saved");
      },
      [this](bool saved) {
        // Cleared first, so that listeners to editorChanged see an editor that can be used again.
        // On success the target is dropped before load() fetches the new figures; on failure the
        // typed values remain.
        editorSaving_ = false;
        if (saved) editing_.reset();
        else editorError_ = model_.error().value_or(text("SCHOOL_BUDGET.SAVE_ERROR"));
        Q_EMIT editorChanged();
        if (saved) load();
        // After a successful save this reports the write itself. The load() started just above
        // emits its own finished later.
        Q_EMIT finished(saved);
      });
  if (!started) return;
  // Set after write() returns, so it relies on done running later and not from within write();
  // otherwise the flag would stay set after the save had ended.
  editorSaving_ = true;
  Q_EMIT editorChanged();
}

// Works for every key that targetOf() resolves, including deviations, which cannot be edited.
void BudgetScreenModel::loadHistory(const QString& cardKey) {
  if (waiting()) return;
  const auto target = targetOf(cardKey);
  if (!target) return;
  JSONValue payload = JSONValue::object({{"part", "history"}});
  // Only the members that identify the budget line are passed on; amounts and names in the target
  // data are not part of the question.
  for (const char* key : {"scope", "role", "uid"})
    if (const auto* value = target->data.member(key)) payload[key] = *value;
  // The line's own school: a school card's, a school's role defaults', the
  // page's for a person; none for the organisation and its role defaults.
  const std::string school = target->school;
  // The record's own school id goes before the one from the target. The target's school may be
  // just the page's choice, which can be empty while a deviation belongs to a particular school.
  const auto* own = target->data.member("schoolId");
  payload["budgetSchoolId"] = own && own->isString() ? *own : JSONValue(school);
  loading_ = true;
  Q_EMIT stateChanged();
  request(
      school,
      [payload](NativeAdminModel& model, const std::string& month, const std::string& line, std::stop_token stop) {
        const JSONValue answer = callBudgetFunction(model, "getSchoolBudgetReport", month, line, payload, stop);
        std::vector<JSONValue> entries;
        if (const auto* list = answer.member("history"); list && list->isArray())
          for (const auto& entry : *list->arrayValue())
            if (entry.isObject()) entries.push_back(entry);
        return entries;
      },
      [this](std::vector<JSONValue> entries) {
        // An empty list is stored as well, so a history without entries is open but empty, unlike
        // one that was closed or never read.
        history_ = std::move(entries);
        error_.reset();
        loading_ = false;
        Q_EMIT historyChanged();
        Q_EMIT stateChanged();
        Q_EMIT finished(true);
      });
}

// Marks the unseen alerts of the current report as seen. Alerts without a usable id are passed
// over, and with none left nothing is sent and no signal is emitted.
void BudgetScreenModel::acknowledgeAlerts() {
  if (waiting()) return;
  std::vector<std::string> ids;
  for (const auto& alert : maps(report_, "alerts"))
    if (alert.flag("seen") != true)
      if (const auto id = alert.string("id"); id && !id->empty()) ids.push_back(*id);
  if (ids.empty()) return;
  error_.reset();
  Q_EMIT stateChanged();
  write(
      school_,
      [ids](NativeAdminModel& model, const std::string& month, const std::string& school, std::stop_token stop) {
        // In batches of at most 500, each waited for.
        for (std::size_t start = 0; start < ids.size(); start += 500) {
          JSONValue batch = JSONValue::array();
          for (std::size_t i = start; i < std::min(ids.size(), start + 500); ++i) batch.push_back(JSONValue(ids[i]));
          const JSONValue answer = callBudgetFunction(model, "acknowledgeBudgetAlerts", month, school,
                                                      JSONValue::object({{"ids", batch}}), stop);
          if (answer.flag("seen") != true) throw unavailable("the alerts were not acknowledged");
        }
      },
      [this](bool seen) { afterWrite(seen); });
}

// --- cost setting

QString BudgetScreenModel::settingsUpdatedBy() const { return toQString(textOr(report_, "updatedBy")); }
bool BudgetScreenModel::settingsBoardOnly() const { return report_.flag("canEdit") == false; }

void BudgetScreenModel::saveCostSettings(bool showPeople) {
  // Checked here again, so the call does not depend on the view hiding the control.
  if (waiting() || report_.flag("canEdit") != true) return;
  write(
      school_,
      [showPeople](NativeAdminModel& model, const std::string& month, const std::string& school, std::stop_token stop) {
        const JSONValue answer = callBudgetFunction(model, "saveCostSettings", month, school,
                                                    JSONValue::object({{"showPeople", showPeople}}), stop);
        if (answer.flag("saved") != true) throw unavailable("the cost settings were not saved");
      },
      [this](bool saved) { afterWrite(saved); });
}

// Common ending for writes that change what the report shows. On failure nothing is reloaded, so
// edits stay on screen, and finished(false) is emitted here. On success the reload emits finished
// once it ends.
void BudgetScreenModel::afterWrite(bool completed) {
  if (!completed) {
    Q_EMIT stateChanged();
    Q_EMIT finished(false);
    return;
  }
  error_.reset();
  Q_EMIT stateChanged();
  load();
}

// --- alert recipients

namespace {

QVariantMap staffRow(const std::string& key, const JSONValue& entry) {
  return {{"key", toQString(key)}, {"name", toQString(textOr(entry, "name"))}, {"email", toQString(textOr(entry, "email"))}};
}

// Sorted so that two selections can be compared whatever their order. Entries without a text id
// are left out, while repeated ids are kept and so count as a difference.
std::vector<std::string> sortedIDs(const std::vector<JSONValue>& entries) {
  std::vector<std::string> ids;
  for (const auto& entry : entries)
    if (const auto id = entry.string("id")) ids.push_back(*id);
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

// The number in the key is the position in chosen_, which is also what removeRecipient() expects.
QVariantList BudgetScreenModel::chosen() const {
  QVariantList out;
  for (std::size_t i = 0; i < chosen_.size(); ++i) out.push_back(staffRow("chosen-" + std::to_string(i), chosen_[i]));
  return out;
}

QString BudgetScreenModel::recipientSearch() const { return toQString(recipientSearch_); }

void BudgetScreenModel::setRecipientSearch(const QString& text) {
  recipientSearch_ = text.toStdString();
  Q_EMIT recipientsChanged();
}

// Worked out anew for each call from the loaded candidates, the current selection and the search
// text. candidates() and addRecipient() dereference the array without a check, so every path has
// to return an array.
JSONValue BudgetScreenModel::matchingCandidates() const {
  // A blank search offers nobody instead of the whole staff list.
  if (!recipients_ || trimmedBlank(recipientSearch_)) return JSONValue::array();
  const auto* candidates = recipients_->member("candidates");
  return budgetRecipientCandidates(candidates && candidates->isArray() ? *candidates : JSONValue::array(),
                                   JSONValue(JSONValue::Array(chosen_.begin(), chosen_.end())), recipientSearch_);
}

QVariantList BudgetScreenModel::candidates() const {
  QVariantList out;
  const JSONValue matches = matchingCandidates();
  const auto& list = *matches.arrayValue();
  for (std::size_t i = 0; i < list.size(); ++i) out.push_back(staffRow("candidate-" + std::to_string(i), list[i]));
  return out;
}

// Compares with the list as last loaded, by id alone: saved a, b against chosen b, a is unchanged.
// Without loaded recipients nothing counts as edited, so saveRecipients() sends nothing.
bool BudgetScreenModel::recipientsEdited() const {
  if (!recipients_) return false;
  std::vector<JSONValue> saved;
  if (const auto* list = recipients_->member("recipients"); list && list->isArray())
    saved.assign(list->arrayValue()->begin(), list->arrayValue()->end());
  return sortedIDs(saved) != sortedIDs(chosen_);
}

QString BudgetScreenModel::recipientsHint() const {
  if (!recipients_) return {};
  const auto* school = recipients_->member("schoolId");
  // A text school id in the answer means the list belongs to one school; without it, the wording
  // for the organisation is used.
  if (school == nullptr || !school->isString()) return toQString(text("SCHOOL_BUDGET.RECIPIENTS_HINT_ORGANISATION"));
  return toQString(
      text(foundation::editionTextKey("SCHOOL_BUDGET.RECIPIENTS_HINT_SCHOOL", model_.services().edition() == "school")));
}

// The index refers to the list that candidates() shows, so it has to be used before the search
// text or the selection changes. An index outside that list is ignored.
void BudgetScreenModel::addRecipient(int candidate) {
  const JSONValue matches = matchingCandidates();
  const auto& list = *matches.arrayValue();
  if (candidate < 0 || static_cast<std::size_t>(candidate) >= list.size()) return;
  chosen_.push_back(list[static_cast<std::size_t>(candidate)]);
  // Emptying the search also empties the list of candidates, so an old index cannot pick someone
  // else afterwards.
  recipientSearch_.clear();
  recipientsSaved_ = false;
  Q_EMIT recipientsChanged();
}

void BudgetScreenModel::removeRecipient(int index) {
  if (waiting() || index < 0 || static_cast<std::size_t>(index) >= chosen_.size()) return;
  // Every entry with the same id goes (two without a text id count as equal).
  const auto id = chosen_[static_cast<std::size_t>(index)].string("id");
  std::erase_if(chosen_, [&](const JSONValue& entry) { return entry.string("id") == id; });
  recipientsSaved_ = false;
  Q_EMIT recipientsChanged();
}

void BudgetScreenModel::saveRecipients() {
  if (waiting() || !recipientsEdited()) return;
  JSONValue ids = JSONValue::array();
  // Sends the complete new selection rather than the changes, so an empty array is a valid request
  // to have no recipients. Entries without a text id cannot be sent.
  for (const auto& entry : chosen_)
    if (const auto id = entry.string("id")) ids.push_back(JSONValue(*id));
  recipientsSaved_ = false;
  Q_EMIT recipientsChanged();
  write(
      school_,
      [ids, refused = text("SCHOOL_BUDGET.SAVE_ERROR")](NativeAdminModel& model, const std::string& month,
                                                          const std::string& school, std::stop_token stop) {
        // The backend's own text is not shown; the edited list stays.
        bool saved = false;
        try {
          saved = callBudgetFunction(model, "saveBudgetAlertRecipients", month, school,
                                     JSONValue::object({{"staffIds", ids}}), stop)
                      .flag("saved") == true;
        } catch (...) {
        }
        if (!saved) throw AdminFailure(refused);
      },
      [this](bool saved) {
        // Has to be set before afterWrite() starts the reload, as apply() reads it at the end of
        // that load. A failed save clears it, so no later load shows a saved mark.
        markSavedAfterLoad_ = saved;
        afterWrite(saved);
      });
}

void BudgetScreenModel::closeHistory() {
  // Resetting the optional marks the history as closed, which an empty list would not.
  history_.reset();
  Q_EMIT historyChanged();
}

// Gives no rows both when the history is closed and when it is open without entries. A change from
// or to no amount is worded with the not-set text on that side.
QVariantList BudgetScreenModel::history() const {
  QVariantList out;
  if (!history_) return out;
  const std::string notSet = text("SCHOOL_BUDGET.NOT_SET");
  for (std::size_t i = 0; i < history_->size(); ++i) {
    const auto& entry = (*history_)[i];
    out.push_back(QVariantMap{
        {"key", toQString("history-" + std::to_string(i))},
        {"changedAt", toQString(textOr(entry, "changedAt"))},
        {"actor", toQString(textOr(entry, "actor"))},
        {"reason", toQString(textOr(entry, "reason"))},
        {"change", toQString(text("SCHOOL_BUDGET.HISTORY_CHANGE",
                          {{"old", budgetCentsText(memberOrNull(entry, "oldBudgetCents"), notSet)},
                           {"new", budgetCentsText(memberOrNull(entry, "newBudgetCents"), notSet)},
                           {"month", textOr(entry, "from")}}))}});
  }
  return out;
}

}  // namespace corvane::app::admin
