#include <gtest/gtest.h>

#include "assistants/n8n_run_model.h"

namespace corvane::assistants {
namespace {

TEST(RunPage, PrivateFileLinksShowOnlyTheirLabel) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"Zie [rapport](/__private-file__/ab_C-9) hier.", "Zie rapport hier."},
      {"[a](/__private-file__/x) en [b](/__private-file__/y)", "a en b"},
      {"Een [link](https://example.org) blijft.", "Een [link](https://example.org) blijft."},
      {"[punt](/__private-file__/a.b)", "[punt](/__private-file__/a.b)"},
      {"[pad](/other/abc)", "[pad](/other/abc)"},
      {"[[a](/__private-file__/x)", "[a"},
      {"[](/__private-file__/x)", "[](/__private-file__/x)"},
      {"[a] [b](/__private-file__/x", "[a] [b](/__private-file__/x"},
      {"[a][b](/__private-file__/x)", "[a]b"},
  };
  for (const auto& c : cases) EXPECT_EQ(withoutPrivateFileLinks(c.text), c.shown) << c.text;
  // A workflow's output of any length is read in one pass.
  const std::string open(300'000, '[');
  EXPECT_EQ(withoutPrivateFileLinks(open), open);
  const std::string label = "[" + std::string(300'000, 'x') + "](/__private-file__/id)";
  EXPECT_EQ(withoutPrivateFileLinks(label), std::string(300'000, 'x'));
}

TEST(RunPage, EachStatusHasItsSymbolAndTintComparedWithCase) {
  struct Case {
    const char* status;
    const char* symbol;
    const char* tint;
  };
  const Case cases[] = {
      {"completed", "checkmark.circle.fill", "green"},
      {"failed", "xmark.octagon.fill", "red"},
      {"rejected", "xmark.octagon.fill", "red"},
      {"waiting_for_approval", "hand.raised.fill", "orange"},
      {"unknown", "questionmark.circle", "secondary"},
      {"started", "clock", "secondary"},
      {"running", "clock", "secondary"},
      {"Completed", "clock", "secondary"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(N8nRunModel::symbolFor(c.status), c.symbol) << c.status;
    EXPECT_EQ(N8nRunModel::tintFor(c.status), c.tint) << c.status;
  }
}

}  // namespace
}  // namespace corvane::assistants
