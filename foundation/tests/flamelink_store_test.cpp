// The record store against both backends: the CMS layout of every write, the
// database of each schema, retention dates and the refusal of bad names.

#include <gtest/gtest.h>

#include <ctime>

#include "corvane/backend/backend_error.h"
#include "corvane/core/clock.h"
#include "corvane/foundation/flamelink_store.h"
#include "corvane/foundation/foundation_error.h"
#include "record_test_backends.h"

namespace corvane::foundation::testing {
namespace {

using backend::BackendError;
using backend::BackendErrorCode;
using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentValue;
using backend::Timestamp;

// Six calendar months after `now` in the local calendar, worked out here
// without the store.
Timestamp sixMonthsAfter(core::Clock::SystemTime now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // The month may pass 11, and mktime carries it into the next year: month 9 plus 6 is 15, which
  // becomes month 3 one year later. A day that the target month lacks rolls into the following
  // month.
  local.tm_mon += 6;
  // Lets mktime work out daylight saving for the new date. Keeping the flag of the starting date
  // would move the result by an hour where the clocks change in between.
  local.tm_isdst = -1;
  return Timestamp{static_cast<std::int64_t>(std::mktime(&local)), 0};
}

// Forwards everything to another database except that reads fail.
class UnreadableDatabase final : public backend::DocumentDatabase {
 public:
  // Only a reference is kept, so the wrapped database must outlive this object.
  explicit UnreadableDatabase(backend::DocumentDatabase& inner) : inner_(inner) {}
  const std::string& name() const noexcept override { return inner_.name(); }
  // Just the direct read fails. Queries, commits and transactions still reach the real database,
  // which lets a test see what the store writes after a read has failed.
  backend::DocumentSnapshot get(const DocumentPath&, backend::Source, std::stop_token) override {
    throw BackendError(BackendErrorCode::unavailable, "offline");
  }
  backend::QuerySnapshot query(const backend::Query& q, backend::Source s, std::stop_token stop) override {
    return inner_.query(q, s, stop);
  }
  std::int64_t count(const backend::Query& q, std::stop_token stop) override { return inner_.count(q, stop); }
  backend::CommitResult commit(const backend::WriteBatch& batch, std::stop_token stop) override {
    return inner_.commit(batch, stop);
  }
  // The body runs in a transaction of the inner database, so reads made inside it do not hit the
  // failing get.
  backend::CommitResult runTransaction(const std::function<void(backend::Transaction&)>& body,
                                       backend::TransactionOptions options, std::stop_token stop) override {
    return inner_.runTransaction(body, options, stop);
  }
  backend::ListenerRegistration listenDocument(const DocumentPath& path, backend::DocumentListener on,
                                               backend::ListenErrorHandler err) override {
    return inner_.listenDocument(path, std::move(on), std::move(err));
  }
  backend::ListenerRegistration listenQuery(const backend::Query& q, backend::QueryListener on,
                                            backend::ListenErrorHandler err) override {
    return inner_.listenQuery(q, std::move(on), std::move(err));
  }

 private:
  backend::DocumentDatabase& inner_;
};

// Every database name reaches the one tenant database the test reads.
class UnreadableBackend final : public backend::Backend {
 public:
  // Looks up the tenant database once and wraps it; both the inner backend and that database must
  // outlive this object.
  explicit UnreadableBackend(backend::Backend& inner) : inner_(inner), db_(inner.database(kTenant)) {}
  std::string_view kind() const noexcept override { return inner_.kind(); }
  backend::DocumentDatabase& database(std::string_view) override { return db_; }
  backend::Auth& auth() override { return inner_.auth(); }
  backend::Functions& functions(std::string_view region) override { return inner_.functions(region); }
  backend::ObjectStorage& storage() override { return inner_.storage(); }

 private:
  backend::Backend& inner_;
  UnreadableDatabase db_;
};

class FlamelinkStoreTest : public ::testing::TestWithParam<StoreBackendKind> {
 protected:
  void SetUp() override { store_backend_ = GetParam().make(folder_.path()); }
  // Lets go of the backend while folder_ still exists.
  void TearDown() override { store_backend_.reset(); }

  backend::Backend& backend() { return store_backend_->backend(); }
  // Each call makes a new store with an empty retention cache. A test about caching must keep one
  // store in a variable, and a test that wants fresh retention calls this again.
  FlamelinkStore store(const std::string& tenant = kTenant) { return FlamelinkStore(backend(), kUid, tenant, clock_); }
  // A missing document is recorded as a failure and gives empty data, so the caller never unwraps
  // an empty optional.
  DocumentData read(const std::string& database, const std::string& path) {
    const auto snapshot = backend().database(database).get(DocumentPath(path));
    EXPECT_TRUE(snapshot.exists()) << path;
    return snapshot.data.value_or(DocumentData{});
  }
  bool exists(const std::string& database, const std::string& path) {
    return backend().database(database).get(DocumentPath(path)).exists();
  }
  // Goes through a temporary store of its own, so seeding leaves the cache of the store under test
  // untouched.
  void seedRetention(DocumentValue::Array entries) {
    store().create("dataRetentie", "retentie-1", {{"bewaartermijn", DocumentValue(std::move(entries))}});
  }
  // One line of the retention record. The retention is any document value, because tests pass a
  // number of months as well as a word such as "summer".
  static DocumentValue entry(const char* collection, DocumentValue retention) {
    return DocumentValue(DocumentValue::Map{{"collectie", collection}, {"retentie", std::move(retention)}});
  }
  // A stored record whose metadata differs from anything the store builds.
  void seedForeignRecord(const std::string& path) {
    // Values such as env "staging" and schemaType "single" differ from the "production" and
    // "collection" that create writes, so finding them after a write shows that they were kept and
    // not rebuilt. customKey stands for keys the store does not know.
    DocumentData meta{{"createdBy", "someone-else"}, {"createdDate", Timestamp{1'000, 0}},
                      {"lastModifiedDate", Timestamp{1'000, 0}}, {"env", "staging"}, {"locale", "elsewhere"},
                      {"schema", "old"}, {"schemaType", "single"}, {"status", "publish"}, {"docId", "d-old"},
                      {"fl_id", "f-old"}, {"customKey", "kept"}};
    // Written past the store, since create would put its own metadata in place of this.
    backend().database(kTenant).commit(
        backend::WriteBatch().set(DocumentPath(path), {{"_fl_meta_", meta}, {"body", "old"}, {"other", 1}}));
  }

  // A fixed time, so expiry dates can be compared exactly.
  core::ManualClock clock_{core::Clock::SystemTime{std::chrono::seconds{1'715'000'000}}};
  ScratchFolder folder_;
  std::unique_ptr<StoreBackend> store_backend_;
};

// Returns a reference into the record, or to a shared empty map when there is no metadata. The
// record must outlive the reference: metaOf(read(...)) is fine within one expression, but storing
// its result would leave it dangling.
const DocumentData& metaOf(const DocumentData& record) {
  static const DocumentData kNone;
  const auto it = record.find("_fl_meta_");
  return it != record.end() && it->second.mapValue() ? *it->second.mapValue() : kNone;
}

TEST_P(FlamelinkStoreTest, CreateOfChatWritesIdMigrationMetadataAndExpiry) {
  // Must come before the first create that needs an expiry, because a store reads the retention
  // once and keeps the result.
  seedRetention({entry("chats", 6)});
  auto chats = store();
  // The caller's "id" has to lose against the record's own ID.
  chats.create("chats", "chat-1", {{"titel", "Hallo"}, {"id", "overwritten"}});

  const auto record = read(kTenant, "chats/chat-1");
  EXPECT_EQ(record.at("id"), DocumentValue("chat-1"));
  EXPECT_EQ(record.at("titel"), DocumentValue("Hallo"));
  EXPECT_EQ(record.at("chatberichtAttachmentMigrationVersion"), DocumentValue(1));
  EXPECT_EQ(record.at("vervaltOp"), DocumentValue(sixMonthsAfter(clock_.now())));
  const auto& meta = metaOf(record);
  // Ten is exactly the set of keys looked up below, so an added key fails here even if the
  // individual checks still pass. It is fatal because those lookups need the keys.
  ASSERT_EQ(meta.size(), 10u);
  EXPECT_EQ(meta.at("createdBy"), DocumentValue(kUid));
  EXPECT_EQ(meta.at("env"), DocumentValue("production"));
  EXPECT_EQ(meta.at("locale"), DocumentValue(kTenant));
  EXPECT_EQ(meta.at("schema"), DocumentValue("chats"));
  EXPECT_EQ(meta.at("schemaType"), DocumentValue("collection"));
  EXPECT_EQ(meta.at("status"), DocumentValue("publish"));
  EXPECT_EQ(meta.at("docId"), DocumentValue("chat-1"));
  EXPECT_EQ(meta.at("fl_id"), DocumentValue("chat-1"));
  EXPECT_TRUE(meta.at("createdDate").timestampValue().has_value());
  EXPECT_TRUE(meta.at("lastModifiedDate").timestampValue().has_value());
  EXPECT_EQ(meta.count("lastModifiedBy"), 0u);
}

TEST_P(FlamelinkStoreTest, LessonsGetNullExpiryWithoutReadingRetention) {
  // One store is used for the whole test, since the retention cache belongs to the store.
  auto lessons = store();
  lessons.create("lessen", "les-1", {});
  EXPECT_TRUE(read(kTenant, "lessen/les-1").at("vervaltOp").isNull());
  EXPECT_EQ(read(kTenant, "lessen/les-1").count("chatberichtAttachmentMigrationVersion"), 0u);
  // The retention record appears only now; the same store still finds it,
  // so the lesson did not load (and freeze) the cache.
  seedRetention({entry("lessen", 6), entry("chats", 6)});
  lessons.create("chats", "chat-1", {});
  EXPECT_EQ(read(kTenant, "chats/chat-1").at("vervaltOp"), DocumentValue(sixMonthsAfter(clock_.now())));
  // The cache is now loaded and holds six months for "lessen", yet the lesson still gets null. The
  // null therefore depends on the schema and not on a missing retention entry.
  lessons.create("lessen", "les-2", {});
  EXPECT_TRUE(read(kTenant, "lessen/les-2").at("vervaltOp").isNull());
}

TEST_P(FlamelinkStoreTest, AbsentValuesAreDroppedAtEveryDepthAndNullIsKept) {
  // An empty optional means "not given" and its key is dropped, while nullptr is a real null and
  // is stored.
  const std::optional<std::string> none;
  // In a list the absent element is removed, so the four entries become three: 1, the map with
  // only z, and 3. A map that loses its last field stays behind as an empty map, as "deeper"
  // shows.
  store().create("notities", "n-1",
                 {{"gone", none},
                  {"empty", nullptr},
                  {"nested", FieldValue::Map{{"gone", none}, {"kept", "ja"}, {"deeper", FieldValue::Map{{"x", none}}}}},
                  {"list", FieldValue::Array{1, none, FieldValue::Map{{"y", none}, {"z", 2}}, 3}}});
  // "notities" is not a tenant schema, so it is read from the default database although the store
  // has a tenant.
  const auto record = read("(default)", "notities/n-1");
  EXPECT_EQ(record.count("gone"), 0u);
  EXPECT_TRUE(record.at("empty").isNull());
  EXPECT_EQ(record.at("nested"),
            DocumentValue(DocumentValue::Map{{"kept", "ja"}, {"deeper", DocumentValue(DocumentValue::Map{})}}));
  EXPECT_EQ(record.at("list"),
            DocumentValue(DocumentValue::Array{1, DocumentValue(DocumentValue::Map{{"z", 2}}), 3}));
}

TEST_P(FlamelinkStoreTest, UpsertOfMissingRecordTakesCreatorFromCallerOrEmpty) {
  struct Case {
    RecordFields fields;
    const char* creator;
  };
  // For a missing record upsert does not assume that the store's user made it: the creator is the
  // one in the caller's metadata, or else empty text.
  const Case cases[] = {
      {{{"body", "x"}}, ""},
      {{{"body", "x"}, {"_fl_meta_", FieldValue::Map{{"createdBy", "caller"}}}}, "caller"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string id = "m-" + std::to_string(n++);
    store().upsert("chatberichten", id, c.fields);
    const auto record = read(kTenant, "chatberichten/" + id);
    EXPECT_EQ(metaOf(record).at("createdBy"), DocumentValue(c.creator));
    // The caller gave at most createdBy; the store fills in the rest of the ten keys.
    EXPECT_EQ(metaOf(record).size(), 10u);
    // Unlike create, upsert adds neither an "id" nor an expiry.
    EXPECT_EQ(record.count("id"), 0u);
    EXPECT_EQ(record.count("vervaltOp"), 0u);
    EXPECT_EQ(record.at("body"), DocumentValue("x"));
  }
}

TEST_P(FlamelinkStoreTest, UpsertKeepsStoredMetadataAndReplacesDateAndStatus) {
  seedForeignRecord("chats/c-1");
  // The withdrawn status is stored as the text "review". Of the metadata only the status and
  // lastModifiedDate change.
  store().upsert("chats", "c-1", {{"body", "new"}}, FlamelinkStore::kStatusWithdrawn);
  const auto record = read(kTenant, "chats/c-1");
  const auto& meta = metaOf(record);
  EXPECT_EQ(meta.at("createdBy"), DocumentValue("someone-else"));
  EXPECT_EQ(meta.at("createdDate"), DocumentValue(Timestamp{1'000, 0}));
  EXPECT_EQ(meta.at("env"), DocumentValue("staging"));
  EXPECT_EQ(meta.at("locale"), DocumentValue("elsewhere"));
  EXPECT_EQ(meta.at("schema"), DocumentValue("old"));
  EXPECT_EQ(meta.at("schemaType"), DocumentValue("single"));
  EXPECT_EQ(meta.at("docId"), DocumentValue("d-old"));
  EXPECT_EQ(meta.at("fl_id"), DocumentValue("f-old"));
  EXPECT_EQ(meta.at("customKey"), DocumentValue("kept"));
  EXPECT_EQ(meta.at("status"), DocumentValue("review"));
  EXPECT_GT(*meta.at("lastModifiedDate").timestampValue(), (Timestamp{1'000, 0}));
  EXPECT_EQ(record.at("body"), DocumentValue("new"));
  // The write merges: a field the caller did not mention stays.
  EXPECT_EQ(record.at("other"), DocumentValue(1));
}

TEST_P(FlamelinkStoreTest, WithdrawnRecordLeavesTheStandardQuery) {
  auto chats = store();
  chats.create("chats", "c-1", {});
  // Runs the query anew on each call, so the counts below follow each change of status.
  const auto live = [&] { return chats.database("chats").query(chats.query("chats")).size(); };
  EXPECT_EQ(live(), 1u);
  // With no fields given only metadata is written. The record stays in the database but no longer
  // passes the status filter, and publishing it again brings it back.
  chats.upsert("chats", "c-1", {}, FlamelinkStore::kStatusWithdrawn);
  EXPECT_EQ(live(), 0u);
  chats.upsert("chats", "c-1", {}, FlamelinkStore::kStatusPublished);
  EXPECT_EQ(live(), 1u);
  // Another tenant's store does not see it.
  EXPECT_EQ(store("school2").query("chats").filters().at(2).value, DocumentValue("school2"));
}

TEST_P(FlamelinkStoreTest, UpdateOfMissingRecordFailsAndCreatesNothing) {
  // Caught by hand because the error code matters too. FAIL() ends the test when nothing is
  // thrown.
  try {
    store().update("chats", "missing", {{"body", "x"}}, "publish");
    FAIL() << "update of a missing record succeeded";
  } catch (const BackendError& error) {
    EXPECT_EQ(error.code(), BackendErrorCode::notFound);
  }
  EXPECT_FALSE(exists(kTenant, "chats/missing"));
}

TEST_P(FlamelinkStoreTest, UpdateChangesOnlyTheGivenFieldsAndTwoMetadataKeys) {
  seedForeignRecord("chats/c-1");
  // An absent optional leaves its field out of the update, so no "gone" field appears, not even as
  // null.
  store().update("chats", "c-1", {{"body", "new"}, {"gone", std::optional<int>{}}}, "review");
  const auto record = read(kTenant, "chats/c-1");
  EXPECT_EQ(record.at("body"), DocumentValue("new"));
  EXPECT_EQ(record.count("gone"), 0u);
  EXPECT_EQ(metaOf(record).at("status"), DocumentValue("review"));
  EXPECT_EQ(metaOf(record).at("createdBy"), DocumentValue("someone-else"));
  EXPECT_EQ(metaOf(record).at("env"), DocumentValue("staging"));
}

TEST_P(FlamelinkStoreTest, UpdateTakesKeysLiterallyAndRefusesTheMetadataField) {
  seedForeignRecord("chats/c-1");
  // A dot in a key is part of the name and not a path. "_fl_meta_.createdBy" becomes a separate
  // top-level field, leaving the real creator alone, and "a.b" creates no map called "a".
  store().update("chats", "c-1", {{"_fl_meta_.createdBy", "intruder"}, {"a.b", 1}}, "publish");
  const auto record = read(kTenant, "chats/c-1");
  EXPECT_EQ(metaOf(record).at("createdBy"), DocumentValue("someone-else"));
  EXPECT_EQ(record.at("_fl_meta_.createdBy"), DocumentValue("intruder"));
  EXPECT_EQ(record.at("a.b"), DocumentValue(std::int64_t{1}));
  EXPECT_EQ(record.count("a"), 0u);

  try {
    // The exact name of the metadata field is refused as a whole, even with a well-formed map.
    store().update("chats", "c-1", {{"_fl_meta_", DocumentValue(DocumentValue::Map{{"createdBy", "x"}})}},
                   "publish");
    FAIL() << "a caller rewrote the store's metadata";
  } catch (const BackendError& error) {
    EXPECT_EQ(error.code(), BackendErrorCode::invalidArgument);
  }
  // Reads the record again to show that the refused update changed nothing.
  EXPECT_EQ(metaOf(read(kTenant, "chats/c-1")).at("createdBy"), DocumentValue("someone-else"));
}

TEST_P(FlamelinkStoreTest, SchemasGoToTheTenantDatabaseOnlyForTenantSchemasOfATenant) {
  struct Case {
    const char* tenant;
    const char* schema;
    const char* database;
  };
  // The tenant "default" stays in the default database for tenant schemas too. For "school1" only
  // names from the tenant list go to its own database, and the match is exact: "Chats" with a
  // capital and a nested path under accounts go to the default one.
  const Case cases[] = {
      {"default", "chats", "(default)"},    {"default", "videos", "(default)"},
      {"school1", "chats", "school1"},      {"school1", "documentTaken", "school1"},
      {"school1", "accounts", "(default)"}, {"school1", "dataRetentie", "(default)"},
      {"school1", "Chats", "(default)"},    {"school1", "accounts/u1/transcripties", "(default)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(store(c.tenant).database(c.schema).name(), c.database) << c.tenant << " " << c.schema;
  }
  // Pins the size of the list; adding a tenant collection means changing this number, and moves
  // that schema to another database.
  EXPECT_EQ(FlamelinkStore::tenantCollections().size(), 18u);
}

TEST_P(FlamelinkStoreTest, MissingRetentionGivesNullAndIsReadOnce) {
  auto files = store();
  // This first lookup finds no retention record, and that absence is cached as well. The same
  // store therefore still gives nullopt after seeding, while a new store sees the six months.
  EXPECT_EQ(files.retentionExpiry("bestanden"), std::nullopt);
  seedRetention({entry("bestanden", 6)});
  EXPECT_EQ(files.retentionExpiry("bestanden"), std::nullopt) << "the cache was refreshed";
  EXPECT_EQ(store().retentionExpiry("bestanden"), sixMonthsAfter(clock_.now()));
  // A retention record that exists but has no entry for the collection also gives nullopt.
  EXPECT_EQ(store().retentionExpiry("chats"), std::nullopt);
}

TEST_P(FlamelinkStoreTest, FirstOfTwoEntriesForACollectionCounts) {
  seedRetention({entry("chats", "summer"), entry("chats", 6)});
  // The expected date comes from expiryDate itself, so the test fixes which entry counts and
  // leaves the meaning of "summer" to that function.
  EXPECT_EQ(store().retentionExpiry("chats"),
            FlamelinkStore::expiryDate(DocumentValue("summer"), clock_.now()));
}

TEST_P(FlamelinkStoreTest, CreateAndUpsertWritesBothRecords) {
  seedRetention({entry("chatberichten", 6)});
  seedForeignRecord("chatberichten/earlier");
  // The first record is treated as by create and gets its ID, expiry and new metadata. The second
  // is treated as by upsert, so it keeps its stored creator and gets no expiry.
  store().createAndUpsert("chatberichten", "new", {{"text", "hoi"}}, "earlier", {{"edited", true}});
  const auto created = read(kTenant, "chatberichten/new");
  EXPECT_EQ(created.at("id"), DocumentValue("new"));
  EXPECT_EQ(created.at("vervaltOp"), DocumentValue(sixMonthsAfter(clock_.now())));
  EXPECT_EQ(metaOf(created).size(), 10u);
  const auto other = read(kTenant, "chatberichten/earlier");
  EXPECT_EQ(other.at("edited"), DocumentValue(true));
  EXPECT_EQ(metaOf(other).at("createdBy"), DocumentValue("someone-else"));
  EXPECT_EQ(other.count("vervaltOp"), 0u);
}

TEST_P(FlamelinkStoreTest, CreateAndUpsertWhoseCommitFailsChangesNeither) {
  seedForeignRecord("chatberichten/earlier");
  // The whole record is kept for comparison, so a change to the metadata, such as a new
  // modification date, would also be noticed.
  const auto before = read(kTenant, "chatberichten/earlier");
  // A reference to a collection, not a document, is refused at commit.
  const DocumentValue badReference(backend::DocumentReference{kTenant, "chats"});
  // The bad value sits in the second record while the first is valid. The first must still be
  // missing afterwards, which holds only if both go into one commit.
  EXPECT_THROW(store().createAndUpsert("chatberichten", "new", {{"text", "hoi"}}, "earlier",
                                       {{"link", badReference}}),
               BackendError);
  EXPECT_FALSE(exists(kTenant, "chatberichten/new"));
  EXPECT_EQ(read(kTenant, "chatberichten/earlier"), before);
}

TEST_P(FlamelinkStoreTest, UpsertAfterFailedReadKeepsStoredCreator) {
  seedForeignRecord("chats/c-1");
  // Wraps the same backend, so the store's reads fail while the test reads the results back
  // through the real one.
  UnreadableBackend offline(backend());
  // When the read fails, the store cannot tell whether the record exists. It must not write fresh
  // metadata over it, as that would replace the stored creator and creation date.
  FlamelinkStore(offline, kUid, kTenant, clock_).upsert("chats", "c-1", {{"body", "new"}}, "review");
  const auto record = read(kTenant, "chats/c-1");
  EXPECT_EQ(metaOf(record).at("createdBy"), DocumentValue("someone-else"));
  EXPECT_EQ(metaOf(record).at("createdDate"), DocumentValue(Timestamp{1'000, 0}));
  EXPECT_EQ(metaOf(record).at("status"), DocumentValue("review"));
  EXPECT_EQ(record.at("body"), DocumentValue("new"));

  // A record that does not exist still gets its whole metadata.
  FlamelinkStore(offline, kUid, kTenant, clock_).upsert("chats", "c-2", {{"body", "x"}});
  EXPECT_EQ(metaOf(read(kTenant, "chats/c-2")).size(), 10u);
}

TEST_P(FlamelinkStoreTest, BadNamesAreRefusedBeforeAnythingIsWritten) {
  // True only for a FoundationError with invalidIdentifier. A BackendError is not caught here, so
  // a name that is refused only by the database fails the test.
  const auto refused = [](const std::function<void()>& body) {
    try {
      body();
    } catch (const FoundationError& error) {
      return error.code() == FoundationErrorCode::invalidIdentifier;
    }
    return false;
  };
  // The user and the tenant are checked in the constructor, before any record is named.
  EXPECT_TRUE(refused([&] { FlamelinkStore(backend(), "", kTenant); }));
  EXPECT_TRUE(refused([&] { FlamelinkStore(backend(), "a/b", kTenant); }));
  EXPECT_TRUE(refused([&] { FlamelinkStore(backend(), kUid, "../x"); }));
  EXPECT_TRUE(refused([&] { FlamelinkStore(backend(), kUid, "tenant key"); }));
  // A schema may be a nested path, but it must name a collection: "accounts/u1/transcripties" is
  // accepted elsewhere, while the two parts of "chats/c1" name a document. Names wrapped in double
  // underscores are reserved in Firestore.
  const char* badSchemas[] = {"", "chats/", "/chats", "chats/c1", "accounts/../x", "a//b", "__x__/y/z", "ch ats"};
  for (const char* schema : badSchemas) {
    EXPECT_TRUE(refused([&] { store().create(schema, "r1", {{"body", "x"}}); })) << schema;
    // query() applies the same check, so a bad schema cannot reach the database through reading
    // either.
    EXPECT_TRUE(refused([&] { store().query(schema); })) << schema;
  }
  const char* badIds[] = {"", ".", "..", "a/b", "__id__", "r 1"};
  for (const char* id : badIds) {
    EXPECT_TRUE(refused([&] { store().upsert("notities", id, {{"body", "x"}}); })) << id;
  }
  // Safe as a key, but a tenant database needs lower-case letters.
  EXPECT_TRUE(refused([&] { store("School_A").create("chats", "c1", {}); }));
  // A plain query without the store's filters, so a record written without proper metadata would
  // be counted too.
  EXPECT_EQ(backend().database().query(backend::Query(backend::CollectionPath("notities"))).size(), 0u);
}

// Both backends run the same expectations, so a difference in behaviour shows as a failure under
// one prefix only.
INSTANTIATE_TEST_SUITE_P(Local, FlamelinkStoreTest, ::testing::Values(localStoreBackend()), storeBackendName);
INSTANTIATE_TEST_SUITE_P(Firebase, FlamelinkStoreTest, ::testing::Values(firebaseStoreBackend()), storeBackendName);

}  // namespace
}  // namespace corvane::foundation::testing
