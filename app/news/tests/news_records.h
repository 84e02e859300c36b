/*
 * Turns a small struct into the full field map of a news document and commits it; the struct's
 * defaults describe a record the feed shows, so a test names only what should differ.
 */
#pragma once

// Published news records as the content administration writes them into
// "nieuws" of the default database, for the news tests.

#include <cstdint>
#include <string>

#include "corvane/backend/document_database.h"
#include "corvane/backend/document_path.h"
#include "corvane/backend/document_value.h"
#include "corvane/backend/write_batch.h"

namespace corvane::news::testing {

// Tests fill this by position, as in {"update-1", 1, "Update"}, so the order of the members
// matters.
struct NewsRecord {
  std::string id;
  std::int64_t order = 0;
  std::string category = "Nieuws";
  std::string status = "publish";
  std::string env = "production";
  std::string locale = "default";
  std::string schema = "nieuws";
};

// Separate from the writing, so a test can add or replace fields such as "link" before it commits
// the record itself.
inline backend::DocumentData newsRecordData(const NewsRecord& record) {
  using backend::DocumentValue;
  return backend::DocumentData{
      {"_fl_meta_", DocumentValue(DocumentValue::Map{{"env", record.env},
                                                     {"status", record.status},
                                                     {"locale", record.locale},
                                                     {"schema", record.schema}})},
      {"categorie", record.category},
      {"order", record.order},
      {"titel", "Bericht " + record.id},
      {"subtitel", "Over " + record.id},
      {"beschrijving", "Wat er **nieuw** is in " + record.id + "."},
      {"datum", "1 maart 2025"},
  };
}

// Each call is a commit of its own, so records can be added between two page reads.
inline void writeNewsRecord(backend::DocumentDatabase& database, const NewsRecord& record) {
  backend::WriteBatch batch;
  batch.set(backend::DocumentPath::fromSegments({"nieuws", record.id}), newsRecordData(record));
  database.commit(batch);
}

}  // namespace corvane::news::testing
