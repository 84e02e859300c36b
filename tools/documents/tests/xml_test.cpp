/*
 * Exercises the XML reader on strings: first the finished tree and its lookups by local name, then
 * the inputs it must refuse, and last the two ways to read less than a whole part. An element
 * budget cuts the tree off and marks it truncated, and a stream hands chosen elements to a
 * callback as they close, so that they need not stay in the tree.
 */
#include "corvane/documents/xml.h"

#include <gtest/gtest.h>

#include "corvane/documents/extraction.h"
#include "zip_writer.h"

namespace corvane::documents {
namespace {

XmlDocument parse(const std::string& s) { return xmlDocumentFromData(testing::view(s)); }

TEST(XmlTest, NamesAreComparedByLocalName) {
  const auto doc = parse(
      R"(<w:document xmlns:w="urn:w" xmlns:r="urn:r" xmlns:rx="urn:rx"><w:t>a</w:t><t xmlns="urn:w">b</t>)"
      R"(<e id="1" r:id="2" rx:id="3"/></w:document>)");
  ASSERT_NE(doc.root(), nullptr);
  EXPECT_EQ(doc.root()->childElements("t").size(), 2U);
  const auto* e = doc.root()->firstChild("e");
  ASSERT_NE(e, nullptr);
  // The prefix has to match in full: "r" finds r:id and not rx:id. Without a prefix argument the
  // plain id is returned, although two prefixed ones stand beside it.
  EXPECT_EQ(e->attribute("id", "r"), "2");
  EXPECT_EQ(e->attribute("id"), "1");
  EXPECT_EQ(e->attribute("missing"), std::nullopt);
}

TEST(XmlTest, LocalNameOfQualifiedNames) {
  EXPECT_EQ(localNameOf("a:b:c"), "c");
  EXPECT_EQ(localNameOf(":::"), ":::");
  EXPECT_EQ(localNameOf(""), "");
}

TEST(XmlTest, WhiteSpaceIsKeptAndDescendantsAreDepthFirst) {
  const auto doc = parse("<r> <tbl><tc><tbl/></tc></tbl> <p>x  y</p></r>");
  const auto* root = doc.root();
  EXPECT_EQ(root->childElements().size(), 2U);
  // The two leading spaces are the white space before tbl and between tbl and p, joined because
  // the table holds no text.
  EXPECT_EQ(root->text(), "  x  y");
  const auto tables = root->descendants("tbl");
  ASSERT_EQ(tables.size(), 2U);
  EXPECT_EQ(tables[0]->firstChild("tc")->firstChild("tbl"), tables[1]);
  // An element is not its own descendant, so the outer table finds just the inner one. An empty
  // path, however, gives the element itself.
  EXPECT_TRUE(root->firstChild("tbl")->descendants("tbl").size() == 1U);
  EXPECT_EQ(root->descendant({}), root);
  EXPECT_EQ(root->descendant({"tbl", "tc", "tbl"}), tables[1]);
}

TEST(XmlTest, MalformedXmlFails) { EXPECT_THROW(parse("<a><b></a>"), XmlError); }

TEST(XmlTest, BillionLaughsIsRefused) {
  // Each level refers ten times to the one below, so lol9 would expand to 10^9 copies of "lol",
  // about 3 GB. The expected error is about the document type, so refusal does not depend on
  // measuring the expansion.
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  std::string previous = "lol";
  for (int i = 1; i <= 9; ++i) {
    const std::string name = "lol" + std::to_string(i);
    bomb += "<!ENTITY " + name + " \"";
    for (int k = 0; k < 10; ++k) bomb += "&" + previous + ";";
    bomb += "\">";
    previous = name;
  }
  bomb += "]><lolz>&lol9;</lolz>";
  try {
    parse(bomb);
    FAIL() << "a document type was accepted";
  } catch (const XmlError& e) {
    EXPECT_NE(std::string(e.what()).find("documenttypedefinitie"), std::string::npos);
  }
}

TEST(XmlTest, ExternalEntitiesAreNeverLoaded) {
  EXPECT_THROW(parse("<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>"), XmlError);
  // No entity is declared or used here; naming an outside DTD is enough to fail.
  EXPECT_THROW(parse("<!DOCTYPE a SYSTEM \"http://127.0.0.1:1/x.dtd\"><a/>"), XmlError);
}

TEST(XmlTest, DeepNestingIsRefused) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  EXPECT_THROW(parse(deep), XmlError);
  // The depth limit must leave room for ordinary nesting: 200 levels still parse, where 100,000 do
  // not.
  std::string fine;
  for (int i = 0; i < 200; ++i) fine += "<a>";
  for (int i = 0; i < 200; ++i) fine += "</a>";
  EXPECT_NO_THROW(parse(fine));
}

TEST(XmlTest, PredefinedAndCharacterReferencesAreDecoded) {
  // &#233; becomes U+00E9, two bytes in UTF-8, and the <b> inside CDATA stays text instead of
  // opening an element.
  EXPECT_EQ(parse("<a>&lt;&amp;&#233;<![CDATA[<b>]]></a>").root()->text(), "<&\xC3\xA9<b>");
}

TEST(XmlTest, ReferencesInAttributeValuesAreDecoded) {
  const auto doc = parse(R"(<a v="x&amp;y&#38;z&lt;&#x41;&quot;"/>)");
  EXPECT_EQ(doc.root()->attribute("v"), "x&y&z<A\"");
}

TEST(XmlTest, AnUndeclaredPrefixStillGivesTheLocalName) {
  // Neither w nor r is bound to a namespace, yet the part must still parse, with the prefix kept
  // in the name and usable in the attribute lookup.
  const auto doc = parse(R"(<w:document><w:body r:id="7"/></w:document>)");
  ASSERT_NE(doc.root()->firstChild("body"), nullptr);
  EXPECT_EQ(doc.root()->firstChild("body")->name, "w:body");
  EXPECT_EQ(doc.root()->firstChild("body")->attribute("id", "r"), "7");
}

TEST(XmlTest, TheElementBudgetCutsThePartWhereItRunsOut) {
  // Elements and attributes count alike: root, first, its attribute, second.
  ExtractionBudget budget(100, 100, 4);
  const auto doc = xmlDocumentFromData(testing::view(R"(<r><a k="1">een</a><b>twee</b><c>drie</c></r>)"), &budget);
  EXPECT_TRUE(doc.truncated());
  ASSERT_NE(doc.root(), nullptr);
  EXPECT_EQ(doc.root()->text(), "eentwee");
  EXPECT_EQ(doc.root()->firstChild("c"), nullptr);
  EXPECT_TRUE(budget.elementsExhausted());
  EXPECT_TRUE(budget.limitReached());
  // Text and cells are still there for what was parsed; a later part gets
  // nothing.
  EXPECT_TRUE(budget.takeText("een"));
  const auto later = xmlDocumentFromData(testing::view("<r/>"), &budget);
  EXPECT_TRUE(later.truncated());
  EXPECT_EQ(later.root(), nullptr);

  // The whole part takes five units, four elements and one attribute, so a budget of 7 is not
  // reached.
  ExtractionBudget enough(100, 100, 7);
  const auto whole = xmlDocumentFromData(testing::view(R"(<r><a k="1">een</a><b>twee</b><c>drie</c></r>)"), &enough);
  EXPECT_FALSE(whole.truncated());
  EXPECT_FALSE(enough.limitReached());
}

// ---- elements handed over as they close -------------------------------------

TEST(XmlStreamTest, RowsAreHandedOverInOrderAndLeaveTheTree) {
  std::vector<std::string> seen;
  // The callback copies what it needs into strings, because a row that has been handed over leaves
  // the tree. Both names must match: the row directly under sheet is not handed over and stays a
  // child of the root.
  const XmlStream stream{"data", "row", [&](const XmlElement& row) {
                           seen.push_back(row.attribute("n").value_or("?") + ":" + row.text());
                           return true;
                         }};
  const auto doc = xmlDocumentFromData(
      testing::view(std::string("<sheet><head>h</head><data><row n=\"1\">a<b>b</b></row><row n=\"2\"/>"
                                "<other/><row n=\"3\">c</row></data><row n=\"4\">not under data</row></sheet>")),
      nullptr, &stream);
  EXPECT_EQ(seen, (std::vector<std::string>{"1:ab", "2:", "3:c"}));
  ASSERT_NE(doc.root(), nullptr);
  EXPECT_NE(doc.root()->firstChild("head"), nullptr);
  const auto* data = doc.root()->firstChild("data");
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->childElements("row").empty());
  EXPECT_EQ(data->childElements().size(), 1U);  // <other/> stays
  EXPECT_EQ(doc.root()->childElements("row").size(), 1U);
}

TEST(XmlStreamTest, TheReaderEndsTheReadingOrFailsIt) {
  int rows = 0;
  const std::string text = "<t><r/><r/><r/><r/></t>";
  // The count is 1 after the first row, which gives true, and 2 after the second, which gives
  // false and ends the reading without an error. The last two rows are not handed over.
  const XmlStream stopAtTwo{"t", "r", [&](const XmlElement&) { return ++rows < 2; }};
  EXPECT_NO_THROW(xmlDocumentFromData(testing::view(text), nullptr, &stopAtTwo));
  EXPECT_EQ(rows, 2);
  // The return type has to be written out, since a body that just throws would be deduced as void.
  const XmlStream failing{"t", "r", [](const XmlElement&) -> bool { throw XmlError("reader refused"); }};
  try {
    (void)xmlDocumentFromData(testing::view(text), nullptr, &failing);
    FAIL() << "the reader's error was lost";
  } catch (const XmlError& error) {
    EXPECT_STREQ(error.what(), "reader refused");
  }
  // Damage after the handed-over rows still fails the part.
  int before = 0;
  // This callback returns true for both rows, so the exception can come only from the unclosed x
  // after them.
  const XmlStream counting{"t", "r", [&](const XmlElement&) { return ++before > 0; }};
  EXPECT_THROW(xmlDocumentFromData(testing::view(std::string("<t><r/><r/><x></t>")), nullptr, &counting), XmlError);
}

TEST(XmlStreamTest, ARowCutByTheBudgetIsHandedOverAsFarAsItWasRead) {
  std::vector<std::size_t> cells;
  const XmlStream stream{"data", "row", [&](const XmlElement& row) {
                           cells.push_back(row.childElements("c").size());
                           return true;
                         }};
  // sheet, data, the first row and its 3 cells, the second row: 7 elements
  // before the second row's cells; a budget of 9 leaves two of them.
  ExtractionBudget budget(INT64_MAX, INT64_MAX, 9);
  const auto doc = xmlDocumentFromData(
      testing::view(std::string("<sheet><data><row><c/><c/><c/></row><row><c/><c/><c/><c/><c/></row></data></sheet>")),
      &budget, &stream);
  EXPECT_TRUE(doc.truncated());
  EXPECT_EQ(cells, (std::vector<std::size_t>{3, 2}));
}

}  // namespace
}  // namespace corvane::documents
