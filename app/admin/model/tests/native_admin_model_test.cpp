#include <gtest/gtest.h>

#include "admin/model/native_admin_model.h"

namespace corvane::app::admin {
namespace {

TEST(DocumentIdentifiers, FollowTheIdentifierRule) {
  struct Case {
    std::string text;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"a", true},
      {std::string(128, 'Z'), true},
      {"Az09_-", true},
      {"", false},
      {std::string(129, 'a'), false},
      {"a b", false},
      {"a/b", false},
      {"a.b", false},
      {"\xc3\xa9", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isDocumentID(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace corvane::app::admin
