#pragma once

// What a write may hold, and what it makes of a stored document: the
// service's limits on field names, values and nesting, a document's storage
// size as the service counts it, and the fields a commit leaves. Internal to
// the embedded backend's document database.

#include <cstddef>
#include <string>
#include <vector>

#include "corvane/backend/document_path.h"
#include "corvane/backend/document_value.h"
#include "corvane/backend/backend_error.h"
#include "corvane/backend/write_batch.h"

namespace corvane::backend::local {

// Throws BackendError invalidArgument with `message`.
[[noreturn]] void invalid(const std::string& message);

// `text` as an error message may quote it: itself when valid UTF-8 and
// short, else its size.
std::string shown(const std::string& text);

// Throws invalidArgument for the first write the service would refuse: an
// empty, reserved or too long field name, a value nested over 20 levels, an
// array in an array, a server timestamp inside an array, text that is not
// UTF-8, a geo point off the globe, a reference that names no document.
void checkWrites(const std::vector<Write>& writes);

// The document's storage size as the service counts it: its name, its field
// names and values, plus 32 bytes.
std::size_t documentSize(const DocumentPath& path, const DocumentData& data);

// Every server-time marker in `data`, at any depth, becomes `commitTime`.
void resolveServerTimestamps(DocumentData& data, const Timestamp& commitTime);

// A reference without a database name names the default one, as the
// service stores it; at any depth of `value`.
void nameReferenceDatabases(DocumentValue& value);

// The fields `write` (a set, update or create) leaves in the document
// stored as `stored` (null: missing), as a commit writes them: maps merged,
// field paths at any depth, transforms applied; server-time markers stay
// markers. The access rules judge a write by it.
DocumentData writtenDocument(const Write& write, const DocumentData* stored);

}  // namespace corvane::backend::local
