/*
 * Checks the path from an office file through LibreOffice to a PDF and page images, and the steps
 * around it: finding the program, work folders, failure messages, and preparing workbooks so that
 * their sheets fit the page width. The pure steps run everywhere. Tests that start the suite first
 * look for it on PATH and for a working sandbox, and are skipped when either is absent. They share
 * a pattern: build a small file, convert it into a canonical temporary folder, and search the text
 * of the resulting PDF.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "../writers/writers_test_support.h"
#include "corvane/office/renderers/office_process.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/office/writers/attributed_document.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/renderers/page_images.h"
#include "corvane/office/renderers/sheet_renderer.h"
#include "corvane/office/spreadsheet/workbook_writer.h"
#include "corvane/office/writers/docx_renderer.h"
#include "corvane/office/writers/docx_writer.h"
#include "corvane/office/writers/document_style.h"
#include "corvane/office/writers/pptx_writer.h"
#include "corvane/office/writers/office_image.h"
#include "../../src/renderers/renderer_files.h"

namespace corvane::office {
namespace {

// Kept in one place because two different outcomes lead to it: a run that ends well without a PDF,
// and output that says the file could not be loaded.
const std::string kDamaged =
    "LibreOffice kan dit bestand niet openen: het is beschadigd of geen geldig Office-bestand. Dat gebeurt vaak als "
    "een script de XML in het bestand herschreef. Repareer het niet: maak het opnieuw vanuit de bron of het sjabloon.";

// The result of one run of the suite: its exit status, whether it was stopped for time, what it
// printed and whether a PDF appeared. A message of nullopt means the conversion counts as a
// success.
struct FailureCase {
  const char* name;
  int status;
  bool timedOut;
  std::string output;
  bool pdf;
  std::optional<std::string> message;
};

class ConversionFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ConversionFailure, PicksTheMessage) {
  const auto& c = GetParam();
  EXPECT_EQ(OfficeProcess::conversionFailure(c.status, c.timedOut, c.output, c.pdf), c.message);
}

// The cases fix the order of the rules. Status 0 without a PDF means a damaged file, and "could
// not be loaded" is recognised in any letter case. Blank lines and Fontconfig warnings are dropped
// first; if text remains, as in OutputWins, it is the message even after a time-out. With nothing
// left, the time-out or the general message is used. A time-out remains a failure even with status
// 0 and a PDF present.
INSTANTIATE_TEST_SUITE_P(
    Results, ConversionFailure,
    ::testing::Values(
        FailureCase{"Success", 0, false, "convert ok", true, std::nullopt},
        FailureCase{"NoPdf", 0, false, "", false, kDamaged},
        FailureCase{"CouldNotBeLoaded", 1, false, "Error: source file Could Not Be Loaded\n", false, kDamaged},
        FailureCase{"SilentTimeOut", 9, true, "Fontconfig warning: x\n  \n", false,
                    "LibreOffice reageerde niet binnen 120 seconden."},
        FailureCase{"SilentFailure", 1, false, "", false, "LibreOffice kon het document niet omzetten."},
        FailureCase{"OutputWins", 9, true, "Fontconfig warning: y\nboom\n\nbang", false, "boom\nbang"},
        FailureCase{"TimedOutWithAPdf", 0, true, "", true, "LibreOffice reageerde niet binnen 120 seconden."}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The limit counts characters, not bytes. Each accented letter takes two bytes in UTF-8, so 500 of
// them give 1000 bytes; cutting on bytes could split a letter in half.
TEST(ConversionFailure, KeepsTheFirst500Characters) {
  const std::string long_(600, 'x');
  EXPECT_EQ(OfficeProcess::conversionFailure(1, false, long_, false)->size(), 500u);
  std::string accents;
  for (int i = 0; i < 600; ++i) accents += "\u00e9";
  EXPECT_EQ(OfficeProcess::conversionFailure(1, false, accents, false)->size(), 1000u);
}

// Both program names are in the folder, but only libreoffice may be executed, so soffice must be
// passed over.
TEST(OfficeProcess, LocatesTheSuiteOnThePath) {
  testing::TempFolder folder;
  const auto program = folder.file("libreoffice", "#!/bin/sh\n");
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  folder.file("soffice", "not executable");
  // Empty entries and a folder that does not exist come first on the path and must be skipped
  // without ending the search.
  const auto path = "::/nonexistent:" + folder.path().string();
  EXPECT_EQ(OfficeProcess::locateSoffice(path), program.string());
  EXPECT_EQ(OfficeProcess::locateSoffice(std::nullopt), std::nullopt);
  EXPECT_EQ(OfficeProcess::locateSoffice("/nonexistent"), std::nullopt);
}

// Two calls must give two different folders, so that conversions running side by side do not meet.
// The path must already be canonical: resolving it again changes nothing.
TEST(OfficeProcess, WorkFoldersAreFreshAndCanonical) {
  const auto a = OfficeProcess::makeWorkFolder();
  const auto b = OfficeProcess::makeWorkFolder();
  EXPECT_NE(a, b);
  EXPECT_TRUE(a.filename().string().starts_with("velmora-office-"));
  EXPECT_EQ(OfficeProcess::canonicalPath(a.string()), a.string());
  // Only this user may enter it: it holds a copy of the document.
  for (const auto& folder : {a, b})
    EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
  // Nothing removes these folders by itself here, so the test clears them away.
  std::filesystem::remove_all(a);
  std::filesystem::remove_all(b);
  // A path that cannot be resolved comes back unchanged instead of throwing.
  EXPECT_EQ(OfficeProcess::canonicalPath("/no/such/place"), "/no/such/place");
}

// Unlike the packages made for our own renderer, this one has content types and a root
// relationship, since LibreOffice has to recognise it as a Word file. The text goes in unescaped,
// so it must hold no markup characters.
std::string minimalDocx(const std::string& text) {
  ZipPackage package;
  package.setEntry("[Content_Types].xml",
                   R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                   R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                   R"(<Default Extension="xml" ContentType="application/xml"/>)"
                   R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)");
  package.setEntry("_rels/.rels",
                   R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                   R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)");
  package.setEntry("word/document.xml",
                   R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>)" +
                       text + "</w:t></w:r></w:p></w:body></w:document>");
  return package.write();
}

// The conversion needs the suite and a working sandbox; it is never run
// without the sandbox.
std::optional<std::string> suite() {
  // getenv gives null when PATH is not set. That becomes nullopt, the search then finds nothing,
  // and the tests that need the suite are skipped.
  const char* path = std::getenv("PATH");
  auto soffice = OfficeProcess::locateSoffice(path ? std::optional<std::string>(path) : std::nullopt);
  if (!soffice) return std::nullopt;
  return OfficeProcess::canonicalPath(*soffice);
}

// Processes whose command line names `marker` (our own output folder).
int processesMentioning(const std::string& marker) {
  // Reads the Linux process list directly: each process has a numbered folder in /proc whose
  // cmdline file holds its arguments.
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const auto name = entry.path().filename().string();
    // Passes over entries that are no process. The cast matters because isdigit is undefined for
    // negative char values.
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    // Reads at most 64 KiB of the command line. The resize below keeps just the bytes that were
    // read; a process that ended in the meantime gives zero bytes and does not match. The
    // arguments are separated by null characters, which std::string can hold and search.
    std::string cmdline(65536, '\0');
    in.read(cmdline.data(), static_cast<std::streamsize>(cmdline.size()));
    cmdline.resize(static_cast<std::size_t>(in.gcount()));
    if (cmdline.find(marker) != std::string::npos) ++count;
  }
  return count;
}

// The counterpart of the tests below: it runs just where the sandbox does not work, and expects an
// error instead of a conversion outside it.
TEST(OfficeProcess, RefusesToRunWithoutTheSandbox) {
  if (OfficeProcess::sandboxAvailable()) GTEST_SKIP() << "the sandbox works here";
  testing::TempFolder folder;
  const auto input = folder.file("a.docx", "x");
  EXPECT_THROW(OfficeProcess::convertToPDF("/usr/bin/soffice", input, folder.path()), ToolsOfficeError);
}

TEST(OfficeProcess, ConvertsADocumentInsideTheSandbox) {
  const auto soffice = suite();
  if (!soffice || !OfficeProcess::sandboxAvailable()) GTEST_SKIP() << "no office suite or no sandbox";
  testing::TempFolder folder;
  // The temporary folder may be reached through a symbolic link. Its canonical form is used so
  // that the path compared below is the same one the conversion was given.
  const auto out = std::filesystem::path(OfficeProcess::canonicalPath(folder.path().string()));
  const auto input = folder.file("kwartaal.docx", minimalDocx("De omzet steeg."));
  const auto pdf = OfficeProcess::convertToPDF(*soffice, input, out);
  // The PDF takes the base name of the input and lands in the output folder.
  EXPECT_EQ(pdf, out / "kwartaal.pdf");
  const auto bytes = renderers::readFileBytes(pdf).value_or("");
  EXPECT_NE(pageTextLine(bytes, 1).find("De omzet steeg."), std::string::npos);
}

// A Word file whose one picture is a 37 x 23 PNG, held in the package
// ("embed") or named by a file address outside it ("link").
std::string docxWithPicture(const std::string& picturePNG, const std::string& linkedFile) {
  // A file name selects the linked form, in which picturePNG is not used; an empty name selects
  // the embedded form. The two differ in the relationship target and in r:link against r:embed.
  const bool linked = !linkedFile.empty();
  ZipPackage package;
  package.setEntry("[Content_Types].xml",
                   R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                   R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                   R"(<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>)"
                   R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)");
  package.setEntry("_rels/.rels",
                   R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                   R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>)");
  package.setEntry("word/_rels/document.xml.rels",
                   std::string(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                               R"(<Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" )") +
                       (linked ? "Target=\"file://" + linkedFile + "\" TargetMode=\"External\"/>" : "Target=\"media/p.png\"/>") +
                       "</Relationships>");
  // The linked form carries no picture bytes, so an image in its PDF can only have come from the
  // outside file.
  if (!linked) package.setEntry("word/media/p.png", picturePNG);
  package.setEntry(
      "word/document.xml",
      std::string(R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" )"
                  R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" )"
                  R"(xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" )"
                  R"(xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" )"
                  R"(xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture"><w:body>)"
                  R"(<w:p><w:r><w:t>Met plaatje</w:t></w:r></w:p><w:p><w:r><w:drawing><wp:inline>)"
                  R"(<wp:extent cx="952500" cy="952500"/><wp:docPr id="1" name="P"/><a:graphic>)"
                  R"(<a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic>)"
                  R"(<pic:nvPicPr><pic:cNvPr id="1" name="p.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>)") +
          (linked ? R"(<a:blip r:link="rId5"/>)" : R"(<a:blip r:embed="rId5"/>)") +
          R"(<a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr><a:xfrm><a:off x="0" y="0"/>)"
          R"(<a:ext cx="952500" cy="952500"/></a:xfrm><a:prstGeom prst="rect"/></pic:spPr></pic:pic>)"
          R"(</a:graphicData></a:graphic></wp:inline></w:drawing></w:r></w:p></w:body></w:document>)");
  return package.write();
}

// A document handed in may name a file of this computer as a linked picture:
// the suite never reads it into the pages (which go on to the model); a
// picture the document holds itself is still drawn.
TEST(OfficeProcess, APictureLinkedToAFileIsNeverReadIn) {
  const auto soffice = suite();
  if (!soffice || !OfficeProcess::sandboxAvailable()) GTEST_SKIP() << "no office suite or no sandbox";
  testing::TempFolder folder;
  const auto out = std::filesystem::path(OfficeProcess::canonicalPath(folder.path().string()));
  const std::string png = testing::writersData("small.png");
  // Beside the document, so the sandbox could reach it were it followed.
  const auto secret = folder.file("geheim.png", png);
  // Counts the pictures by searching the raw bytes. This works without a PDF parser because an
  // image is a stream, and PDF does not allow streams inside compressed object streams, so its
  // dictionary stays readable. The search depends on the two names being written without a space
  // between them.
  const auto pictures = [](const std::string& pdf) {
    std::size_t count = 0;
    for (auto at = pdf.find("/Subtype/Image"); at != std::string::npos; at = pdf.find("/Subtype/Image", at + 1)) ++count;
    return count;
  };
  const auto linked = OfficeProcess::convertToPDF(*soffice, folder.file("gelinkt.docx", docxWithPicture(png, secret.string())), out);
  const auto linkedPDF = renderers::readFileBytes(linked).value_or("");
  // Shows that the document really was converted, so that zero pictures below does not simply mean
  // an empty page.
  EXPECT_NE(pageTextLine(linkedPDF, 1).find("Met plaatje"), std::string::npos);
  EXPECT_EQ(pictures(linkedPDF), 0u) << "the linked file was read into the PDF";
  // The control: the same PNG held in the package must give exactly one picture, which shows that
  // the counter can find one.
  const auto held = OfficeProcess::convertToPDF(*soffice, folder.file("eigen.docx", docxWithPicture(png, "")), out);
  EXPECT_EQ(pictures(renderers::readFileBytes(held).value_or("")), 1u);
}

// LibreOffice starts further processes of its own, so stopping just the first would leave others
// running. The test relies on the suite needing more than 300 milliseconds for a conversion.
TEST(OfficeProcess, ATimeOutEndsTheWholeTree) {
  const auto soffice = suite();
  if (!soffice || !OfficeProcess::sandboxAvailable()) GTEST_SKIP() << "no office suite or no sandbox";
  testing::TempFolder folder;
  const auto out = std::filesystem::path(OfficeProcess::canonicalPath(folder.path().string()));
  const auto input = folder.file("leeg.docx", minimalDocx("Te laat."));
  EXPECT_THROW(OfficeProcess::convertToPDF(*soffice, input, out, {}, std::chrono::milliseconds(300)),
               ToolsOfficeError);
  // Counted directly after the exception, without waiting, so the processes must be gone before
  // convertToPDF throws. The output folder is unique to this test, which keeps other runs of the
  // suite out of the count.
  EXPECT_EQ(processesMentioning(out.string()), 0) << "a process of the suite outlived its time-out";
}

// The three kinds of office file, written by our own writers, through the
// suite and into page images: each names its text on the first page.
struct SuiteCase {
  const char* name;
  const char* extension;
  std::string (*make)();
  const char* text;
};

// This file and sheetFile are also used by the test of our own renderers further down, so a
// changed text has to be changed there too.
std::string wordFile() { return DocxWriter({}, "Corvane").document("# Kwartaal\n\nDe omzet steeg flink.\n"); }
std::string slideFile() {
  // The writer collects the slides in build and packs them in packageData, so the order of these
  // two calls matters.
  PptxWriter writer({}, std::nullopt, "Corvane");
  writer.build("# Plan\n\n- Omzet groeit\n");
  return writer.packageData("Plan");
}
std::string sheetFile() {
  // One sheet named Omzet with a header row and one data row. January's amount is a real number
  // cell, not text.
  return createWorkbook({{"Omzet",
                          {{InputCell::ofValue(CellValue::string("Maand")), InputCell::ofValue(CellValue::string("Bedrag"))},
                           {InputCell::ofValue(CellValue::string("Januari")), InputCell::ofValue(CellValue::number(1200))}}}},
                        "1565C0")
      .bytes;
}

class SuiteRender : public ::testing::TestWithParam<SuiteCase> {};

TEST_P(SuiteRender, GivesAtMostTenPagesOfAtMost1000Pixels) {
  // Skipped rather than failed when the suite or the sandbox is absent, so the tests can run on a
  // machine without LibreOffice.
  const auto soffice = suite();
  if (!soffice || !OfficeProcess::sandboxAvailable()) GTEST_SKIP() << "no office suite or no sandbox";
  testing::TempFolder folder;
  const auto out = std::filesystem::path(OfficeProcess::canonicalPath(folder.path().string()));
  const auto input = folder.file(std::string("bestand") + GetParam().extension, GetParam().make());
  const auto pdf = OfficeProcess::convertToPDF(*soffice, input, out);
  const auto bytes = renderers::readFileBytes(pdf).value_or("");
  EXPECT_NE(pageTextLine(bytes, 1).find(GetParam().text), std::string::npos) << pageTextLine(bytes, 1);
  // Asks for at most ten pages, starting at the first.
  const auto pages = OfficeProcess::renderPageImages(pdf, out, 1, 10);
  ASSERT_FALSE(pages.images.empty());
  EXPECT_LE(pages.images.size(), 10u);
  // Decodes each image to get its real width. Only the width is held to 1000 pixels here; the
  // height is not checked.
  for (const auto& image : pages.images) {
    const auto decoded = OfficeImage::decode(renderers::readFileBytes(image).value_or(""), "");
    EXPECT_LE(decoded.width, 1000);
  }
  std::filesystem::create_directories(RENDERERS_SCREENSHOTS);
  // The case name is part of the file name, so the three types do not overwrite each other's
  // picture.
  std::filesystem::copy_file(pages.images[0],
                             std::filesystem::path(RENDERERS_SCREENSHOTS) / ("soffice-" + std::string(GetParam().name) + "-page-1.png"),
                             std::filesystem::copy_options::overwrite_existing);
}

INSTANTIATE_TEST_SUITE_P(Files, SuiteRender,
                         ::testing::Values(SuiteCase{"Word", ".docx", &wordFile, "De omzet steeg flink."},
                                           SuiteCase{"Slides", ".pptx", &slideFile, "Plan"},
                                           SuiteCase{"Sheet", ".xlsx", &sheetFile, "Januari"}),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Gives the same bytes to our own renderers. This needs neither the suite nor the sandbox, so it
// also runs where the tests above are skipped.
TEST(OwnRenderers, RenderTheSameWordAndSheetFiles) {
  const auto word = DocxRenderer::open(wordFile()).render();
  EXPECT_NE(pageTextLine(word.pdf, 1).find("De omzet steeg flink."), std::string::npos) << pageTextLine(word.pdf, 1);
  const auto sheet = SheetRenderer::render(sheetFile());
  EXPECT_NE(pageTextLine(sheet.pdf, 1).find("Januari"), std::string::npos) << pageTextLine(sheet.pdf, 1);
}

}  // namespace
}  // namespace corvane::office

namespace corvane::office {
namespace {

// The setup that is expected in a sheet without one: landscape and one page wide. A fitToHeight of
// 0 puts no limit on the number of pages downwards, so a long sheet is not squeezed onto one page.
const std::string kSetup = R"(<pageSetup orientation="landscape" fitToWidth="1" fitToHeight="0"/>)";
// The switch that goes with it: a spreadsheet program applies fitToWidth only when fitToPage is on
// in the sheet properties.
const std::string kFit = R"(<pageSetUpPr fitToPage="1"/>)";
// Long enough that a pattern matcher recursing per character overflows the
// stack; a few kilobytes once packed.
const std::string kLong(1u << 20, 'x');

// A worksheet part before and after the preparation. Both are compared as exact text, so unrelated
// markup must survive character for character.
struct SetupCase {
  const char* name;
  std::string sheet;
  std::string expected;
};

class WorkbookPageSetup : public ::testing::TestWithParam<SetupCase> {};

// Puts the sheet in a small package, prepares that and reads the result back. The relationship
// part below xl/worksheets and the chart sheet must stay as they are: they resemble a worksheet by
// folder or by name but are none.
TEST_P(WorkbookPageSetup, FitsSheetsWithoutAPageSetup) {
  ZipPackage package;
  package.setEntry("xl/workbook.xml", "<workbook/>");
  package.setEntry("xl/worksheets/sheet1.xml", GetParam().sheet);
  package.setEntry("xl/worksheets/_rels/sheet1.xml.rels", "<Relationships/>");
  package.setEntry("xl/chartsheets/sheet1.xml", "<chartsheet></chartsheet>");
  const auto prepared = ZipPackage::read(OfficeProcess::prepareWorkbookForPDF(package.write()));
  EXPECT_EQ(prepared.text("xl/worksheets/sheet1.xml"), GetParam().expected);
  EXPECT_EQ(prepared.text("xl/worksheets/_rels/sheet1.xml.rels"), "<Relationships/>");
  EXPECT_EQ(prepared.text("xl/chartsheets/sheet1.xml"), "<chartsheet></chartsheet>");
}

// A sheet that has a pageSetup stays untouched. Otherwise the new one goes before the earliest
// element that must follow it, such as drawing or extLst, because the format fixes the order of
// elements; without such a follower it goes just before the closing tag. A self-closed sheetPr is
// opened to hold the switch and keeps its attributes. The long cases put a megabyte in an
// attribute or an element name, to show that the length does not disturb the search.
INSTANTIATE_TEST_SUITE_P(
    Sheets, WorkbookPageSetup,
    ::testing::Values(
        SetupCase{"HasOne", R"(<worksheet><sheetPr/><sheetData/><pageSetup paperSize="9"/></worksheet>)",
                  R"(<worksheet><sheetPr/><sheetData/><pageSetup paperSize="9"/></worksheet>)"},
        SetupCase{"BeforeTheEarliestFollower", "<worksheet><sheetData/><drawing r:id=\"a\"/><tableParts/></worksheet>",
                  "<worksheet><sheetPr>" + kFit + "</sheetPr><sheetData/>" + kSetup +
                      "<drawing r:id=\"a\"/><tableParts/></worksheet>"},
        SetupCase{"BeforeExtLst", "<worksheet><sheetData/><extLst/></worksheet>",
                  "<worksheet><sheetPr>" + kFit + "</sheetPr><sheetData/>" + kSetup + "<extLst/></worksheet>"},
        SetupCase{"PrefixedFollower", "<x:worksheet><x:sheetData/><x:headerFooter/></x:worksheet>",
                  "<x:worksheet><x:sheetData/>" + kSetup + "<x:headerFooter/></x:worksheet>"},
        SetupCase{"SelfClosedProperties", R"(<worksheet><sheetPr codeName="Blad1"/><sheetData/></worksheet>)",
                  R"(<worksheet><sheetPr codeName="Blad1">)" + kFit + "</sheetPr><sheetData/>" + kSetup +
                      "</worksheet>"},
        SetupCase{"OpenPropertiesWithFit",
                  R"(<worksheet><sheetPr><pageSetUpPr autoPageBreaks="0"/></sheetPr><sheetData/></worksheet>)",
                  R"(<worksheet><sheetPr><pageSetUpPr autoPageBreaks="0"/></sheetPr><sheetData/>)" + kSetup +
                      "</worksheet>"},
        SetupCase{"OpenPropertiesWithoutFit", R"(<worksheet><sheetPr><tabColor rgb="FF0000FF"/></sheetPr></worksheet>)",
                  R"(<worksheet><sheetPr><tabColor rgb="FF0000FF"/>)" + kFit + "</sheetPr>" + kSetup + "</worksheet>"},
        SetupCase{"NoClosingTag", "<worksheet/>", "<worksheet/>"},
        SetupCase{"LongRootAttribute", "<worksheet a=\"" + kLong + "\"><sheetData/></worksheet>",
                  "<worksheet a=\"" + kLong + "\"><sheetPr>" + kFit + "</sheetPr><sheetData/>" + kSetup +
                      "</worksheet>"},
        SetupCase{"LongPropertiesAttribute", "<worksheet><sheetPr codeName=\"" + kLong + "\"/><sheetData/></worksheet>",
                  "<worksheet><sheetPr codeName=\"" + kLong + "\">" + kFit + "</sheetPr><sheetData/>" + kSetup +
                      "</worksheet>"},
        SetupCase{"LongElementName", "<worksheet><sheetData/><" + kLong + "/><extLst/></worksheet>",
                  "<worksheet><sheetPr>" + kFit + "</sheetPr><sheetData/><" + kLong + "/>" + kSetup +
                      "<extLst/></worksheet>"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Bytes that cannot be read as a zip come back unchanged and without an exception.
TEST(WorkbookPageSetup, LeavesWhatIsNoPackageAlone) {
  EXPECT_EQ(OfficeProcess::prepareWorkbookForPDF("geen zip"), "geen zip");
}

}  // namespace
}  // namespace corvane::office
