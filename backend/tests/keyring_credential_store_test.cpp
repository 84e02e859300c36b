/*
 * Checks that KeyringCredentialStore keeps one value per name in a shared secret store,
 * overwriting on save and scoping names by the service string.
 */
#include "corvane/backend/keyring_credential_store.h"

#include <gtest/gtest.h>

namespace corvane::backend {
namespace {

TEST(KeyringCredentialStoreTest, SavesReplacesAndErasesUnderTheService) {
  core::MemorySecretStore keyring;
  KeyringCredentialStore credentials(keyring, "app.corvane.firebase");

  EXPECT_FALSE(credentials.load("refreshToken").has_value());
  credentials.save("refreshToken", "first");
  credentials.save("refreshToken", "second");
  EXPECT_EQ(credentials.load("refreshToken").value(), "second");

  // Another service sees nothing of it.
  KeyringCredentialStore other(keyring, "app.other");
  // Both stores share one keyring object, so a hit here would mean the service string plays no
  // part in the lookup.
  EXPECT_FALSE(other.load("refreshToken").has_value());

  credentials.erase("refreshToken");
  EXPECT_FALSE(credentials.load("refreshToken").has_value());
  credentials.erase("refreshToken");  // erasing nothing is fine
}

}  // namespace
}  // namespace corvane::backend
