// The office document editor on small hand-made packages: replacements as a
// table of paragraphs, the count check, slides chosen by file name, pictures
// in Word and on slides with the text boxes reflowed beside them.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "corvane/office/package/xml.h"
#include "corvane/office/tools/office_document_check.h"
#include "corvane/office/tools/office_document_editor.h"
#include "corvane/office/tools_office_error.h"

namespace corvane::office {
namespace {

// The fixtures declare their prefixes with these strings and the assertions look elements up by
// the same strings, so a typo in one would make a lookup come back empty rather than fail to
// compile.
const std::string kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const std::string kA = "http://schemas.openxmlformats.org/drawingml/2006/main";
const std::string kP = "http://schemas.openxmlformats.org/presentationml/2006/main";
const std::string kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

// Only the xml extension is declared here. A picture added by the editor therefore needs a new
// Default entry for its own extension, which the slide test looks for.
std::string contentTypes() {
  return kDeclaration +
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>";
}

// Puts body into w:body as raw XML, so callers supply well-formed, already escaped markup. Extra
// parts are written last, under their full package names. The package has no
// word/_rels/document.xml.rels, so a first picture makes the editor create that part.
std::string wordDocument(const std::string& body, const std::map<std::string, std::string>& extra = {}) {
  ZipPackage package;
  package.setEntry("[Content_Types].xml", contentTypes());
  package.setEntry("word/document.xml", kDeclaration + "<w:document xmlns:w=\"" + kW + "\" xmlns:r=\"" + kR +
                                            "\"><w:body>" + body + "</w:body></w:document>");
  for (const auto& [name, xml] : extra) package.setEntry(name, xml);
  return package.write();
}

// Shapes are pasted in as raw XML directly under p:spTree, in the order given, which is also the
// order in which the tests index the boxes they read back.
std::string slide(const std::string& shapes) {
  return kDeclaration + "<p:sld xmlns:p=\"" + kP + "\" xmlns:a=\"" + kA + "\" xmlns:r=\"" + kR +
         "\"><p:cSld><p:spTree>" + shapes + "</p:spTree></p:cSld></p:sld>";
}

// Position and extent are in EMU (914400 to the inch) and size is in hundredths of a point, so the
// default 1800 is 18 pt. Each text becomes an a:p of its own with one run and a closing
// a:endParaRPr. Names and texts are not escaped.
std::string textShape(int id, const std::string& name, long x, long y, long cx, long cy,
                      const std::vector<std::string>& paragraphs, int size = 1800) {
  std::string out = "<p:sp><p:nvSpPr><p:cNvPr id=\"" + std::to_string(id) + "\" name=\"" + name +
                    "\"/></p:nvSpPr><p:spPr><a:xfrm><a:off x=\"" + std::to_string(x) + "\" y=\"" +
                    std::to_string(y) + "\"/><a:ext cx=\"" + std::to_string(cx) + "\" cy=\"" + std::to_string(cy) +
                    "\"/></a:xfrm></p:spPr><p:txBody>";
  for (const auto& text : paragraphs)
    out += "<a:p><a:r><a:rPr sz=\"" + std::to_string(size) + "\"/><a:t>" + text + "</a:t></a:r><a:endParaRPr/></a:p>";
  return out + "</p:txBody></p:sp>";
}

// Slides stored under the given file numbers, listed in that order.
std::string presentation(const std::vector<std::pair<int, std::string>>& slides) {
  ZipPackage package;
  package.setEntry("[Content_Types].xml", contentTypes());
  std::string list, relationships;
  // Counts list positions, apart from the file numbers. For {{3, ...}, {1, ...}} the first entry
  // gets rId1 pointing at slide3.xml and the second rId2 pointing at slide1.xml, so a test can
  // tell the position of a slide from its file name.
  int n = 1;
  for (const auto& [number, xml] : slides) {
    const std::string id = "rId" + std::to_string(n);
    // PresentationML wants slide ids of at least 256, so position 1 gets 256, position 2 gets 257
    // and so on.
    list += "<p:sldId id=\"" + std::to_string(255 + n) + "\" r:id=\"" + id + "\"/>";
    relationships += "<Relationship Id=\"" + id +
                     "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/slide\" "
                     "Target=\"slides/slide" + std::to_string(number) + ".xml\"/>";
    package.setEntry("ppt/slides/slide" + std::to_string(number) + ".xml", xml);
    ++n;
  }
  package.setEntry("ppt/presentation.xml", kDeclaration + "<p:presentation xmlns:p=\"" + kP + "\" xmlns:r=\"" + kR +
                                               "\"><p:sldIdLst>" + list +
                                               "</p:sldIdLst><p:sldSz cx=\"12192000\" cy=\"6858000\"/></p:presentation>");
  package.setEntry("ppt/_rels/presentation.xml.rels",
                   kDeclaration + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" +
                       relationships + "</Relationships>");
  return package.write();
}

// The texts of the w:t elements of the body, one string per paragraph
// joined with "|" between runs.
std::vector<std::string> runTexts(const std::string& bytes, const std::string& part = "word/document.xml") {
  // The part must exist in the package, because the result of data() is dereferenced without a
  // check.
  const ZipPackage package = ZipPackage::read(bytes);
  const XmlDocument document = XmlDocument::parse(*package.data(part));
  std::vector<std::string> out;
  // Word parts keep their text in w:p and w:t, slide parts in a:p and a:t. The start of the part
  // name decides which namespace is searched.
  const std::string ns = part.starts_with("word/") ? kW : kA;
  // Descendants are taken at any depth, so a paragraph inside a text box is listed by itself and
  // its text also shows up in the line of the paragraph around it.
  for (const XmlNode* paragraph : xmlDescendants(document.root(), "p", ns)) {
    std::string line;
    bool first = true;
    for (const XmlNode* t : xmlDescendants(paragraph, "t", ns)) {
      // The separator depends on the flag and not on line being empty, so that emptied runs stay
      // visible: the runs "X", "" and "" give "X||".
      if (!first) line += "|";
      line += xmlStringValue(t);
      first = false;
    }
    out.push_back(line);
  }
  return out;
}

// Returns the message of the ToolsOfficeError, or an empty string when the edit succeeds, so
// comparing with a message also fails if nothing was thrown. Another kind of exception passes
// through and fails the test.
std::string editError(const std::string& bytes, OfficeFileFormat format, const std::vector<DocumentReplacement>& r,
                      const std::vector<DocumentImageInsertion>& images = {}) {
  try {
    OfficeDocumentEditor::edit(bytes, format, r, images);
  } catch (const ToolsOfficeError& error) {
    return error.message();
  }
  return "";
}

// The text carries xml:space="preserve" so that spaces at its ends count, as in "lo world" cut
// down to " world". With bold set, the run gets properties that a test can look for after the
// edit.
std::string run(const std::string& text, bool bold = false) {
  return std::string("<w:r>") + (bold ? "<w:rPr><w:b/></w:rPr>" : "") + "<w:t xml:space=\"preserve\">" + text +
         "</w:t></w:r>";
}

// One row of the table: body is the markup inside w:body and replacement lists the search text,
// the new text, the expected number of hits and an optional slide number. A row with a non-empty
// error expects a refusal, and its paragraphs are then not looked at.
struct ReplacementCase {
  const char* name;
  std::string body;
  DocumentReplacement replacement;
  std::vector<std::string> paragraphs;  // expected run texts
  std::string error;                    // instead
};

class WordReplacement : public ::testing::TestWithParam<ReplacementCase> {};

// Runs a single replacement on a document with the row's body. The rows with an error compare the
// exact message, the others compare the text of each run, so they also show in which run the new
// text landed.
TEST_P(WordReplacement, ReplacesAcrossRunsWithinSegmentsAndCounts) {
  const ReplacementCase& c = GetParam();
  const std::string before = wordDocument(c.body);
  if (!c.error.empty()) {
    EXPECT_EQ(editError(before, OfficeFileFormat::docx, {c.replacement}), c.error);
    return;
  }
  const std::string after = OfficeDocumentEditor::edit(before, OfficeFileFormat::docx, {c.replacement}, {});
  EXPECT_EQ(runTexts(after), c.paragraphs);
}

// Two hits where one was expected. The found number comes first in the message, then the expected
// one. The header test uses it too.
const std::string kMismatch2 = "Zoektekst gevonden 2 keer; verwacht 1. Er is geen bestand opgeslagen.";

// New text goes into the first run a hit touches: "Hello" over "Hel" and "lo world" gives "Hi" and
// " world", and fully covered runs stay as empty elements. Hits are taken from the left without
// overlap, so "aaa" holds one "aa" and becomes "ba". A break, a tab or a paragraph end cuts the
// searchable text. The nested "Vak" must count 2 and not 4, although the outer paragraph also
// contains both copies. A precomposed é matches e followed by a combining accent.
INSTANTIATE_TEST_SUITE_P(
    Cases, WordReplacement,
    ::testing::Values(
        ReplacementCase{"AcrossFormattedRuns", "<w:p>" + run("Hel", true) + run("lo world") + "</w:p>",
                        {"Hello", "Hi", 1, std::nullopt}, {"Hi| world"}, ""},
        ReplacementCase{"CoveredRunsStayEmpty", "<w:p>" + run("a") + run("b") + run("c") + "</w:p>",
                        {"abc", "X", 1, std::nullopt}, {"X||"}, ""},
        ReplacementCase{"NonOverlappingFromTheLeft", "<w:p>" + run("aaaa") + "</w:p>", {"aa", "b", 2, std::nullopt},
                        {"bb"}, ""},
        ReplacementCase{"OddRunOfLetters", "<w:p>" + run("aaa") + "</w:p>", {"aa", "b", 1, std::nullopt}, {"ba"}, ""},
        ReplacementCase{"BreakEndsTheText", "<w:p><w:r><w:t>Hello</w:t><w:br/><w:t>world</w:t></w:r></w:p>",
                        {"Helloworld", "x", 1, std::nullopt}, {},
                        "Zoektekst gevonden 0 keer; verwacht 1. Er is geen bestand opgeslagen."},
        ReplacementCase{"TabEndsTheText", "<w:p><w:r><w:t>ab</w:t><w:tab/><w:t>cd</w:t></w:r></w:p>",
                        {"bc", "x", 1, std::nullopt}, {},
                        "Zoektekst gevonden 0 keer; verwacht 1. Er is geen bestand opgeslagen."},
        ReplacementCase{"NeverAcrossTableCells",
                        "<w:tbl><w:tr><w:tc><w:p>" + run("Jan") + "</w:p></w:tc><w:tc><w:p>" + run("Jansen") +
                            "</w:p></w:tc></w:tr></w:tbl>",
                        {"JanJansen", "x", 1, std::nullopt}, {},
                        "Zoektekst gevonden 0 keer; verwacht 1. Er is geen bestand opgeslagen."},
        ReplacementCase{"EachCellOnItsOwn",
                        "<w:tbl><w:tr><w:tc><w:p>" + run("Jan") + "</w:p></w:tc><w:tc><w:p>" + run("Jansen") +
                            "</w:p></w:tc></w:tr></w:tbl>",
                        {"Jan", "Piet", 2, std::nullopt}, {"Piet", "Pietsen"}, ""},
        ReplacementCase{"TextBoxStoredTwiceCountsTwice",
                        "<w:p><w:r><mc:AlternateContent "
                        "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><mc:Choice "
                        "Requires=\"wps\"><w:txbxContent><w:p>" + run("Vak") +
                            "</w:p></w:txbxContent></mc:Choice><mc:Fallback><w:txbxContent><w:p>" + run("Vak") +
                            "</w:p></w:txbxContent></mc:Fallback></mc:AlternateContent></w:r></w:p>",
                        {"Vak", "Doos", 2, std::nullopt}, {"Doos|Doos", "Doos", "Doos"}, ""},
        ReplacementCase{"EmptyNewTextRemoves", "<w:p>" + run("een twee drie") + "</w:p>",
                        {" twee", "", 1, std::nullopt}, {"een drie"}, ""},
        ReplacementCase{"CountMismatchSavesNothing", "<w:p>" + run("ja ja") + "</w:p>", {"ja", "nee", 1, std::nullopt},
                        {}, kMismatch2},
        ReplacementCase{"CanonicallyEqualCharacters", "<w:p>" + run("caf\xC3\xA9") + "</w:p>",
                        {"cafe\xCC\x81", "bar", 1, std::nullopt}, {"bar"}, ""},
        ReplacementCase{"EmptySearchText", "<w:p>" + run("a") + "</w:p>", {"", "b", 1, std::nullopt}, {},
                        "Een bewerking vereist zoektekst en het verwachte aantal treffers."},
        ReplacementCase{"CountBelowOne", "<w:p>" + run("a") + "</w:p>", {"a", "b", 0, std::nullopt}, {},
                        "Een bewerking vereist zoektekst en het verwachte aantal treffers."},
        ReplacementCase{"SlideNumberInWord", "<w:p>" + run("a") + "</w:p>", {"a", "b", 1, 1}, {},
                        "Een dianummer geldt alleen voor PowerPoint."}),
    [](const auto& p) { return std::string(p.param.name); });

// Looks at the raw XML because runTexts shows neither attributes nor run properties.
TEST(OfficeDocumentEditorTest, RewrittenWordTextKeepsItsSpacesAndItsRunFormatting) {
  const std::string after = OfficeDocumentEditor::edit(
      wordDocument("<w:p>" + run("Hel", true) + "<w:r><w:t>lo world</w:t></w:r></w:p>"), OfficeFileFormat::docx,
      {{"Hello", "Hi", 1, std::nullopt}}, {});
  // The second run came in without xml:space. Once "lo" is gone its text starts with a space,
  // which Word may drop unless the editor adds the attribute. The first run must keep its bold
  // properties around the new "Hi".
  const std::string xml = *ZipPackage::read(after).data("word/document.xml");
  EXPECT_NE(xml.find("<w:b/></w:rPr><w:t xml:space=\"preserve\">Hi</w:t>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<w:t xml:space=\"preserve\"> world</w:t>"), std::string::npos) << xml;
}

// The expected count covers body and headers together: "Over Firma BV" in the body and "Firma BV"
// in the header make 2, so an expectation of 1 is refused and 2 goes through.
TEST(OfficeDocumentEditorTest, HeadersCountWithTheBodyAndUntouchedPartsKeepTheirBytes) {
  const std::string header = kDeclaration + "<w:hdr xmlns:w=\"" + kW + "\"><w:p>" + run("Firma BV") + "</w:p></w:hdr>";
  const std::string footer = kDeclaration + "<w:ftr xmlns:w=\"" + kW + "\"><w:p>" + run("pagina") + "</w:p></w:ftr>";
  const std::string before = wordDocument("<w:p>" + run("Over Firma BV") + "</w:p>",
                                          {{"word/header1.xml", header}, {"word/footer1.xml", footer}});
  EXPECT_EQ(editError(before, OfficeFileFormat::docx, {{"Firma BV", "Firma NV", 1, std::nullopt}}), kMismatch2);
  const std::string after =
      OfficeDocumentEditor::edit(before, OfficeFileFormat::docx, {{"Firma BV", "Firma NV", 2, std::nullopt}}, {});
  EXPECT_EQ(runTexts(after, "word/header1.xml"), std::vector<std::string>{"Firma NV"});
  // The footer has no hit and must come back byte for byte; parsing and writing it again could
  // change its markup even with the same content.
  EXPECT_EQ(*ZipPackage::read(after).data("word/footer1.xml"), footer);
}

// Replacements run in list order on the text as it stands by then. "nieuw" does not occur in the
// input, so its count of 1 can only be met after "oud" has been replaced.
TEST(OfficeDocumentEditorTest, ALaterReplacementSeesTheEarlierOnesText) {
  const std::string after = OfficeDocumentEditor::edit(
      wordDocument("<w:p>" + run("oud") + "</w:p>"), OfficeFileFormat::docx,
      {{"oud", "nieuw", 1, std::nullopt}, {"nieuw", "nieuwst", 1, std::nullopt}}, {});
  EXPECT_EQ(runTexts(after), std::vector<std::string>{"nieuwst"});
}

// A call with neither replacements nor pictures is refused even for a sound document. Bytes that
// are not a ZIP package give the editor's own structure message, not an error of the ZIP reader.
TEST(OfficeDocumentEditorTest, RefusesAnEmptyEditAndADamagedDocument) {
  EXPECT_EQ(editError(wordDocument("<w:p/>"), OfficeFileFormat::docx, {}),
            "Geef minstens één tekstwijziging of afbeelding.");
  EXPECT_EQ(editError("geen zip", OfficeFileFormat::docx, {{"a", "b", 1, std::nullopt}}),
            "Ongeldige Office-documentstructuur.");
}

// The two kinds of slide number mean different things: a replacement's number is the one in the
// part name, a picture's number is the place in the slide list. Storing slide3 first makes the two
// disagree, so mixing them up fails here.
TEST(OfficeDocumentEditorTest, ASlideReplacementChoosesTheSlideByFileNameAPictureByPosition) {
  // Stored as slide3 first in the list, then slide1.
  const std::string bytes = presentation({{3, slide(textShape(2, "Titel", 0, 0, 1000, 1000, {"Hallo drie"}))},
                                          {1, slide(textShape(2, "Titel", 0, 0, 1000, 1000, {"Hallo een"}))}});
  // "Hallo" is on both slides, yet the expected count is 1: with slide number 3 only slide3.xml is
  // searched and counted.
  const std::string after =
      OfficeDocumentEditor::edit(bytes, OfficeFileFormat::pptx, {{"Hallo", "Dag", 1, 3}}, {});
  EXPECT_EQ(runTexts(after, "ppt/slides/slide3.xml"), std::vector<std::string>{"Dag drie"});
  EXPECT_EQ(runTexts(after, "ppt/slides/slide1.xml"), std::vector<std::string>{"Hallo een"});
  // Without a slide number the hits of all slides are added up, here 2.
  const std::string all = OfficeDocumentEditor::edit(bytes, OfficeFileFormat::pptx, {{"Hallo", "Dag", 2, std::nullopt}}, {});
  EXPECT_EQ(runTexts(all, "ppt/slides/slide1.xml"), std::vector<std::string>{"Dag een"});

  // The bytes are no real picture. They are stored as they come, and the proportions are taken
  // from the 1600 and 900 given here.
  OfficeImage image{"PNGDATA", "png", 1600, 900, "Een \"grafiek\""};
  // After the image come its slide position, the Word text to place it after and the size preset;
  // the last two are left empty for this slide.
  const std::string pictured = OfficeDocumentEditor::edit(bytes, OfficeFileFormat::pptx, {}, {{image, 1, {}, {}}});
  const ZipPackage package = ZipPackage::read(pictured);
  // The first slide of the list is the part slide3.
  EXPECT_NE(package.data("ppt/slides/slide3.xml")->find("<p:pic"), std::string::npos);
  EXPECT_EQ(package.data("ppt/slides/slide1.xml")->find("<p:pic"), std::string::npos);
  EXPECT_EQ(*package.data("ppt/media/velmora-image-1.png"), "PNGDATA");
  EXPECT_NE(package.data("ppt/slides/_rels/slide3.xml.rels")->find("Target=\"../media/velmora-image-1.png\""),
            std::string::npos);
  EXPECT_NE(package.data("[Content_Types].xml")->find("Extension=\"png\" ContentType=\"image/png\""),
            std::string::npos);
  // Positions run from 1 to the number of slides. Number 3 is refused although slide3.xml exists,
  // because a picture counts places in the list, and 0 is refused as well.
  EXPECT_EQ(editError(bytes, OfficeFileFormat::pptx, {}, {{image, 3, {}, {}}}),
            "Dia 3 bestaat niet (de presentatie heeft 2 dia’s). Er is geen bestand opgeslagen.");
  EXPECT_EQ(editError(bytes, OfficeFileFormat::pptx, {}, {{image, 0, {}, {}}}),
            "Dia 0 bestaat niet (de presentatie heeft 2 dia’s). Er is geen bestand opgeslagen.");
  EXPECT_EQ(editError(bytes, OfficeFileFormat::pptx, {}, {{image, std::nullopt, {}, {}}}),
            "Geef bij PowerPoint het dianummer voor de afbeelding.");
}

// Places a 16:9 picture on a slide with five boxes, each meeting a different layout rule, and
// follows how the growth of one box pushes the ones below it.
TEST(OfficeDocumentEditorTest, AWidePictureFillsTheBandAndTheTextBesideItIsNarrowedAndGrown) {
  const std::string body(300, 'x');
  // The title ends at 1300000, above the picture band. The body reaches under the picture, so it
  // has to give way. The number box holds nothing but digits and spaces. The box "Onder" ends at
  // 3457200, well left of the picture. The footer starts at 6300000, past 90 % of the height of
  // 6858000, which is 6172200.
  const std::string shapes = textShape(2, "Titel", 457200, 300000, 11277600, 1000000, {"Titel"}) +
                             textShape(3, "Tekst", 457200, 1700000, 11277600, 1000000, {body}) +
                             textShape(7, "Nummer", 457200, 2800000, 11277600, 400000, {" 12 "}) +
                             textShape(4, "Onder", 457200, 4000000, 3000000, 500000, {"onder"}) +
                             textShape(5, "Voet", 457200, 6300000, 11277600, 300000, {"voet"});
  const std::string bytes = presentation({{1, slide(shapes)}});
  OfficeImage image{"JPG", "jpg", 1600, 900, "foto"};
  const std::string after = OfficeDocumentEditor::edit(bytes, OfficeFileFormat::pptx, {}, {{image, 1, {}, {}}});
  const XmlDocument document = XmlDocument::parse(*ZipPackage::read(after).data("ppt/slides/slide1.xml"));
  // The boxes are indexed below in the order of the shapes above.
  const auto boxes = OfficeDocumentEditor::textBoxes(xmlDescendants(document.root(), "spTree", kP).front());
  // The inserted picture must not count as a text box. The assertion also stops the test before
  // boxes is indexed past its end.
  ASSERT_EQ(boxes.size(), 5u);
  // Band: 6827520 .. 11734800 wide, 1597914 .. 6035040 high; a 16:9 picture
  // fills the width (4907280 × 2760345) and is centred in the height.
  const auto pictures = xmlDescendants(document.root(), "pic", kP);
  ASSERT_EQ(pictures.size(), 1u);
  const XmlNode* off = xmlDescendants(pictures[0], "off", kA).front();
  const XmlNode* ext = xmlDescendants(pictures[0], "ext", kA).front();
  EXPECT_EQ(xmlAttribute(ext, "cx"), "4907280");
  EXPECT_EQ(xmlAttribute(ext, "cy"), "2760345");
  EXPECT_EQ(xmlAttribute(off, "x"), "6827520");
  // The band is 4437126 high and the picture 2760345, which leaves 1676781. Half of that is
  // 838390.5, rounded to 838391, so the picture starts at 2436305.
  EXPECT_EQ(xmlAttribute(off, "y"), std::to_string(1597914 + static_cast<long>(std::round((4437126 - 2760345) * 0.5))));
  // Text must end 274320 EMU, or 0.3 inch, left of the picture: at 6553200. The body starts at
  // 457200 and so becomes 6096000 wide.
  const double boundary = 6827520 - 274320;
  // The title lies above the picture: untouched.
  EXPECT_EQ(boxes[0].width, 11277600);
  EXPECT_EQ(boxes[0].height, 1000000);
  // The body is narrowed to the boundary and grown from 2 to 5 lines (font
  // 18: 62 then 24... characters per line).
  EXPECT_EQ(boxes[1].width, boundary - 457200);
  // The expected growth is computed with the editor's own estimator, so this test fixes the rule,
  // height times lines after over lines before, and not a line count. Twice as many lines would
  // double the 1000000 high box.
  const auto before = OfficeDocumentEditor::estimatedLines(body, 11277600, 18);
  const auto afterLines = OfficeDocumentEditor::estimatedLines(body, boundary - 457200, 18);
  // Without more lines after the narrowing the growth would be nothing, and the checks on moved
  // boxes below would prove nothing.
  ASSERT_LT(before, afterLines);
  const double grown = std::round(1000000.0 * static_cast<double>(afterLines) / static_cast<double>(before));
  EXPECT_EQ(boxes[1].height, grown);
  // The number box moved down by the growth but kept its size.
  EXPECT_EQ(boxes[2].y, 2800000 + (grown - 1000000));
  // It crosses the boundary like the body does, but a box with just a number is not narrowed.
  EXPECT_EQ(boxes[2].width, 11277600);
  // Below: moved; the footer at 90 % or lower stays where it was.
  EXPECT_EQ(boxes[3].y, 4000000 + (grown - 1000000));
  // Moving it by the growth would push it toward or past the lower edge of the slide.
  EXPECT_EQ(boxes[4].y, 6300000);
}

// Three paragraphs become one, with a run holding a single space between neighbours so that the
// words do not run together.
TEST(OfficeDocumentEditorTest, VelmoraParagraphShapesAreJoinedIntoOneFlowingParagraph) {
  const std::string shape = textShape(3, "Velmora paragraph", 457200, 1700000, 11277600, 1500000, {"een", "twee", "drie"});
  const XmlDocument document = XmlDocument::parse(slide(shape));
  XmlNode* sp = xmlDescendants(document.root(), "sp", kP).front();
  // The return value is the number of paragraphs that went in, not the one that remains.
  EXPECT_EQ(OfficeDocumentEditor::mergeParagraphs(sp), 3);
  const auto paragraphs = xmlDescendants(sp, "p", kA);
  ASSERT_EQ(paragraphs.size(), 1u);
  std::vector<std::string> texts;
  for (const XmlNode* t : xmlDescendants(paragraphs[0], "t", kA)) texts.push_back(xmlStringValue(t));
  EXPECT_EQ(texts, (std::vector<std::string>{"een", " ", "twee", " ", "drie"}));
  // DrawingML wants a:endParaRPr as the last child of a paragraph, so the runs taken over from the
  // later paragraphs have to go in before it.
  EXPECT_EQ(xmlLocalName(xmlChildElements(paragraphs[0]).back()), "endParaRPr");
}

// An empty text still takes one line, so the estimate can serve as a divisor when a box is grown.
// Partly filled lines count in full: 17 characters at 16 per line give 2.
TEST(OfficeDocumentEditorTest, EstimatedLinesTable) {
  EXPECT_EQ(OfficeDocumentEditor::estimatedLines("", 914400, 18), 1);
  EXPECT_EQ(OfficeDocumentEditor::estimatedLines(std::string(9, 'x'), 0, 18), 2);  // at least 8 per line
  EXPECT_EQ(OfficeDocumentEditor::estimatedLines(std::string(8, 'x'), 914400, 18), 1);
  EXPECT_EQ(OfficeDocumentEditor::estimatedLines(std::string(17, 'x'), 1828800, 18), 2);  // 16 per line
}

// Covers both ways of placing a picture in Word, after the paragraph holding a given text and at
// the end of the body, and runs the second edit on the result of the first so that names and ids
// must go on counting.
TEST(OfficeDocumentEditorTest, AWordPictureIsSizedByItsPresetAndPlacedAfterItsParagraph) {
  // The page is 11906 twips wide with margins of 1440 on either side, which leaves 9026 for text.
  // The searched text sits in a table cell, so the picture has to land inside that cell and not
  // after the table.
  const std::string body = "<w:p>" + run("Inleiding") + "</w:p><w:tbl><w:tr><w:tc><w:p>" + run("In de cel") +
                           "</w:p></w:tc></w:tr></w:tbl><w:p>" + run("Slot") +
                           "</w:p><w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" "
                           "w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\"/></w:sectPr>";
  const std::string bytes = wordDocument(body);
  // Half as high as wide, so the expected height below is half the width.
  OfficeImage wide{"PNG", "png", 200, 100, "breed"};
  const std::string after =
      OfficeDocumentEditor::edit(bytes, OfficeFileFormat::docx, {}, {{wide, std::nullopt, std::string("de cel"), {}}});
  const ZipPackage package = ZipPackage::read(after);
  const XmlDocument document = XmlDocument::parse(*package.data("word/document.xml"));
  const auto cells = xmlDescendants(document.root(), "tc", kW);
  ASSERT_EQ(cells.size(), 1u);
  const auto inCell = xmlChildElements(cells[0]);
  ASSERT_EQ(inCell.size(), 2u);  // the text, then the picture
  const XmlNode* extent = xmlDescendants(inCell[1], "extent",
                                         "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")
                              .front();
  // Medium: 0.65 of the text width of 9026 twips.
  EXPECT_EQ(xmlAttribute(extent, "cx"), std::to_string(static_cast<long>(std::round(9026.0 * 635 * 0.65))));
  EXPECT_EQ(xmlAttribute(extent, "cy"),
            std::to_string(static_cast<long>(std::round(std::round(9026.0 * 635 * 0.65) * 0.5))));
  EXPECT_NE(package.data("word/_rels/document.xml.rels")->find("Target=\"media/velmora-image-1.png\""),
            std::string::npos);

  // A tall large picture is held to half the text height; without a search
  // text it goes before the body's section properties.
  OfficeImage tall{"PNG", "png", 100, 300, "hoog"};
  // No search text and the preset "large", which starts from the full text width.
  const std::string second =
      OfficeDocumentEditor::edit(after, OfficeFileFormat::docx, {}, {{tall, std::nullopt, std::nullopt, "large"}});
  const ZipPackage twice = ZipPackage::read(second);
  // The first edit took number 1 for the media name and the relationship id, so both move on to 2.
  // Using 1 again would replace the earlier picture or leave two relationships with the same id.
  EXPECT_TRUE(twice.contains("word/media/velmora-image-2.png"));
  EXPECT_NE(twice.data("word/_rels/document.xml.rels")->find("Id=\"rIdAiImage2\""), std::string::npos);
  const XmlDocument again = XmlDocument::parse(*twice.data("word/document.xml"));
  const auto bodyChildren = xmlChildElements(xmlFirstChild(again.root(), "body", kW));
  ASSERT_GE(bodyChildren.size(), 2u);
  // WordprocessingML requires the section properties to be the last child of the body, so the new
  // paragraph goes in just before them.
  EXPECT_EQ(xmlLocalName(bodyChildren.back()), "sectPr");
  const XmlNode* tallExtent = xmlDescendants(bodyChildren[bodyChildren.size() - 2], "extent",
                                             "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing")
                                  .front();
  // The text height is 16838 less 2880 twips, or 8863330 EMU, and half of it is 4431665. At full
  // width this 1:3 picture would be 17194530 high, so the height is cut to that limit.
  const double maximum = std::round((16838.0 - 2880) * 635 * 0.5);
  EXPECT_EQ(xmlAttribute(tallExtent, "cy"), std::to_string(static_cast<long>(maximum)));
  // The width shrinks by the same factor as the height, to about 1477222, which keeps the
  // proportions of 1:3.
  EXPECT_EQ(xmlAttribute(tallExtent, "cx"),
            std::to_string(static_cast<long>(std::round(maximum * std::round(9026.0 * 635) / std::round(9026.0 * 635 * 3)))));
  // A search text that is not found is an error; the picture does not fall back to the end of the
  // document.
  EXPECT_EQ(editError(bytes, OfficeFileFormat::docx, {}, {{wide, std::nullopt, std::string("nergens"), {}}}),
            "Tekst \"nergens\" niet gevonden; de afbeelding is niet geplaatst. Er is geen bestand opgeslagen.");
  EXPECT_EQ(editError(bytes, OfficeFileFormat::docx, {}, {{wide, 2, std::nullopt, {}}}),
            "Een dianummer geldt alleen voor PowerPoint.");
}

// Calls the helpers directly on a package in which the first number is already taken.
TEST(OfficeDocumentEditorTest, MediaNamesRelationshipIdsContentTypesAndDrawingIdsAreNew) {
  // The entries set below add to the small document or replace its parts, here the content types,
  // under the same name.
  ZipPackage package = ZipPackage::read(wordDocument("<w:p/>"));
  package.setEntry("[Content_Types].xml",
                   kDeclaration + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                  "<Default Extension=\"PNG\" ContentType=\"image/png\"/></Types>");
  package.setEntry("word/media/velmora-image-1.png", "oud");
  package.setEntry("word/_rels/document.xml.rels",
                   kDeclaration + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                  "<Relationship Id=\"rIdAiImage1\" Type=\"t\" Target=\"media/velmora-image-1.png\"/>"
                                  "</Relationships>");
  const std::string types = *package.data("[Content_Types].xml");
  const OfficeImage image{"nieuw", "png", 10, 10, "x"};
  // One call changes the package in three places: the media part, the relationships and, where
  // needed, the content types. With number 1 in use for the file and the id, it must choose 2 for
  // both and leave the old bytes alone.
  EXPECT_EQ(OfficeDocumentEditor::addImagePart(package, "word/document.xml", "word/media", image), "rIdAiImage2");
  EXPECT_EQ(*package.data("word/media/velmora-image-2.png"), "nieuw");
  EXPECT_EQ(*package.data("word/media/velmora-image-1.png"), "oud");
  EXPECT_EQ(*package.data("[Content_Types].xml"), types);  // "PNG" already covers png
  // The extension jpg is registered under the type image/jpeg, and the new entry goes ahead of the
  // existing ones.
  OfficeDocumentEditor::ensureImageContentType(package, "jpg");
  EXPECT_NE(package.data("[Content_Types].xml")->find("<Default Extension=\"jpg\" ContentType=\"image/jpeg\"/><Default "
                                                      "Extension=\"PNG\""),
            std::string::npos);

  const XmlDocument shapes = XmlDocument::parse(slide(textShape(7, "a", 0, 0, 1, 1, {"x"}) +
                                                      textShape(3, "b", 0, 0, 1, 1, {"y"})));
  // The highest id in use plus one, 7 + 1 = 8. The shape with id 3 comes last, so taking the last
  // id plus one would give 4, and repeated additions would run into 7.
  EXPECT_EQ(OfficeDocumentEditor::nextDrawingID(shapes.root(), kP, "cNvPr"), 8);
  // The p:cNvPr elements are not in this namespace, so nothing matches and numbering starts at 1.
  EXPECT_EQ(OfficeDocumentEditor::nextDrawingID(shapes.root(), kA, "cNvPr"), 1);
}

}  // namespace
}  // namespace corvane::office
