/*
 * Reads and watches the central news and starts backend work on it, refusing with an exception
 * whoever lacks platform rights. One query and one filter serve both the paged read and the live
 * listener, so the two lists agree on what counts as a news item. Rights are checked before the
 * database is touched and again after waits, because access can end in the meantime. Answers of
 * backend functions are accepted only after a check of their content.
 */
#include "admin/news/news_operations.h"

#include <cctype>

#include "admin/model/admin_operation_frame.h"
#include "admin/model/native_admin_model.h"
#include "corvane/backend/document_database.h"

namespace corvane::app::admin {

using backend::DocumentData;
using backend::DocumentPath;
using backend::DocumentValue;
using core::JSONValue;

namespace {

// Also the end test of loadNews(): a page with fewer documents than this is the last one.
constexpr std::int64_t kNewsPage = 200;

// A null map, a missing key and a value that is no string all give empty text, which the callers
// treat as no known state.
std::string textIn(const DocumentData* map, std::string_view key) {
  if (map == nullptr) return {};
  const auto it = map->find(key);
  return it != map->end() && it->second.stringValue() ? *it->second.stringValue() : std::string();
}

// The guard of every news operation.
void ensureCentralNewsAccess(NativeAdminModel& model) {
  // Comes first, so lost access is reported as that and not as missing platform rights.
  model.ensureAccess();
  if (!model.isPlatformSuper()) throw unavailable("central news belongs to the central platform administration");
}

std::vector<AdminManagedRecord> recordsOf(const std::vector<backend::DocumentSnapshot>& documents) {
  std::vector<AdminManagedRecord> records;
  for (const auto& document : documents)
    if (document.exists() && isNewsRecord(*document.data)) records.push_back({document.id(), *document.data});
  return records;
}

}  // namespace

std::string_view newsEmailStatusKey(const DocumentData& data) {
  const std::string state = textIn(&data, "emails");
  if (state == "testen") return "ADMIN.ADMIN_NEWS.TEST_SEND";
  if (state == "test_verzonden") return "ADMIN.ADMIN_NEWS.TEST_EMAILS_WERE_SENT";
  if (state == "verzenden") return "ADMIN.ADMIN_NEWS.FINAL_SEND";
  if (state == "verzonden") return "ADMIN.ADMIN_NEWS.EMAILS_WERE_SENT";
  if (state == "error") return "ADMIN.ADMIN_NEWS.UNKNOWN_EMAIL_SEND_ERROR";
  // A missing state and an unknown one both end here.
  return "ADMIN.ADMIN_NEWS.NOT_SENT";
}

bool newsMailPending(const DocumentData& data) {
  const std::string state = textIn(&data, "emails");
  // The two states that newsEmailStatusKey() shows as a send under way; a further pending state
  // has to be added in both places.
  return state == "testen" || state == "verzenden";
}

backend::Query newsQuery() {
  // The paging in loadNews() continues from the last document, so filters and order must be the
  // same for each page.
  return backend::Query(backend::CollectionPath("nieuws"))
      .whereEqualTo("_fl_meta_.env", DocumentValue("production"))
      .whereEqualTo("_fl_meta_.locale", DocumentValue("default"))
      .whereEqualTo("_fl_meta_.schema", DocumentValue("nieuws"))
      .orderBy("order");
}

std::vector<AdminManagedRecord> loadNews(NativeAdminModel& model, std::stop_token stop) {
  ensureCentralNewsAccess(model);
  std::vector<AdminManagedRecord> records;
  std::optional<backend::DocumentSnapshot> last;
  // 450 documents come as pages of 200, 200 and 50, and the third ends the loop. With exactly 400
  // a third, empty page is needed to find the end.
  while (true) {
    auto query = newsQuery().limit(kNewsPage);
    if (last) query = query.startAfter(*last);
    const auto page = model.global().query(query, backend::Source::server, stop);
    // Checked after each page, since access may end during the wait. A throw discards the pages
    // collected so far.
    model.ensureAccess();
    auto kept = recordsOf(page.documents);
    records.insert(records.end(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
    // Counts the documents received, not the records kept: a full page of which 3 were filtered
    // out keeps 197 and must still be followed by the next. Past this line the page is full, so
    // back() is valid.
    if (static_cast<std::int64_t>(page.documents.size()) < kNewsPage) break;
    last = page.documents.back();
  }
  return records;
}

std::optional<std::vector<AdminManagedRecord>> newsFromSnapshot(const backend::QuerySnapshot& snapshot) {
  // No value means "ignore this snapshot", which differs from an empty list: that is the server
  // saying there is no news.
  if (snapshot.metadata.fromCache) return std::nullopt;
  return recordsOf(snapshot.documents);
}

backend::ListenerRegistration listenNews(NativeAdminModel& model, NewsDelivery deliver) {
  ensureCentralNewsAccess(model);
  // The callback keeps this address, so the model must outlive the registration.
  NativeAdminModel* guarded = &model;
  return model.global().listenQuery(
      newsQuery(),
      [guarded, deliver](const backend::QuerySnapshot& snapshot) {
        try {
          // Rights are checked again for each snapshot. The exception is handed to deliver, as a
          // listener callback has no caller of ours to catch it.
          ensureCentralNewsAccess(*guarded);
        } catch (...) {
          deliver(std::nullopt, std::current_exception());
          return;
        }
        // A cached snapshot leads to no delivery at all, neither records nor an error.
        if (auto records = newsFromSnapshot(snapshot)) deliver(std::move(records), nullptr);
      },
      [deliver](const backend::BackendError& error) { deliver(std::nullopt, std::make_exception_ptr(error)); });
}

bool linkedInAnswerIsSuccess(const JSONValue& answer) {
  if (!answer.isObject() || answer.string("workflow") != "newsLinkedInPublish") return false;
  const JSONValue* status = answer.member("status");
  if (status == nullptr || !status->isNumber()) return false;
  const double code = *status->numberValue();
  // JSON numbers arrive as doubles, so wholeness is tested too: 204 passes, 200.5 and 300 do not.
  // A status given as text was refused above.
  return code == static_cast<double>(static_cast<std::int64_t>(code)) && code >= 200 && code <= 299;
}

void publishNewsToLinkedIn(NativeAdminModel& model, const AdminManagedRecord& record, std::stop_token stop) {
  if (!model.isPlatformSuper()) throw unavailable("central news belongs to the central platform administration");
  // Checked before the id is joined into a document path.
  if (!isDocumentID(record.id)) throw unavailable("not a news id");
  const auto stored = model.global().get(DocumentPath("nieuws/" + record.id), backend::Source::server, stop);
  // Compares the whole data, so a change in any field since the listing refuses the publication.
  // The read above asks the server, because a cached copy could hide such a change.
  if (!stored.exists() || !isNewsRecord(*stored.data) || *stored.data != record.data)
    throw unavailable("the news item changed since it was listed");
  const JSONValue answer = model.services().call(
      "triggerN8nWorkflow",
      JSONValue::object({{"workflow", "newsLinkedInPublish"}, {"payload", JSONValue::object({{"docId", record.id}})}}),
      std::nullopt, stop);
  // The call has already gone out, so an exception from here on does not mean that nothing was
  // started.
  model.ensureAccess();
  if (!linkedInAnswerIsSuccess(answer)) throw unavailable("the LinkedIn workflow did not start");
}

// "en-GB" stops at the hyphen and gives "en", and "DE_at" gives "de". "C" is too short, "english"
// too long and "e1" holds a digit, so these give "nl", as does an empty identifier.
std::string localeLanguage(std::string_view identifier) {
  std::string code;
  for (const char c : identifier) {
    if (c == '-' || c == '_' || c == '.' || c == '@') break;
    if (!std::isalpha(static_cast<unsigned char>(c))) return "nl";
    code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return code.size() >= 2 && code.size() <= 3 ? code : "nl";
}

PreparedAssistant createNewsWithAi(NativeAdminModel& model, std::stop_token stop) {
  ensureCentralNewsAccess(model);
  // The payload is built inside the held call, so tenant and language are read while the busy flag
  // is held.
  JSONValue answer = runHeld(model, [&] {
    const JSONValue payload = JSONValue::object({{"action", "preset"},
                                                 {"presetId", "nieuws-maken"},
                                                 {"tenant", model.tenantKey()},
                                                 {"env", "production"},
                                                 {"language", localeLanguage(model.services().language())}});
    return model.services().call("manageAssistant", payload, std::nullopt, stop);
  });
  const auto id = answer.isObject() ? answer.string("id") : std::nullopt;
  if (!id || !isDocumentID(*id)) throw unavailable("the backend prepared no news assistant");
  // Initialisers in braces run left to right, so the id is copied before the answer is moved into
  // data.
  return {*id, "assistant", std::move(answer)};
}

}  // namespace corvane::app::admin
