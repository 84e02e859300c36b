// The library's assistants on the embedded backend ("manageAssistant"):
// what each member of the tenant lists, reads, changes and shares.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>
#include <string>

#include "corvane/agent/model/ollama_client.h"
#include "corvane/backend/functions.h"
#include "corvane/backend/write_batch.h"
#include "corvane/foundation/cloud_only_callables.h"
#include "corvane/foundation/library_share_code.h"
#include "corvane/foundation/local_handlers.h"
#include "corvane/foundation/local_sign_in.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::foundation {
namespace {

using backend::DocumentValue;
using backend::FunctionsErrorCode;
using core::JSONValue;

// The tenant of the local sign-in, shared by the people written, the tokens and the calls, so that
// these agree unless a test passes another tenant on purpose.
const std::string kTenant(LocalSignIn::kTenantKey);

// Runs the real local handlers against a backend opened in a temporary folder. A test signs
// someone in with as(), then reaches the library through call(), which goes to the handler as
// whoever signed in last. Googletest builds a new fixture for each test, so no assistant or share
// carries over from one to the next.
class LocalAssistantLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendConfig config;
    config.dataFolder = dir_.path();
    backend_ = backend::LocalBackend::open(config);
    // The handlers get raw pointers to the model client and the database, so both have to stay
    // alive for as long as calls are made. Registration comes before the first call(), which finds
    // "manageAssistant" by name.
    registerLocalHandlers(backend_->localFunctions(),
                          {.ollama = &ollama_, .database = &backend_->database(), .backend = backend_.get()});
    // Two teachers and an administrator, each with an employee record.
    for (const char* uid : {"anna", "bram", "beheer"}) addPerson("medewerkers", uid);
  }

  // Writes straight to the tenant's database, past the handlers, so no one needs to be signed in
  // yet. The document id is the uid, which is what lets a reference such as "medewerkers/bram"
  // point at the person who signs in as bram.
  void addPerson(const std::string& collection, const std::string& uid) {
    backend_->trustedDatabase(kTenant).commit(backend::WriteBatch().set(
        backend::DocumentPath(collection + "/" + uid),
        {{"naam", DocumentValue(uid)}, {"email", DocumentValue(uid + "@school.example")}}));
  }

  // Signs `uid` in as a member of the tenant with these claims.
  void as(const std::string& uid, JSONValue claims = JSONValue::object({{"medewerker", true}})) {
    // The user record goes to the database opened without a tenant, unlike the employee records,
    // and names its tenant in a field. The same claims go into this record and into the token
    // below, so the two cannot disagree about someone's rights.
    backend_->trustedDatabase().commit(
        backend::WriteBatch().set(backend::DocumentPath("localUsers/" + uid),
                                  {{"naam", DocumentValue(uid)},
                                   {"claims", DocumentValue::fromJSON(claims)},
                                   {"tenant", DocumentValue(kTenant)}}));
    // Replaces whoever was signed in before. Tests switch person halfway by calling as() again,
    // and every later call() counts as the new one's.
    backend_->auth().signInWithCustomToken(backend_->createCustomToken(uid, claims));
  }

  // The payload is taken by value, so adding the envelope fields leaves the caller's object alone.
  // The tenant is a parameter so that a test can ask for a library other than the one its user
  // belongs to.
  JSONValue call(const std::string& action, JSONValue payload = JSONValue::object(), std::string tenant = kTenant) {
    payload["action"] = action;
    payload["tenant"] = tenant;
    payload["env"] = "production";
    return backend_->localFunctions().call("manageAssistant", payload);
  }

  // Turns an expected refusal into its error code, for use inside EXPECT_EQ. Only FunctionsError
  // is caught; another exception passes through and fails the test.
  FunctionsErrorCode refusal(const std::string& action, JSONValue payload, std::string tenant = kTenant) {
    try {
      call(action, std::move(payload), std::move(tenant));
    } catch (const backend::FunctionsError& error) {
      return error.code();
    }
    // Reached only when the call succeeded. The failure is recorded here with the action's name,
    // and the unknown returned below fails the caller's comparison too.
    ADD_FAILURE() << action << " was not refused";
    return FunctionsErrorCode::unknown;
  }

  // Saves a new published assistant with these fields; its id.
  std::string saveNew(const std::string& id, JSONValue fields = JSONValue::object()) {
    // Set after the caller's fields, so these three win over the same keys in `fields`. With
    // expectNew an id that is already taken is refused, so a test that reuses one by mistake fails
    // instead of quietly changing the earlier record.
    fields["id"] = id;
    fields["naam"] = "Assistent " + id;
    fields["expectNew"] = true;
    call("save", JSONValue::object({{"record", fields}, {"status", "publish"}, {"clearExpiry", false}}));
    return id;
  }

  // Lists as the signed-in person, filtered on one status. The result is a set, so tests compare
  // which records are visible and not their order; order is checked separately on the raw answer.
  std::set<std::string> listed(const std::string& status = "publish") {
    const JSONValue answer = call(
        "read-list", JSONValue::object({{"constraints", JSONValue::array({
                                             JSONValue::object({{"type", "where"}, {"field", "_fl_meta_.status"},
                                                                {"op", "=="}, {"value", status}}),
                                             JSONValue::object({{"type", "orderBy"}, {"field", "_fl_meta_.createdDate"},
                                                                {"direction", "desc"}}),
                                         })}}));
    std::set<std::string> ids;
    // A record without an id shows up as "?", which makes the comparison fail visibly instead of
    // dropping the record.
    for (const auto& record : *answer.member("records")->arrayValue()) ids.insert(record.string("id").value_or("?"));
    return ids;
  }

  // The tagged form in which a document reference travels in JSON; a plain string would be just
  // text.
  JSONValue reference(const std::string& path) { return JSONValue::object({{"__ref", path}}); }

  // Members are destroyed in reverse order, so the backend closes first, then the model client its
  // handlers point to, and the folder with its data goes last. Keep the backend declared below the
  // other two.
  corvane::testing::TempDir dir_;
  agent::OllamaClient ollama_{"http://127.0.0.1:9"};
  std::unique_ptr<backend::LocalBackend> backend_;
};

TEST_F(LocalAssistantLibraryTest, AnAssistantSavedIsListedAndReadBackByItsMaker) {
  as("anna");
  EXPECT_EQ(call("creation-capabilities", JSONValue::object({{"language", "nl"}})).flag("canCreate"), true);
  const JSONValue editor = call("editor", JSONValue::object({{"type", "assistent"}}));
  EXPECT_EQ(editor.member("ownerships")->arrayValue()->size(), 1u);  // a teacher's own, nothing more
  saveNew("rekenhulp", JSONValue::object({{"systeemPrompt", "Help met sommen."}, {"type", "assistent"}}));
  saveNew("taalhulp");

  const JSONValue answer = call("read-list", JSONValue::object({{"constraints", JSONValue::array({JSONValue::object(
                                                                   {{"type", "orderBy"}, {"field", "naam"}, {"direction", "desc"}})})}}));
  // Refers into `answer`, which therefore has to stay a named variable for as long as the records
  // are read.
  const auto& records = *answer.member("records")->arrayValue();
  ASSERT_EQ(records.size(), 2u);
  // Sorted on naam descending, "Assistent taalhulp" comes before "Assistent rekenhulp". That is
  // also the reverse of their ids' alphabetical order, so rekenhulp is at index 1 below.
  EXPECT_EQ(records[0].string("id"), "taalhulp");  // the order asked for
  const JSONValue& record = records[1];
  EXPECT_EQ(record.string("systeemPrompt"), "Help met sommen.");
  // expectNew is an instruction to the save and must not end up in the stored record.
  EXPECT_FALSE(record.member("expectNew"));
  const JSONValue* meta = record.member("_fl_meta_");
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(meta->string("createdBy"), "anna");
  EXPECT_EQ(meta->string("status"), "publish");
  // Dates travel tagged, as the library's client reads them.
  ASSERT_NE(meta->member("createdDate"), nullptr);
  EXPECT_TRUE(meta->member("createdDate")->string("__timestamp").has_value());

  const JSONValue read = call("read", JSONValue::object({{"id", "rekenhulp"}}));
  EXPECT_EQ(read.member("record")->string("naam"), "Assistent rekenhulp");
  const JSONValue existing = call("editor", JSONValue::object({{"id", "rekenhulp"}}));
  // This revision is what a later save sends back as expectedRevision, so an existing record must
  // have one that is not empty.
  EXPECT_FALSE(existing.string("revision").value_or("").empty());
  EXPECT_EQ(existing.flag("update"), true);
  EXPECT_EQ(existing.member("record")->string("id"), "rekenhulp");

  // A draft is its maker's alone.
  call("save", JSONValue::object({{"record", JSONValue::object({{"id", "concept"}, {"naam", "Concept"}, {"expectNew", true}})},
                                  {"status", "review"}}));
  EXPECT_EQ(listed("review"), (std::set<std::string>{"concept"}));
  EXPECT_EQ(listed(), (std::set<std::string>{"rekenhulp", "taalhulp"}));
}

TEST_F(LocalAssistantLibraryTest, OthersSeeOnlyWhatIsSharedWithThem) {
  as("beheer", JSONValue::object({{"medewerker", true}, {"admin", true}, {"badmin", true}}));
  // The group is written directly to the database. Its member is a reference to bram's employee
  // document, so seeing "met-de-groep" takes two steps: from the assistant to the group, and from
  // the group to bram.
  backend_->trustedDatabase(kTenant).commit(backend::WriteBatch().set(
      backend::DocumentPath("groepen/bovenbouw"),
      {{"naam", DocumentValue("Bovenbouw")},
       {"medewerkers", DocumentValue(DocumentValue::Array{
                           DocumentValue(backend::DocumentReference{kTenant, "medewerkers/bram"})})}}));
  saveNew("van-de-school", JSONValue::object({{"ownership", "school"}, {"ownerSchoolId", "lokale-school"}}));
  as("anna");
  saveNew("eigen");
  call("save", JSONValue::object({{"record", JSONValue::object({{"id", "concept"}, {"naam", "C"}, {"expectNew", true}})},
                                  {"status", "review"}}));
  saveNew("met-bram", JSONValue::object({{"gedeeldMetMedewerkers", JSONValue::array({reference("medewerkers/bram")})}}));
  saveNew("met-de-groep", JSONValue::object({{"gedeeldMetGroepen", JSONValue::array({reference("groepen/bovenbouw")})}}));
  saveNew("met-iedereen", JSONValue::object({{"isBestuurBreedGedeeldMetMedewerkers", true}}));
  // Shared with the whole tenant, but with pupils. Bram signs in with the medewerker claim, so
  // this one must stay out of his list.
  saveNew("met-leerlingen", JSONValue::object({{"isBestuurBreedGedeeldMetLeerlingen", true}}));
  saveNew("openbaar", JSONValue::object({{"zichtbaarheid", "openbaar"}}));
  saveNew("persoonlijk", JSONValue::object({{"zichtbaarheid", "persoonlijk"}}));
  // A teacher may not hand an assistant to the school.
  EXPECT_EQ(refusal("save", JSONValue::object({{"record", JSONValue::object({{"id", "x"}, {"ownership", "school"}})}})),
            FunctionsErrorCode::permissionDenied);

  as("bram");
  // Of the nine saved, four are missing here: "eigen" and "persoonlijk" are not shared,
  // "met-leerlingen" is for pupils, and "concept" has another status.
  EXPECT_EQ(listed(), (std::set<std::string>{"van-de-school", "met-bram", "met-de-groep", "met-iedereen", "openbaar"}));
  EXPECT_TRUE(listed("review").empty());
  // What is not shared with them reads as not there.
  EXPECT_EQ(call("read", JSONValue::object({{"id", "eigen"}})).member("record"), nullptr);
  // The two actions report the same absence differently: read answers without a record, while
  // editor throws notFound.
  EXPECT_EQ(refusal("editor", JSONValue::object({{"id", "eigen"}})), FunctionsErrorCode::notFound);
  // The administrator manages all of the tenant's.
  as("beheer", JSONValue::object({{"medewerker", true}, {"admin", true}}));
  const JSONValue all = call("management-list");
  // Nine is eight published assistants plus the draft "concept", so this list ignores both status
  // and sharing. The refused save of "x" must have left nothing behind, or the count would be ten.
  EXPECT_EQ(all.member("records")->arrayValue()->size(), 9u);
  // Each of them opens in its editor, read-only where it is someone's own.
  const JSONValue someonesOwn = call("editor", JSONValue::object({{"id", "eigen"}}));
  EXPECT_EQ(someonesOwn.member("record")->string("id"), "eigen");
  EXPECT_EQ(someonesOwn.flag("update"), false);
  EXPECT_EQ(call("editor", JSONValue::object({{"id", "van-de-school"}})).flag("update"), true);
  EXPECT_EQ(all.member("cursor"), nullptr);  // one page: nothing more to load
  as("bram");
  EXPECT_EQ(refusal("management-list", JSONValue::object()), FunctionsErrorCode::permissionDenied);
  // Another tenant's library is not theirs to reach.
  EXPECT_EQ(refusal("read-list", JSONValue::object(), "andere"), FunctionsErrorCode::permissionDenied);
}

TEST_F(LocalAssistantLibraryTest, OnlyTheMakerChangesOrDeletesAndAStaleRevisionChangesNothing) {
  as("anna");
  saveNew("rekenhulp", JSONValue::object({{"gedeeldMetMedewerkers", JSONValue::array({reference("medewerkers/bram")})}}));
  // The revision before any change. It is used twice: the first save matches it and moves the
  // record on, after which the same value is stale.
  const std::string first = call("editor", JSONValue::object({{"id", "rekenhulp"}})).string("revision").value_or("");
  // Sends only the id and the changed field. Without expectNew this updates the existing record,
  // and naam has to survive it, as checked at the end.
  call("save", JSONValue::object({{"record", JSONValue::object({{"id", "rekenhulp"}, {"beschrijving", "Eerste"}})},
                                  {"status", "publish"}, {"expectedRevision", first}}));
  // A save that started from the record before that change is refused.
  EXPECT_EQ(refusal("save", JSONValue::object({{"record", JSONValue::object({{"id", "rekenhulp"}, {"beschrijving", "Oud"}})},
                                               {"expectedRevision", first}})),
            FunctionsErrorCode::aborted);
  // The opposite guard: expectNew on an id that exists is refused before anything is overwritten,
  // even with no revision given.
  EXPECT_EQ(refusal("save", JSONValue::object({{"record", JSONValue::object({{"id", "rekenhulp"}, {"expectNew", true}})}})),
            FunctionsErrorCode::alreadyExists);

  as("bram");  // it is shared with them, but it is not theirs
  const JSONValue seen = call("editor", JSONValue::object({{"id", "rekenhulp"}}));
  EXPECT_EQ(seen.flag("update"), false);
  EXPECT_EQ(refusal("save", JSONValue::object({{"record", JSONValue::object({{"id", "rekenhulp"}, {"naam", "Van mij"}})}})),
            FunctionsErrorCode::permissionDenied);
  EXPECT_EQ(refusal("delete", JSONValue::object({{"id", "rekenhulp"}})), FunctionsErrorCode::permissionDenied);
  // Copies the record out on purpose. member() points into the temporary answer, which is gone at
  // the end of this statement, so a reference or pointer kept here would dangle.
  const JSONValue record = *call("read", JSONValue::object({{"id", "rekenhulp"}})).member("record");
  // Still "Eerste", so neither the stale save with "Oud" nor bram's refused one wrote anything.
  EXPECT_EQ(record.string("beschrijving"), "Eerste");
  EXPECT_EQ(record.string("naam"), "Assistent rekenhulp");  // the merge kept what the change left out

  as("anna");
  call("delete", JSONValue::object({{"id", "rekenhulp"}}));
  EXPECT_TRUE(listed().empty());
}

TEST_F(LocalAssistantLibraryTest, AShareCodeOfThisHourSharesTheRecord) {
  as("anna");
  saveNew("taalhulp");
  as("bram");
  EXPECT_TRUE(listed().empty());
  // Computes the code from the id and the clock hour at the moment of the call. The zone has to be
  // the same as the timeZone sent with redeem, since both sides must arrive at the same hour.
  const auto code = [](const std::string& id) {
    return assistantShareCode(id, clockHourOf(std::chrono::system_clock::now(), "Europe/Amsterdam"));
  };
  std::string wrong = code("taalhulp");
  // Changes one character to one that surely differs: an 'a' becomes 'b', anything else becomes
  // 'a'. The code keeps its length, so it is refused for its content.
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  EXPECT_EQ(refusal("redeem", JSONValue::object({{"id", "taalhulp"}, {"code", wrong}, {"timeZone", "Europe/Amsterdam"}})),
            FunctionsErrorCode::notFound);
  // The failed attempt must not have shared the record after all.
  EXPECT_TRUE(listed().empty());
  const JSONValue answer =
      call("redeem", JSONValue::object({{"id", "taalhulp"}, {"code", code("taalhulp")}, {"timeZone", "Europe/Amsterdam"}}));
  EXPECT_EQ(answer.string("naam"), "Assistent taalhulp");
  // Redeeming has a lasting effect: an ordinary list, without the code, now includes the assistant
  // for bram.
  EXPECT_EQ(listed(), (std::set<std::string>{"taalhulp"}));
}

TEST_F(LocalAssistantLibraryTest, WhatNeedsTheCloudSaysSo) {
  as("anna");
  // One payload serves both actions, so it carries a presetId as well as an id.
  for (const char* action : {"preset", "convert-to-workflow"}) {
    try {
      call(action, JSONValue::object({{"presetId", "nieuws-maken"}, {"id", "x"}}));
      ADD_FAILURE() << action;
    } catch (const backend::FunctionsError& error) {
      // Checks for the specific cloud-only error instead of accepting any FunctionsError, so a
      // refusal for another reason does not pass as this one.
      EXPECT_TRUE(isCloudOnlyError(error)) << action;
    }
  }
  // Anna can create assistants locally, as the first test shows; only creating them with AI is
  // reported as unavailable.
  EXPECT_EQ(call("creation-capabilities").flag("canCreateWithAi"), false);
  // "list" is not an action here, unlike "read-list" and "management-list". An unknown name is an
  // invalid argument and not something the cloud would be needed for.
  EXPECT_EQ(refusal("list", JSONValue::object()), FunctionsErrorCode::invalidArgument);
}

}  // namespace
}  // namespace corvane::foundation
