// The PDF engine library: not bound when the program starts, loaded once by
// the first PDF whichever threads ask at the same time, its drawing library
// only when a page's drawing is asked for, and when it cannot be loaded,
// reading a PDF fails with the reader's clear error.
//
// No other test in this binary may load the engines: the failing loads below
// map no poppler, so ItIsLoadedByTheFirstPdfOnceAcrossThreads sees the
// process as it started in any order; the same for text recognition.

#include <gtest/gtest.h>

#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "corvane/documents/document_extractor.h"
#include "corvane/documents/ocr_engine.h"
#include "corvane/documents/pdf_engine.h"
#include "corvane/documents/pdf_pages.h"
#include "corvane/testing/file_text.h"
#include "corvane/testing/own_module_cases.h"
#include "corvane/testing/temp_dir.h"
#include "test_data.h"

namespace corvane::documents {
namespace {

using testing::readData;

using corvane::testing::libraryMapped;
using corvane::testing::MissingModule;

class MissingPdfEngineTest : public ::testing::TestWithParam<MissingModule> {};

TEST_P(MissingPdfEngineTest, ReadingAPdfGivesTheReadersClearError) {
  const auto& c = GetParam();
  corvane::testing::TempDir folder;
  c.prepare(folder.path() / kPdfEngineLibrary);

  const PdfEngineLoad load = loadPdfEngine({folder.path()});
  EXPECT_EQ(load.table, nullptr);
  EXPECT_NE(load.problem.find(c.reason), std::string::npos) << load.problem;

  const std::string pdf = readData("offerte.pdf");
  Extraction extraction{LocalDocumentExtractionOptions{}};
  try {
    extractPDF(load, core::byteView(pdf), extraction);
    FAIL() << "read a PDF without its engine";
  } catch (const LocalDocumentError& e) {
    EXPECT_EQ(e.code(), LocalDocumentErrorCode::unreadable);
    EXPECT_TRUE(e.message().starts_with("Deze PDF kan niet worden gelezen: de PDF-lezer van dit programma ontbreekt of "
                                        "kon niet worden geladen ("))
        << e.message();
    EXPECT_NE(e.message().find(load.problem), std::string::npos) << e.message();
  }
  EXPECT_TRUE(extraction.pages.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, MissingPdfEngineTest,
                         ::testing::ValuesIn(corvane::testing::missingModuleCases("corvane_documents_pdf_engine",
                                                                                  CORVANE_TEST_OTHER_LIBRARY)),
                         corvane::testing::missingModuleLabel);

TEST(MissingPdfEngineTest, NoFolderAtAllNamesTheLibrary) {
  const PdfEngineLoad load = loadPdfEngine({});
  EXPECT_EQ(load.table, nullptr);
  EXPECT_EQ(load.problem, "libcorvane_documents_pdf.so not found");
}

TEST(PdfEngineTest, ItIsLoadedByTheFirstPdfOnceAcrossThreads) {
  // Nothing of poppler is bound at start.
  ASSERT_FALSE(libraryMapped(kPdfEngineLibrary));
  ASSERT_FALSE(libraryMapped("libpoppler"));
  ASSERT_FALSE(libraryMapped("libnss3"));

  const std::string pdf = readData("offerte.pdf");
  constexpr int kThreads = 8;
  std::vector<const CorvanePdfEngineTable*> tables(kThreads, nullptr);
  std::vector<std::string> texts(kThreads);
  std::latch start(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        tables[static_cast<std::size_t>(i)] = &pdfEngine();
        LocalDocumentExtractionOptions options;
        options.fileName = "offerte.pdf";
        options.ocr = LocalOCRMode::off;
        texts[static_cast<std::size_t>(i)] = LocalDocumentExtractor::extractData(core::byteView(pdf), options).text;
      });
    }
  }
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_EQ(tables[static_cast<std::size_t>(i)], tables[0]);
    EXPECT_NE(texts[static_cast<std::size_t>(i)].find("voegwerk aan de achterzijde"), std::string::npos);
    EXPECT_EQ(texts[static_cast<std::size_t>(i)], texts[0]);
  }
  EXPECT_EQ(tables[0], processPdfEngine().table);
  EXPECT_EQ(tables[0]->version, CORVANE_PDF_ENGINE_VERSION);
  EXPECT_TRUE(libraryMapped(kPdfEngineLibrary));
  EXPECT_TRUE(libraryMapped("libpoppler"));

  // Reading the text of a page full of text binds poppler alone: qpdf,
  // GLib and cairo come with the drawing library, at the first page whose
  // drawing is asked for.
  EXPECT_FALSE(libraryMapped("libcorvane_documents_pdf_drawing"));
  EXPECT_FALSE(libraryMapped("libqpdf"));
  EXPECT_FALSE(libraryMapped("libcairo"));
  const PdfDocument document(core::byteView(pdf));
  ASSERT_TRUE(document.pageContent(0).has_value());
  EXPECT_TRUE(libraryMapped("libcorvane_documents_pdf_drawing"));
  EXPECT_TRUE(libraryMapped("libqpdf"));
  const auto png = document.pagePng(0, 60, 80, 0.1);
  ASSERT_TRUE(png.has_value());
  EXPECT_EQ(png->substr(1, 3), "PNG");
}

TEST(OcrEngineTest, TextRecognitionIsLoadedByTheFirstPicture) {
  // A PDF read without recognition binds nothing of Tesseract or Leptonica.
  ASSERT_FALSE(libraryMapped(kOcrEngineLibrary));
  ASSERT_FALSE(libraryMapped("libtesseract"));
  ASSERT_FALSE(libraryMapped("liblept"));

  const std::string png = readData("tekst.png");
  const auto size = imagePixelSize(core::byteView(png));
  ASSERT_TRUE(size.has_value());
  EXPECT_GT(size->first, 0);
  const auto image = recognitionImage(core::byteView(png));
  ASSERT_TRUE(image.has_value());
  const OCRResult read = TextRecognizer::perform(*image, {OCRLanguage::nld});
  EXPECT_FALSE(read.text.empty());
  EXPECT_TRUE(libraryMapped(kOcrEngineLibrary));
  EXPECT_TRUE(libraryMapped("libtesseract"));
  EXPECT_EQ(processOcrEngine().table->version, kOcrEngineVersion);
}

TEST(OcrEngineTest, AFolderWithoutTheLibraryNamesIt) {
  corvane::testing::TempDir empty;
  const OcrEngineLoad load = loadOcrEngine({empty.path()});
  EXPECT_EQ(load.table, nullptr);
  EXPECT_NE(load.problem.find("libcorvane_documents_ocr.so"), std::string::npos) << load.problem;
}

}  // namespace
}  // namespace corvane::documents
