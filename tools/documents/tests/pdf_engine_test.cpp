// The PDF engine library: not bound when the program starts, loaded once by
// the first PDF whichever threads ask at the same time, and when it cannot be
// loaded, reading a PDF fails with the reader's clear error.
//
// No other test in this binary may load the engine: the failing loads below
// map no poppler, so ItIsLoadedByTheFirstPdfOnceAcrossThreads sees the
// process as it started in any order.

#include <dlfcn.h>
#include <link.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "corvane/documents/document_extractor.h"
#include "corvane/documents/pdf_engine.h"
#include "corvane/documents/pdf_pages.h"
#include "corvane/testing/file_text.h"
#include "corvane/testing/temp_dir.h"
#include "test_data.h"

namespace corvane::documents {
namespace {

using testing::readData;

// Whether a library whose file name contains `part` is mapped in this process.
bool mapped(const std::string& part) {
  struct Search {
    const std::string* part;
    bool found = false;
  } search{&part};
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_name != nullptr && std::string(info->dlpi_name).find(*s->part) != std::string::npos)
          s->found = true;
        return 0;
      },
      &search);
  return search.found;
}

struct MissingCase {
  std::string name;
  // Puts what the folder holds under the engine's file name.
  void (*prepare)(const std::filesystem::path& library);
  // Part of the reason given.
  std::string reason;
};

void PrintTo(const MissingCase& c, std::ostream* out) { *out << c.name; }

class MissingPdfEngineTest : public ::testing::TestWithParam<MissingCase> {};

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

INSTANTIATE_TEST_SUITE_P(
    Cases, MissingPdfEngineTest,
    ::testing::Values(MissingCase{"absent", [](const std::filesystem::path&) {}, "No such file"},
                      MissingCase{"notALibrary",
                                  [](const std::filesystem::path& library) {
                                    corvane::testing::writeFile(library, std::string(200, 'x'));
                                  },
                                  "invalid ELF header"},
                      MissingCase{"noEntryPoint",
                                  [](const std::filesystem::path& library) {
                                    // A real library, but another one: no entry point.
                                    std::filesystem::create_symlink(CORVANE_TEST_OTHER_LIBRARY, library);
                                  },
                                  "no entry point corvane_documents_pdf_engine"}),
    [](const auto& param) { return param.param.name; });

TEST(MissingPdfEngineTest, NoFolderAtAllNamesTheLibrary) {
  const PdfEngineLoad load = loadPdfEngine({});
  EXPECT_EQ(load.table, nullptr);
  EXPECT_EQ(load.problem, "libcorvane_documents_pdf.so not found");
}

TEST(PdfEngineTest, ItIsLoadedByTheFirstPdfOnceAcrossThreads) {
  // Nothing of poppler is bound at start.
  ASSERT_FALSE(mapped(kPdfEngineLibrary));
  ASSERT_FALSE(mapped("libpoppler"));
  ASSERT_FALSE(mapped("libnss3"));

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
  EXPECT_TRUE(mapped(kPdfEngineLibrary));
  EXPECT_TRUE(mapped("libpoppler"));
}

}  // namespace
}  // namespace corvane::documents
