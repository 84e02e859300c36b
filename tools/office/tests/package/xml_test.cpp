/*
 * Checks the XML layer on small documents written inline: parsing and serializing, namespace
 * lookups, edits of the tree, escaping, part paths and the reading of relationships. Nodes are
 * obtained from an XmlDocument that stays alive for the whole test, and edits made through them
 * show up in its serialized text. Bad XML surfaces as a ToolsOfficeError with a Dutch message,
 * except in packageRelationships, where a part that does not parse gives an empty list.
 */
#include "corvane/office/package/xml.h"

#include <gtest/gtest.h>

#include "corvane/office/tools_office_error.h"

namespace corvane::office {
namespace {

// The namespace passed to the lookups below; it has to equal the URI spelled out in the test
// documents, or the lookups find nothing.
constexpr std::string_view kMain = xmlns::spreadsheet;

TEST(Xml, KeepsWhitespaceAndWritesTheDeclaration) {
  const auto doc = XmlDocument::parse(
      "<?xml version=\"1.0\"?>\n<a xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">\n  "
      "<b></b>\n  <c/> <d>x &amp; y</d></a>");
  // The declaration is written anew with encoding and standalone, an empty pair such as <b></b>
  // collapses to <b/>, and a newline follows the root. Whitespace between the elements stays as it
  // was.
  EXPECT_EQ(doc.serialized(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
            "<a xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">\n  <b/>\n  <c/> <d>x &amp; "
            "y</d></a>\n");
  EXPECT_EQ(xmlChildElements(doc.root()).size(), 3u);
  // Each of the three elements has a whitespace text node before it, which makes six nodes.
  EXPECT_EQ(xmlChildNodes(doc.root()).size(), 6u);
  EXPECT_EQ(xmlStringValue(xmlFirstChild(doc.root(), "d", kMain)), "x & y");
}

TEST(Xml, RefusesBadXmlAndEntityBombs) {
  // A text that parses gives "(no error)", so a missing refusal shows up as a plain string
  // mismatch.
  auto message = [](std::string_view text) {
    try {
      xmlParseElement(text);
    } catch (const ToolsOfficeError& e) {
      return e.message();
    }
    return std::string("(no error)");
  };
  EXPECT_EQ(message("<a><b></a>"), "Ongeldige XML in het document.");
  EXPECT_EQ(message(""), "Ongeldige XML in het document.");
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  // Each entity holds ten references to the one before it, so lol1 stands for 10 copies of "lol"
  // and lol9 for 10^9, about 3 GB if it were expanded. The first entity has no number, hence the
  // special case for i == 1.
  for (int i = 1; i < 10; ++i)
    laughs += "<!ENTITY lol" + std::to_string(i) + " \"" +
              [&] {
                std::string s;
                for (int k = 0; k < 10; ++k) s += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
                return s;
              }() +
              "\">";
  laughs += "]><lolz>&lol9;</lolz>";
  EXPECT_EQ(message(laughs), "Ongeldige XML in het document.");
  // An external entity is never fetched either.
  EXPECT_EQ(message("<!DOCTYPE a [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><a>&e;</a>"),
            "Ongeldige XML in het document.");
}

TEST(Xml, LooksUpByNamespaceNotPrefix) {
  const auto doc = XmlDocument::parse(
      "<x:a xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" xmlns:o=\"urn:other\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
      "<o:b/><b/><x:b r:id=\"rId7\" id=\"plain\"><x:t>1</x:t><x:c><x:t>2</x:t></x:c></x:b></x:a>");
  // The root's first two children are decoys: o:b is in another namespace and the bare b is in
  // none, so only the third child matches.
  XmlNode* b = xmlFirstChild(doc.root(), "b", kMain);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(xmlAttribute(b, "r:id"), "rId7");
  EXPECT_EQ(xmlAttributeNS(b, "id", xmlns::officeRelationships, "id"), "rId7");
  // No id exists in urn:none, so the last argument, the plain attribute name, supplies the value.
  EXPECT_EQ(xmlAttributeNS(b, "id", "urn:none", "id"), "plain");
  EXPECT_EQ(xmlTextRuns(doc.root(), kMain), "12");
  EXPECT_EQ(xmlDescendants(doc.root(), "t", kMain).size(), 2u);
  XmlNode* n = xmlElementLike("c", doc.root());
  // Inserted before b, the new element takes index 2, after the two decoys.
  xmlInsertChild(doc.root(), n, b);
  EXPECT_EQ(xmlChildElements(doc.root())[2], n);
  XmlNode* m = xmlElementLike("d", doc.root());
  xmlInsertChild(doc.root(), m, xmlFirstChild(b, "t", kMain));  // not a child: appended
  EXPECT_EQ(xmlChildElements(doc.root()).back(), m);
  xmlSetAttribute(m, "xml:space", "preserve");
  // The prefix x shows that xmlElementLike took over the namespace of the root.
  EXPECT_NE(doc.serialized().find("<x:d xml:space=\"preserve\"/>"), std::string::npos);
}

TEST(Xml, Escaping) {
  // The vertical tab and U+FFFF (EF BF BF) are dropped, since XML 1.0 does not allow them even
  // when escaped; tab, newline and carriage return pass through.
  EXPECT_EQ(xmlEscaped("a<b & 'c' \"d\"\x0B\t\n\r\xEF\xBF\xBFz"), "a&lt;b &amp; &apos;c&apos; &quot;d&quot;\t\n\rz");
}

// The roles of a and b differ per loop: the first passes the target and then the part that refers
// to it, the second the referring part and then the target.
struct PathCase {
  std::string_view a, b, expected;
};

TEST(Xml, PartPaths) {
  EXPECT_EQ(relationshipsPartPath("xl/worksheets/sheet1.xml"), "xl/worksheets/_rels/sheet1.xml.rels");
  EXPECT_EQ(relationshipsPartPath("[Content_Types].xml"), "_rels/[Content_Types].xml.rels");
  EXPECT_EQ(relationshipsPartPath(""), "_rels/.rels");
  // A target is resolved against the folder of the referring part, and a leading slash starts from
  // the package root. In the last case "a/" has only one level to climb, so the second ".." has no
  // effect and the result is x.xml.
  for (const PathCase& c : {PathCase{"../media/image1.png", "word/document.xml", "media/image1.png"},
                            PathCase{"media/image1.png", "ppt/slides/slide1.xml", "ppt/slides/media/image1.png"},
                            PathCase{"/xl/styles.xml", "a/b/c.xml", "xl/styles.xml"},
                            PathCase{"../../x.xml", "a/b.xml", "x.xml"}})
    EXPECT_EQ(resolvePartTarget(c.a, c.b), c.expected) << c.a;
  for (const PathCase& c : {PathCase{"xl/worksheets/sheet1.xml", "xl/drawings/drawing1.xml", "../drawings/drawing1.xml"},
                            PathCase{"xl/workbook.xml", "xl/styles.xml", "styles.xml"},
                            PathCase{"xl/charts/chart1.xml", "xl/charts/colors1.xml", "colors1.xml"},
                            PathCase{"", "docProps/app.xml", "docProps/app.xml"}})
    EXPECT_EQ(relativePartTarget(c.a, c.b), c.expected) << c.b;
}

TEST(Xml, Relationships) {
  ZipPackage p;
  p.setEntry("xl/_rels/workbook.xml.rels",
             "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
             "<Relationship Id=\"rId1\" Type=\"t1\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\"/>"
             "</Relationships>");
  p.setEntry("word/_rels/document.xml.rels", "not xml");
  const auto rels = packageRelationships(p, "xl/workbook.xml");
  // rId2 has neither Type nor Target but still counts; its target reads as an empty string.
  ASSERT_EQ(rels.size(), 2u);
  EXPECT_EQ(rels[0].target, "worksheets/sheet1.xml");
  EXPECT_EQ(rels[1].target, "");
  EXPECT_TRUE(packageRelationships(p, "word/document.xml").empty());
  EXPECT_TRUE(packageRelationships(p, "none.xml").empty());
}

}  // namespace
}  // namespace corvane::office
