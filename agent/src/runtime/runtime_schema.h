#pragma once

#include <string>

namespace corvane::agent::detail {

// Version 1 of the runtime database: its 20 tables and 7 indexes.
const std::string& runtimeSchemaV1();
// Indexes the store's per-step reads need beyond version 1; created with
// IF NOT EXISTS on every open, so files made by the plain version 1 script
// get them too without a schema version of their own.
const std::string& runtimeQueryIndexes();
// Version 2: the items (messages, virtual files) checkpoints name by key,
// stored as runs of consecutive keys, one row per save (earlier files' rows
// of one item each move into it).
const std::string& runtimeSchemaV2();
// Version 3: a save's new items in its own checkpoint row, and a thread's
// checkpoints ordered by the key each row takes (see the script).
const std::string& runtimeSchemaV3();

// Makes the process's order of project names (its ICU collator loads the
// collation data, a millisecond or more) ahead of the first listing.
void prepareNameOrder();

}  // namespace corvane::agent::detail
