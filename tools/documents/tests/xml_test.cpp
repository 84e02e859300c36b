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
  EXPECT_EQ(root->text(), "  x  y");
  const auto tables = root->descendants("tbl");
  ASSERT_EQ(tables.size(), 2U);
  EXPECT_EQ(tables[0]->firstChild("tc")->firstChild("tbl"), tables[1]);
  EXPECT_TRUE(root->firstChild("tbl")->descendants("tbl").size() == 1U);
  EXPECT_EQ(root->descendant({}), root);
  EXPECT_EQ(root->descendant({"tbl", "tc", "tbl"}), tables[1]);
}

TEST(XmlTest, MalformedXmlFails) { EXPECT_THROW(parse("<a><b></a>"), XmlError); }

TEST(XmlTest, BillionLaughsIsRefused) {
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
  EXPECT_THROW(parse("<!DOCTYPE a SYSTEM \"http://127.0.0.1:1/x.dtd\"><a/>"), XmlError);
}

TEST(XmlTest, DeepNestingIsRefused) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  EXPECT_THROW(parse(deep), XmlError);
  std::string fine;
  for (int i = 0; i < 200; ++i) fine += "<a>";
  for (int i = 0; i < 200; ++i) fine += "</a>";
  EXPECT_NO_THROW(parse(fine));
}

TEST(XmlTest, PredefinedAndCharacterReferencesAreDecoded) {
  EXPECT_EQ(parse("<a>&lt;&amp;&#233;<![CDATA[<b>]]></a>").root()->text(), "<&\xC3\xA9<b>");
}

TEST(XmlTest, ReferencesInAttributeValuesAreDecoded) {
  const auto doc = parse(R"(<a v="x&amp;y&#38;z&lt;&#x41;&quot;"/>)");
  EXPECT_EQ(doc.root()->attribute("v"), "x&y&z<A\"");
}

TEST(XmlTest, AnUndeclaredPrefixStillGivesTheLocalName) {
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

  ExtractionBudget enough(100, 100, 7);
  const auto whole = xmlDocumentFromData(testing::view(R"(<r><a k="1">een</a><b>twee</b><c>drie</c></r>)"), &enough);
  EXPECT_FALSE(whole.truncated());
  EXPECT_FALSE(enough.limitReached());
}

}  // namespace
}  // namespace corvane::documents
