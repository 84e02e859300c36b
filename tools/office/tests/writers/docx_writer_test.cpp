/*
 * Checks that Markdown becomes a Word document that other programs can open. The tests give text
 * and a style to DocxWriter, read the resulting package back as a ZIP, and look for exact pieces
 * of XML in its parts, so a change in attribute order or spacing breaks them even when Word would
 * see no difference. The contents list, list labels and image decoding are tested on their own.
 * The fixture document also goes through outside programs, and the last test opens a written
 * document with DocxRenderer.
 */
#include <gtest/gtest.h>

#include "corvane/core/base64.h"
#include "corvane/office/package/xml.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/office/writers/docx_writer.h"
#include "writers_test_support.h"

namespace corvane::office {
namespace {

using testing::quoted;
using testing::run;

// Gives a marker for a part that is not in the package, so a search in it finds nothing and a
// printed failure shows why.
std::string part(const std::string& docx, const std::string& name) {
  const auto package = ZipPackage::read(docx);
  const auto* data = package.data(name);
  return data ? *data : std::string("(missing)");
}

bool has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

TEST(DocxWriter, EmptyDocumentIsAValidPackage) {
  DocxWriter writer({}, "Brixhold");
  const std::string docx = writer.document("");
  const auto package = ZipPackage::read(docx);
  // The content types must stay the first entry in the package.
  EXPECT_EQ(package.names().front(), "[Content_Types].xml");
  EXPECT_TRUE(has(part(docx, "word/numbering.xml"), "<w:numbering xmlns:w="));
  // The numbering part is written even without lists, as an element with nothing in it.
  EXPECT_TRUE(has(part(docx, "word/numbering.xml"), "\"></w:numbering>"));
  EXPECT_TRUE(has(part(docx, "docProps/core.xml"), "<dc:title>Export</dc:title>"));
  // The running edition names itself, not always the school edition.
  EXPECT_TRUE(has(part(docx, "docProps/app.xml"), "<Application>Brixhold</Application>"));
  // The png type is declared only when the document holds such an image; the test with images
  // below checks the other side.
  EXPECT_FALSE(has(part(docx, "[Content_Types].xml"), "Extension=\"png\""));
  const std::string main = part(docx, "word/document.xml");
  // With no text, the section properties follow directly on the start of the body, with no empty
  // paragraph before them.
  EXPECT_TRUE(has(main, "<w:body><w:sectPr><w:footerReference"));
  // The result is not used: parsing is the check, and an exception fails the test. This covers
  // each part in the package, also those not looked at above.
  for (const auto& name : package.names()) XmlDocument::parse(*package.data(name));
}

TEST(DocxWriter, StyleDefaults) {
  DocumentStyle style;
  style.primaryColor = "2E7D32";
  DocxWriter a(style, "Velmora");
  // Without an accent of its own the style uses the primary colour for it. The note fill does not
  // follow: it stays the standard light blue instead of a tint of the green.
  EXPECT_EQ(a.accent(), "2E7D32");
  EXPECT_EQ(a.noteFill(), "EEF4FA");
  // The writer takes the primary colour only as bare hex, so with a hash it falls back to the
  // default blue. A font name of only white space falls back to Arial in the same way.
  style.primaryColor = "#2E7D32";
  style.font = " \t ";
  DocxWriter b(style, "Velmora");
  EXPECT_EQ(b.primary(), "1565C0");
  EXPECT_EQ(b.font(), "Arial");
  style.primaryColor = "1565C0";
  style.accentColor = "c62828";
  DocxWriter c(style, "Velmora");
  EXPECT_EQ(c.accent(), "C62828");
  // The fill is 12% accent and 88% white, where 255 × 0.88 = 224.4. For C6, or 198, that gives
  // 23.76 + 224.4 = 248.16, so F8; for 28, or 40, it gives 229.2, so E5.
  EXPECT_EQ(c.noteFill(), hexFromRGB(0xC6 * 0.12 + 224.4, 0x28 * 0.12 + 224.4, 0x28 * 0.12 + 224.4));
}

TEST(DocxWriter, HeadingsListsLinksAndNumbering) {
  DocxWriter writer({}, "Velmora");
  // The numbered list starts at 3 on purpose, and the last link has only a space as its target.
  const std::string docx = writer.document(
      "# Titel\n\n## Sub\n\n3. een\n4. twee\n\n   vervolg\n\n- a\n  - b\n\n**[sterk](https://a.nl)** *[schuin](https://b.nl)* [leeg]( )");
  const std::string main = part(docx, "word/document.xml");
  EXPECT_TRUE(has(main, "<w:pStyle w:val=\"Heading1\"/>"));
  // Word counts font sizes in half points, so 48 is 24 pt.
  EXPECT_TRUE(has(main, "<w:sz w:val=\"48\"/>"));
  EXPECT_TRUE(has(main, "<w:bottom w:val=\"single\" w:sz=\"18\" w:space=\"6\" w:color=\"1565C0\"/>"));
  EXPECT_TRUE(has(main, "<w:ind w:left=\"360\"/>"));  // the item's second paragraph
  const std::string numbering = part(docx, "word/numbering.xml");
  // The start number of the Markdown list must reach the first level of its own definition. The
  // deeper level checked next starts at 1 again.
  EXPECT_TRUE(has(numbering, "<w:abstractNum w:abstractNumId=\"1\"><w:multiLevelType w:val=\"hybridMultilevel\"/><w:lvl "
                             "w:ilvl=\"0\"><w:start w:val=\"3\"/>"));
  EXPECT_TRUE(has(numbering, "<w:lvl w:ilvl=\"1\"><w:start w:val=\"1\"/><w:numFmt w:val=\"decimal\"/><w:lvlText "
                             "w:val=\"%2.\"/>"));
  // Word's schema wants all abstractNum elements before the first num, so the last of the one kind
  // must come before the first of the other.
  EXPECT_LT(numbering.rfind("<w:abstractNum "), numbering.find("<w:num "));
  const std::string rels = part(docx, "word/_rels/document.xml.rels");
  EXPECT_TRUE(has(rels, "Id=\"rIdLink1\""));
  EXPECT_TRUE(has(rels, "Id=\"rIdLink2\""));
  // The link with the empty target gets no relationship, so there are two and not three.
  EXPECT_FALSE(has(rels, "rIdLink3"));
  // Bold reaches link text, emphasis does not.
  EXPECT_TRUE(has(main, "<w:hyperlink r:id=\"rIdLink1\" w:history=\"1\"><w:r><w:rPr><w:rFonts w:ascii=\"Arial\" "
                        "w:hAnsi=\"Arial\" w:cs=\"Arial\" w:eastAsia=\"Arial\"/><w:b/><w:bCs/><w:color w:val=\"1565C0\"/>"));
  EXPECT_FALSE(has(main, "<w:i/><w:iCs/><w:color w:val=\"1565C0\"/>"));
}

// The blocks of a list item stay in the item: code under its text, an item
// of an item on its own numbered line at the next level; an empty quote is
// a quote's empty paragraph; indented code at the start is code.
TEST(DocxWriter, ListItemsHoldTheirBlocks) {
  DocxWriter writer({}, "Brixhold");
  // The second item holds nothing but another list, so "foo" is the item of an item.
  std::string main = part(writer.document("- a\n\n  ```\n  x\n  ```\n- - foo"), "word/document.xml");
  EXPECT_TRUE(has(main, "<w:ind w:left=\"480\" w:right=\"120\"/>")) << main;
  EXPECT_TRUE(has(main, "<w:ilvl w:val=\"1\"/>"));
  // The inner list may not appear at level 0 under a second numbering; it has to be a deeper level
  // of the list around it.
  EXPECT_EQ(main.find("<w:ilvl w:val=\"0\"/><w:numId w:val=\"2\"/>"), std::string::npos);
  // The same writer makes a second document, so nothing of the first may be needed or left over.
  main = part(writer.document("    int x;\n\n>"), "word/document.xml");
  EXPECT_TRUE(has(main, "Courier New")) << main;
  // The four spaces that mark the code are taken off.
  EXPECT_TRUE(has(main, ">int x;</w:t>"));
  EXPECT_TRUE(has(main, "<w:pBdr><w:top w:val=\"single\""));
}

TEST(DocxWriter, ImagesAndTables) {
  const std::string png = testing::writersData("small.png");
  const std::string uri = "data:image/png;base64," + core::base64Encode(png);
  DocxWriter writer({}, "Velmora");
  // Four kinds of image. The real PNG is embedded; the data address without base64 is replaced by
  // its description in italics; the file name without a description is shown as the name itself;
  // the web address is kept as an external target. The table's body rows have fewer cells than its
  // header.
  const std::string docx =
      writer.document("![grafiek](" + uri + ")\n\n![x](data:image/png,abc)\n\n![](plaatje.png)\n\n![web](https://a.nl/p.png)"
                      "\n\n| a | b | c | d | e | f | g |\n|-|-|-|-|-|-|-|\n| 1 |\n| 2 |\n");
  const auto package = ZipPackage::read(docx);
  // The media name starts with the edition's name in lower case.
  ASSERT_NE(package.data("word/media/velmora-image-1.png"), nullptr);
  EXPECT_TRUE(has(part(docx, "[Content_Types].xml"), "<Default Extension=\"png\" ContentType=\"image/png\"/>"));
  const std::string main = part(docx, "word/document.xml");
  // At 96 pixels to the inch a pixel is 914400 / 96 = 9525 units: 120 × 9525 = 1143000 and 60 ×
  // 9525 = 571500.
  EXPECT_TRUE(has(main, "<wp:extent cx=\"1143000\" cy=\"571500\"/>"));  // 120 × 60 keeps its size
  EXPECT_TRUE(has(main, "name=\"Afbeelding 1\" descr=\"grafiek\""));
  EXPECT_TRUE(has(main, "<w:i/><w:iCs/><w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/></w:rPr><w:t "
                        "xml:space=\"preserve\">x</w:t>"));
  EXPECT_TRUE(has(main, "xml:space=\"preserve\">plaatje.png</w:t>"));
  EXPECT_TRUE(has(part(docx, "word/_rels/document.xml.rels"), "Target=\"https://a.nl/p.png\" TargetMode=\"External\""));
  EXPECT_TRUE(has(main, "<w:sz w:val=\"18\"/>"));  // seven columns: 9 pt cells
  EXPECT_TRUE(has(main, "<w:shd w:val=\"clear\" w:color=\"auto\" w:fill=\"F5F7FA\"/>"));
  // A tight list's items are set closer together than a loose list's.
  const auto spacing = [&](const std::string& markdown) {
    // Cuts out the rest of the paragraph properties from the first list mark on, so that the
    // spacing found belongs to a list item and not to another paragraph. Without a list item
    // substr throws and the test fails.
    const std::string xml = part(writer.document(markdown), "word/document.xml");
    const auto at = xml.find("<w:numPr>");
    return xml.substr(at, xml.find("</w:pPr>", at) - at);
  };
  // Spacing is in twentieths of a point: 80 is 4 pt for the tight list, 160 is 8 pt for the loose
  // one.
  EXPECT_TRUE(has(spacing("- a\n- b"), "w:after=\"80\""));
  EXPECT_TRUE(has(spacing("- a\n\n- b"), "w:after=\"160\""));
  // Columns are aligned as the delimiter row asks.
  const std::string aligned = part(writer.document("| a | b | c |\n|:-:|--:|---|\n| 1 | 2 | 3 |"), "word/document.xml");
  EXPECT_TRUE(has(aligned, "<w:jc w:val=\"center\"/>"));
  EXPECT_TRUE(has(aligned, "<w:jc w:val=\"right\"/>"));
  EXPECT_TRUE(has(aligned, "<w:jc w:val=\"left\"/>"));
}

TEST(DocxWriter, CoverAndContents) {
  DocumentStyle style;
  // The last field of the cover is left empty, and the page then shows the word Logo in that
  // place.
  style.cover = DocumentStyle::Cover{"Rapport", "Ondertitel", {"een", "twee", "drie"}, std::nullopt};
  style.toc = "Inhoudsopgave";
  DocxWriter writer(style, "Velmora");
  const std::string docx = writer.document("# Een\n\ntekst\n\n## Twee");
  const std::string main = part(docx, "word/document.xml");
  EXPECT_TRUE(has(main, ">Logo</w:t>"));
  EXPECT_TRUE(has(main, "<w:spacing w:before=\"480\"/>"));
  EXPECT_TRUE(has(main, "<w:pgMar w:top=\"1200\""));
  EXPECT_TRUE(has(main, "TOC \\o \"1-3\" \\h \\z \\u"));
  // The contents list is a field that the reading program works out, so the settings ask for
  // fields to be updated when the document opens.
  EXPECT_TRUE(has(part(docx, "word/settings.xml"), "<w:updateFields w:val=\"true\"/>"));
  // The second argument is the page on which the text begins, so the first heading is on page 2.
  const auto entries = tocEntries(DocumentBlock::parse("# Een\n\ntekst\n\n## Twee"), 2);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].page, 2);
  EXPECT_EQ(entries[1].level, 2);
  // Levels are counted from the highest heading in use, so ## becomes level 1. The limit looks at
  // the original depth: #### is left out although it would have become level 3.
  const auto levels = tocEntries(DocumentBlock::parse("## a\n\n### b\n\n#### c"), 2);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].level, 1);
  std::string ten;
  // Ten short paragraphs do not fill a page in this estimate, so only the break moves the heading
  // from page 2 to 3.
  for (int i = 0; i < 10; ++i) ten += "regel\n\n";
  EXPECT_EQ(tocEntries(DocumentBlock::parse(ten + "<!-- DOCUMENT_BREAK -->\n\n# Na"), 2).at(0).page, 3);
}

TEST(ListLabel, Formats) {
  EXPECT_EQ(listLabel(3, "lowerLetter"), "c");
  // Letters stop at z, so 27 falls back to digits. An unknown format such as bullet does the same.
  EXPECT_EQ(listLabel(27, "lowerLetter"), "27");
  EXPECT_EQ(listLabel(14, "upperRoman"), "XIV");
  // Built from the largest parts down: m, cm, xc, ix for 1000, 900, 90 and 9.
  EXPECT_EQ(listLabel(1999, "lowerRoman"), "mcmxcix");
  EXPECT_EQ(listLabel(0, "lowerRoman"), "");
  EXPECT_EQ(listLabel(7, "bullet"), "7");
  // Very large numbers must fall back to digits; written in Roman numerals this one would need
  // quadrillions of the letter M.
  EXPECT_EQ(listLabel(INT64_MAX, "upperRoman"), std::to_string(INT64_MAX));
}

TEST(OfficeImage, AcceptsAndRefuses) {
  const auto image = OfficeImage::decode(testing::writersData("small.png"), "d");
  EXPECT_EQ(image.fileExtension, "png");
  EXPECT_EQ(image.width, 120);
  EXPECT_EQ(image.height, 60);
  EXPECT_EQ(image.description, "d");
  // Input that must be refused, each with the same message. The last string is given with its
  // length because it holds zero bytes, at which a plain C string would end.
  for (const std::string& bad : {std::string(), std::string("just text"), std::string("%PDF-1.4\n%%EOF"),
                                std::string("BM\x3a\0\0\0\0\0\0\0\x36\0\0\0", 14)}) {
    try {
      OfficeImage::decode(bad, "");
      // Reached only when decode did not throw. An exception of another type is not caught here
      // and fails the test as well.
      ADD_FAILURE() << "accepted " << bad.size() << " bytes";
    } catch (const ToolsOfficeError& e) {
      EXPECT_EQ(e.message(), "Het bestand is geen bruikbare afbeelding.");
    }
  }
  // An image this small must come back byte for byte, without being compressed again.
  EXPECT_EQ(image.compressedIfLarge().data, image.data);
}

// The fixture document through independent readers: the ZIP test of
// unzip, python-docx, and LibreOffice's conversion to PDF.
TEST(DocxWriter, FixtureOpensInOtherReaders) {
  DocxWriter writer({}, "Velmora");
  const std::string docx = writer.document(testing::writersData("fixture.md"));
  testing::TempFolder folder;
  const auto path = folder.file("fixture.docx", docx);
  const auto zip = run("unzip -t " + quoted(path));
  EXPECT_EQ(zip.status, 0) << zip.output;
  EXPECT_TRUE(has(zip.output, "No errors detected"));
  // The script prints the paragraphs and then the number of tables and inline images, so the
  // checks below show that python-docx recognised them as such and not only found their text.
  const auto py = run("/usr/bin/python3 -c \"import docx,sys; d=docx.Document(sys.argv[1]); "
                      "print('\\n'.join(p.text for p in d.paragraphs)); print('TABLES', len(d.tables)); "
                      "print('SHAPES', len(d.inline_shapes))\" " +
                      quoted(path));
  ASSERT_EQ(py.status, 0) << py.output;
  for (const char* text : {"Kwartaalrapport", "Eerste punt", "Genest punt", "def som(a, b):", "TABLES 1", "SHAPES 1",
                           "Een opmerking in een kader."})
    EXPECT_TRUE(has(py.output, text)) << text << "\n" << py.output;
  // The skip ends the test here, so the checks that do not need LibreOffice have to come before
  // it.
  if (!testing::haveCommand("soffice")) GTEST_SKIP() << "LibreOffice is not installed";
  // HOME points to the temporary folder so that LibreOffice keeps its profile there and not in the
  // user's own. The time limit keeps a hanging conversion from blocking the test run.
  const auto convert = run("cd " + quoted(folder.path()) + " && HOME=" + quoted(folder.path()) +
                           " timeout 180 soffice --headless --convert-to pdf fixture.docx");
  // Whether the PDF exists decides, not the exit status. The checks after it need the file, so a
  // missing one stops the test.
  ASSERT_TRUE(std::filesystem::exists(folder.path() / "fixture.pdf")) << convert.output;
  const auto info = run("pdfinfo " + quoted(folder.path() / "fixture.pdf"));
  // The spaces are those with which pdfinfo lines up its columns.
  EXPECT_TRUE(has(info.output, "Pages:           1")) << info.output;
  const auto text = run("pdftotext " + quoted(folder.path() / "fixture.pdf") + " -");
  for (const char* t : {"Kwartaalrapport", "Noord", "return a + b"}) EXPECT_TRUE(has(text.output, t)) << text.output;
  // The inline formula (pi r squared) and the display fraction: Writer
  // draws Office Math through its formula module, which lays the fraction
  // out on two lines.
  const bool formulaModule = std::filesystem::exists("/usr/lib/libreoffice/program/libsmlo.so");
  // The second text is the fraction as pdftotext gives it, numerator above denominator. A missing
  // formula module only adds a hint to the message; the test fails all the same.
  for (const char* t : {"De oppervlakte is \u03C0 r 2 en verder:", "a+b\n2"})
    EXPECT_TRUE(has(text.output, t)) << t << "\n"
                                     << (formulaModule ? "" : "(LibreOffice's formula module is not installed)\n")
                                     << text.output;
  EXPECT_EQ(testing::shootPages(folder.path() / "fixture.pdf", "docx-page", "-r 60 -f 1 -l 1").substr(0, 4), "\x89PNG");
}

}  // namespace
}  // namespace corvane::office

#include "corvane/office/writers/docx_renderer.h"

namespace corvane::office {
namespace {

TEST(DocxRenderer, OpensWordDocumentsOnly) {
  DocxWriter writer({}, "Velmora");
  const auto renderer = DocxRenderer::open(writer.document("# a"));
  // The renderer has its own default font name, apart from the Arial that the writer uses.
  EXPECT_EQ(renderer.defaultFont, "Helvetica");
  // An A4 page is 595.28 points wide; less a margin of 72 on both sides, 451.28 is left for the
  // text.
  EXPECT_DOUBLE_EQ(renderer.document.pageWidth, 451.28);
  EXPECT_DOUBLE_EQ(renderer.page.height, 841.89);
  ZipPackage workbook;
  // A readable ZIP, but with a workbook and no Word document inside. It must therefore fail on its
  // structure, while text that is no ZIP fails earlier, with the ZIP reader's own error.
  workbook.setEntry("xl/workbook.xml", "<workbook/>");
  try {
    DocxRenderer::open(workbook.write());
    ADD_FAILURE() << "a workbook opened as a Word document";
  } catch (const ToolsOfficeError& e) {
    EXPECT_EQ(e.message(), "Ongeldige Office-documentstructuur.");
  }
  EXPECT_THROW(DocxRenderer::open("not a zip"), ZipPackage::ZipError);
}

}  // namespace
}  // namespace corvane::office
