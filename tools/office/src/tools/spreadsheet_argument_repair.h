#pragma once

#include "corvane/core/json_value.h"

// The spreadsheet tools' part of the argument repair; each works on the
// argument object in place and never fails.
namespace corvane::office::repair {

void repairCreateSpreadsheet(core::JSONValue::Object& arguments);
void repairEditSpreadsheet(core::JSONValue::Object& arguments);
void repairQueryArguments(core::JSONValue::Object& arguments);
// "charts" (or "chart"), "formats" and "layout" as lists, each chart in the
// chart reader's terms.
void repairChartArguments(core::JSONValue::Object& arguments);

}  // namespace corvane::office::repair
