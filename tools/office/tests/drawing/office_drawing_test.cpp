// The office drawing library: not bound when the program starts, loaded once
// by the first drawing whichever threads ask at the same time, the
// renderers' own results and errors through it, and when it cannot be
// loaded, each drawing fails with its clear error.
//
// CTest runs each test in a process of its own. Run as one binary, the
// failing loads map nothing, and the tests that draw through the process's
// library come after the one that sees it load.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "corvane/office/drawing/office_drawing.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/spreadsheet/workbook_writer.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/testing/file_text.h"
#include "corvane/testing/own_module_cases.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::office {
namespace {

using corvane::testing::libraryMapped;
using corvane::testing::MissingModule;

// A presentation without slides: one blank page.
std::string emptyPresentation() {
  ZipPackage package;
  package.setEntry("[Content_Types].xml",
                   R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)");
  package.setEntry("ppt/presentation.xml",
                   R"(<p:presentation xmlns:p="http://schemas.openxmlformats.org/presentationml/2006/main">)"
                   R"(<p:sldSz cx="9144000" cy="5143500"/></p:presentation>)");
  return package.write();
}

std::string workbook() {
  return createWorkbook({InputSheet{"Omzet",
                                    {{InputCell::ofValue(CellValue::string("Product")),
                                      InputCell::ofValue(CellValue::string("Aantal"))},
                                     {InputCell::ofValue(CellValue::string("Appels")),
                                      InputCell::ofValue(CellValue::number(12))}}}},
                        "1565C0")
      .bytes;
}

AttributedDocument document() { return attributedDocument("# Offerte\n\nVoegwerk aan de achterzijde.", "Helvetica", 451.28); }

class MissingOfficeDrawingTest : public ::testing::TestWithParam<MissingModule> {};

void expectClearError(const std::function<void()>& draw, const std::string& start, const OfficeDrawingLoad& load) {
  try {
    draw();
    ADD_FAILURE() << "drew without the drawing library";
  } catch (const ToolsOfficeError& e) {
    EXPECT_TRUE(e.message().starts_with(start + ": de tekenmodule van dit programma ontbreekt of kon niet worden "
                                                "geladen ("))
        << e.message();
    EXPECT_NE(e.message().find(load.problem), std::string::npos) << e.message();
  }
}

TEST_P(MissingOfficeDrawingTest, EachDrawingGivesItsClearError) {
  const auto& c = GetParam();
  corvane::testing::TempDir folder;
  c.prepare(folder.path() / kOfficeDrawingLibrary);
  const bool cairoBefore = libraryMapped("libcairo");

  const OfficeDrawingLoad load = loadOfficeDrawing({folder.path()});
  EXPECT_EQ(load.table, nullptr);
  EXPECT_NE(load.problem.find(c.reason), std::string::npos) << load.problem;

  expectClearError([&] { drawSlides(load, emptyPresentation()); }, "De dia's konden niet worden getekend", load);
  expectClearError([&] { drawSheets(load, workbook()); }, "Het werkblad kon niet worden getekend", load);
  expectClearError([&] { composePdf(load, document(), pageNumberLabel, PDFComposer::Page{}); },
                   "De PDF kon niet worden opgemaakt", load);
  // A failed load brings nothing of cairo in.
  EXPECT_EQ(libraryMapped("libcairo"), cairoBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingOfficeDrawingTest,
                         ::testing::ValuesIn(corvane::testing::missingModuleCases("corvane_office_drawing",
                                                                                  CORVANE_TEST_OTHER_LIBRARY)),
                         corvane::testing::missingModuleLabel);

TEST(MissingOfficeDrawingTest, NoFolderAtAllNamesTheLibrary) {
  const OfficeDrawingLoad load = loadOfficeDrawing({});
  EXPECT_EQ(load.table, nullptr);
  EXPECT_EQ(load.problem, "libcorvane_office_drawing.so not found");
}

TEST(OfficeDrawingTest, ItIsLoadedByTheFirstDrawingOnceAcrossThreads) {
  // Nothing of cairo or pango is bound at start.
  ASSERT_FALSE(libraryMapped(kOfficeDrawingLibrary));
  ASSERT_FALSE(libraryMapped("libcairo"));
  ASSERT_FALSE(libraryMapped("libpango"));

  // Eight first drawings at once: one load, one table for all. (The
  // drawing itself then runs on one thread: pango and fontconfig from
  // Debian are not instrumented for the thread checker.)
  constexpr int kThreads = 8;
  std::vector<const OfficeDrawingTable*> tables(kThreads, nullptr);
  std::latch start(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        tables[static_cast<std::size_t>(i)] = processOfficeDrawing().table;
      });
    }
  }
  ASSERT_NE(tables[0], nullptr) << processOfficeDrawing().problem;
  for (int i = 0; i < kThreads; ++i) EXPECT_EQ(tables[static_cast<std::size_t>(i)], tables[0]);
  EXPECT_EQ(tables[0]->version, kOfficeDrawingVersion);
  const auto pdf = composePdf(document(), pageNumberLabel, PDFComposer::Page{});
  ASSERT_TRUE(pdf);
  EXPECT_NE(pageTextLine(*pdf, 1).find("Voegwerk aan de achterzijde"), std::string::npos) << pageTextLine(*pdf, 1);
  EXPECT_TRUE(libraryMapped(kOfficeDrawingLibrary));
  EXPECT_TRUE(libraryMapped("libcairo"));
  EXPECT_TRUE(libraryMapped("libpango"));
}

TEST(OfficeDrawingTest, SlidesAndSheetsAreTheRenderersOwn) {
  const auto slides = drawSlides(emptyPresentation());
  EXPECT_TRUE(slides.pdf.starts_with("%PDF-"));
  EXPECT_TRUE(slides.warnings.empty());

  const auto sheets = drawSheets(workbook());
  const std::string page = pageTextLine(sheets.pdf, 1);
  for (const char* expected : {"Omzet", "Product", "Aantal", "Appels", "12"})
    EXPECT_NE(page.find(expected), std::string::npos) << expected << " in " << page;
  EXPECT_TRUE(sheets.charts.empty());
}

// The renderers' errors cross the library unchanged: the office module's
// own error type, its own message, nothing about the library.
TEST(OfficeDrawingTest, TheRenderersErrorsPassUnchanged) {
  ZipPackage noSlides;
  noSlides.setEntry("[Content_Types].xml", "<Types/>");
  try {
    drawSlides(noSlides.write());
    FAIL() << "drew a presentation without its presentation part";
  } catch (const ToolsOfficeError& e) {
    EXPECT_EQ(e.message(), "Ongeldige Office-documentstructuur.");
  }
  EXPECT_THROW(drawSheets("not a zip"), Error);
}

}  // namespace
}  // namespace corvane::office
