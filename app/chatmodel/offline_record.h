#pragma once

#include "corvane/agent/runtime/local_document.h"
#include "corvane/backend/document_value.h"

namespace corvane::chatmodel {

// An offline chat or message document in the shape of a cloud record, so one
// reader serves both: a date becomes a timestamp, the null marker null.
backend::DocumentValue recordValue(const agent::LocalValue& value);
backend::DocumentData recordData(const agent::LocalDocument& document);

}  // namespace corvane::chatmodel
