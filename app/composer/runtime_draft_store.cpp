/*
 * Saves and loads drafts in the runtime store; both build the key from scope_ and the chat id, so
 * a draft is found again under the same account and chat.
 */
#include "composer/runtime_draft_store.h"

#include "corvane/agent/runtime/runtime_store.h"

namespace corvane::composer {

void RuntimeDraftStore::save(const std::optional<std::string>& chatId, const agent::StoredDraft& draft) {
  store_.saveDraft(draft, agent::RuntimeStore::draftKey(scope_, chatId));
}

std::optional<agent::StoredDraft> RuntimeDraftStore::load(const std::optional<std::string>& chatId) {
  return store_.loadDraft(agent::RuntimeStore::draftKey(scope_, chatId));
}

}  // namespace corvane::composer
