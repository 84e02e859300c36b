/*
 * Checks the order NameCollation gives to names, through direct comparison, binary sort keys and
 * the sorting of a list. One table of pairs runs in four languages and both number modes, and the
 * three routes must agree on it. In that table letters decide first and accents next; case is a
 * tie with numbers by value, but puts lower case first with digits one by one. The later tests
 * cover UTF-16 input, unusual language codes, invalid bytes and the orders kept per thread.
 */
#include "corvane/core/name_collation.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace corvane::core {
namespace {

using Numbers = NameCollation::Numbers;

// The table's expectations hold only for languages that treat ö as a form of o. Swedish, which
// sorts it after z, would fail them.
constexpr const char* kInterfaceLanguages[] = {"nl", "en", "de", "fr"};

// Reduces a comparison to -1, 0 or 1, because std::string::compare promises only the sign of its
// result: 5 gives 1 - 0 = 1.
int sign(int value) { return (value > 0) - (value < 0); }

// Takes the list by value, so the caller's stays as it was. The lambda names its return type
// because it would otherwise return a copy of each name.
std::vector<std::string> sortedNames(std::vector<std::string> names, const NameCollation& order) {
  order.sort(names, [](const std::string& name) -> const std::string& { return name; });
  return names;
}

struct OrderCase {
  const char* a;
  const char* b;
  Numbers numbers;
  // -1 when a comes before b, 0 for a tie, 1 when a comes after b.
  int sign;
};

// The same in each interface language.
const std::vector<OrderCase> kOrderCases{
    {"Émile", "Oscar", Numbers::byValue, -1},    // É with the E's, not after Z
    {"Emile", "Émile", Numbers::byValue, -1},    // the accent only after the letters
    {"Émile", "Emilf", Numbers::byValue, -1},
    {"öztürk", "Zeeland", Numbers::byValue, -1},  // ö with the O's
    {"Oscar", "öztürk", Numbers::byValue, -1},
    {"Straße", "Strasbourg", Numbers::byValue, 1},  // ß as ss
    {"Straße", "Strasze", Numbers::byValue, -1},
    {"Strasse", "Straße", Numbers::byValue, -1},  // ß only after the letters, as an accent
    {"anne", "Anne", Numbers::byValue, 0},  // case alone is a tie
    {"ÉMILE", "émile", Numbers::byValue, 0},
    {"alpha", "Beta", Numbers::byValue, -1},
    {"Jansen 2", "Jansen 10", Numbers::byValue, -1},  // digits by value
    {"Groep 9", "groep 10", Numbers::byValue, -1},
    {"Les 100", "Les 20", Numbers::byValue, 1},
    {"Jansen 2", "Jansen 10", Numbers::oneByOne, 1},  // digits one by one
    {"anne", "Anne", Numbers::oneByOne, -1},          // lower case first
    {"alpha", "Beta", Numbers::oneByOne, -1},
    {"Émile", "Oscar", Numbers::oneByOne, -1},
};

TEST(NameCollationTest, OrdersNamesAsEachInterfaceLanguageDoes) {
  for (const char* language : kInterfaceLanguages) {
    for (const auto& c : kOrderCases) {
      // Built anew for each pair, as the number mode is fixed at construction and differs between
      // cases.
      const NameCollation order(language, c.numbers);
      EXPECT_EQ(sign(order.compare(std::string_view(c.a), std::string_view(c.b))), c.sign)
          << language << ": " << c.a << " | " << c.b << " numbers " << static_cast<int>(c.numbers);
      // Swapping the arguments must flip the sign, and a tie must stay 0. A sort relies on this.
      EXPECT_EQ(sign(order.compare(std::string_view(c.b), std::string_view(c.a))), -c.sign) << language << ": " << c.b;
      // The sort keys and the UTF-16 form give the same order.
      EXPECT_EQ(sign(order.sortKey(std::string_view(c.a)).compare(order.sortKey(std::string_view(c.b)))), c.sign)
          << language << ": " << c.a << " | " << c.b;
    }
  }
}

// "Anna" and "anna" tie, so they must keep their input order, which an unstable sort wouldn't
// guarantee. "Groep 9" before "Groep 10" shows that numbers count by value by default.
TEST(NameCollationTest, SortsAListWithTiesInTheirOrder) {
  for (const char* language : kInterfaceLanguages) {
    EXPECT_EQ(sortedNames({"Zeeland", "öztürk", "Émile", "Oscar", "Anna", "anna", "Groep 10", "Groep 9"},
                          NameCollation(language)),
              (std::vector<std::string>{"Anna", "anna", "Émile", "Groep 9", "Groep 10", "Oscar", "öztürk", "Zeeland"}))
        << language;
  }
}

TEST(NameCollationTest, Utf16AndUtf8CompareAlike) {
  const NameCollation order("de");
  EXPECT_LT(order.compare(std::u16string_view(u"Öl"), std::u16string_view(u"Pause")), 0);
  EXPECT_EQ(order.compare(std::u16string_view(u"STRASSE"), std::u16string_view(u"strasse")), 0);
  EXPECT_LT(order.compare(std::u16string_view(u"Straße"), std::u16string_view(u"Strasze")), 0);
  // The key must be the same for both encodings, so that keys made from either can be compared.
  EXPECT_EQ(order.sortKey(std::u16string_view(u"Émile")), order.sortKey(std::string_view("Émile")));
}

TEST(NameCollationTest, EveryLanguageCodeGivesAnOrderAndInvalidTextStillCompares) {
  for (const char* language : {"", "de-DE", "fr_FR", "xx"}) {
    const NameCollation order(language);
    // The code comes back as it was given, including the underscore in "fr_FR" and the empty one.
    EXPECT_EQ(order.language(), language);
    EXPECT_LT(order.compare(std::string_view("Émile"), std::string_view("Zeeland")), 0) << language;
  }
  // The bytes FF and FE can't occur in UTF-8. They must still count in the comparison, or this
  // text could equal a plain name.
  const std::string invalid = "\xff\xfe name";
  const NameCollation order("nl");
  EXPECT_EQ(order.compare(invalid, invalid), 0);
  EXPECT_NE(order.compare(invalid, std::string_view("name")), 0);
}

TEST(NameCollationTest, ThisThreadKeepsOneOrderPerLanguageAndNumbers) {
  const NameCollation& dutch = NameCollation::forLanguage("nl");
  // Compares addresses, not contents: the same pair of language and number mode must give the same
  // object, and a change in either must give another.
  EXPECT_EQ(&dutch, &NameCollation::forLanguage("nl"));
  EXPECT_NE(&dutch, &NameCollation::forLanguage("nl", Numbers::oneByOne));
  EXPECT_NE(&dutch, &NameCollation::forLanguage("de"));
  EXPECT_EQ(NameCollation::forLanguage("de").language(), "de");
  EXPECT_EQ(NameCollation::forLanguage("nl", Numbers::oneByOne).numbers(), Numbers::oneByOne);
}

}  // namespace
}  // namespace corvane::core
