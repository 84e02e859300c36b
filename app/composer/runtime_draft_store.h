#pragma once

#include "composer/composer_model.h"
#include "corvane/agent/runtime/account_scope.h"

namespace corvane::agent {
class RuntimeStore;
}

namespace corvane::composer {

// Drafts in the runtime store, under the signed-in account's key per chat.
class RuntimeDraftStore : public DraftStore {
 public:
  // `store` must outlive this object.
  RuntimeDraftStore(agent::RuntimeStore& store, agent::AccountScope scope) : store_(store), scope_(std::move(scope)) {}
  void save(const std::optional<std::string>& chatId, const agent::StoredDraft& draft) override;
  std::optional<agent::StoredDraft> load(const std::optional<std::string>& chatId) override;

 private:
  agent::RuntimeStore& store_;
  agent::AccountScope scope_;
};

}  // namespace corvane::composer
