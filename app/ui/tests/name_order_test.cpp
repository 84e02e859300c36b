/*
 * Checks that NameOrder sorts and compares names by a language's rules rather than by byte values:
 * accented letters beside their plain letter, digits by value or one by one, and equal names left
 * in the order they came. The helper runs the key-reading sort over plain strings, while other
 * tests call compare or sort directly. The last test pins Dutch as the language when none is
 * given.
 */
#include "ui/name_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvane::app {
namespace {

std::vector<std::string> sorted(std::vector<std::string> names, const NameOrder& order) {
  // The spelled-out reference return type matters: without it the lambda would return a copy of
  // each string.
  order.sort(names, [](const std::string& name) -> const std::string& { return name; });
  return names;
}

TEST(NameOrderTest, LettersWithAccentsSortWithTheirLetterNotAfterZ) {
  for (const char* language : {"nl", "en", "de", "fr"}) {
    EXPECT_EQ(sorted({"Anna", "Oscar", "Zeeland", "Émile", "öztürk"}, NameOrder(language)),
              (std::vector<std::string>{"Anna", "Émile", "Oscar", "öztürk", "Zeeland"}))
        << language;
  }
}

TEST(NameOrderTest, NumbersByValueOrOneByOne) {
  struct Case {
    const char* a;
    const char* b;
    NameOrder::Numbers numbers;
    int sign;
  };
  using N = NameOrder::Numbers;
  const std::vector<Case> cases{
      {"Jansen 2", "Jansen 10", N::byValue, -1},
      {"Jansen 2", "Jansen 10", N::oneByOne, 1},
      {"Tenant 9", "Tenant 10", N::byValue, -1},
      {"anne", "Anne", N::byValue, 0},
      {"alpha", "Beta", N::byValue, -1},
      {"alpha", "Beta", N::oneByOne, -1},
      {"anne", "Anne", N::oneByOne, -1},  // the language's own tie-break: lower case first
  };
  for (const auto& c : cases) {
    const int order = NameOrder("nl", c.numbers).compare(std::string_view(c.a), std::string_view(c.b));
    // Only the sign of the result counts, so it is reduced first: 7 gives 1 - 0 = 1, -3 gives 0 -
    // 1 = -1.
    EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.a << " | " << c.b << " " << static_cast<int>(c.numbers);
  }
}

TEST(NameOrderTest, EqualNamesKeepTheirOrder) {
  struct Named {
    std::string name;
    int id;
  };
  std::vector<Named> items{{"b", 1}, {"A", 2}, {"a", 3}, {"B", 4}};
  NameOrder("nl").sort(items, [](const Named& n) -> const std::string& { return n.name; });
  std::vector<int> ids;
  for (const auto& n : items) ids.push_back(n.id);
  // "A" (2) and "a" (3) tie, as do "b" (1) and "B" (4), so each pair stays in input order.
  EXPECT_EQ(ids, (std::vector<int>{2, 3, 1, 4}));
}

TEST(NameOrderTest, WithoutAnInterfaceLanguageDutch) {
  EXPECT_EQ(NameOrder::forInterface().language(), "nl");
  EXPECT_EQ(NameOrder().language(), "nl");
}

}  // namespace
}  // namespace corvane::app
