/*
 * Drives one school's settings for its eduV or Somtoday link, where eduV_ picks the system in the
 * shared methods. load() fills the form and the list of sync runs. Edits pass through write(),
 * which marks them unsaved and lets react() adjust the values that depend on them. A save, sync or
 * stop first sets pending_ and is carried out by confirmPending(), which loads again on success.
 * Reads and backend calls go through startStep(), one at a time, and while a sync runs a timer
 * repeats load() without touching the form.
 */
#include "admin/tenants/school_integration_model.h"

#include <algorithm>
#include <set>

#include <QDateTime>
#include <QLocale>
#include <QPointer>

#include "admin/branding/branding_operations.h"
#include "admin/model/native_admin_model.h"
#include "admin/shell/admin_screen_support.h"
#include "admin/shell/admin_texts.h"
#include "admin/tenants/school_integration_values.h"
#include "admin/tenants/school_sync.h"
#include "admin/values/school_system_links.h"
#include "ui/background_jobs.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// Gives no value when the map is no object, so react() can also compare against a config_ that
// holds none.
std::optional<std::string> textAt(const JSONValue& map, std::string_view key) {
  return map.isObject() ? map.string(key) : std::nullopt;
}

}  // namespace

// What one read brings from the job to the GUI thread. The record is always read, but only one of
// the others is filled: state for eduV, logs for Somtoday.
struct SchoolIntegrationModel::Loaded {
  AdminManagedRecord record;
  JSONValue state;
  std::vector<AdminManagedRecord> logs;
};

SchoolIntegrationModel::SchoolIntegrationModel(NativeAdminModel& model, const AdminTexts& texts,
                                               AdminManagedRecord school, bool eduV, QObject* parent)
    : AdminFormState(parent), model_(model), texts_(texts), school_(std::move(school)), eduV_(eduV) {
  poll_.setInterval(5000);
  // The timer ends itself on the first tick that finds no sync running. A tick that finds the
  // screen or the administration busy is skipped, and the next one, 5 seconds later, tries again.
  // load(false) leaves the form alone, so a poll cannot overwrite what the user is typing.
  connect(&poll_, &QTimer::timeout, this, [this] {
    if (!syncRunning()) {
      poll_.stop();
      return;
    }
    if (!busy()) load(false);
  });
  // The model's busy flag disables the screen too. The administration's
  // other jobs change it on their threads, and may still tell this observer
  // after the screen removed it and went: the observer holds only a guard
  // taken here, read on the GUI thread.
  observer_ = model_.addObserver([guard = QPointer<SchoolIntegrationModel>(this)](NativeAdminModel::Field field) {
    if (field != NativeAdminModel::Field::busy) return;
    postGuarded(guard, [](SchoolIntegrationModel& screen) { Q_EMIT screen.changed(); });
  });
}

SchoolIntegrationModel::~SchoolIntegrationModel() { model_.removeObserver(observer_); }

QString SchoolIntegrationModel::text(const std::string& key) const { return toQString(texts_.text(key)); }

QString SchoolIntegrationModel::title() const { return text(eduV_ ? "EDUV.TITLE" : "SOMTODAY.CONFIG.TITLE"); }

QString SchoolIntegrationModel::schoolName() const {
  // A record without a "naam", or with one that is no text, shows its id instead.
  const auto it = school_.data.find("naam");
  const std::string* name = it == school_.data.end() ? nullptr : it->second.stringValue();
  return toQString(name ? *name : school_.id);
}

// busy_ covers this screen's own step, model_.busy() the administration's other work. startStep()
// looks at busy_ alone, while write(), close() and the request methods refuse on either.
bool SchoolIntegrationModel::busy() const { return busy_ || model_.busy(); }

QVariantMap SchoolIntegrationModel::config() const { return toVariant(config_).toMap(); }

bool SchoolIntegrationModel::configValid() const {
  return eduV_ ? eduVConfigValid(config_) : somtodayConfigValid(config_);
}

// Only an eduV connection can be locked, so the locked() checks in the shared setters let Somtoday
// through.
bool SchoolIntegrationModel::locked() const { return eduV_ && isEduVConnectionLocked(state_); }

// Somtoday needs an organisation to search in; for eduV an unlocked connection is enough.
bool SchoolIntegrationModel::canDiscover() const {
  if (busy()) return false;
  if (eduV_) return !locked();
  const auto organization = textAt(config_, "organizationUuid");
  return organization && !organization->empty();
}

QVariantList SchoolIntegrationModel::partners() const {
  QVariantList out;
  // partners_ has to hold an array here and in react(), as the result of arrayValue() is
  // dereferenced directly.
  for (const auto& partner : *partners_.arrayValue())
    out.push_back(QVariantMap{{"id", toQString(partner.string("id").value_or(""))},
                              {"name", toQString(partner.string("name").value_or(""))}});
  return out;
}

QVariantList SchoolIntegrationModel::choices() const {
  QVariantList out;
  for (const auto& choice : choices_) out.push_back(QVariantMap{{"id", toQString(choice.id)}, {"name", toQString(choice.name)}});
  return out;
}

// eduV tells a running sync by its state, Somtoday by the flag load() takes from the school
// record, so the answer is as old as the last load.
bool SchoolIntegrationModel::syncRunning() const { return eduV_ ? isEduVRunActive(state_) : syncActive_; }

bool SchoolIntegrationModel::canSync() const {
  // A sync request carries no settings of its own, so unsaved edits would not reach it and have to
  // be saved first. A missing "enabled" counts as off.
  const JSONValue* enabled = config_.member("enabled");
  return !unsaved_.dirty() && enabled && enabled->boolValue() == true && !syncRunning();
}

QVariantList SchoolIntegrationModel::runs() const {
  const QLocale locale(toQString(model_.services().language()));
  const auto when = [&](const backend::Timestamp& time) {
    return locale.toString(QDateTime::fromMSecsSinceEpoch(time.toUnixMillis()).toLocalTime(), QLocale::ShortFormat);
  };
  QVariantList out;
  for (const auto& run : runs_) {
    const RunSummary summary = runSummary(run.data, eduV_);
    QVariantList lines{QVariantMap{{"text", text(summary.statusKey)}, {"danger", false}}};
    const auto line = [&](const QString& value, bool danger = false) {
      lines.push_back(QVariantMap{{"text", value}, {"danger", danger}});
    };
    if (summary.startTime) line(when(*summary.startTime));
    if (summary.startedAt) line(when(*summary.startedAt));
    if (summary.phaseKey) line(text(*summary.phaseKey));
    if (summary.error) line(toQString(*summary.error), true);
    // The keys of the counts are text keys and get translated; those of the stats are shown as
    // they come.
    for (const auto& [key, value] : summary.counts) line(text(key) + QStringLiteral(": ") + toQString(value));
    for (const auto& [key, value] : summary.stats) line(toQString(key) + QStringLiteral(": ") + toQString(value));
    out.push_back(QVariantMap{{"id", toQString(run.id)}, {"lines", lines}});
  }
  return out;
}

QVariantList SchoolIntegrationModel::changes() const {
  QVariantList out;
  for (const auto& change : changes_) {
    const ChangeRow row = changeRow(change, eduV_);
    QStringList fields;
    for (const auto& field : row.fields) fields.push_back(toQString(field));
    out.push_back(QVariantMap{{"name", toQString(row.name)}, {"action", toQString(row.action)}, {"fields", fields}});
  }
  return out;
}

QString SchoolIntegrationModel::confirmationTitle() const {
  return pending_ ? text(*pending_) : title();
}

void SchoolIntegrationModel::updatePoll() {
  // Starts the timer only when it is idle: start() on a running QTimer begins the interval anew,
  // and as write() comes here on every edit, steady typing would keep putting the poll off.
  if (syncRunning() && !poll_.isActive()) poll_.start();
  if (!syncRunning()) poll_.stop();
  Q_EMIT changed();
}

// One step of the screen at a time on a job, through the shared read:
// busy until its answer is handled, the answer to `take`, a failure's
// text in `error`; the answer of a step the screen no longer waits for
// (it was left meanwhile) is dropped.
template <class Work, class Take>
bool SchoolIntegrationModel::startStep(Work work, Take take) {
  if (busy_) return false;
  busy_ = true;
  Q_EMIT changed();
  const int step = steps_.start();
  // The job gets the model and copies of the values it needs, not the screen, whose fields belong
  // to the GUI thread.
  NativeAdminModel* model = &model_;
  startRead(
      jobs_, this, [model, work = std::move(work)](std::stop_token stop) { return work(*model, stop); },
      [this, step] { return steps_.current(step); },
      [this, take = std::move(take)](auto answer) mutable {
        // Cleared before `take` runs, since `take` may start the next step itself, as
        // confirmPending() does with load(true), and startStep() refuses while busy_ is set.
        // updatePoll() comes last, to start or stop the timer by the state just taken over.
        busy_ = false;
        take(std::move(answer));
        updatePoll();
      },
      [this](std::string failure) {
        error_ = toQString(failure);
        busy_ = false;
        updatePoll();
      });
  return true;
}

// With replaceForm the stored settings replace the form and count as saved. Without it the
// partners, runs and sync state are refreshed, but config_ and savedEduV_ stay, and so does
// original_ once it is set: a save passes the last two along as the values the form was filled
// from.
void SchoolIntegrationModel::load(bool replaceForm) {
  startStep(
      [school = school_.id, eduV = eduV_](NativeAdminModel& model, std::stop_token stop) {
        Loaded loaded;
        loaded.record = loadSchoolRecord(model, school, stop);
        if (eduV)
          loaded.state = callSyncFunction(model, "getEduVState", school, JSONValue::object(), stop);
        else
          loaded.logs = loadSyncLogs(model, school, std::nullopt, stop);
        return loaded;
      },
      [this, replaceForm](Loaded loaded) {
        const JSONValue before = config_;
        const JSONValue record = backend::documentDataToJSON(loaded.record.data);
        if (eduV_) {
          state_ = loaded.state;
          // Set before the form is filled, because without a stored configuration
          // eduVDefaultConfig() builds one from these partners.
          partners_ = eduVPartners(state_);
          runs_ = eduVRuns(state_);
          if (replaceForm) {
            savedEduV_ = storedEduVConfig(state_);
            if (savedEduV_) savedEduV_ = eduVConfigKeys(*savedEduV_);
            config_ = savedEduV_ ? *savedEduV_ : eduVDefaultConfig(partners_);
          }
        } else {
          runs_ = std::move(loaded.logs);
          // A full page means there may be more. If the last page happens to be exactly full,
          // loadMoreRuns() gets an empty one next and clears moreRuns_.
          moreRuns_ = runs_.size() == kSyncLogPage;
          if (replaceForm) config_ = somtodayFormConfig(record);
        }
        const JSONValue* settings = record.member("somtodayConfig");
        const JSONValue* by = settings && settings->isObject() ? settings->member("syncInProgressBy") : nullptr;
        // A text here marks a sync in progress; a missing value or one of another type means none
        // is running.
        syncActive_ = by && by->isString();
        // The first load sets original_ in either mode, as confirmPending() cannot save Somtoday
        // settings without it.
        if (replaceForm || !original_) original_ = loaded.record;
        if (replaceForm) {
          // react() does not mark the form as changed, so values it fills in during a load are no
          // unsaved edits.
          unsaved_.clear();
          react(before);
        }
        error_.clear();
      });
}

// The form's reactions to a changed value (also one the load brought):
// the discovered schools no longer fit another organisation, environment
// or partner; a discovered eduV id brings its id type.
void SchoolIntegrationModel::react(const JSONValue& before) {
  // A key missing on both sides counts as unchanged.
  const auto changedKey = [&](std::string_view key) { return textAt(before, key) != textAt(config_, key); };
  if (!eduV_) {
    if (changedKey("environment") || changedKey("organizationUuid")) choices_.clear();
    return;
  }
  if (changedKey("partner")) {
    const auto partner = textAt(config_, "partner");
    const auto& list = *partners_.arrayValue();
    const auto found = std::find_if(list.begin(), list.end(),
                                    [&](const JSONValue& p) { return p.string("id") == partner; });
    // The environment follows the partner, as setText() does not take "environment" for eduV; a
    // partner without one gets "test". A partner that is not in the list leaves the environment
    // and the choices as they are.
    if (found != list.end()) {
      config_["environment"] = found->string("environment").value_or("test");
      choices_.clear();
    }
  }
  if (changedKey("orgId")) {
    const auto id = textAt(config_, "orgId");
    // An id without an entry here, such as one typed by hand that no search returned, leaves
    // orgIdType as it was.
    if (const auto type = id ? choiceTypes_.find(*id) : choiceTypes_.end(); type != choiceTypes_.end())
      config_["orgIdType"] = type->second;
  }
}

void SchoolIntegrationModel::write(const std::string& key, JSONValue value) {
  if (busy()) return;
  // The copy has to be taken before the assignment, as react() finds what changed by comparing the
  // two. Writing the same value again still marks the form unsaved.
  const JSONValue before = config_;
  config_[key] = std::move(value);
  unsaved_.change();
  react(before);
  updatePoll();
}

void SchoolIntegrationModel::setText(const QString& key, const QString& value) {
  static const std::set<std::string, std::less<>> somtoday{"environment", "organizationUuid", "vestigingUuid"};
  static const std::set<std::string, std::less<>> eduV{"partner", "orgId", "orgIdType"};
  const std::string name = key.toStdString();
  // Keys outside the system's own set are ignored: "vestigingUuid" on an eduV form changes
  // nothing.
  if (!(eduV_ ? eduV : somtoday).contains(name) || locked()) return;
  write(name, value.toStdString());
}

void SchoolIntegrationModel::setFlag(const QString& key, bool value) {
  const std::string name = key.toStdString();
  // "enabled" can be switched for both systems, even on a locked connection; "filterByOrgId" only
  // for eduV while unlocked. On a Somtoday form "filterByOrgId" therefore returns here.
  if (name != "enabled" && !(eduV_ && name == "filterByOrgId" && !locked())) return;
  write(name, value);
}

void SchoolIntegrationModel::choose(const QString& id) {
  // Accepts only an id among the current choices, which react() may have emptied since the search.
  if (std::none_of(choices_.begin(), choices_.end(), [&](const AdminSchool& c) { return c.id == id.toStdString(); }))
    return;
  if (eduV_ && locked()) return;
  write(eduV_ ? "orgId" : "vestigingUuid", id.toStdString());
}

void SchoolIntegrationModel::discover() {
  if (busy_ || !canDiscover()) return;
  JSONValue payload = JSONValue::object();
  // The search uses the form as it stands, saved or not, and leaves config_ alone until the user
  // picks a result through choose().
  const std::vector<std::string> keys{eduV_ ? "partner" : "organizationUuid", "environment"};
  for (const std::string& key : keys) {
    const JSONValue* value = config_.member(key);
    payload[key] = value ? *value : JSONValue("");
  }
  startStep(
      [school = school_.id, eduV = eduV_, payload](NativeAdminModel& model, std::stop_token stop) {
        return callSyncFunction(model, eduV ? "discoverEduVSchools" : "fetchSomtodayVestigingen", school, payload,
                                stop);
      },
      [this](JSONValue result) {
        choices_ = eduV_ ? eduVChoices(result, choiceTypes_) : somtodayChoices(result);
        error_.clear();
      });
}

void SchoolIntegrationModel::request(const char* somtodayKey, const char* eduVKey) {
  // The text key does double duty: confirmationTitle() shows its text, and confirmPending() looks
  // up the backend function by it. A key without a function is handled there as saving the
  // Somtoday settings.
  pending_ = eduV_ ? eduVKey : somtodayKey;
  confirmation_ = true;
  Q_EMIT changed();
}

void SchoolIntegrationModel::requestSave() {
  if (canSave() && !busy()) request("SOMTODAY.CONFIG.SAVE", "EDUV.SAVE");
}

void SchoolIntegrationModel::requestSync() {
  if (canSync() && !busy()) request("SOMTODAY.SYNC_NOW", "EDUV.SYNC");
}

void SchoolIntegrationModel::requestStop() {
  if (syncRunning() && !busy()) request("SOMTODAY.STATUS.CANCEL_SYNC", "EDUV.STOP");
}

void SchoolIntegrationModel::cancelConfirmation() {
  // pending_ stays set, so confirmationTitle() still gives the same text until the next request
  // replaces it.
  confirmation_ = false;
  Q_EMIT changed();
}

void SchoolIntegrationModel::confirmPending() {
  confirmation_ = false;
  if (!pending_ || busy_) {
    Q_EMIT changed();
    return;
  }
  const auto callable = callableForAction(*pending_);
  const std::string school = school_.id;
  if (!callable) {
    // The settings go into the school record through the model's
    // operation frame, the screen busy meanwhile; its message shows in the
    // administration's bar.
    const bool started =
        original_ &&
        startFramedWhile(
            jobs_, this, model_, busy_,
            [school, values = config_, expected = original_->data,
             notice = texts_.text("SOMTODAY.SETTINGS_SAVED")](NativeAdminModel& admin, std::stop_token stop) {
              saveSomtodaySettings(admin, values, school, expected, notice, stop);
            },
            [this] { Q_EMIT changed(); },
            [this](bool completed) {
              // After a failure the edits stay in the form, still unsaved. After a success the
              // reload fetches the stored record again, so that original_ is up to date for the
              // next save.
              if (completed) unsaved_.clear();
              updatePoll();
              if (completed) load(true);
            });
    if (!started) Q_EMIT changed();
    return;
  }
  JSONValue payload = JSONValue::object();
  if (*callable == "saveEduVConfig") {
    payload["config"] = config_;
    // This is the configuration the form was filled from, not a newer one a poll may have read
    // since.
    payload["expectedConfig"] = savedEduV_ ? *savedEduV_ : JSONValue();
  }
  // The link's action holds the administration's busy flag and passes its
  // guard before and after; a failure shows on this screen.
  startStep(
      [school, name = *callable, payload](NativeAdminModel& model, std::stop_token stop) {
        return runHeld(model, [&] { return callSyncFunction(model, name, school, payload, stop); });
      },
      [this](JSONValue) {
        unsaved_.clear();
        load(true);
      });
}

void SchoolIntegrationModel::selectRun(const QString& id) { loadChanges(id.toStdString(), false); }

void SchoolIntegrationModel::loadMoreChanges() {
  if (selectedRun_ && cursor_) loadChanges(*selectedRun_, true);
}

void SchoolIntegrationModel::loadChanges(const std::string& run, bool append) {
  if (busy_) return;
  // A reload replaces runs_, so the selected run may have left the list while its changes are
  // still on screen; it stays accepted, so that more of them can be loaded.
  if (std::none_of(runs_.begin(), runs_.end(), [&](const AdminManagedRecord& r) { return r.id == run; }) &&
      run != selectedRun_)
    return;
  JSONValue payload = JSONValue::object({{eduV_ ? "runId" : "syncLogId", run}});
  if (append && cursor_) payload["cursor"] = *cursor_;
  startStep(
      [school = school_.id, eduV = eduV_, payload](NativeAdminModel& model, std::stop_token stop) {
        return callSyncFunction(model, eduV ? "getEduVChanges" : "getSomtodaySyncChanges", school, payload, stop);
      },
      [this, run, append](JSONValue result) {
        // The page is taken whole or not at all: one entry that is no object leaves it empty,
        // which shows no changes for a newly selected run and adds none when appending.
        std::vector<JSONValue> page;
        if (const auto* list = result.member("changes"); list && list->isArray() &&
            std::all_of(list->arrayValue()->begin(), list->arrayValue()->end(),
                        [](const JSONValue& c) { return c.isObject(); }))
          page = *list->arrayValue();
        if (append && selectedRun_ == run)
          changes_.insert(changes_.end(), page.begin(), page.end());
        else
          changes_ = std::move(page);
        selectedRun_ = run;
        // Without a "nextCursor" the cursor becomes empty, and loadMoreChanges() does nothing from
        // then on.
        cursor_ = result.string("nextCursor");
      });
}

void SchoolIntegrationModel::loadMoreRuns() {
  // The last run's id marks where the next page begins, so there has to be one. eduV runs come
  // with the state and are not paged.
  if (busy_ || runs_.empty() || eduV_) return;
  startStep(
      [school = school_.id, after = runs_.back().id](NativeAdminModel& model, std::stop_token stop) {
        return loadSyncLogs(model, school, after, stop);
      },
      [this](std::vector<AdminManagedRecord> page) {
        // Runs already listed are skipped, so an overlapping page does not show them twice.
        std::set<std::string> known;
        for (const auto& run : runs_) known.insert(run.id);
        for (auto& run : page)
          if (!known.contains(run.id)) runs_.push_back(run);
        // Counts the page as it arrived, not the runs added: a full page with known runs in it
        // still means there may be more.
        moreRuns_ = page.size() == kSyncLogPage;
      });
}

void SchoolIntegrationModel::close() {
  if (busy()) return;
  // With unsaved edits the screen stays open and waits for confirmLeave() or stay().
  if (!unsaved_.requestLeave()) {
    Q_EMIT changed();
    return;
  }
  Q_EMIT closeRequested();
}

void SchoolIntegrationModel::confirmLeave() {
  // A reading the poll started meanwhile no longer counts.
  steps_.drop();
  // The dropped step's callbacks no longer run, so nothing else would clear the flag.
  busy_ = false;
  unsaved_.clear();
  Q_EMIT changed();
  Q_EMIT closeRequested();
}

void SchoolIntegrationModel::stay() {
  unsaved_.stay();
  Q_EMIT changed();
}

}  // namespace corvane::app::admin
