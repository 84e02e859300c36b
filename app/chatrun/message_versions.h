#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chatmodel/chat_message.h"
#include "chatmodel/message_version.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/document_value.h"

namespace corvane::chatrun {

// A message keeps at most this many earlier answers in "versies".
inline constexpr std::size_t kVersionLimit = 10;

// The "versies" entry of a message's current answer, or none when that
// answer is not worth keeping: not finished ("afgerond", "gestopt",
// "feedback") or empty. An answer with the same text as an earlier one is
// kept too: each answer the model gave is a version of its own.
std::optional<backend::DocumentData> versionEntry(const chatmodel::ChatMessage& message, std::int64_t nowMillis);

// `stored` (the record's "versies"; anything but a list of maps counts as
// empty) with `entry` appended, the oldest dropped beyond the limit.
backend::DocumentValue::Array appendedVersions(const backend::DocumentValue* stored, backend::DocumentData entry);

// Appends `entry` to the "versies" of the message record at `path`, read and
// written in one transaction: two writers at once both keep their entry.
// A record that is gone gets nothing; a failed read writes nothing and its
// error is passed on.
void archiveVersionInDatabase(backend::DocumentDatabase& database, const backend::DocumentPath& path,
                              backend::DocumentData entry, backend::TransactionOptions options = {});

// `stored` (the record's "versies"; anything but a list of maps counts as
// empty) without the entry of that id.
backend::DocumentValue::Array withoutVersion(const backend::DocumentValue* stored, const std::string& versionId);

// The fields that make `version` the message's current answer again.
backend::DocumentData versionSwitchFields(const chatmodel::MessageVersion& version);

}  // namespace corvane::chatrun
