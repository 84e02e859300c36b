/*
 * Takes one chosen customer through the tenant setup, each action being a call to the backend.
 * Every action passes through call(), which runs it as a job and hands an Outcome to a callback;
 * the callback updates state_, clears its loading flag and emits the change signals. The step rows
 * are derived from state_, the inputs and the flags whenever they are read, so nothing about a row
 * is stored. Choosing a customer must come first, since it resets the inputs and reads the state
 * that running, loading schools and recovering depend on. The wizard's own calls hold loading_,
 * those of the recovery hold recoveryLoading_.
 */
#include "admin/tenants/tenant_setup_model.h"

#include <algorithm>

#include "admin/model/admin_operation_frame.h"
#include "admin/model/native_tenant_model.h"
#include "admin/shell/admin_texts.h"
#include "corvane/foundation/file_failure.h"
#include "ui/qt_conversions.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// The most schools one board step takes.
constexpr std::size_t kMaxSchools = 300;

}  // namespace

TenantSetupModel::TenantSetupModel(NativeTenantModel& model, NativeAdminModel& admin, const AdminTexts& texts,
                                   QObject* parent)
    : AdminScreenState(parent), model_(model), admin_(admin), texts_(texts) {}

TenantSetupModel::~TenantSetupModel() = default;

QString TenantSetupModel::text(const std::string& key) const { return toQString(texts_.text(key)); }

// Loading the customer list does not count as busy, so a customer can be chosen while the list is
// being read again.
bool TenantSetupModel::busy() const { return loading_ || recoveryLoading_ || admin_.busy(); }

QVariantList TenantSetupModel::customers() const {
  QVariantList out;
  for (const auto& customer : customers_) out.push_back(QVariantMap{{"id", toQString(customer.id)}, {"name", toQString(customer.name)}});
  return out;
}

// One load at a time, held by customersLoading_. A failure sets customersError_ and leaves the
// customers of the last good load in place.
void TenantSetupModel::loadCustomers() {
  if (customersLoading_) return;
  customersLoading_ = true;
  customersError_.clear();
  Q_EMIT changed();
  Q_EMIT stepsChanged();
  // The job captures the model's address instead of `this`, so it touches no member of the wizard;
  // members change in the two callbacks.
  NativeTenantModel* model = &model_;
  jobs_.run(
      this, [model](std::stop_token stop) { return model->loadCustomers(NativeTenantRecord{}, stop); },
      [this](std::vector<AdminSchool> customers) {
        customers_ = std::move(customers);
        customersLoading_ = false;
        Q_EMIT changed();
  Q_EMIT stepsChanged();
      },
      [this](std::exception_ptr failure) {
        customersError_ = toQString(foundation::nativeErrorMessage(failure));
        customersLoading_ = false;
        Q_EMIT changed();
  Q_EMIT stepsChanged();
      });
}

void TenantSetupModel::chooseCustomer(const QString& id) {
  if (id.isEmpty() || busy()) return;
  const auto found = std::find_if(customers_.begin(), customers_.end(),
                                  [&](const AdminSchool& c) { return c.id == id.toStdString(); });
  // An id that is not in the list is still accepted and doubles as the name: an unlisted "s1"
  // becomes the customer "s1" named "s1", and "s1" is then preset as display name and title.
  customer_ = found != customers_.end() ? *found : AdminSchool{id.toStdString(), id.toStdString()};
  // Makes results for the previous customer stale. The busy() check above has to come first:
  // call() never runs `finish` for a stale result, so a loading flag set by a call still under way
  // would stay set.
  loads_.drop();
  state_.reset();
  error_.clear();
  // Nothing typed for one customer carries over to the next; the display name and the title are
  // preset with the customer's name.
  inputs_ = {};
  inputs_.displayName = customer_.name;
  inputs_.title = customer_.name;
  recoveryStep_.clear();
  inspect();
}

// Refused while busy for the same reason as in chooseCustomer(): dropping the load of a running
// call would leave its flag set. The inputs stay until the next customer is chosen, which resets
// them.
void TenantSetupModel::leaveCustomer() {
  if (busy()) return;
  loads_.drop();
  customer_ = {};
  state_.reset();
  error_.clear();
  recoveryStep_.clear();
  Q_EMIT changed();
  Q_EMIT stepsChanged();
}

// Everything the job needs is copied here, before it starts. The job answers with an Outcome even
// when the backend call throws a standard exception, so `finish` handles success and failure in
// one place. The caller sets its loading flag before the call and clears it in `finish`.
void TenantSetupModel::call(const std::string& action, bool withState, JSONValue input, bool inspectAfterFailure,
                            std::function<void(Outcome)> finish) {
  NativeTenantModel* model = &model_;
  NativeAdminModel* admin = &admin_;
  const std::string customer = customer_.id;
  // The revision of the state on screen at this moment. Without `withState`, or with no state read
  // yet, none is sent.
  const std::optional<std::string> revision =
      withState && state_ ? std::optional<std::string>(state_->revision) : std::nullopt;
  // Takes the current load number without starting a new one, so the result counts until a
  // customer is chosen or left.
  const int load = loads_.latest();
  jobs_.run(
      this,
      [model, admin, customer, action, revision, input, inspectAfterFailure](std::stop_token stop) {
        // Each call in the administration's held frame.
        const auto manage = [&](const std::string& what, const std::optional<std::string>& based, const JSONValue& with) {
          return runHeld(*admin, [&] { return model->manageTenantSetup(customer, what, based, with, stop); });
        };
        // An answer that does not decode is thrown as a failure. Inside the try below it is
        // therefore treated like a failed call, and `done` stays false.
        const auto decode = [&](const JSONValue& answer) {
          auto state = decodeTenantSetup(answer);
          if (!state) throw unavailable("the setup answer is not a setup state");
          return *state;
        };
        Outcome outcome;
        try {
          outcome.state = decode(manage(action, revision, input));
          outcome.done = true;
        } catch (const std::exception& failure) {
          outcome.error = foundation::nativeErrorMessage(failure);
          if (inspectAfterFailure) {
            // What the backend recorded, so that the next attempt knows it.
            try {
              // Names no revision, because the one held may be outdated after the failed action.
              // If this read fails too, its own message is swallowed: `error` keeps the reason of
              // the action, and `state` stays empty.
              outcome.state = decode(manage("inspect", std::nullopt, JSONValue::object()));
            } catch (const std::exception&) {
              outcome.state.reset();
            }
          }
        }
        return outcome;
      },
      [this, load, finish](Outcome outcome) {
        // A stale result is dropped without calling `finish`, so it can neither write its state
        // over another customer's nor clear that customer's flags.
        if (!loads_.current(load)) return;
        finish(std::move(outcome));
      },
      [this, load, finish](std::exception_ptr failure) {
        if (!loads_.current(load)) return;
        Outcome outcome;
        outcome.error = foundation::nativeErrorMessage(failure);
        finish(std::move(outcome));
      });
}

// Does nothing without a customer or while a wizard call runs. It sends no revision, so it also
// works when state_ is empty, such as right after choosing a customer or after a run whose state
// could not be read back.
void TenantSetupModel::inspect() {
  if (!hasCustomer() || loading_) return;
  loading_ = true;
  error_.clear();
  Q_EMIT changed();
  Q_EMIT stepsChanged();
  call("inspect", false, JSONValue::object(), false, [this](Outcome outcome) {
    if (outcome.state) state_ = std::move(outcome.state);  // a failed read keeps the last state
    if (outcome.error) error_ = toQString(*outcome.error);
    loading_ = false;
    Q_EMIT changed();
  Q_EMIT stepsChanged();
  });
}

void TenantSetupModel::run(const QString& stepText) {
  const std::string step = stepText.toStdString();
  // Checked again here, whatever the view had enabled. A step with a recorded but incomplete
  // operation fails canRunStep(), which keeps an uncertain step from being run twice.
  if (loading_ || !state_ || !canRunStep(*state_, step) || !isSetupInputValid(inputs_, step, state_->catalogueLoaded))
    return;
  loading_ = true;
  error_.clear();
  Q_EMIT changed();
  Q_EMIT stepsChanged();
  call(step, true, setupInput(inputs_, step), true, [this](Outcome outcome) {
    if (outcome.done) {
      state_ = std::move(outcome.state);
    } else {
      // The state the backend holds now, or none when it could not be read.
      state_ = std::move(outcome.state);
      error_ = toQString(outcome.error.value_or(""));
    }
    loading_ = false;
    Q_EMIT changed();
  Q_EMIT stepsChanged();
  });
}

void TenantSetupModel::loadBoardSchools() {
  if (loading_ || !state_) return;
  loading_ = true;
  error_.clear();
  Q_EMIT changed();
  Q_EMIT stepsChanged();
  // No read after a failure: the state held so far stays, and only the error is shown.
  call("board-schools", true, JSONValue::object(), false, [this](Outcome outcome) {
    if (outcome.done) {
      state_ = std::move(outcome.state);
      // The answer brings a new list of schools, and ids picked from the old one might not be in
      // it.
      inputs_.selectedSchools.clear();
    } else {
      error_ = toQString(outcome.error.value_or(""));
    }
    loading_ = false;
    Q_EMIT changed();
  Q_EMIT stepsChanged();
  });
}

QVariantList TenantSetupModel::steps() const {
  QVariantList out;
  if (!state_) return out;
  // Read once for the whole list, so that all rows agree on whether they are enabled.
  const bool idle = !busy();
  for (const auto& step : tenantSetupSteps()) {
    const bool complete = isStepComplete(*state_, step);
    // Complete wins over uncertain. A step with no recorded operation is open, one with a record
    // that is not complete is uncertain.
    const bool uncertain = !complete && isStepUncertain(*state_, step);
    const bool runnable = canRunStep(*state_, step);
    QVariantList results;
    for (const auto& value : stepResultValues(*state_, step)) results.push_back(toQString(value));
    bool recordedInput = false;
    if (uncertain) {
      // An uncertain step has an operation recorded, so at() finds it. An empty "input" map counts
      // as not recorded, and the form then shows to have the inputs entered again.
      const auto& record = state_->operations.at(step);
      const auto* input = record.member("input");
      recordedInput = input && input->isObject() && !input->objectValue()->empty();
    }
    // The count comes first because at() throws for a step without a record, which is the normal
    // case for an open one.
    const auto* record = state_->operations.count(step) ? &state_->operations.at(step) : nullptr;
    const auto* keyConfigured = record ? record->member("keyConfigured") : nullptr;
    // For example, an uncertain step without recorded inputs shows its form, enabled when idle,
    // but has "canRun" false: its inputs serve the recovery, not another run.
    out.push_back(QVariantMap{
        {"id", toQString(step)},
        {"title", text(setupStepTitleKey(step))},
        {"state", complete ? QStringLiteral("complete") : uncertain ? QStringLiteral("uncertain") : QStringLiteral("open")},
        {"results", results},
        {"keyNote", complete && step == "openai" && keyConfigured && keyConfigured->isBool() &&
                        !*keyConfigured->boolValue()},
        // The form shows for an open step, and for an uncertain one whose
        // inputs the backend did not record.
        {"showsForm", !complete && (!uncertain || !recordedInput)},
        {"formEnabled", idle && (uncertain || runnable)},
        {"canRun", idle && runnable},  // and its inputs complete: validSteps
    });
  }
  return out;
}

// Kept apart from steps() so that typing, which emits changed() alone, updates the validity
// without rebuilding the step rows. Before a state is read, the catalogue counts as not loaded.
QVariantMap TenantSetupModel::validSteps() const {
  QVariantMap out;
  for (const auto& step : tenantSetupSteps())
    out.insert(toQString(step), isSetupInputValid(inputs_, step, state_ && state_->catalogueLoaded));
  return out;
}

QVariantMap TenantSetupModel::inputs() const {
  QVariantList selected;
  for (const auto& id : inputs_.selectedSchools) selected.push_back(toQString(id));
  return {{"displayName", toQString(inputs_.displayName)}, {"google", inputs_.google},
          {"microsoft", inputs_.microsoft},        {"anonymous", inputs_.anonymous},
          {"databaseID", toQString(inputs_.databaseID)},   {"configConfirmed", inputs_.configConfirmed},
          {"title", toQString(inputs_.title)},             {"termsAccepted", inputs_.termsAccepted},
          {"boardNumber", toQString(inputs_.boardNumber)}, {"includeOffice", inputs_.includeOffice},
          {"selectedCount", static_cast<int>(inputs_.selectedSchools.size())}};
}

void TenantSetupModel::setInput(const QString& key, const QVariant& value) {
  const std::string k = key.toStdString();
  const std::string text = value.toString().toStdString();
  // The keys match those inputs() hands out. An unknown key returns before the signal; the chosen
  // schools have their own setter.
  if (k == "displayName") inputs_.displayName = text;
  else if (k == "google") inputs_.google = value.toBool();
  else if (k == "microsoft") inputs_.microsoft = value.toBool();
  else if (k == "anonymous") inputs_.anonymous = value.toBool();
  else if (k == "databaseID") inputs_.databaseID = text;
  else if (k == "configConfirmed") inputs_.configConfirmed = value.toBool();
  else if (k == "title") inputs_.title = text;
  else if (k == "termsAccepted") inputs_.termsAccepted = value.toBool();
  else if (k == "boardNumber") inputs_.boardNumber = text;
  else if (k == "includeOffice") inputs_.includeOffice = value.toBool();
  else return;
  Q_EMIT changed();
}

QVariantList TenantSetupModel::schools() const {
  QVariantList out;
  if (!state_) return out;
  // At the limit the unselected schools are disabled while the selected ones stay enabled. With
  // 300 chosen, one must be deselected before another can be picked.
  const bool full = inputs_.selectedSchools.size() >= kMaxSchools;
  for (const auto& school : state_->schools) {
    const bool selected = inputs_.selectedSchools.contains(school.id);
    out.push_back(QVariantMap{{"id", toQString(school.id)},
                              {"name", toQString(school.name)},
                              {"place", toQString(school.place)},
                              {"selected", selected},
                              {"enabled", selected || !full}});
  }
  return out;
}

void TenantSetupModel::setSchoolSelected(const QString& id, bool selected) {
  if (!state_) return;
  const std::string key = id.toStdString();
  // Ids that the current state does not offer are ignored, so the selection stays within the
  // loaded schools.
  if (std::none_of(state_->schools.begin(), state_->schools.end(), [&](const NativeSetupSchool& s) { return s.id == key; }))
    return;
  // Selecting a school that is already chosen passes even at the limit, since inserting it into
  // the set changes nothing.
  if (selected && !inputs_.selectedSchools.contains(key) && inputs_.selectedSchools.size() >= kMaxSchools) return;
  if (selected)
    inputs_.selectedSchools.insert(key);
  else
    inputs_.selectedSchools.erase(key);
  Q_EMIT changed();
  Q_EMIT stepsChanged();
}

void TenantSetupModel::openRecovery(const QString& step) {
  if (!state_ || busy() || !isStepUncertain(*state_, step.toStdString())) return;
  recoveryStep_ = step.toStdString();
  // A snapshot of the inputs as they are at opening. Edits to the wizard's form made afterwards do
  // not reach this recovery.
  recoveryOriginal_ = setupInput(inputs_, recoveryStep_);
  // Starts from the id the backend recorded, if any; the administrator can overwrite it through
  // setRecoveryValue().
  resourceID_ = recordedResourceID(*state_, recoveryStep_);
  confirmed_ = false;
  absent_ = false;
  reason_.clear();
  recoveryError_.clear();
  Q_EMIT changed();
  Q_EMIT stepsChanged();
}

// Clearing the step is what closes the recovery. Refused during a call, so that its outcome still
// has a recovery to show in.
void TenantSetupModel::closeRecovery() {
  if (recoveryLoading_ || admin_.busy()) return;
  recoveryStep_.clear();
  Q_EMIT changed();
  Q_EMIT stepsChanged();
}

QVariantMap TenantSetupModel::recovery() const {
  // An empty map means that no recovery is open. The same holds when a failed run has left no
  // state.
  if (recoveryStep_.empty() || !state_) return {};
  return {{"step", toQString(recoveryStep_)},
          {"title", text(setupStepTitleKey(recoveryStep_))},
          {"recoverable", operationFlag(*state_, recoveryStep_, "recoverable")},
          {"hasReceipt", operationFlag(*state_, recoveryStep_, "hasReceipt")},
          {"needsResource", needsResourceID(recoveryStep_)},
          {"resourceID", toQString(resourceID_)},
          {"confirmed", confirmed_},
          {"absent", absent_},
          {"reason", toQString(reason_)},
          {"loading", recoveryLoading_},
          {"error", recoveryError_},
          {"canRecover", !busy() && canRecover(*state_, recoveryStep_, confirmed_, resourceID_)},
          {"canRelease", !busy() && canReleaseForRetry(*state_, recoveryStep_, confirmed_, absent_, reason_)}};
}

void TenantSetupModel::setRecoveryValue(const QString& key, const QVariant& value) {
  // Values are frozen while a call runs, so what is on screen matches what was sent.
  if (recoveryStep_.empty() || recoveryLoading_) return;
  if (key == "resourceID") resourceID_ = value.toString().toStdString();
  else if (key == "confirmed") confirmed_ = value.toBool();
  else if (key == "absent") absent_ = value.toBool();
  else if (key == "reason") reason_ = value.toString().toStdString();
  else return;
  Q_EMIT changed();
  Q_EMIT stepsChanged();
}

// Reads the state anew without leaving the recovery. What was entered stays, and "canRecover" and
// "canRelease" are judged against the new state.
void TenantSetupModel::inspectRecovery() {
  if (recoveryStep_.empty() || recoveryLoading_) return;
  recoveryLoading_ = true;
  Q_EMIT changed();
  Q_EMIT stepsChanged();
  call("inspect", false, JSONValue::object(), false, [this](Outcome outcome) {
    if (outcome.state) {
      state_ = std::move(outcome.state);
      recoveryError_.clear();
    } else {
      recoveryError_ = toQString(outcome.error.value_or(""));
    }
    recoveryLoading_ = false;
    Q_EMIT changed();
  Q_EMIT stepsChanged();
  });
}

void TenantSetupModel::recover(bool retry) {
  if (recoveryStep_.empty() || recoveryLoading_ || !state_) return;
  // The two ways out have their own conditions: releasing for a retry looks at `absent_` and the
  // reason, recovering at the resource id. Both require a look at the confirmation.
  if (retry ? !canReleaseForRetry(*state_, recoveryStep_, confirmed_, absent_, reason_)
            : !canRecover(*state_, recoveryStep_, confirmed_, resourceID_))
    return;
  recoveryLoading_ = true;
  Q_EMIT changed();
  Q_EMIT stepsChanged();
  const JSONValue input = recoveryInput(recoveryStep_, resourceID_, recoveryOriginal_, confirmed_, absent_, reason_);
  // Both actions send the revision and read the state again after a failure, since the backend may
  // have recorded part of the work.
  call(retry ? "release-retry" : "recover", true, input, true, [this](Outcome outcome) {
    recoveryLoading_ = false;
    if (outcome.state) state_ = std::move(outcome.state);  // a failed re-read keeps the last state
    // Success closes the recovery, and the step's row then follows from the state just taken over.
    if (outcome.done) {
      recoveryStep_.clear();
      recoveryError_.clear();
    } else {
      recoveryError_ = toQString(outcome.error.value_or(""));  // what was entered stays
    }
    Q_EMIT changed();
  Q_EMIT stepsChanged();
  });
}

}  // namespace corvane::app::admin
