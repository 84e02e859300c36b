/*
 * Checks how loosely shaped tool arguments are brought into the form the office tools expect.
 * Repair first turns an object sent as text into a real object, then renames aliases and completes
 * the path; the other tests take the helpers for paths, number texts and lists by themselves. What
 * cannot be repaired comes back unchanged, and shapeError words the reply that asks for a new
 * call.
 */
#include "corvane/office/tools/office_tool_arguments.h"

#include <gtest/gtest.h>

namespace corvane::office {
namespace {

using core::JSONValue;

// input and expected are whole argument values, so a row can also start from, or end in, plain
// text instead of an object.
struct RepairCase {
  const char* name;
  const char* tool;
  JSONValue input;
  JSONValue expected;
};

class RepairTest : public ::testing::TestWithParam<RepairCase> {};

TEST_P(RepairTest, RewritesTheShape) {
  const JSONValue repaired = OfficeToolArguments::repair(GetParam().tool, GetParam().input);
  // Compared as JSON text, so the string "[1,2]" and the array [1,2] differ and a row shows
  // whether the text was parsed.
  EXPECT_EQ(repaired.jsonString(), GetParam().expected.jsonString());
}

JSONValue parsed(const char* text) { return JSONValue::parse(text); }

// Text that does not hold an object stays text, even when it is valid JSON. For
// edit_local_document the text is parsed but file is not renamed. A name becomes the path only if
// it has an extension and no path is given. Of several content aliases markdown goes before text,
// and the loser stays under its own key. Aliases whose value is not a string are left alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, RepairTest,
    ::testing::Values(
        RepairCase{"objectAsText", "create_local_document",
                   JSONValue(R"({"file":"verslag","text":"hoi"})"),
                   parsed(R"({"content":"hoi","path":"/verslag.docx"})")},
        RepairCase{"notJson", "create_local_document", JSONValue("{not json"),
                   JSONValue("{not json")},
        RepairCase{"arrayText", "create_local_document", JSONValue("[1,2]"), JSONValue("[1,2]")},
        RepairCase{"nullText", "create_local_document", JSONValue("null"), JSONValue("null")},
        RepairCase{"editDocumentParsedOnly", "edit_local_document",
                   JSONValue(R"({"file":"brief"})"), parsed(R"({"file":"brief"})")},
        RepairCase{"fileAlias", "create_local_document", parsed(R"({"file":"verslag"})"),
                   parsed(R"({"path":"/verslag.docx"})")},
        RepairCase{"nameWithoutExtension", "create_local_document",
                   parsed(R"({"name":"verslag"})"), parsed(R"({"name":"verslag"})")},
        RepairCase{"nameBesidePath", "create_local_document",
                   parsed(R"({"name":"verslag.docx","path":"x.docx"})"),
                   parsed(R"({"name":"verslag.docx","path":"/x.docx"})")},
        RepairCase{"nameWithExtension", "create_local_document",
                   parsed(R"({"name":"verslag.docx"})"), parsed(R"({"path":"/verslag.docx"})")},
        RepairCase{"keepsOtherExtension", "create_local_document",
                   parsed(R"({"path":" /a/b.PDF\t"})"), parsed(R"({"path":"/a/b.PDF"})")},
        RepairCase{"firstContentAliasWins", "create_local_document",
                   parsed(R"({"markdown":"m","text":"t"})"),
                   parsed(R"({"content":"m","text":"t"})")},
        RepairCase{"nonStringAliasStays", "create_local_document",
                   parsed(R"({"file":3,"body":["x"]})"), parsed(R"({"file":3,"body":["x"]})")},
        RepairCase{"otherToolUntouched", "render_local_document", parsed(R"({"file":"a"})"),
                   parsed(R"({"file":"a"})")}),
    [](const ::testing::TestParamInfo<RepairCase>& repairCase) {
      // GoogleTest needs unique test names made of letters, digits and underscores, which is why
      // the rows are named this way.
      return std::string(repairCase.param.name);
    });

// Spaces at the ends go and a leading slash is added. An extension already there wins over the
// wanted one, so "/cijfers.pdf" keeps .pdf where .xlsx is asked for, and without a wanted
// extension "cijfers" just becomes "/cijfers".
TEST(OfficeToolArgumentsPath, AddsTheExtensionOnlyWhenThereIsNone) {
  struct Case {
    const char* in;
    std::optional<std::string_view> extension;
    const char* out;
  };
  for (const Case& c : {Case{"  /data/cijfers.XLSX ", ".xlsx", "/data/cijfers.XLSX"},
                        Case{"/cijfers", ".xlsx", "/cijfers.xlsx"},
                        Case{"/cijfers.pdf", ".xlsx", "/cijfers.pdf"},
                        Case{"cijfers.csv", std::nullopt, "/cijfers.csv"},
                        Case{"cijfers", std::nullopt, "/cijfers"}}) {
    JSONValue::Object arguments;
    arguments.set("path", JSONValue(c.in));
    OfficeToolArguments::normalizePath(arguments, "path", c.extension);
    EXPECT_EQ(arguments.find("path")->jsonString(), JSONValue(c.out).jsonString()) << c.in;
  }
}

// A decimal comma is accepted, also with a closing zero as in "7,50", but "7.50" with a point is
// not. "1,000" is refused as well; it could also mean a thousand. Leading zeros, exponents and
// unfinished numbers stay text.
TEST(OfficeToolArgumentsNumbers, TellsNumberTextApart) {
  for (const char* yes : {"7,5", "7,50", " 12 ", "-0.25", "0"}) {
    EXPECT_TRUE(OfficeToolArguments::isNumberText(yes)) << yes;
  }
  for (const char* no : {"1,000", "7.50", "007", "1.5e3", "", "-", "1.", "abc"}) {
    EXPECT_FALSE(OfficeToolArguments::isNumberText(no)) << no;
  }
}

// Pieces are trimmed and empty ones dropped, so "a, b;;c ;" gives three items and a text of mere
// separators an empty list. A value that is already a list passes through with its items
// unchanged.
TEST(OfficeToolArgumentsLists, SplitsTextAtCommasAndSemicolons) {
  EXPECT_EQ(OfficeToolArguments::splitTextList(JSONValue("a, b;;c ;")).jsonString(),
            parsed(R"(["a","b","c"])").jsonString());
  EXPECT_EQ(OfficeToolArguments::splitTextList(JSONValue(" , ")).jsonString(), "[]");
  EXPECT_EQ(OfficeToolArguments::splitTextList(parsed("[1]")).jsonString(), "[1]");
}

// Of the seven problems the first five are listed, with no hint that more were left out. Without
// problems the heading goes too, and a tool without an example gets a reply that ends after the
// request.
TEST(OfficeToolArgumentsShape, ListsFiveProblemsAndTheExample) {
  const std::string reply = OfficeToolArguments::shapeError(
      "create_local_document", {"p1", "p2", "p3", "p4", "p5", "p6", "p7"});
  EXPECT_EQ(reply,
            "the arguments for create_local_document do not have the right shape, so nothing was "
            "done.\nProblems:\n- p1\n- p2\n- p3\n- p4\n- p5\nSend the call again in exactly this "
            "shape (with your own values):\n"
            R"({"path":"/brief.docx","content":"# Titel\n\nTekst van de brief."})");
  EXPECT_EQ(OfficeToolArguments::shapeError("unknown_tool", {}),
            "the arguments for unknown_tool do not have the right shape, so nothing was done.\n"
            "Send the call again in exactly this shape (with your own values):\n");
}

}  // namespace
}  // namespace corvane::office
