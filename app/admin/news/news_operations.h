#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "admin/model/admin_types.h"
#include "admin/model/news_record.h"
#include "corvane/backend/document_snapshot.h"
#include "corvane/backend/listener_registration.h"
#include "corvane/backend/query.h"

namespace corvane::app::admin {

class NativeAdminModel;

// The central news items ("nieuws" of the default database, tenant key
// "default"), which only a central platform administrator lists or changes.

// The catalogue key of a record's "emails" send state.
std::string_view newsEmailStatusKey(const backend::DocumentData& data);
// While a send is pending ("testen", "verzenden") the item is locked.
bool newsMailPending(const backend::DocumentData& data);

// The central news in "order", every status.
backend::Query newsQuery();
// Every central news record, read from the server in pages of 200.
// Refused (unavailable) for anybody but a central platform administrator.
std::vector<AdminManagedRecord> loadNews(NativeAdminModel& model, std::stop_token stop = {});
// The records of one live snapshot; none for a snapshot of the local cache,
// which the live list never shows.
std::optional<std::vector<AdminManagedRecord>> newsFromSnapshot(const backend::QuerySnapshot& snapshot);
// The live list: `deliver` gets each server snapshot's records, or the
// error (also when the administrator's access ended meanwhile). Refused
// before any listener exists for anybody but a central administrator.
using NewsDelivery = std::function<void(std::optional<std::vector<AdminManagedRecord>> records, std::exception_ptr error)>;
backend::ListenerRegistration listenNews(NativeAdminModel& model, NewsDelivery deliver);

// Starts the LinkedIn workflow of an item as the caller last saw it; the
// stored record must still be exactly that. The answer must name the
// workflow with a status of 200 to 299.
void publishNewsToLinkedIn(NativeAdminModel& model, const AdminManagedRecord& record, std::stop_token stop = {});
// The answer check of the workflow call.
bool linkedInAnswerIsSuccess(const core::JSONValue& answer);

// The assistant the backend prepares for writing a news item: its id (an
// assistant, not a news record) and the backend's whole answer.
struct PreparedAssistant {
  std::string sourceID;
  std::string kind = "assistant";
  core::JSONValue data;
};
// The language of a locale identifier ("en-GB", "en_GB" -> "en"); "nl" when
// it names none.
std::string localeLanguage(std::string_view identifier);
// Has the backend prepare the news assistant ("manageAssistant", preset
// "nieuws-maken") for the tenant in the interface language. Holds the
// model's busy flag while it runs (refused while it is held); an answer
// without a valid "id" is refused.
PreparedAssistant createNewsWithAi(NativeAdminModel& model, std::stop_token stop = {});

}  // namespace corvane::app::admin
