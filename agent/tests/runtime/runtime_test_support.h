/*
 * Gives the runtime tests a RuntimeStore on a temporary folder, with clock, id source and key held
 * by the fixture, so stores opened in turn see the same data.
 */
#pragma once

#include <memory>
#include <optional>

#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/clock.h"
#include "corvane/core/data_protection.h"
#include "corvane/core/uuid.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::agent::testing {

// A store in a temporary data folder with a manual clock.
struct StoreFixture {
  corvane::testing::TempDir dir;
  core::ManualClock clock;
  core::SequenceUuidSource ids;
  // Random per fixture, but shared by its open() calls; that is what makes reopened data readable.
  core::SymmetricKey key = core::SymmetricKey::random();

  std::filesystem::path runtimeFolder() const { return dir / "runtime"; }

  // Passing another key opens the same folder as if the data were foreign.
  std::unique_ptr<RuntimeStore> open(std::optional<core::SymmetricKey> withKey = std::nullopt) {
    return std::make_unique<RuntimeStore>(runtimeFolder(),
                                          core::DataProtection(withKey.value_or(key)), clock, ids);
  }
  // No folder at all, so nothing can be reopened later.
  std::unique_ptr<RuntimeStore> openKeyless() {
    return std::make_unique<RuntimeStore>(std::nullopt, core::DataProtection::keyless(), clock,
                                          ids);
  }
};

// The signed-in account the runtime tests store under.
inline const AccountScope kAccount{"user-1", "tenant-1", "production"};

// Scopes differ only by chat id; the account stays the same.
inline ChatScope chatScope(std::string chatId = "chat-1") {
  return ChatScope{kAccount, std::move(chatId)};
}

}  // namespace corvane::agent::testing
