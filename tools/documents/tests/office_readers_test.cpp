// Word, PowerPoint and chart conversion on small hand-made packages, one rule
// at a time.

#include <gtest/gtest.h>

#include "corvane/documents/office_package.h"
#include "corvane/documents/office_readers.h"
#include "zip_writer.h"

namespace corvane::documents {
namespace {

using testing::makeZip;

// The prefixes have to be declared for the XML to be namespace-well-formed. The URIs are not the
// official Office ones, so these tests pass only while conversion does not depend on those.
constexpr const char* kW = R"(xmlns:w="urn:w" xmlns:r="urn:r" xmlns:mc="urn:mc" xmlns:wp="urn:wp" xmlns:a="urn:a")";

std::string word(const std::string& body) {
  return std::string("<w:document ") + kW + "><w:body>" + body + "</w:body></w:document>";
}

// Both arguments are pasted in as raw XML, so markup characters in the text must already be
// escaped. The preserve attribute keeps leading and trailing blanks significant.
std::string para(const std::string& props, const std::string& text) {
  return "<w:p><w:pPr>" + props + "</w:pPr><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// Takes the extra parts by value so that the main document can be appended to them. A caller
// should not pass word/document.xml itself, or the package would hold that name twice.
OfficeMarkdownResult convertWord(const std::string& body, std::vector<testing::ZipEntrySpec> more = {}) {
  more.emplace_back("word/document.xml", word(body));
  return WordMarkdown::convert(ZipArchive(makeZip(more)));
}

TEST(WordMarkdownTest, StylesNumberingAndCounters) {
  // Kop1 is a heading because of its name, "heading 1", not its id. Lijst carries numbering 5
  // itself, so a paragraph can join that list without any numbering of its own.
  const std::string styles = std::string("<w:styles ") + kW +
                             R"(><w:style w:type="paragraph" w:styleId="Kop1"><w:name w:val="heading 1"/></w:style>)"
                             R"(<w:style w:type="paragraph" w:styleId="Lijst"><w:name w:val="List"/><w:pPr><w:numPr><w:numId w:val="5"/></w:numPr></w:pPr></w:style>)"
                             R"(<w:style w:type="character" w:styleId="Kar"><w:name w:val="heading 2"/></w:style></w:styles>)";
  // Numbering 5 leads to abstract numbering 1, where level 0 counts in decimals and level 1 uses
  // bullets.
  const std::string numbering = std::string("<w:numbering ") + kW +
                                R"(><w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/></w:lvl>)"
                                R"(<w:lvl w:ilvl="1"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum>)"
                                R"(<w:num w:numId="5"><w:abstractNumId w:val="1"/></w:num></w:numbering>)";
  const auto item = [](int level, const std::string& t) {
    return para("<w:numPr><w:ilvl w:val=\"" + std::to_string(level) + "\"/><w:numId w:val=\"5\"/></w:numPr>", t);
  };
  // The level 0 counter runs on through nested items and the table: a, c and e get 1, 2 and 3, and
  // the paragraph numbered through its style continues with 4. A numId of 0 switches the style's
  // numbering off, leaving a plain paragraph. Outline levels are zero-based, so 7 would be heading
  // level 8 and is held at 6.
  const auto r = convertWord(para("<w:pStyle w:val=\"Kop1\"/>", "Titel") + item(0, "a") + item(1, "b") + item(0, "c") +
                                 item(1, "d") + "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p></w:tc></w:tr></w:tbl>" +
                                 item(0, "e") + para("<w:pStyle w:val=\"Lijst\"/>", "via stijl") +
                                 para("<w:pStyle w:val=\"Lijst\"/><w:numPr><w:numId w:val=\"0\"/></w:numPr>", "uit") +
                                 para("<w:outlineLvl w:val=\"7\"/>", "diep"),
                             {{"word/styles.xml", styles}, {"word/numbering.xml", numbering}});
  EXPECT_EQ(r.markdown,
            "# Titel {#titel}\n\n1. a\n    - b\n2. c\n    - d\n\n| x |\n|  ---  |\n\n3. e\n4. via stijl\n\nuit\n\n"
            "###### diep {#diep}");
  EXPECT_EQ(r.imageCount, 0);
  EXPECT_TRUE(r.warnings.empty());
}

// With no styles part to give names, the style id decides: Heading2 and Title are recognised,
// while Kop1 is ordinary text because nothing links it to "heading 1".
TEST(WordMarkdownTest, HeadingsWithoutStylesPart) {
  const auto r = convertWord(para("<w:pStyle w:val=\"Heading2\"/>", "Twee") + para("<w:pStyle w:val=\"Title\"/>", "T") +
                             para("<w:pStyle w:val=\"Kop1\"/>", "geen kop"));
  EXPECT_EQ(r.markdown, "## Twee {#twee}\n\n# T {#t}\n\ngeen kop");
}

TEST(WordMarkdownTest, RunTextRules) {
  // One paragraph runs through the inline rules. The soft hyphen disappears, and so does symbol
  // D800, a lone surrogate that has no valid UTF-8 form. Deleted text is left out and inserted
  // text kept. Of the field, the instruction PAGE is dropped and the stored result 7 stays.
  const auto r = convertWord(
      R"(<w:p><w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:noBreakHyphen/><w:softHyphen/><w:sym w:char="F0E0"/><w:sym w:char="D800"/></w:r>)"
      R"(<w:del><w:r><w:delText>weg</w:delText></w:r></w:del><w:ins><w:r><w:t>erbij</w:t></w:r></w:ins>)"
      R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText>PAGE</w:instrText></w:r>)"
      R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>7</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p>)");
  // The literal is split before "erbij" because its first letter is a hex digit and would
  // otherwise be read as part of the \xA0 escape.
  EXPECT_EQ(r.markdown, "a\tb\xE2\x80\x91\xEF\x83\xA0" "erbij7");
}

TEST(WordMarkdownTest, TextBoxesOnceAndCellsAsLines) {
  // The same box is present twice, as the preferred choice and as the fallback for older readers.
  // Reading both branches would repeat its text and could count a second image.
  const std::string box = R"(<w:r><mc:AlternateContent><mc:Choice><w:drawing><w:txbxContent><w:p><w:r><w:t>In het vak</w:t></w:r></w:p></w:txbxContent></w:drawing></mc:Choice>)"
                          R"(<mc:Fallback><w:pict><w:txbxContent><w:p><w:r><w:t>In het vak</w:t></w:r></w:p></w:txbxContent></w:pict></mc:Fallback></mc:AlternateContent></w:r>)";
  // Within a cell a line break becomes a space while a new paragraph becomes a <br>, because a
  // Markdown table row has to stay on one line.
  const std::string cell = R"(<w:tbl><w:tr><w:tc><w:p><w:r><w:t>a</w:t><w:br/><w:t>b</w:t></w:r></w:p></w:tc>)"
                           R"(<w:tc><w:p><w:r><w:t>x</w:t></w:r></w:p><w:p><w:r><w:t>y</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)";
  const auto r = convertWord("<w:p><w:r><w:t>Tekst</w:t></w:r>" + box + "</w:p>" + cell);
  // Text box content is moved out of the paragraph that anchors it into a section of its own after
  // the body.
  EXPECT_EQ(r.markdown, "Tekst\n\n| a b | x<br>y |\n|  ---  |  ---  |\n\n## Tekst uit Word-tekstvakken\n\nIn het vak");
  EXPECT_EQ(r.imageCount, 1);  // the drawing outside the fallback
}

// Two kinds of damage have their own detail text: no main document part at all, and a main part
// whose root has no body. FAIL after each call turns a conversion that does not throw into a
// failed test.
TEST(WordMarkdownTest, MissingPartsAreDamage) {
  try {
    WordMarkdown::convert(ZipArchive(makeZip({{"x.xml", "<a/>"}})));
    FAIL();
  } catch (const ZipFailure& f) {
    EXPECT_EQ(f.detail(), "word/document.xml ontbreekt");
  }
  try {
    WordMarkdown::convert(ZipArchive(makeZip({{"word/document.xml", "<document/>"}})));
    FAIL();
  } catch (const ZipFailure& f) {
    EXPECT_EQ(f.detail(), "geen documentinhoud");
  }
}

TEST(WordMarkdownTest, BudgetCutsTheDocumentShort) {
  std::string body;
  for (int i = 0; i < 100; ++i) body += para("", "regel nummer " + std::to_string(i));
  // The hundred paragraphs hold 1490 characters before any blank lines, so a result under 400
  // shows that conversion stopped early and did not merely set the flag. The bound is looser than
  // 200 and leaves the exact cut-off open.
  ExtractionBudget budget(200, 1000);
  const auto r = WordMarkdown::convert(ZipArchive(makeZip({{"word/document.xml", word(body)}})), &budget);
  EXPECT_TRUE(r.truncated);
  EXPECT_LT(r.markdown.size(), 400U);
}

TEST(OfficeChartsTest, BarChartAsTable) {
  // The two series store their data differently: the first has a cached name, categories and
  // cached numbers, the second a direct name and literal numbers without categories. Both must
  // land in the same rows, matched by point index, so Q1 gets 10 and 11.
  const std::string chart =
      R"(<c:chartSpace xmlns:c="urn:c" xmlns:a="urn:a"><c:chart><c:title><c:tx><c:rich><a:p><a:r><a:t>Omzet</a:t></a:r></a:p></c:rich></c:tx></c:title>)"
      R"(<c:plotArea><c:barChart>)"
      R"(<c:ser><c:tx><c:strRef><c:strCache><c:pt idx="0"><c:v>2023</c:v></c:pt></c:strCache></c:strRef></c:tx>)"
      R"(<c:cat><c:strRef><c:strCache><c:pt idx="0"><c:v>Q1</c:v></c:pt><c:pt idx="1"><c:v>Q2</c:v></c:pt></c:strCache></c:strRef></c:cat>)"
      R"(<c:val><c:numRef><c:numCache><c:pt idx="0"><c:v>10</c:v></c:pt><c:pt idx="1"><c:v>12</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>)"
      R"(<c:ser><c:tx><c:v>2024</c:v></c:tx><c:val><c:numLit><c:pt idx="0"><c:v>11</c:v></c:pt><c:pt idx="1"><c:v>15</c:v></c:pt></c:numLit></c:val></c:ser>)"
      R"(</c:barChart><c:catAx><c:title><c:tx><c:rich><a:p><a:r><a:t>Kwartaal</a:t></a:r></a:p></c:rich></c:tx></c:title></c:catAx>)"
      R"(<c:valAx><c:title><c:tx><c:rich><a:p><a:r><a:t>EUR</a:t></a:r></a:p></c:rich></c:tx></c:title></c:valAx></c:plotArea></c:chart></c:chartSpace>)";
  // All three entries hold the same valid chart XML, so only their paths can tell them apart. The
  // colours part and the relationships part must not yield a table.
  const auto tables = OfficeCharts::tables(
      ZipArchive(makeZip({{"word/charts/chart1.xml", chart}, {"word/charts/colors1.xml", chart},
                          {"word/charts/_rels/chart1.xml.rels", chart}})),
      "word");
  ASSERT_EQ(tables.size(), 1U);
  EXPECT_EQ(tables[0],
            "### Grafiek: Omzet\n\n- X-as: Kwartaal\n- Y-as: EUR\n\n| Categorie | 2023 | 2024 |\n| --- | --- | --- |\n"
            "| Q1 | 10 | 11 |\n| Q2 | 12 | 15 |");
}

TEST(OfficeChartsTest, UntitledAndFallbackCharts) {
  // Elements without a namespace prefix work too. Points 0 and 2 make three rows with an empty
  // cell in the middle, and point 10000 is ignored; honouring it would stretch the table to 10001
  // rows. Without categories, rows are numbered from 1.
  const auto doc = xmlDocumentFromData(testing::view(
      R"(<chartSpace><chart><plotArea><barChart><ser><val><numLit><pt idx="0"><v>1</v></pt><pt idx="2"><v>3</v></pt>)"
      R"(<pt idx="10000"><v>9</v></pt></numLit></val></ser></barChart></plotArea></chart></chartSpace>)"));
  EXPECT_EQ(*OfficeCharts::chartTable(*doc.root()),
            "### Grafiek: Grafiek\n\n| Categorie | Reeks 1 |\n| --- | --- |\n| 1 | 1 |\n| 2 |  |\n| 3 | 3 |");
  // A chart without series gives no table at all, rather than one with only a header.
  const auto empty = xmlDocumentFromData(testing::view("<chartSpace><chart/></chartSpace>"));
  EXPECT_FALSE(OfficeCharts::chartTable(*empty.root()));
}

TEST(OfficePackageTest, RelationshipsAndMedia) {
  // Targets resolve against the folder of the owning part: ../customXml from word/ lands in the
  // root, a leading slash starts at the root, and climbing above the root stops there. The
  // external link is left out. For the repeated rId5 the last entry wins.
  const std::string rels =
      R"(<Relationships><Relationship Id="rId5" Target="media/image1.png"/><Relationship Id="rId6" Target="../customXml/item1.xml"/>)"
      R"(<Relationship Id="rId7" Target="https://example.com" TargetMode="External"/><Relationship Id="rId8" Target="../../../a.xml"/>)"
      R"(<Relationship Id="rId5" Target="/ppt/media/image2.jpeg"/></Relationships>)";
  const ZipArchive archive(makeZip({{"word/_rels/document.xml.rels", rels},
                                    {"word/media/Image1.PNG", "x"},
                                    {"word/media/image4.emf", "x"},
                                    {"word/mediafiles/image5.png", "x"},
                                    {"word/media/sub/image6.png", "x"}}));
  const auto map = OfficePackage::relationships(archive, "word/document.xml");
  EXPECT_EQ(map.at("rId5"), "ppt/media/image2.jpeg");
  EXPECT_EQ(map.at("rId6"), "customXml/item1.xml");
  EXPECT_EQ(map.at("rId8"), "a.xml");
  EXPECT_EQ(map.count("rId7"), 0U);
  EXPECT_EQ(OfficePackage::resolveTarget("./media/../media/image3.gif", "ppt/slides"), "ppt/slides/media/image3.gif");
  // The extension is matched without regard to case and subfolders count, but the emf file and the
  // folder mediafiles do not. Names are returned without their folder and with their original
  // capitals.
  const auto media = OfficePackage::mediaEntries(archive, "word");
  ASSERT_EQ(media.size(), 2U);
  EXPECT_EQ(media[0].name, "Image1.PNG");
  EXPECT_EQ(media[1].name, "image6.png");
  EXPECT_TRUE(OfficePackage::relationships(archive, "word/other.xml").empty());
}

TEST(PresentationMarkdownTest, SlideOrderPlaceholdersAndMergedCells) {
  // The two paragraphs of the title placeholder are joined by a space into one heading, and the
  // slide number placeholder is skipped. Of the merged cells, the one marked "1" is dropped and
  // the one marked "true" stays.
  const std::string slide = [] {
    return std::string(R"(<p:sld xmlns:p="urn:p" xmlns:a="urn:a"><p:cSld><p:spTree>)") +
           R"(<p:sp><p:nvSpPr><p:nvPr><p:ph type="ctrTitle"/></p:nvPr></p:nvSpPr><p:txBody><a:p><a:r><a:t>Een</a:t></a:r></a:p><a:p><a:r><a:t>Twee</a:t></a:r></a:p></p:txBody></p:sp>)"
           R"(<p:sp><p:nvSpPr><p:nvPr><p:ph type="sldNum"/></p:nvPr></p:nvSpPr><p:txBody><a:p><a:r><a:t>9</a:t></a:r></a:p></p:txBody></p:sp>)"
           R"(<p:graphicFrame><a:graphic><a:graphicData><a:tbl><a:tr><a:tc><a:txBody><a:p><a:r><a:t>a</a:t></a:r></a:p></a:txBody></a:tc>)"
           R"(<a:tc hMerge="1"><a:txBody><a:p><a:r><a:t>weg</a:t></a:r></a:p></a:txBody></a:tc><a:tc hMerge="true"><a:txBody><a:p><a:r><a:t>blijft</a:t></a:r></a:p></a:txBody></a:tc></a:tr></a:tbl></a:graphicData></a:graphic></p:graphicFrame>)"
           R"(</p:spTree></p:cSld></p:sld>)";
  }();
  const std::string other = R"(<p:sld xmlns:p="urn:p" xmlns:a="urn:a"><p:cSld><p:spTree><p:sp><p:txBody><a:p><a:r><a:t>tien</a:t></a:r></a:p></p:txBody></p:sp></p:spTree></p:cSld></p:sld>)";
  // Slides are sorted by number, not by name or archive order, so slide2 comes before slide10. The
  // malformed slide3 is passed over without failing the conversion or leaving an empty slide
  // behind.
  const auto r = PresentationMarkdown::convert(ZipArchive(makeZip({{"ppt/presentation.xml", "<presentation/>"},
                                                                    {"ppt/slides/slide10.xml", other},
                                                                    {"ppt/slides/slide2.xml", slide},
                                                                    {"ppt/slides/slide3.xml", "<kapot"}})));
  EXPECT_EQ(r.markdown, "---\n\n# Een Twee {#een-twee}\n\n| a | blijft |\n|  ---  |  ---  |\n\n---\n\ntien");
}

}  // namespace
}  // namespace corvane::documents
