/*
 * Pins down how CSV bytes turn into rows and when those rows may be imported. Raw bytes go to
 * rowsFromData, whose refusals arrive as a CSVPolicyError with a code, a breach and a line; the
 * tests of cell parsing use rowsFromText. The later tests build rows by hand and pass them to
 * documentID, invalidRows and isImportable, where the collection name decides which cells must be
 * filled.
 */
#include "admin/values/csv_policy.h"

#include <gtest/gtest.h>

#include "admin/values/name_based_uuid.h"

namespace corvane::app::admin {
namespace {

using Rows = std::vector<CSVRow>;
namespace P = NativeCSVPolicy;

// Drops the rows and keeps the code of the exception. If nothing is thrown it records a test
// failure first, so the returned CSVFailure::empty cannot make a test that expects that code pass
// by accident.
CSVFailure failureOf(std::string_view data) {
  try {
    P::rowsFromData(data);
  } catch (const CSVPolicyError& error) {
    return error.code();
  }
  // Cut to 40 bytes because some inputs here run to two megabytes.
  ADD_FAILURE() << "no failure for " << data.substr(0, 40);
  return CSVFailure::empty;
}

// Separators are looked for in the first line and outside quotes: the comma in "a,b" on the second
// line and the one inside the quoted cell are both ignored. Without any separator the answer is a
// semicolon.
TEST(CSVPolicyTest, TheFirstLineChoosesTheSeparator) {
  EXPECT_EQ(P::delimiter("naam;email\na,b"), ";");
  EXPECT_EQ(P::delimiter("\"a,b\";c\nx,y"), ";");
  EXPECT_EQ(P::delimiter("naam,email"), ",");
  EXPECT_EQ(P::delimiter("naam"), ";");
  EXPECT_EQ(P::rowsFromText("naam;email\nJan;jan@x.nl"), (Rows{{"naam", "email"}, {"Jan", "jan@x.nl"}}));
}

TEST(CSVPolicyTest, QuotedCells) {
  // Inside quotes a doubled quote stands for one quote, and a comma or line break is plain text,
  // so this input gives one row of two cells.
  EXPECT_EQ(P::rowsFromText("\"a \"\"b\"\", c\nd\",e"), (Rows{{"a \"b\", c\nd", "e"}}));
  // Blanks before an opening quote go; a quote inside text is text; text
  // after a closing quote joins the cell.
  EXPECT_EQ(P::rowsFromText("  \"x\",a\"b,\"c\"d"), (Rows{{"x", "a\"b", "cd"}}));
  // A quoted empty cell at the end still counts as a cell.
  EXPECT_EQ(P::rowsFromText("a,\"\""), (Rows{{"a", ""}}));
  // CRLF, a lone CR and a lone LF each end a row; the CR must not stay behind in "b".
  EXPECT_EQ(P::rowsFromText("a,b\r\nc,d\re,f"), (Rows{{"a", "b"}, {"c", "d"}, {"e", "f"}}));
}

TEST(CSVPolicyTest, BlankRowsAreDroppedAndOnlyBlankIsEmpty) {
  // A row goes when every cell is blank, whether it is an empty line, a bare comma or spaces
  // around a comma.
  EXPECT_EQ(P::rowsFromText("a,b\n\n,\n , \nc,d\n"), (Rows{{"a", "b"}, {"c", "d"}}));
  EXPECT_EQ(P::rowsFromText("a;b\n;;\nc;d"), (Rows{{"a", "b"}, {"c", "d"}}));
  // Separators without content fail as empty, whereas zero bytes fail as limits in the next test.
  EXPECT_EQ(failureOf(",,\n\n,"), CSVFailure::empty);
}

TEST(CSVPolicyTest, LimitsAndTheirEdges) {
  const std::string tenCells = "1,2,3,4,5,6,7,8,9,10";
  EXPECT_EQ(P::rowsFromData(tenCells).front().size(), 10u);
  EXPECT_EQ(failureOf(tenCells + ",11"), CSVFailure::limits);
  EXPECT_EQ(P::rowsFromData(std::string(10000, 'x')).front().front().size(), 10000u);
  EXPECT_EQ(failureOf(std::string(10001, 'x')), CSVFailure::limits);
  // The cell is 10,004 characters long as written and passes, so the limit of 10,000 applies after
  // the outer blanks are trimmed.
  EXPECT_EQ(P::rowsFromData("  " + std::string(10000, 'x') + "  ").front().front().size(), 10000u);
  std::string rows;
  for (int i = 0; i < 1001; ++i) rows += "r\n";
  // The line break after the last "r" does not start row 1,002. The reader takes 1,001 rows, one
  // more than isImportable accepts below.
  EXPECT_EQ(P::rowsFromData(rows).size(), 1001u);
  EXPECT_EQ(failureOf(rows + "r"), CSVFailure::limits);
  EXPECT_EQ(failureOf(""), CSVFailure::limits);
  // Exactly 2 MiB. The letter keeps the row from being blank, and the spaces are trimmed, so the
  // file size is the one limit that this input touches.
  std::string big(2'097'152, ' ');
  big[0] = 'a';
  EXPECT_EQ(P::rowsFromData(big).size(), 1u);
  EXPECT_EQ(failureOf(big + " "), CSVFailure::limits);
}

TEST(CSVPolicyTest, EncodingAndByteOrderMark) {
  // The byte 0xFF cannot occur in UTF-8. In the next check the three bytes of the mark must be
  // gone, or the first cell would not equal "naam".
  EXPECT_EQ(failureOf("naam\xff,x"), CSVFailure::encoding);
  EXPECT_EQ(P::rowsFromData("\xEF\xBB\xBFnaam,email").front().front(), "naam");
}

// Each refused file names the rule it broke, and the line where it has one.
TEST(CSVPolicyTest, ARefusedFileSaysWhyAndOnWhichLine) {
  std::string fiveThousand;
  for (int i = 0; i < 5000; ++i) fiveThousand += "Jan;;Jansen;jan" + std::to_string(i) + "@linde.nl;ja\n";
  std::string utf16 = "\xFF\xFE";
  // Each ASCII character followed by a zero byte is little-endian UTF-16, which matches the FF FE
  // mark in front.
  for (const char c : std::string("Jan;Jansen\n")) utf16 += std::string{c, '\0'};
  struct Case {
    const char* name;
    std::string bytes;
    CSVFailure failure;
    CSVBreach breach;
    std::size_t line;
  };
  const std::vector<Case> cases{
      {"an unclosed quote on line 2 of three employees",
       "Anna;de;Wit;anna@linde.nl;ja;Mentor\n"
       "Bram;;Kaal;bram@linde.nl;nee;\"Docent wiskunde\n"
       "Cees;;Smit;cees@linde.nl;ja;Conciërge\n",
       CSVFailure::unclosedQuote, CSVBreach::unclosedQuote, 2},
      {"an unclosed quote after a quoted line break", "a;\"b\nc\";d\r\ne;\"f\r\ng", CSVFailure::unclosedQuote,
       CSVBreach::unclosedQuote, 3},
      {"an unclosed quote at the very end", "a,\"bc", CSVFailure::unclosedQuote, CSVBreach::unclosedQuote, 1},
      {"Windows-1252", "Jos\xE9;Peeters\n", CSVFailure::encoding, CSVBreach::notUTF8, 0},
      {"UTF-16 with its byte-order mark", utf16, CSVFailure::encoding, CSVBreach::utf16, 0},
      {"UTF-16 without one", utf16.substr(2), CSVFailure::encoding, CSVBreach::utf16, 0},
      {"5,000 rows", fiveThousand, CSVFailure::limits, CSVBreach::rowCount, 1002},
      {"a row of eleven cells on line 3", "a;b\nc;d\n1;2;3;4;5;6;7;8;9;10;11\n", CSVFailure::limits, CSVBreach::cellCount,
       3},
      {"a cell too long on line 2", "a\n" + std::string(10001, 'x'), CSVFailure::limits, CSVBreach::cellLength, 2},
      {"an empty file", "", CSVFailure::limits, CSVBreach::fileSize, 0},
      {"only delimiters", ";;\n\n", CSVFailure::empty, CSVBreach::noRows, 0},
  };
  for (const auto& c : cases) {
    try {
      P::rowsFromData(c.bytes);
      ADD_FAILURE() << c.name << ": read as a table";
    } catch (const CSVPolicyError& error) {
      EXPECT_EQ(error.code(), c.failure) << c.name;
      EXPECT_EQ(error.breach(), c.breach) << c.name;
      EXPECT_EQ(error.line(), c.line) << c.name;
    }
  }
  // Closed quotes spanning lines still read, and keep their line breaks.
  EXPECT_EQ(P::rowsFromText("a;\"b\r\nc\"\nd;e"), (Rows{{"a", "b\r\nc"}, {"d", "e"}}));
}

// The last extension alone is removed, so "lijst.2025.csv" keeps its inner dot. An empty file name
// gives the sheet name "CSV".
TEST(CSVPolicyTest, SheetNameFromTheFileName) {
  EXPECT_EQ(NativeSpreadsheet::csv("a", "leerlingen.csv").sheet, "leerlingen");
  EXPECT_EQ(NativeSpreadsheet::csv("a", "").sheets, (std::vector<std::string>{"CSV"}));
  EXPECT_EQ(NativeSpreadsheet::csv("a", "lijst.2025.csv").sheet, "lijst.2025");
}

TEST(CSVPolicyTest, DocumentIDsPerCollection) {
  const auto employee = P::documentID({"Jan", "", "Jansen", "JAN@School.nl", "x"}, "medewerkers", "lokaal", "s");
  // The ID hashes the lower-cased address with the third argument directly behind it, so a
  // different spelling of the address or an extra sixth cell leads to the same document.
  EXPECT_EQ(employee, adminNameBasedID("jan@school.nllokaal"));
  EXPECT_EQ(P::documentID({"Jan", "", "Jansen", "jan@school.nl", "x", "y"}, "medewerkers", "lokaal", "s"), employee);
  EXPECT_NE(P::documentID({"Jan", "", "Jansen", "jan@school.nl", "x"}, "medewerkers", "ander", "s"), employee);
  // The address is not trimmed: a leading blank refuses the row.
  EXPECT_FALSE(P::documentID({"Jan", "", "Jansen", " jan@school.nl", "x"}, "medewerkers", "lokaal", "s"));
  EXPECT_FALSE(P::documentID({"Jan", "", "", "jan@school.nl", "x"}, "medewerkers", "lokaal", "s"));
  EXPECT_FALSE(P::documentID({"Jan", "", "Jansen", "jan@school.nl"}, "medewerkers", "lokaal", "s"));

  // Here the fifth cell may be empty, but text in it must look like an address. The fourth cell is
  // required.
  EXPECT_TRUE(P::documentID({"123", "Piet", "", "Puk", ""}, "leerlingen", "lokaal", "s"));
  EXPECT_FALSE(P::documentID({"123", "Piet", "", "Puk", "geen-mail"}, "leerlingen", "lokaal", "s"));
  EXPECT_FALSE(P::documentID({"123", "Piet", "", "", ""}, "leerlingen", "lokaal", "s"));

  EXPECT_TRUE(P::documentID({"00AA", "De Linde", "", "", ""}, "scholen", "lokaal", ""));
  EXPECT_FALSE(P::documentID({"  ", "De Linde", "", "", ""}, "scholen", "lokaal", ""));
  EXPECT_TRUE(P::documentID({"Wiskunde", "WI"}, "vakken", "lokaal", "s"));

  EXPECT_FALSE(P::documentID({"1A", "2024-2025"}, "groepen", "lokaal", "s"));
  const auto group = P::documentID({"1A", "2024/2025"}, "groepen", "lokaal", "s");
  EXPECT_TRUE(group);
  // For this collection the last argument is part of the ID, so equal rows under "s" and "andere"
  // stay apart.
  EXPECT_NE(P::documentID({"1A", "2024/2025"}, "groepen", "lokaal", "andere"), group);
  EXPECT_FALSE(P::documentID({"a", "b"}, "onbekend", "lokaal", "s"));
}

TEST(CSVPolicyTest, WholeTableCheck) {
  const Rows students{{"1", "Piet", "", "Puk", ""}, {"2", "Kees", "", "Bal", ""}};
  EXPECT_TRUE(P::isImportable(students, "leerlingen", "lokaal", "s"));
  EXPECT_FALSE(P::isImportable(students, "leerlingen", "lokaal", ""));
  // Both rows start with "1", and that is enough to refuse the table although the second cells
  // differ.
  EXPECT_FALSE(P::isImportable({{"1", "Piet", "", "Puk", ""}, {"1", "Piet2", "", "Puk", ""}}, "leerlingen", "lokaal", "s"));
  EXPECT_FALSE(P::isImportable({}, "vakken", "lokaal", "s"));
  EXPECT_FALSE(P::isImportable({{"Wiskunde", std::string(1001, 'x')}}, "vakken", "lokaal", "s"));
  EXPECT_TRUE(P::isImportable({{"00AA", "De Linde", "", "", ""}}, "scholen", "lokaal", ""));
  Rows many;
  // The numbered names keep the rows distinct, so the row count decides: 1,001 is refused and,
  // after pop_back, 1,000 is accepted.
  for (int i = 0; i < 1001; ++i) many.push_back({"vak" + std::to_string(i), ""});
  EXPECT_FALSE(P::isImportable(many, "vakken", "lokaal", "s"));
  many.pop_back();
  EXPECT_TRUE(P::isImportable(many, "vakken", "lokaal", "s"));
  // A bad row is reported by its position and the table refused as a whole.
  const Rows mixed{{"Wiskunde", "WI"}, {"", "X"}, {"Engels", "EN"}, {"a", "b", "c"}};
  // Positions count from 1: the second row has an empty name and the fourth has three cells.
  EXPECT_EQ(P::invalidRows(mixed, "vakken", "lokaal", "s"), (std::vector<std::size_t>{2, 4}));
  EXPECT_FALSE(P::isImportable(mixed, "vakken", "lokaal", "s"));
}

}  // namespace
}  // namespace corvane::app::admin
