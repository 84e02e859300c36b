/*
 * Holds the state behind the management screen for coding API keys: the users and their keys, the
 * selection, the budget form, revoking, the school and model access, and the usage report. A load
 * fetches the management answer and then the people, and finishLoad stores both before the const
 * methods turn them into lists and maps for the view. Changes go through runAction: the work makes
 * the service call and returns a closure, and only that closure writes the outcome into the model.
 * Loads, actions and reports share one failure text and one notice, so the order in which these
 * are cleared and set matters.
 */
#include "admin/codingapi/coding_api_model.h"

#include <algorithm>
#include <chrono>

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>

#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_texts.h"
#include "corvane/foundation/edition_text_key.h"
#include "corvane/foundation/file_failure.h"
#include "ui/interface_locale.h"
#include "ui/qt_conversions.h"
#include "ui/name_order.h"

namespace corvane::app::admin::codingapi {
namespace {

// Used both to show a moment in budget() and to read it back in setBudgetField, so what the form
// shows can be parsed again unchanged. A different format in one of the two places would make
// edits be ignored.
constexpr const char* kDateFormat = "yyyy-MM-dd HH:mm";

}  // namespace

// Constructing starts no call; data arrives after load(), or for the report after setTab,
// setReportDays or reloadReport.
CodingApiModel::CodingApiModel(Services services, QObject* parent)
    : AdminScreenState(parent), services_(std::move(services)) {}

CodingApiModel::~CodingApiModel() = default;

// Read anew for each payload, so a call carries the tenant that is administered at that moment.
// Without an administration model the key is empty.
std::string CodingApiModel::tenant() const { return services_.admin != nullptr ? services_.admin->tenantKey() : std::string(); }

// Seconds since the Unix epoch, the unit of the form's validFrom and validUntil and of the report
// period. A clock passed in services_ takes precedence over the system clock.
std::int64_t CodingApiModel::now() const {
  if (services_.now) return services_.now();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Looks a text up by key and passes the parameters on as plain strings, so numbers must be
// formatted by the caller. Without a text source the key itself comes back, which keeps labels
// non-empty.
QString CodingApiModel::text(const QString& key, const QVariantMap& params) const {
  foundation::TextParams values;
  for (auto it = params.begin(); it != params.end(); ++it) values[it.key().toStdString()] = it.value().toString().toStdString();
  if (services_.texts == nullptr) return key;
  return toQString(services_.texts->text(key.toStdString(), values));
}

// Plain concatenation, with no separator added: the slash between the two parts has to be in one
// of them.
QString CodingApiModel::endpoint() const { return toQString(services_.functionsBase) + toQString(kEndpointPath); }

// Amounts are kept in whole cents and divided only here, for display. 1250 cents becomes 12.5 and
// is written with two decimals, a dollar sign and the separators of the configured language.
QString CodingApiModel::usd(std::int64_t cents) const {
  return QLocale(toQString(services_.language)).toCurrencyString(static_cast<double>(cents) / 100.0, QStringLiteral("$"), 2);
}

// Setting the current tab again does nothing, so it does not reload the report either. Other tabs
// show data that is already there and start no call.
void CodingApiModel::setTab(const QString& tab) {
  if (tab == tab_) return;
  tab_ = tab;
  Q_EMIT changed();
  // Each visit of the reports loads them again.
  if (tab_ == QStringLiteral("rapportage")) reloadReport();
}

// Builds the tabs in display order. The employee and report tabs are there for everyone; the
// student tab needs the school edition and the management tab a board admin. The ids are the
// values that setTab stores and that shownUsers and headers compare with.
QVariantList CodingApiModel::tabs() const {
  QVariantList out;
  const auto add = [&](const char* id, const std::string& key) {
    out.push_back(QVariantMap{{"id", id}, {"label", text(toQString(key))}});
  };
  add("medewerker", foundation::editionTextKey("ADMIN.DIREVER.EMPLOYEES", schoolEdition()));
  if (schoolEdition()) add("leerling", "ADMIN.DIREVER.STUDENTS");
  if (boardAdmin()) add("beheer", "ADMIN.DIREVER.MANAGEMENT");
  add("rapportage", "ADMIN.DIREVER.REPORTS");
  return out;
}

// Only the filter changes here; the rows are filtered again when the view asks for them after the
// signal. The selection is left as it is.
void CodingApiModel::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  Q_EMIT changed();
}

// The one place that decides which users are visible and in what order; rows() and selectAll()
// both build on it. It returns copies, so users_ keeps its own order.
std::vector<CodingApiUser> CodingApiModel::shownUsers() const {
  // Each tab other than the student one falls back to employees, so the result is also defined
  // while the management or report tab is open.
  const std::string type = tab_ == QStringLiteral("leerling") ? std::string(kStudent) : std::string(kEmployee);
  const QString needle = query_.trimmed();
  std::vector<CodingApiUser> out;
  for (const auto& user : users_) {
    if (user.type != type) continue;
    // A user stays when the name, the email or the group label contains the search text, whatever
    // the case. The text is trimmed first, so a search of only spaces filters nothing.
    if (!needle.isEmpty() && !toQString(user.name).contains(needle, Qt::CaseInsensitive) &&
        !toQString(user.email).contains(needle, Qt::CaseInsensitive) && !toQString(user.groupLabel()).contains(needle, Qt::CaseInsensitive))
      continue;
    out.push_back(user);
  }
  const NameOrder order;
  sortUsers(out, sort_, type == kStudent,
            [&](const std::string& a, const std::string& b) { return order.compare(a, b); });
  return out;
}

namespace {

// Pairs a sort column with the name the view knows it by. headers() sends the name out and
// sortBy() translates it back.
struct UsersColumnName {
  UsersColumn column;
  const char* name;
};
// The order of this table is the order of the headings on screen. A column missing here gets no
// heading and cannot be sorted on.
constexpr UsersColumnName kUsersColumns[] = {{UsersColumn::name, "name"},
                                             {UsersColumn::email, "email"},
                                             {UsersColumn::place, "place"},
                                             {UsersColumn::key, "key"},
                                             {UsersColumn::budget, "budget"}};

const char* tintName(BudgetTint tint) {
  switch (tint) {
    case BudgetTint::accent: return "accent";
    case BudgetTint::warning: return "warning";
    case BudgetTint::danger: return "danger";
  }
  // Reached only for a value outside the enumeration; the switch has no default, so a compiler can
  // warn when a new tint is not handled.
  return "accent";
}

}  // namespace

// Builds one heading per entry of kUsersColumns. The place column is the only one whose label
// depends on the tab: the group for students, the school for the others. "descending" is true only
// for the sorted column, so other headings never show a direction.
QVariantList CodingApiModel::headers() const {
  QVariantList out;
  const bool students = tab_ == QStringLiteral("leerling");
  for (const auto& [column, name] : kUsersColumns) {
    const char* key = column == UsersColumn::name    ? "ADMIN.NAME"
                      : column == UsersColumn::email ? "ADMIN.EMAIL"
                      : column == UsersColumn::place ? (students ? "ADMIN.GROUP" : "ADMIN.SCHOOL")
                      : column == UsersColumn::key   ? "ADMIN.DIREVER.API_KEY"
                                                     : "ADMIN.DIREVER.BUDGET_USD";
    out.push_back(QVariantMap{{"column", QString::fromLatin1(name)},
                              {"label", text(key)},
                              {"sorted", sort_.column == column},
                              {"descending", sort_.column == column && sort_.descending}});
  }
  return out;
}

// Finds the column by its view name and lets usersSortAfterClick work out the new column and
// direction from the current ones. An unknown name changes nothing and sends no signal.
void CodingApiModel::sortBy(const QString& column) {
  for (const auto& [value, name] : kUsersColumns)
    if (column == QLatin1String(name)) {
      sort_ = usersSortAfterClick(sort_, value);
      Q_EMIT changed();
      return;
    }
}

// Turns each visible user into one map for the table, with texts, icon and tint already worked
// out. It is rebuilt in full at each call, because selection, sorting and search all affect it.
QVariantList CodingApiModel::rows() const {
  QVariantList out;
  for (const auto& user : shownUsers()) {
    const bool active = user.hasActiveKey();
    // The key cell: no account, else no (usable) key, else the prefix.
    const bool showsKey = user.accountID && active;
    QString keyText = !user.accountID ? text("ADMIN.NO_ACCOUNT")
                      : !active       ? text("ADMIN.DIREVER.NO_KEY")
                                      : toQString(user.keyPrefix());
    // Stays empty without an active key. With 250 cents spent of 1000 the text is the amount 2.50,
    // a slash and the amount 10.00, each written by usd().
    QString budget;
    if (active) budget = usd(user.spentCents()) + QStringLiteral(" / ") + usd(user.budgetCents());
    // "total" is at least 1, so a budget of 0 cents gives a range of 0 to 1 instead of an empty
    // one. "autoRenew" reads the key only after the active test, which must therefore imply that a
    // key is present. The pause icon is for a key that counts as active while its status is not
    // "active".
    out.push_back(QVariantMap{
        {"id", toQString(user.id)},
        {"name", toQString(user.name)},
        {"email", toQString(user.email)},
        {"account", user.accountID.has_value()},
        {"place", user.type == kStudent ? (user.groupName ? toQString(*user.groupName) : text("ADMIN.DIREVER.NO_GROUP"))
                                        : toQString(user.schoolName)},
        {"keyText", keyText},
        {"keyMuted", !showsKey},
        {"keyIcon", !showsKey ? QString() : user.status() == "active" ? QStringLiteral("key.fill") : QStringLiteral("pause.circle")},
        {"keyHelp", text(toQString(user.budgetAlertKey()))},
        {"budgetShown", active},
        {"spent", static_cast<double>(user.spentCents())},
        {"total", static_cast<double>(std::max<std::int64_t>(user.budgetCents(), 1))},
        {"tint", QString::fromLatin1(tintName(budgetTint(user.spentCents(), user.budgetCents())))},
        {"autoRenew", active && user.key->flag("autoRenew") == std::optional<bool>(true)},
        {"autoRenewHelp", text("ADMIN.DIREVER.AUTO_RENEW_SHORT")},
        {"budget", budget},
        {"selected", selection_.contains(toQString(user.id))},
    });
  }
  return out;
}

namespace {

std::vector<std::string> codingApiIDList(const QStringList& ids) {
  std::vector<std::string> out;
  for (const auto& id : ids) out.push_back(id.toStdString());
  return out;
}

}  // namespace

// The actions for the current selection; a context menu can ask the same for its own ids through
// menuIDs() and actionsFor().
QVariantMap CodingApiModel::actions() const { return actionsFor(selection_); }

// The ids a context menu works on, decided by contextMenuUserIDs from the selection and the row
// under the pointer. An empty row id means no row and is passed on as nullopt, not as an id of no
// characters.
QStringList CodingApiModel::menuIDs(const QString& rowID) const {
  QStringList out;
  for (const auto& id : contextMenuUserIDs(codingApiIDList(selection_), rowID.isEmpty() ? std::nullopt
                                                                             : std::optional<std::string>(rowID.toStdString())))
    out.push_back(toQString(id));
  return out;
}

// Tells the view which actions are possible for these users and what they are called. keyActions
// splits the users into those to create a key for and those whose key can be revoked; the open and
// ask methods apply the same split again, so the menu and the action agree.
QVariantMap CodingApiModel::actionsFor(const QStringList& ids) const {
  const KeyActions actions = keyActions(selectedUsers(users_, codingApiIDList(ids)));
  const QString ellipsis = QStringLiteral("\u2026");
  // The singular label is used for exactly one user. With none the plural label is returned as
  // well, but "create" or "revoke" is then false.
  return {
      {"create", !actions.create.empty()},
      {"createLabel", text(actions.create.size() == 1 ? "ADMIN.DIREVER.CREATE_KEY" : "ADMIN.DIREVER.BULK_CREATE_KEYS") + ellipsis},
      {"editBudget", actions.editBudget},
      {"editBudgetLabel", text("ADMIN.DIREVER.EDIT_BUDGET") + ellipsis},
      {"revoke", !actions.revoke.empty()},
      {"revokeLabel", text(actions.revoke.size() == 1 ? "ADMIN.DIREVER.REVOKE_KEY" : "ADMIN.DIREVER.BULK_REVOKE_KEYS")},
      {"any", !actions.create.empty() || actions.editBudget || !actions.revoke.empty()},
  };
}

// Without toggle the row becomes the whole selection. With toggle it is added at the end or taken
// out, so selection_ holds an id once and keeps the order of clicking.
void CodingApiModel::clickRow(const QString& id, bool toggle) {
  if (!toggle) {
    selection_ = {id};
  } else if (selection_.contains(id)) {
    selection_.removeAll(id);
  } else {
    selection_.push_back(id);
  }
  Q_EMIT changed();
}

// Selects what the tab and the search show at this moment. Users selected earlier but now out of
// view drop out, because the list is emptied first.
void CodingApiModel::selectAll() {
  selection_.clear();
  for (const auto& user : shownUsers()) selection_.push_back(toQString(user.id));
  Q_EMIT changed();
}

// --- loading

CodingApiModel::Loaded CodingApiModel::fetch(std::stop_token stop) const {
  // Gathers everything in a local result and changes no member, so a load that is replaced or
  // fails halfway leaves the model as it was.
  Loaded loaded;
  const JSONValue answer = services_.call("getDireverApiBeheer", JSONValue::object({{"tenantId", tenant()}}), stop);
  std::vector<std::string> openAI;
  for (const auto& model : services_.openAIModels) openAI.push_back(model.identifier);
  // An answer that is not an object is read as an empty one, so readManagement always gets an
  // object.
  loaded.management = readManagement(answer.isObject() ? answer : JSONValue::object(), openAI);
  // The people are fetched only for an enabled integration. Otherwise the users stay unset, which
  // finishLoad tells apart from an empty list.
  if (!integrationEnabled(loaded.management.integration) || !services_.people) return loaded;
  // A failure here is kept as text rather than thrown, so the management data already read still
  // reaches the screen. A failure of the first call does leave fetch and ends in the error handler
  // of load().
  try {
    UsersSource source = services_.people(stop);
    // The people source does not bring the keys; they come from the management answer and must be
    // set before buildUsers joins the two.
    source.keys = loaded.management.keys;
    loaded.users = buildUsers(source);
  } catch (...) {
    loaded.usersError = foundation::nativeErrorMessage(std::current_exception());
  }
  return loaded;
}

void CodingApiModel::load() {
  // True only as long as no integration has been stored. A later refresh sets just loadRunning_,
  // so the data on screen can stay visible meanwhile.
  loading_ = !integration_.has_value();
  loadRunning_ = true;
  // An action that reloads afterwards sets this flag so that its notice or failure outlives the
  // reload. It counts for one load and is reset right below; otherwise a later refresh would keep
  // old messages too.
  if (!reloadKeepsMessages_) {
    failure_.clear();
    notice_.clear();
  }
  reloadKeepsMessages_ = false;
  Q_EMIT changed();
  // A newer load (another school or tenant, a refresh) answers instead.
  startLatestLoad(
      jobs_, this, loads_, [this](std::stop_token stop) { return fetch(stop); },
      [this](Loaded loaded) { finishLoad(std::move(loaded)); },
      [this](std::exception_ptr error) {
        failure_ = toQString(foundation::nativeErrorMessage(error));
        loadFailed_ = true;
        loadRunning_ = false;
        loading_ = false;
        Q_EMIT changed();
      });
}

// Stores a finished load in one go and signals once at the end, so the view does not see new keys
// beside an old selection. The allowed schools and models are replaced as well, including ticks
// not yet saved.
void CodingApiModel::finishLoad(Loaded loaded) {
  loadFailed_ = false;
  integration_ = std::move(loaded.management.integration);
  keys_ = std::move(loaded.management.keys);
  allowedSchools_ = std::move(loaded.management.allowedSchools);
  allowedModels_ = std::move(loaded.management.allowedModels);
  // Unset users, for a disabled integration or a failed people fetch, leave the earlier list in
  // place.
  if (loaded.users) users_ = std::move(*loaded.users);
  if (!loaded.usersError.empty()) failure_ = toQString(loaded.usersError);
  // A selected person who is no longer listed is no longer selected.
  QStringList kept;
  for (const auto& id : selection_)
    if (std::any_of(users_.begin(), users_.end(), [&](const CodingApiUser& u) { return toQString(u.id) == id; })) kept.push_back(id);
  // Done after users_ is replaced, since the check runs against the new list. The remaining ids
  // keep their order.
  selection_ = kept;
  loadRunning_ = false;
  loading_ = false;
  Q_EMIT changed();
}

void CodingApiModel::clearMessages() {
  failure_.clear();
  notice_.clear();
  Q_EMIT changed();
}

// The shared path for each change. The work makes its calls and returns a closure with the
// outcome; that closure runs in the success handler, so the work itself need not touch the model's
// state. actions_ goes up here and down once in finish, on success and on failure alike.
void CodingApiModel::runAction(std::function<std::function<void()>(std::stop_token)> work, bool reload) {
  ++actions_;
  failure_.clear();
  notice_.clear();
  Q_EMIT changed();
  const auto finish = [this, reload] {
    --actions_;
    if (reload) {
      // Must be set before load(), which would otherwise clear the notice or failure just written.
      // load() sends the signal itself, so only the other branch does.
      reloadKeepsMessages_ = true;
      load();
    } else {
      Q_EMIT changed();
    }
  };
  NativeAdminModel* admin = services_.admin;
  jobs_.run(
      this,
      [admin, work = std::move(work)](std::stop_token stop) {
        // In the administration's held frame: its busy flag and its guard
        // before and after; the failure comes back here.
        if (admin == nullptr) return work(stop);
        return runHeld(*admin, [&] { return work(stop); });
      },
      [finish](std::function<void()> apply) {
        // The outcome is applied first, because finish may start a load and that load has to find
        // the notice already set.
        apply();
        finish();
      },
      [this, finish](std::exception_ptr error) {
        failure_ = toQString(foundation::nativeErrorMessage(error));
        finish();
      });
}

// --- key actions

void CodingApiModel::openCreate() { openCreateFor(selection_); }
void CodingApiModel::openEditBudget() { openEditBudgetFor(selection_); }
void CodingApiModel::askRevoke() { askRevokeFor(selection_); }

// Opens the form for those among the ids who can get a key; the others are left out silently. The
// form starts from the current time and takes over existing values only for a single user who
// already has a key, as several users have no common values.
void CodingApiModel::openCreateFor(const QStringList& ids) {
  const KeyActions actions = keyActions(selectedUsers(users_, codingApiIDList(ids)));
  if (actions.create.empty()) return;
  budgetFor_ = actions.create;
  budgetForm_ = BudgetForm::openedAt(now());
  if (budgetFor_->size() == 1 && budgetFor_->front().key) budgetForm_->prefill(*budgetFor_->front().key);
  Q_EMIT budgetChanged();
}

// Does nothing unless keyActions allows editing for exactly this set. The first user's key is then
// read without a further check, so editBudget may only be true when that key is present.
void CodingApiModel::openEditBudgetFor(const QStringList& ids) {
  const auto selected = selectedUsers(users_, codingApiIDList(ids));
  if (!keyActions(selected).editBudget) return;
  budgetFor_ = selected;
  budgetForm_ = BudgetForm::openedAt(now());
  budgetForm_->prefill(*selected.front().key);
  Q_EMIT budgetChanged();
}

// The primary action on a row. A row outside the selection becomes the selection; a row inside it
// keeps the others selected, and primaryActionUsers then decides who the form is for. The signal
// goes out even when no form opens.
void CodingApiModel::openRow(const QString& id) {
  if (!selection_.contains(id)) selection_ = {id};
  Q_EMIT changed();
  std::vector<std::string> ids;
  for (const auto& selected : selection_) ids.push_back(selected.toStdString());
  auto users = primaryActionUsers(users_, ids);
  if (users.empty()) return;
  budgetFor_ = std::move(users);
  budgetForm_ = BudgetForm::openedAt(now());
  if (budgetFor_->size() == 1 && budgetFor_->front().hasActiveKey()) budgetForm_->prefill(*budgetFor_->front().key);
  Q_EMIT budgetChanged();
}

// The title for editing appears only for one user with an active key; several users, or one
// without such a key, get the title for creating.
QString CodingApiModel::budgetTitle() const {
  if (!budgetFor_) return {};
  const bool edit = budgetFor_->size() == 1 && budgetFor_->front().hasActiveKey();
  return text(edit ? "ADMIN.DIREVER.EDIT_BUDGET" : "ADMIN.DIREVER.CREATE_KEY");
}

// The form as text for the view, empty while no form is open. Amounts follow the configured
// language with two decimals and moments are in local time, both as setBudgetField reads them
// back.
QVariantMap CodingApiModel::budget() const {
  if (!budgetForm_) return {};
  const BudgetForm& f = *budgetForm_;
  const QLocale locale(toQString(services_.language));
  const auto moment = [](std::int64_t seconds) {
    return QDateTime::fromSecsSinceEpoch(seconds).toString(QString::fromLatin1(kDateFormat));
  };
  return {{"budget", locale.toString(f.budget, 'f', 2)},
          {"autoRenew", f.autoRenew},
          {"renewAmount", locale.toString(f.renewAmount, 'f', 2)},
          {"renewLimit", locale.toString(f.renewLimit, 'f', 2)},
          {"window", f.window},
          {"validFrom", moment(f.validFrom)},
          {"validUntil", moment(f.validUntil)},
          {"windowError", f.windowInvalid()},
          {"canSave", f.canSave()}};
}

// Takes one edited field by name; an unknown name changes no value. Amounts are read in the same
// language as budget() writes them, so with Dutch settings "12,50" becomes 12.5.
void CodingApiModel::setBudgetField(const QString& field, const QVariant& value) {
  if (!budgetForm_) return;
  BudgetForm& f = *budgetForm_;
  const QLocale locale(toQString(services_.language));
  const auto amount = [&](double& slot) {
    // Text that does not read as a number leaves the amount as it was.
    bool ok = false;
    const double parsed = locale.toDouble(value.toString().trimmed(), &ok);
    if (ok) slot = parsed;
  };
  const auto moment = [&](std::int64_t& slot) {
    const QDateTime parsed = QDateTime::fromString(value.toString().trimmed(), QString::fromLatin1(kDateFormat));
    // A moment must match the full format: a day without a time does not parse and leaves the old
    // value.
    if (parsed.isValid()) slot = parsed.toSecsSinceEpoch();
  };
  if (field == QStringLiteral("budget")) amount(f.budget);
  else if (field == QStringLiteral("renewAmount")) amount(f.renewAmount);
  else if (field == QStringLiteral("renewLimit")) amount(f.renewLimit);
  else if (field == QStringLiteral("autoRenew")) f.autoRenew = value.toBool();
  else if (field == QStringLiteral("window")) f.window = value.toBool();
  else if (field == QStringLiteral("validFrom")) moment(f.validFrom);
  else if (field == QStringLiteral("validUntil")) moment(f.validUntil);
  // Also sent when the text was refused, so the view reads the stored value again.
  Q_EMIT budgetChanged();
}

void CodingApiModel::closeBudget() {
  budgetFor_.reset();
  budgetForm_.reset();
  Q_EMIT budgetChanged();
}

// Sends the form. The call and the name are built before closeBudget(), which drops the users and
// the form they come from, and the closures capture copies for the same reason.
void CodingApiModel::saveBudget() {
  if (!budgetFor_ || !budgetForm_ || !budgetForm_->canSave() || busy()) return;
  const SaveCall call = saveCall(*budgetFor_, tenant(), budgetForm_->values());
  const std::string name = budgetFor_->size() == 1 ? budgetFor_->front().name : std::string();
  closeBudget();
  runAction(
      [this, call, name](std::stop_token stop) -> std::function<void()> {
        const JSONValue answer = services_.call(call.callable, call.payload, stop);
        return [this, callable = call.callable, name, answer] {
          // saveCall chose the callable, and that choice decides what is shown: a notice after an
          // edit, the new key after a single creation, a result list for the rest. A bulk answer
          // without a "results" array gives an empty list, and rows that are not objects are
          // skipped.
          if (callable == "updateDireverApiKeyBudget") {
            notice_ = text("ADMIN.DIREVER.SAVED");
          } else if (callable == "createDireverApiKey") {
            newKey_ = std::make_pair(name, recordText(answer, "apiKey").value_or(""));
          } else {
            std::vector<JSONValue> rows;
            if (const auto* results = answer.member("results"); results != nullptr && results->isArray())
              for (const auto& row : *results->arrayValue())
                if (row.isObject()) rows.push_back(row);
            bulkResults_ = std::move(rows);
          }
        };
      },
      true);
}

QString CodingApiModel::newKeyMessage() const {
  if (!newKey_) return {};
  return toQString(newKey_->first) + QStringLiteral("\n") + toQString(newKey_->second) + QStringLiteral("\n\n") +
         text("ADMIN.DIREVER.NEW_KEY_DESCRIPTION");
}

// The text is put on the clipboard before closeNewKey(), which forgets the key.
void CodingApiModel::copyNewKey() {
  if (auto* clipboard = QGuiApplication::clipboard()) {
    clipboard->clear();
    clipboard->setText(newKey_ ? toQString(newKey_->second) : QString());
  }
  closeNewKey();
}

void CodingApiModel::closeNewKey() {
  // The key is shown once: forgotten when its alert closes.
  newKey_.reset();
  Q_EMIT changed();
}

// One line per user of a bulk creation: the status text, a middle dot and the detail. Empty as
// long as no result is held.
QVariantList CodingApiModel::bulkRows() const {
  QVariantList out;
  if (!bulkResults_) return out;
  for (const auto& row : *bulkResults_)
    out.push_back(QVariantMap{{"name", toQString(recordText(row, "actorName").value_or(""))},
                              {"line", text(toQString(bulkStatusKey(row))) + QStringLiteral(" \u00b7 ") +
                                           toQString(bulkDetail(row))}});
  return out;
}

// Counts over the held rows; without a result all three numbers are 0.
QString CodingApiModel::bulkDescription() const {
  const BulkCounts counts = bulkCounts(bulkResults_.value_or(std::vector<JSONValue>{}));
  return text("ADMIN.DIREVER.BULK_RESULT_DESCRIPTION", {{"created", QString::number(counts.created)},
                                                        {"skipped", QString::number(counts.skipped)},
                                                        {"errors", QString::number(counts.errors)}});
}

void CodingApiModel::copyBulkResults() {
  if (auto* clipboard = QGuiApplication::clipboard()) {
    clipboard->clear();
    clipboard->setText(toQString(bulkCopyText(bulkResults_.value_or(std::vector<JSONValue>{}))));
  }
}

void CodingApiModel::copyEndpoint() {
  if (auto* clipboard = QGuiApplication::clipboard()) {
    clipboard->clear();
    clipboard->setText(endpoint());
  }
}

// Three paragraphs with a blank line between them: the subscription costs, the markup and the
// contact details from services_.
QString CodingApiModel::enableMessage() const {
  return text("ADMIN.DIREVER.ENABLE_CONFIRM_SUBSCRIPTION_COSTS") + QStringLiteral("\n\n") +
         text("ADMIN.DIREVER.ENABLE_CONFIRM_API_MARKUP") + QStringLiteral("\n\n") +
         text("ADMIN.DIREVER.ENABLE_CONFIRM_CONTACT", {{"company", toQString(services_.productName)},
                                                       {"email", toQString(services_.supportEmail)},
                                                       {"phone", toQString(services_.supportPhone)}});
}

// The title key is derived from the name: BENEFIT_COSTS gives ADMIN.DIREVER.BENEFIT_COSTS_TITLE.
// The description key is passed separately, because the one for management differs between the
// school edition and the others.
QVariantList CodingApiModel::benefits() const {
  QVariantList out;
  const auto add = [&](const char* name, const char* icon, const QString& descriptionKey) {
    out.push_back(QVariantMap{{"name", QString::fromLatin1(name)},
                              {"icon", QString::fromLatin1(icon)},
                              {"title", text(QStringLiteral("ADMIN.DIREVER.") + QLatin1String(name) + QStringLiteral("_TITLE"))},
                              {"description", text(descriptionKey)}});
  };
  add("BENEFIT_COSTS", "eurosign.circle", QStringLiteral("ADMIN.DIREVER.BENEFIT_COSTS"));
  add("BENEFIT_CHATS", "bubble.left.and.bubble.right", QStringLiteral("ADMIN.DIREVER.BENEFIT_CHATS"));
  add("BENEFIT_MANAGEMENT", "key",
      schoolEdition() ? QStringLiteral("ADMIN.DIREVER.BENEFIT_MANAGEMENT_SCHOOL")
                      : QStringLiteral("ADMIN.DIREVER.BENEFIT_MANAGEMENT_ORGANIZATION"));
  return out;
}

void CodingApiModel::closeBulkResults() {
  bulkResults_.reset();
  Q_EMIT changed();
}

// Keeps a copy of the users whose key can be revoked and waits for confirmRevoke() or
// cancelRevoke(). Later changes to the selection do not alter what was asked.
void CodingApiModel::askRevokeFor(const QStringList& ids) {
  const KeyActions actions = keyActions(selectedUsers(users_, codingApiIDList(ids)));
  if (actions.revoke.empty()) return;
  pendingRevoke_ = actions.revoke;
  Q_EMIT changed();
}

// Names the person when there is one, and gives only the number when there are more.
QString CodingApiModel::revokeMessage() const {
  if (!pendingRevoke_) return {};
  if (pendingRevoke_->size() == 1)
    return text("ADMIN.DIREVER.REVOKE_CONFIRM_MESSAGE", {{"name", toQString(pendingRevoke_->front().name)}});
  return text("ADMIN.DIREVER.BULK_REVOKE_CONFIRM_MESSAGE",
              {{"count", QString::number(pendingRevoke_->size())}, {"title", text("ADMIN.DIREVER.USERS_TITLE")}});
}

void CodingApiModel::cancelRevoke() {
  pendingRevoke_.reset();
  Q_EMIT changed();
}

// Revokes the keys of the confirmed users. The pending list is copied and cleared before the work
// starts, so the question closes at once and a second confirmation finds nothing to do.
void CodingApiModel::confirmRevoke() {
  if (!pendingRevoke_ || busy()) return;
  const std::vector<CodingApiUser> users = *pendingRevoke_;
  pendingRevoke_.reset();
  runAction(
      [this, users](std::stop_token stop) -> std::function<void()> {
        std::int64_t revoked = 0;
        std::int64_t errors = 0;
        // One call at a time, in list order; a failure is counted, not shown.
        for (const auto& user : users) {
          // Users without a key or without a key id are passed over and counted in neither total.
          // Of four users with one such and one failing call, the notice reports 2 revoked and 1
          // error.
          if (!user.key) continue;
          const auto id = recordText(*user.key, "id");
          if (!id) continue;
          try {
            (void)services_.call("revokeDireverApiKey", JSONValue::object({{"tenantId", tenant()}, {"sleutelId", *id}}), stop);
            ++revoked;
          } catch (...) {
            ++errors;
          }
        }
        return [this, revoked, errors] {
          notice_ = text("ADMIN.DIREVER.BULK_REVOKE_RESULT",
                         {{"revoked", QString::number(revoked)}, {"errors", QString::number(errors)}});
        };
      },
      true);
}

// Switches the service for the tenant, for board admins and only while nothing else is busy. The
// returned integration is stored at once; if the answer has none, a minimal one with the requested
// state stands in until the reload that follows.
void CodingApiModel::setServiceEnabled(bool on) {
  if (busy() || !boardAdmin()) return;
  runAction(
      [this, on](std::stop_token stop) -> std::function<void()> {
        const JSONValue answer = services_.call(
            "setDireverApiEnabled", JSONValue::object({{"tenantId", tenant()}, {"enabled", on}, {"env", "production"}}), stop);
        return [this, on, answer] {
          if (const auto* integration = answer.member("integratie"); integration != nullptr && integration->isObject())
            integration_ = *integration;
          else
            integration_ = JSONValue::object({{"tenantId", tenant()}, {"enabled", on}});
          notice_ = text("ADMIN.DIREVER.SAVED");
        };
      },
      true);
}

// --- the management tab

QVariantList CodingApiModel::schoolAccess() const {
  QVariantList out;
  if (services_.admin == nullptr) return out;
  for (const auto& school : services_.admin->schools())
    out.push_back(QVariantMap{
        {"id", toQString(school.id)},
        {"name", toQString(school.name)},
        {"on", std::find(allowedSchools_.begin(), allowedSchools_.end(), school.id) != allowedSchools_.end()}});
  return out;
}

// Lists the models to tick. An id can be on the list without being among the offered models; it
// then shows its id as its name and has no price.
QVariantList CodingApiModel::modelAccess() const {
  QVariantList out;
  for (const auto& id : offeredModelIDs(services_.openAIModels, allowedModels_)) {
    const auto model = std::find_if(services_.openAIModels.begin(), services_.openAIModels.end(),
                                    [&](const OfferedModel& m) { return m.identifier == id; });
    QString price;
    if (model != services_.openAIModels.end())
      if (const auto prices = modelPrices(model->raw))
        price = text("ADMIN.DIREVER.MODEL_PRICE", {{"input", toQString(prices->first)}, {"output", toQString(prices->second)}});
    out.push_back(QVariantMap{{"id", toQString(id)},
                              {"name", toQString(model != services_.openAIModels.end() ? model->label : id)},
                              {"price", price},
                              {"on", std::find(allowedModels_.begin(), allowedModels_.end(), id) != allowedModels_.end()}});
  }
  return out;
}

QVariantMap CodingApiModel::project() const {
  // As stored (an empty text included); an en dash for a missing status,
  // the pending text for a missing project.
  const auto status = integration_ ? recordText(*integration_, "provisioningStatus") : std::nullopt;
  const auto project = integration_ ? recordText(*integration_, "openAiProjectId") : std::nullopt;
  return {{"status", status ? toQString(*status) : QStringLiteral("\u2013")},
          {"projectId", project ? toQString(*project) : text("ADMIN.DIREVER.OPENAI_PROJECT_PENDING")}};
}

// Changes only the local list and makes no call; saveSchoolAccess() sends it. An id is added once
// at most, and setting the state it already has leaves the list alone.
void CodingApiModel::setSchoolAllowed(const QString& id, bool allowed) {
  const std::string key = id.toStdString();
  const auto it = std::find(allowedSchools_.begin(), allowedSchools_.end(), key);
  if (allowed && it == allowedSchools_.end()) allowedSchools_.push_back(key);
  if (!allowed && it != allowedSchools_.end()) allowedSchools_.erase(it);
  Q_EMIT changed();
}

void CodingApiModel::setModelAllowed(const QString& id, bool allowed) {
  const std::string key = id.toStdString();
  const auto it = std::find(allowedModels_.begin(), allowedModels_.end(), key);
  if (allowed && it == allowedModels_.end()) allowedModels_.push_back(key);
  if (!allowed && it != allowedModels_.end()) allowedModels_.erase(it);
  Q_EMIT changed();
}

// Sends the list as it is now; the payload is built before the work starts, so ticks changed
// during the call are not part of it. An empty list is sent too. There is no reload afterwards, so
// the ticks on screen stay.
void CodingApiModel::saveSchoolAccess() {
  if (busy() || !boardAdmin()) return;
  const JSONValue payload = JSONValue::object(
      {{"tenantId", tenant()}, {"allowedSchoolIds", JSONValue(allowedSchools_)}, {"env", "production"}});
  runAction(
      [this, payload](std::stop_token stop) -> std::function<void()> {
        const JSONValue answer = services_.call("setDireverAllowedSchools", payload, stop);
        return [this, answer] {
          if (const auto* integration = answer.member("integratie"); integration != nullptr && integration->isObject())
            integration_ = *integration;
          notice_ = text("ADMIN.DIREVER.SAVED");
        };
      },
      false);
}

// Works like saveSchoolAccess, but refuses an empty list: at least one model has to stay allowed.
void CodingApiModel::saveModelAccess() {
  if (busy() || !boardAdmin() || allowedModels_.empty()) return;
  const JSONValue payload = JSONValue::object(
      {{"tenantId", tenant()}, {"allowedModelIds", JSONValue(allowedModels_)}, {"env", "production"}});
  runAction(
      [this, payload](std::stop_token stop) -> std::function<void()> {
        const JSONValue answer = services_.call("setDireverAllowedModels", payload, stop);
        return [this, answer] {
          if (const auto* integration = answer.member("integratie"); integration != nullptr && integration->isObject())
            integration_ = *integration;
          notice_ = text("ADMIN.DIREVER.SAVED");
        };
      },
      false);
}

// --- reports

void CodingApiModel::setReportDays(int days) {
  if (days != 7 && days != 30 && days != 90) return;
  if (days == reportDays_) return;
  reportDays_ = days;
  Q_EMIT reportChanged();
  reloadReport();
}

// Fetches the report for the chosen period and school. The previous report stays in place while
// the call runs and after a failure; only a successful answer replaces it.
void CodingApiModel::reloadReport() {
  reportRunning_ = true;
  failure_.clear();
  notice_.clear();
  Q_EMIT changed();
  const std::int64_t end = now();
  // Whole days back in the local calendar (a day of 23 or 25 hours counts one).
  const QDateTime until = QDateTime::fromSecsSinceEpoch(end);
  // The step back is made in local time and the result is then written as a UTC day. At half past
  // midnight one hour ahead of UTC, "to" is therefore the day before the local one.
  const QDateTime from = until.addDays(-reportDays_);
  const auto day = [](const QDateTime& moment) { return moment.toUTC().toString(QStringLiteral("yyyy-MM-dd")).toStdString(); };
  const std::string school = services_.admin != nullptr ? services_.admin->schoolID() : std::string();
  // Without a chosen school the service is asked for "all"; groups are not narrowed down here.
  const JSONValue payload = JSONValue::object({{"tenantId", tenant()},
                                               {"from", day(from.isValid() ? from : until)},
                                               {"to", day(until)},
                                               {"schoolId", school.empty() ? std::string("all") : school},
                                               {"groepId", "all"}});
  // A later period's report answers instead.
  startLatestLoad(
      jobs_, this, reports_,
      [this, payload](std::stop_token stop) { return services_.call("getDireverRapportage", payload, stop); },
      [this](JSONValue answer) {
        reportRunning_ = false;
        report_ = answer.isObject() ? std::move(answer) : JSONValue::object();
        Q_EMIT reportChanged();
        Q_EMIT changed();
      },
      [this](std::exception_ptr error) {
        reportRunning_ = false;
        failure_ = toQString(foundation::nativeErrorMessage(error));
        Q_EMIT changed();
      });
}

// Writes requests, weighted tokens and costs on one line, for the total and for each user. A
// missing figure counts as 0. The counts follow the interface's locale, the costs the language
// that usd() uses.
QString CodingApiModel::metricsText(const JSONValue& figures) const {
  const QLocale locale = interfaceLocale();
  return locale.toString(static_cast<qlonglong>(recordNumber(figures, "requests").value_or(0))) + QStringLiteral(" ") +
         text("ADMIN.DIREVER.REQUESTS") + QStringLiteral(" \u00b7 ") +
         locale.toString(static_cast<qlonglong>(recordNumber(figures, "weightedTokens").value_or(0))) + QStringLiteral(" ") +
         text("ADMIN.DIREVER.WEIGHTED_TOKENS") + QStringLiteral(" \u00b7 ") + usd(recordNumber(figures, "costCents").value_or(0));
}

// Empty until a report with a "total" object is there, so no line with zeros appears for an answer
// without totals.
QString CodingApiModel::reportTotal() const {
  if (!report_) return {};
  const JSONValue* total = report_->member("total");
  if (total == nullptr || !total->isObject()) return {};
  return text("ADMIN.DIREVER.REPORT_TOTAL") + QStringLiteral(": ") + metricsText(*total);
}

// One row per user in the order of the answer. The entries are checked first: a single one that is
// not an object makes the whole list empty instead of partly filled.
QVariantList CodingApiModel::reportRows() const {
  QVariantList out;
  if (!report_) return out;
  const JSONValue* users = report_->member("users");
  if (users == nullptr || !users->isArray()) return out;
  for (const auto& entry : *users->arrayValue())
    if (!entry.isObject()) return {};
  for (const auto& entry : *users->arrayValue()) {
    QStringList caption;
    for (const char* key : {"schoolName", "groepName"})
      if (const auto value = recordText(entry, key)) caption.push_back(toQString(*value));
    // The name is "actorName", else "naam", else empty. The caption joins school and group with a
    // middle dot, and with one of them missing there is no stray dot.
    out.push_back(QVariantMap{{"name", toQString(recordText(entry, "actorName").value_or(recordText(entry, "naam").value_or("")))},
                              {"caption", caption.join(QStringLiteral(" \u00b7 "))},
                              {"metrics", metricsText(entry)}});
  }
  return out;
}

}  // namespace corvane::app::admin::codingapi
