#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/core/json_value.h"

namespace corvane::app::admin {

// A school location the setup offers for the new tenant's board.
struct NativeSetupSchool {
  std::string id;  // "duoSchoolKey"
  std::string name;
  std::string place;
  friend bool operator==(const NativeSetupSchool&, const NativeSetupSchool&) = default;
};

// The state of one customer's tenant setup run as "manageTenantSetup"
// returns it after every action.
struct NativeTenantSetup {
  std::string id;
  std::string revision;
  std::vector<core::JSONValue> steps;                  // the server's step log
  std::map<std::string, core::JSONValue> operations;  // per wizard step
  std::vector<NativeSetupSchool> schools;
  bool catalogueLoaded = false;
};

// None unless "id" and "revision" are non-empty texts, "steps" a list of
// maps and "operations" a map of maps.
std::optional<NativeTenantSetup> decodeTenantSetup(const core::JSONValue& map);
std::optional<NativeSetupSchool> decodeSetupSchool(const core::JSONValue& map);

// The wizard's eleven steps in their order.
const std::vector<std::string>& tenantSetupSteps();
// The server's id of a wizard step, if it has one.
std::optional<std::string> setupServerStepId(std::string_view step);
// The text key of a step's title.
std::string setupStepTitleKey(std::string_view step);

bool isStepComplete(const NativeTenantSetup& setup, std::string_view step);
// The text values of the step's result ("tenantId", "databaseId", ...).
std::vector<std::string> stepResultValues(const NativeTenantSetup& setup, std::string_view step);
// No operation recorded for it, not complete, none running, and every step
// it needs complete.
bool canRunStep(const NativeTenantSetup& setup, std::string_view step);
// An operation is recorded for the step and it is not complete: its outcome
// is not known, so it is settled through the recovery, never run again.
bool isStepUncertain(const NativeTenantSetup& setup, std::string_view step);
// A Boolean of the step's operation record; false when absent or not one.
bool operationFlag(const NativeTenantSetup& setup, std::string_view step, std::string_view key);

// What the administrator typed for the steps.
struct TenantSetupInputs {
  std::string displayName;
  bool google = false;
  bool microsoft = false;
  bool anonymous = false;
  std::string databaseID;
  bool configConfirmed = false;
  std::string title;
  bool termsAccepted = false;
  std::string boardNumber;
  std::set<std::string> selectedSchools;
  bool includeOffice = true;
};

// The step's inputs are complete; `catalogueLoaded` for the board step.
bool isSetupInputValid(const TenantSetupInputs& inputs, std::string_view step, bool catalogueLoaded);
// The "input" map a run of the step sends.
core::JSONValue setupInput(const TenantSetupInputs& inputs, std::string_view step);

// The recovery of an uncertain operation.
bool needsResourceID(std::string_view step);
bool isValidResourceID(std::string_view text);
// The first text of "tenantId", "projectId", "workspaceId" in the result.
std::string recordedResourceID(const NativeTenantSetup& setup, std::string_view step);
bool canRecover(const NativeTenantSetup& setup, std::string_view step, bool confirmed, std::string_view resourceID);
bool canReleaseForRetry(const NativeTenantSetup& setup, std::string_view step, bool confirmed, bool absent,
                        std::string_view reason);
core::JSONValue recoveryInput(std::string_view step, std::string_view resourceID, const core::JSONValue& originalInput,
                              bool confirmed, bool absent, std::string_view reason);

}  // namespace corvane::app::admin
