#include "admin/values/account_export.h"

#include <gtest/gtest.h>

#include <set>

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// The key itself stands for its text, so the tests see which key was used.
std::string keyText(std::string_view key) { return "<" + std::string(key) + ">"; }

TEST(AccountExportTest, Cells) {
  const JSONValue record = JSONValue::parse(R"({"name": "Piet", "role": "admin", "enabled": "true", "started": true,
    "percentage": 12.5, "completed": 3, "total": 0.1, "school": null})");
  struct Case {
    const char* key;
    std::string expected;
  };
  // Flags become yes or no, with a missing or mistyped one read as no. Other missing or null
  // values give an empty cell, and numbers keep their short form: 3 gets no decimals.
  const Case cases[] = {
      {"name", "Piet"},
      {"email", ""},  // missing
      {"role", "<SHARED.ACCOUNT.ROLES.ADMIN>"},
      {"enabled", "<COMMON.NO>"},  // a text is not a Boolean
      {"started", "<COMMON.YES>"},
      {"recordedComplete", "<COMMON.NO>"},
      {"percentage", "12.5"},
      {"completed", "3"},
      {"total", "0.1"},
      {"school", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(accountExportCell(c.key, record, keyText, true), c.expected) << c.key;
  // A role without a known label is written as it stands.
  EXPECT_EQ(accountExportCell("role", JSONValue::parse(R"({"role": "conciërge"})"), keyText, true), "conciërge");
  // The staff and the tenant's administrator in the edition's words.
  const struct {
    const char* role;
    bool school;
    const char* label;
  } roles[] = {
      {"badmin", true, "<SHARED.ACCOUNT.ROLES.BESTUUR_ADMIN>"},
      {"badmin", false, "<SHARED.ACCOUNT.ROLES.BESTUUR_ADMIN_ORGANISATIE>"},
      {"medewerker", true, "<SHARED.ACCOUNT.ROLES.MEDEWERKER>"},
      {"medewerker", false, "<SHARED.ACCOUNT.ROLES.MEDEWERKER_ORGANISATIE>"},
      {"admin", false, "<SHARED.ACCOUNT.ROLES.ADMIN>"},
  };
  for (const auto& c : roles)
    EXPECT_EQ(accountExportCell("role", JSONValue::object({{"role", c.role}}), keyText, c.school), c.label)
        << c.role << " " << c.school;
}

TEST(AccountExportTest, TwelveDifferentHeaders) {
  const auto headers = accountExportHeaders(keyText);
  ASSERT_EQ(headers.size(), 12u);
  // Putting the headers in a set drops duplicates, so a size of 12 proves that they all differ.
  EXPECT_EQ(std::set<std::string>(headers.begin(), headers.end()).size(), 12u);
  // Even an empty record fills 12 cells, which keeps the row aligned with the headers.
  EXPECT_EQ(accountExportRows({JSONValue::object()}, keyText, true).front().size(), 12u);
}

TEST(AccountExportTest, CSVQuotesEveryFieldAndDisarmsFormulas) {
  struct Case {
    std::string field;
    std::string written;
  };
  // A leading =, +, - or @ gets an apostrophe in front so that a spreadsheet reads text, also when
  // spaces come first. In "5-3" the sign is not leading, so nothing is added.
  const Case cases[] = {
      {"=SUM(A1)", "\"'=SUM(A1)\""},
      {"  -5", "\"'  -5\""},
      {"+31", "\"'+31\""},
      {"@home", "\"'@home\""},
      {"a\"b", "\"a\"\"b\""},
      {"", "\"\""},
      {"regel\nnieuw", "\"regel\nnieuw\""},
      {"5-3", "\"5-3\""},
  };
  // The field goes in as a header, so this also shows that headers get the same quoting as rows.
  for (const auto& c : cases)
    EXPECT_EQ(accountExportCSV({c.field}, {}), "\xEF\xBB\xBF" + c.written + "\r\n") << c.field;
  EXPECT_EQ(accountExportCSV({"A", "B"}, {{"1", ""}, {"x", "y"}}),
            "\xEF\xBB\xBF\"A\",\"B\"\r\n\"1\",\"\"\r\n\"x\",\"y\"\r\n");
}

TEST(AccountExportTest, MarkdownCellsAreEscaped) {
  struct Case {
    std::string cell;
    std::string written;
  };
  // A line break or carriage return would end the table row, so each becomes a space, which
  // explains the trailing space in the third case.
  const Case cases[] = {
      {"a|b*c", "a\\|b\\*c"},
      {"1 < 2 & 3", "1 &lt; 2 &amp; 3"},
      {"regel\nnieuw\r", "regel nieuw "},
      {"C:\\map", "C:\\\\map"},
      {"[link](x) !_`#", "\\[link\\]\\(x\\) \\!\\_\\`\\#"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(markdownTableRow({c.cell}), "| " + c.written + " |") << c.cell;
  // The separator row is there even without data rows, and no line break follows the last row.
  EXPECT_EQ(accountExportMarkdown({"A", "B"}, {}), "| A | B |\n| --- | --- |");
  EXPECT_EQ(accountExportMarkdown({"A", "B"}, {{"1", ""}}), "| A | B |\n| --- | --- |\n| 1 |  |");
}

}  // namespace
}  // namespace corvane::app::admin
