#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

#include "corvane/backend/backend.h"
#include "corvane/backend/document_database.h"
#include "corvane/backend/query.h"
#include "corvane/core/clock.h"
#include "corvane/foundation/record_fields.h"
#include "corvane/foundation/signed_in_context.h"

namespace corvane::foundation {

// Reads and writes content records of one user in one tenant in the CMS
// layout: the caller's fields plus a "_fl_meta_" map saying who made the
// record and when, for which tenant and collection, and whether it is live.
// Records of the tenant schemas live in the tenant's own database, the rest
// in the default one. New records get their expiry date ("vervaltOp") from
// the tenant's "dataRetentie" record, read once per instance.
//
// Cheap to make; one per user and tenant, never shared between users. Every
// call blocks on the database (call from a worker thread) and passes the
// database's BackendError on unchanged; invalid ids, schemas, uids and
// tenant keys are refused with FoundationError(invalidIdentifier) first.
class FlamelinkStore {
 public:
  static constexpr std::string_view kStatusPublished = "publish";
  static constexpr std::string_view kStatusWithdrawn = "review";
  static constexpr std::string_view kDefaultTenant = "default";

  // `backend` and `clock` must outlive the store. Throws
  // FoundationError(invalidIdentifier) for a uid or tenant key that is not a
  // safe identifier.
  FlamelinkStore(backend::Backend& backend, std::string uid, std::string tenant,
                 core::Clock& clock = core::Clock::system());
  FlamelinkStore(backend::Backend& backend, const SignedInContext& context,
                 core::Clock& clock = core::Clock::system());

  const std::string& uid() const noexcept { return uid_; }
  const std::string& tenant() const noexcept { return tenant_; }

  // The 18 schemas kept in the tenant's own database.
  static const std::set<std::string, std::less<>>& tenantCollections();

  // The database a schema lives in; also for callers that read or write
  // without the store, so they reach the same database.
  backend::DocumentDatabase& database(std::string_view schema) const;

  // The live records of a schema for this tenant; callers narrow it further.
  backend::Query query(std::string_view schema) const;

  // Writes a new record, replacing any document with that id.
  void create(std::string_view schema, std::string_view id, const RecordFields& fields,
              std::string_view status = kStatusPublished, std::stop_token stop = {});
  // Merges fields and metadata into the record, creating it when missing.
  void upsert(std::string_view schema, std::string_view id, const RecordFields& fields,
              std::string_view status = kStatusPublished, std::stop_token stop = {});
  // Changes fields of an existing record; BackendError(notFound) when there
  // is none.
  void update(std::string_view schema, std::string_view id, const RecordFields& fields,
              std::string_view status, std::stop_token stop = {});
  // In one atomic batch: creates record `id` and merges `otherFields` into
  // record `otherId` of the same schema.
  void createAndUpsert(std::string_view schema, std::string_view id, const RecordFields& fields,
                       std::string_view otherId, const RecordFields& otherFields, std::stop_token stop = {});

  // The expiry date of a record of `schema` made now; none when the tenant
  // keeps such records without limit or its retention record is unreadable.
  std::optional<backend::Timestamp> retentionExpiry(std::string_view schema, std::stop_token stop = {});

  // The expiry of a "retentie" value, in the local calendar and time zone:
  // "summer" is 00:00 on the next 1 August; a whole number of months (an
  // integer, an integral double, or a decimal text with an optional sign) is
  // that many calendar months after `now`. Anything else, and any date
  // outside the years 1 to 9999 that documents can hold, gives none.
  static std::optional<backend::Timestamp> expiryDate(const backend::DocumentValue& retention,
                                                      core::Clock::SystemTime now);

  // The ten-key metadata map of a record this store builds.
  backend::DocumentData cmsMeta(std::string_view schema, std::string_view id, std::string_view status) const;

 private:
  static backend::CollectionPath collectionPath(std::string_view schema);
  backend::DocumentPath recordPath(std::string_view schema, std::string_view id) const;
  // The merged metadata for an upsert of `path`, or none when the stored
  // record could not be read.
  std::optional<backend::DocumentData> mergedMeta(backend::DocumentDatabase& db, const backend::DocumentPath& path,
                                                  std::string_view schema, std::string_view status,
                                                  const RecordFields& fields, std::stop_token stop) const;
  backend::DocumentData newRecord(std::string_view schema, std::string_view id, const RecordFields& fields,
                                  std::string_view status, bool lookUpExpiry, std::stop_token stop);

  backend::Backend& backend_;
  std::string uid_;
  std::string tenant_;
  core::Clock& clock_;
  std::mutex cacheMutex_;
  std::optional<backend::DocumentData> retentionCache_;
};

}  // namespace corvane::foundation
