// The central news operations on both backends: only a central platform
// administrator lists them, in pages, without foreign or unknown-status
// records; the live list drops snapshots of the local cache; the e-mail
// states; the LinkedIn workflow refuses an item changed since it was
// listed and an answer that is not a success; the news assistant is asked
// for in the interface language and must come back with a valid id.

#include <gtest/gtest.h>

#include <atomic>

#include "admin/model/native_admin_model.h"
#include "admin/news/news_operations.h"
#include "admin_fixture.h"
#include "corvane/foundation/file_failure.h"

namespace corvane::app::admin::testing {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

// Left at its defaults, this gives a published record of the central locale, which the news list
// accepts. Tests make a record the list must drop by changing one argument: status "archief" is
// unknown to it, and locale kTenant belongs to a tenant.
DocumentData newsItem(const std::string& title, std::int64_t order, const std::string& status = "publish",
                      const std::string& locale = "default") {
  return {{"titel", DocumentValue(title)},
          {"order", DocumentValue(order)},
          {"_fl_meta_", DocumentValue(cmsMeta("nieuws", status, locale))}};
}

// Keeps the order of the records, so a comparison with a list of ids checks the sorting as well as
// the selection.
std::vector<std::string> ids(const std::vector<AdminManagedRecord>& records) {
  std::vector<std::string> out;
  for (const auto& record : records) out.push_back(record.id);
  return out;
}

// Each TEST_P on this fixture runs once per backend named in the instantiation at the end. The
// plain TEST cases need no store and run once.
class NewsOperationsTest : public AdminFixture {
 protected:
  // Both parts count: the role "super" and the "default" tenant. The refusal test below has the
  // role too, but takes makeModel's own tenant arguments and is turned away.
  std::unique_ptr<NativeAdminModel> central() {
    services_->signIn(kAdminUid, std::nullopt);
    return makeModel({"super"}, "default", "default");
  }
  // True only for a FileFailure with the code unavailable. A normal return or another code gives
  // false, and an exception of another type passes through and fails the test.
  static bool refused(const std::function<void()>& operation) {
    try {
      operation();
    } catch (const foundation::FileFailure& failure) {
      return failure.code() == foundation::FileFailureCode::unavailable;
    }
    return false;
  }
};

TEST_P(NewsOperationsTest, OnlyCentralNewsRecordsAreListedInOrder) {
  // Stored out of order on purpose: b (2) goes in before a (1), so the expected a, b, r can't come
  // from the order of writing. x (0) and t (-1) would head the list if they were not dropped.
  put(defaultDb(), "nieuws/b", newsItem("B", 2, "draft"));
  put(defaultDb(), "nieuws/a", newsItem("A", 1));
  put(defaultDb(), "nieuws/r", newsItem("R", 3, "review"));
  put(defaultDb(), "nieuws/x", newsItem("X", 0, "archief"));
  put(defaultDb(), "nieuws/t", newsItem("T", -1, "publish", kTenant));
  EXPECT_EQ(ids(loadNews(*central())), (std::vector<std::string>{"a", "b", "r"}));
}

TEST_P(NewsOperationsTest, MoreThanAPageIsReadInPages) {
  // The ids run from n1000 to n1200 beside the orders 0 to 200. With four digits throughout,
  // sorting by id and by order agree, so the first and last id show that no end was lost.
  for (int i = 0; i < 201; ++i) put(defaultDb(), "nieuws/n" + std::to_string(1000 + i), newsItem("N", i));
  const auto records = loadNews(*central());
  ASSERT_EQ(records.size(), 201u);
  EXPECT_EQ(records.front().id, "n1000");
  EXPECT_EQ(records.back().id, "n1200");
}

TEST_P(NewsOperationsTest, ATenantAdministratorIsRefusedBeforeAnythingIsRead) {
  put(defaultDb(), "nieuws/a", newsItem("A", 1));
  auto admin = makeModel({"admin", "super"});  // "super" of a tenant, not of the platform
  EXPECT_TRUE(refused([&] { loadNews(*admin); }));
  EXPECT_TRUE(refused([&] { listenNews(*admin, [](auto, auto) {}); }));
  EXPECT_TRUE(refused([&] { publishNewsToLinkedIn(*admin, {"a", newsItem("A", 1)}); }));
  EXPECT_TRUE(refused([&] { createNewsWithAi(*admin); }));
  // A refusal must leave the model unclaimed and send no request, also for the two operations that
  // would call the backend.
  EXPECT_FALSE(admin->busy());
  EXPECT_TRUE(services_->requests().empty());
}

TEST(NewsSnapshots, ASnapshotOfTheLocalCacheDeliversNothing) {
  backend::QuerySnapshot snapshot;
  // Absent data stands for a document that does not exist, which the snapshot reader has to skip
  // without reading its fields.
  const auto document = [](const char* path, std::optional<DocumentData> data) {
    return backend::DocumentSnapshot{backend::DocumentPath(path), std::move(data), std::nullopt, std::nullopt, {}};
  };
  const auto missing = document("nieuws/weg", std::nullopt);
  const auto foreign = document("nieuws/t", DocumentData{{"_fl_meta_", DocumentValue(cmsMeta("nieuws", "publish", "lokaal"))}});
  const auto item = document("nieuws/a", newsItem("A", 1));
  snapshot.documents = {missing, foreign, item};
  // The same three documents are read twice and only this flag changes, so the flag alone decides.
  // No value at all means "deliver nothing", which differs from an empty list that would clear the
  // screen.
  snapshot.metadata.fromCache = true;
  EXPECT_FALSE(newsFromSnapshot(snapshot).has_value());
  snapshot.metadata.fromCache = false;
  ASSERT_TRUE(newsFromSnapshot(snapshot).has_value());
  EXPECT_EQ(ids(*newsFromSnapshot(snapshot)), (std::vector<std::string>{"a"}));
}

TEST_P(NewsOperationsTest, TheLiveListDeliversServerSnapshotsOfNewsRecords) {
  put(defaultDb(), "nieuws/a", newsItem("A", 1));
  auto model = central();
  // Guards seen, which the listener fills while the test's own thread polls it.
  std::mutex mutex;
  std::vector<std::vector<std::string>> seen;
  auto registration = listenNews(*model, [&](std::optional<std::vector<AdminManagedRecord>> records, std::exception_ptr) {
    std::lock_guard lock(mutex);
    // A delivery without records is passed over here; only lists are collected.
    if (records) seen.push_back(ids(*records));
  });
  // Written after the listener started, so b can arrive only through the live list. x has an
  // unknown status and must not show up in the last delivery.
  put(defaultDb(), "nieuws/b", newsItem("B", 2));
  put(defaultDb(), "nieuws/x", newsItem("X", 3, "archief"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // How many snapshots arrive, and when, is not fixed, so the loop waits for the latest one to
  // match and gives up after ten seconds. The inner block frees the mutex before the sleep;
  // otherwise the listener could hardly get in to add anything.
  while (std::chrono::steady_clock::now() < deadline) {
    {
      std::lock_guard lock(mutex);
      if (!seen.empty() && seen.back() == std::vector<std::string>{"a", "b"}) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Ended before the final comparison, and before the mutex is taken, so that a delivery still
  // under way is not held up by this thread.
  registration.remove();
  std::lock_guard lock(mutex);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back(), (std::vector<std::string>{"a", "b"}));
}

TEST(NewsValues, EmailStatesAndTheMailLock) {
  struct Case {
    // No value means the record has no "emails" field at all, which must read the same as "geen".
    std::optional<const char*> emails;
    std::string_view key;
    bool pending;
  };
  // Only the two running states, "testen" and "verzenden", lock the item. Their finished
  // counterparts and "error" release it, and an unknown text such as "iets" counts as not sent.
  const Case cases[] = {
      {std::nullopt, "ADMIN.ADMIN_NEWS.NOT_SENT", false},
      {"geen", "ADMIN.ADMIN_NEWS.NOT_SENT", false},
      {"iets", "ADMIN.ADMIN_NEWS.NOT_SENT", false},
      {"testen", "ADMIN.ADMIN_NEWS.TEST_SEND", true},
      {"test_verzonden", "ADMIN.ADMIN_NEWS.TEST_EMAILS_WERE_SENT", false},
      {"verzenden", "ADMIN.ADMIN_NEWS.FINAL_SEND", true},
      {"verzonden", "ADMIN.ADMIN_NEWS.EMAILS_WERE_SENT", false},
      {"error", "ADMIN.ADMIN_NEWS.UNKNOWN_EMAIL_SEND_ERROR", false},
  };
  for (const auto& c : cases) {
    DocumentData data;
    if (c.emails) data["emails"] = DocumentValue(*c.emails);
    EXPECT_EQ(newsEmailStatusKey(data), c.key) << c.emails.value_or("-");
    EXPECT_EQ(newsMailPending(data), c.pending) << c.emails.value_or("-");
  }
}

TEST(NewsValues, TheLinkedInAnswerMustNameTheWorkflowWithASuccessStatus) {
  // The status must be a whole JSON number in the 200 range: 200 and 299 pass, while 302, the text
  // "200" and 200.5 do not. The workflow name has to match as well.
  EXPECT_TRUE(linkedInAnswerIsSuccess(JSONValue::parse(R"({"workflow": "newsLinkedInPublish", "status": 200})")));
  EXPECT_TRUE(linkedInAnswerIsSuccess(JSONValue::parse(R"({"workflow": "newsLinkedInPublish", "status": 299})")));
  EXPECT_FALSE(linkedInAnswerIsSuccess(JSONValue::parse(R"({"workflow": "newsLinkedInPublish", "status": 302})")));
  EXPECT_FALSE(linkedInAnswerIsSuccess(JSONValue::parse(R"({"workflow": "newsLinkedInPublish", "status": "200"})")));
  EXPECT_FALSE(linkedInAnswerIsSuccess(JSONValue::parse(R"({"workflow": "anders", "status": 200})")));
  EXPECT_FALSE(linkedInAnswerIsSuccess(JSONValue::parse(R"({"workflow": "newsLinkedInPublish", "status": 200.5})")));
}

TEST_P(NewsOperationsTest, LinkedInStartsOnlyForTheItemAsListed) {
  // Counts what really reaches the callable, so the refusals below can be shown to happen before
  // the call and not after it.
  std::atomic<int> calls{0};
  JSONValue sent;
  registerCallable("triggerN8nWorkflow", [&](const JSONValue& data) {
    ++calls;
    sent = data;
    return JSONValue::parse(R"({"workflow": "newsLinkedInPublish", "status": 202})");
  });
  put(defaultDb(), "nieuws/a", newsItem("A", 1));
  auto model = central();
  const auto listed = loadNews(*model);
  ASSERT_EQ(listed.size(), 1u);
  publishNewsToLinkedIn(*model, listed.front());
  EXPECT_EQ(calls.load(), 1);
  // Only the id goes out, not the item's fields.
  EXPECT_EQ(sent, JSONValue::parse(R"({"workflow": "newsLinkedInPublish", "payload": {"docId": "a"}})"));

  // Another administrator changes the title: the listed copy is stale.
  put(defaultDb(), "nieuws/a", newsItem("A2", 1));
  // The listed copy still says "A" while the store now says "A2", and this difference is what
  // refuses the call.
  EXPECT_TRUE(refused([&] { publishNewsToLinkedIn(*model, listed.front()); }));
  EXPECT_TRUE(refused([&] { publishNewsToLinkedIn(*model, {"../a", listed.front().data}); }));
  EXPECT_EQ(calls.load(), 1);
}

TEST(NewsAssistant, TheLanguageIsTheLocalesLanguage) {
  // The part before "-" or "_" is taken in lower case, so "en_GB" gives "en" and "NL" gives "nl".
  // An empty part or one with a digit, such as "e1", falls back to "nl".
  const std::pair<const char*, const char*> cases[] = {
      {"en-GB", "en"}, {"en_GB", "en"}, {"de", "de"}, {"NL", "nl"}, {"", "nl"}, {"-GB", "nl"}, {"e1", "nl"},
  };
  for (const auto& [identifier, language] : cases) EXPECT_EQ(localeLanguage(identifier), language) << identifier;
}

TEST_P(NewsOperationsTest, TheNewsAssistantIsPreparedForTheTenantInTheInterfaceLanguage) {
  JSONValue answer = JSONValue::parse(R"({"id": "assistent-1", "naam": "Nieuwsschrijver"})");
  // Takes the answer by reference, so the loop at the end can change the reply without registering
  // the callable again.
  registerCallable("manageAssistant", [&](const JSONValue&) { return answer; });
  auto model = central();
  services_->setLanguage("en-GB");
  const PreparedAssistant prepared = createNewsWithAi(*model);
  EXPECT_EQ(prepared.sourceID, "assistent-1");
  EXPECT_EQ(prepared.kind, "assistant");
  EXPECT_EQ(prepared.data, answer);
  EXPECT_FALSE(model->busy());
  ASSERT_EQ(services_->requests().size(), 1u);
  EXPECT_EQ(services_->requests().back().first, "manageAssistant");
  EXPECT_EQ(services_->requests().back().second,
            JSONValue::parse(R"({"action": "preset", "presetId": "nieuws-maken", "tenant": "default",
                                 "env": "production", "language": "en"})"));

  // An answer that names no assistant is refused, and the model is free again.
  for (const char* wrong : {R"({"id": "met spatie"})", R"({"id": 7})", R"({})", R"("assistent-1")"}) {
    answer = JSONValue::parse(wrong);
    EXPECT_TRUE(refused([&] { createNewsWithAi(*model); })) << wrong;
    EXPECT_FALSE(model->busy()) << wrong;
  }
}

TEST_P(NewsOperationsTest, TheNewsAssistantIsRefusedWhileAnotherOperationRuns) {
  // The handler would give a valid answer, so the refusal can only come from the claim made below.
  registerCallable("manageAssistant", [](const JSONValue&) { return JSONValue::parse(R"({"id": "a"})"); });
  auto model = central();
  ASSERT_TRUE(model->claimBusy());
  EXPECT_TRUE(refused([&] { createNewsWithAi(*model); }));
  EXPECT_TRUE(model->busy());  // still the running operation's
  // The claim is checked before the backend is asked, so no assistant is prepared for a caller
  // that gets refused.
  EXPECT_TRUE(services_->requests().empty());
}

INSTANTIATE_TEST_SUITE_P(Backends, NewsOperationsTest,
                         ::testing::Values(foundation::testing::localStoreBackend(),
                                           foundation::testing::firebaseStoreBackend()),
                         backendName);

}  // namespace
}  // namespace corvane::app::admin::testing
