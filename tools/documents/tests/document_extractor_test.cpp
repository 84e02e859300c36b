#include "corvane/documents/document_extractor.h"

#include <gtest/gtest.h>

#include <fstream>

#include "corvane/core/cancellation.h"
#include "corvane/testing/temp_dir.h"
#include "zip_writer.h"

namespace corvane::documents {
namespace {

namespace X = LocalDocumentExtractor;

LocalDocumentExtractionOptions named(std::string name, std::optional<std::string> mime = std::nullopt) {
  LocalDocumentExtractionOptions o;
  o.fileName = std::move(name);
  o.mimeType = std::move(mime);
  return o;
}

LocalDocumentError errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const LocalDocumentError& e) {
    return e;
  }
  ADD_FAILURE() << "no LocalDocumentError";
  return {"", LocalDocumentErrorCode::unsupported};
}

TEST(DocumentExtractorTest, DetectionKey) {
  EXPECT_EQ(X::detectionKey("Rapport.PDF", std::nullopt), ".pdf");
  EXPECT_EQ(X::detectionKey("scan", "Application/PDF; charset=binary"), ".pdf");
  EXPECT_EQ(X::detectionKey("data.bin", "text/csv"), ".csv");
  EXPECT_EQ(X::detectionKey("data.zip", "application/x-unknown"), ".zip");
  EXPECT_EQ(X::detectionKey("noext", std::nullopt), "");
  EXPECT_TRUE(X::isImage("a.HEIC", std::nullopt));
  EXPECT_FALSE(X::isSupported("a.zip", std::nullopt));
}

TEST(DocumentExtractorTest, UnsupportedTypesAndLegacyPowerPoint) {
  EXPECT_EQ(errorOf([] { X::extractData(testing::view("x"), named("noext")); }).message(),
            "Het bestandstype zonder extensie kan niet lokaal worden gelezen.");
  EXPECT_EQ(errorOf([] { X::extractData(testing::view("x"), named("data.zip", "application/x-zip")); }).message(),
            "Het bestandstype .zip kan niet lokaal worden gelezen.");
  const auto ppt = errorOf([] { X::extractData(testing::view("x"), named("oud.ppt")); });
  EXPECT_EQ(ppt.code(), LocalDocumentErrorCode::unsupported);
  EXPECT_EQ(ppt.message().rfind(".ppt is een oud PowerPoint-formaat", 0), 0U);
}

TEST(DocumentExtractorTest, ByteLimitIsInclusive) {
  auto o = named("a.txt");
  o.maxBytes = 5;
  EXPECT_EQ(X::extractData(testing::view("12345"), o).text, "12345");
  const auto err = errorOf([&] { X::extractData(testing::view("123456"), o); });
  EXPECT_EQ(err.code(), LocalDocumentErrorCode::tooLarge);
  EXPECT_EQ(X::tooLargeError(52'428'800).message(), "Dit bestand is groter dan de lokale leeslimiet van 50 MB.");
}

TEST(DocumentExtractorTest, FileEntryChecksSizeBeforeReadingAndReportsMissingFiles) {
  corvane::testing::TempDir dir;
  const auto path = dir.path() / "groot.txt";
  std::ofstream(path) << std::string(100, 'x');
  LocalDocumentExtractionOptions o;
  o.maxBytes = 99;
  EXPECT_EQ(errorOf([&] { X::extractFile(path, o); }).code(), LocalDocumentErrorCode::tooLarge);
  o.maxBytes = 100;
  const auto result = X::extractFile(path, o);
  EXPECT_EQ(result.fileName, "groot.txt");
  const auto missing = errorOf([&] { X::extractFile(dir.path() / "weg.txt", LocalDocumentExtractionOptions{}); });
  EXPECT_EQ(missing.code(), LocalDocumentErrorCode::unreadable);
  EXPECT_EQ(missing.message().rfind("Het bestand kon niet worden gelezen: ", 0), 0U);
  EXPECT_EQ(errorOf([&] { X::extractFile(dir.path() / "weg.zip", LocalDocumentExtractionOptions{}); }).code(),
            LocalDocumentErrorCode::unsupported);
}

TEST(DocumentExtractorTest, ResultOfAPlainTextFile) {
  std::vector<LocalDocumentProgress> progress;
  auto o = named("notes.md");
  o.onProgress = [&](const LocalDocumentProgress& p) { progress.push_back(p); };
  const auto r = X::extractData(testing::view("\n  # Kop\n\ntekst  \n"), o);
  EXPECT_EQ(r.text, "# Kop\n\ntekst");
  EXPECT_EQ(r.format, LocalDocumentFormat::text);
  EXPECT_EQ(r.mimeType, "application/octet-stream");
  EXPECT_EQ(r.pageCount, 1);
  EXPECT_TRUE(r.warnings.empty());
  EXPECT_EQ(r.ocr.pages, 0);
  EXPECT_EQ(r.ocr.languages, (std::vector<OCRLanguage>{OCRLanguage::nld, OCRLanguage::eng}));
  ASSERT_EQ(progress.size(), 2U);
  EXPECT_EQ(progress[0], (LocalDocumentProgress{ProgressStage::reading, std::nullopt, std::nullopt, 0.0}));
  EXPECT_EQ(progress[1], (LocalDocumentProgress{ProgressStage::reading, std::nullopt, 1, 1.0}));
}

TEST(DocumentExtractorTest, EmptyTextFailsWithTheOcrSentence) {
  auto o = named("leeg.txt");
  EXPECT_EQ(errorOf([&] { X::extractData(testing::view(" \n\t"), o); }).code(), LocalDocumentErrorCode::empty);
  o.ocr = LocalOCRMode::off;
  EXPECT_NE(errorOf([&] { X::extractData(testing::view(""), o); }).message().find("stond uit"), std::string::npos);
}

TEST(DocumentExtractorTest, CancelledBeforeStart) {
  std::stop_source stop;
  stop.request_stop();
  auto o = named("a.txt");
  o.stop = stop.get_token();
  EXPECT_THROW(X::extractData(testing::view("x"), o), core::CancelledError);
}

TEST(DocumentExtractorTest, JoinedTextAndPageRanges) {
  EXPECT_EQ(X::pageRanges({7, 1, 2, 3, 5, 3}), "1-3, 5, 7");
  EXPECT_EQ(X::pageRanges({4, 5}), "4-5");
  EXPECT_EQ(X::pageRanges({}), "geen");
  const std::vector<LocalDocumentPage> pages{{1, LocalPageSource::textLayer, "een", {}, {}},
                                             {2, LocalPageSource::textLayer, " \n", {}, {}},
                                             {3, LocalPageSource::textLayer, " drie ", {}, {}}};
  EXPECT_EQ(X::joinedText(pages, LocalDocumentFormat::pdf), "--- Pagina 1 ---\neen\n\n--- Pagina 3 ---\ndrie");
  EXPECT_EQ(X::joinedText({pages[0]}, LocalDocumentFormat::pdf), "--- Pagina 1 ---\neen");
  EXPECT_EQ(X::joinedText({pages[0]}, LocalDocumentFormat::docx), "een");
  EXPECT_EQ(X::joinedText(pages, LocalDocumentFormat::image), "--- Afbeelding 1 ---\neen\n\n--- Afbeelding 3 ---\ndrie");
}

TEST(DocumentExtractorTest, CharacterBudgetCutsTheTextAndMarksItIncomplete) {
  auto o = named("groot.txt");
  o.maxCharacters = 10;
  const auto r = X::extractData(testing::view("0123456789abcdef"), o);
  EXPECT_EQ(r.text, "0123456789");
  EXPECT_TRUE(r.incomplete);
  ASSERT_FALSE(r.warnings.empty());
  EXPECT_EQ(r.warnings.back(),
            "Niet alle pagina's zijn gelezen (tijd- of paginalimiet); gelezen: 1. Vermeld dat de inhoud onvolledig is.");
}

TEST(DocumentExtractorTest, RtfThroughTheExtractor) {
  const auto r = X::extractData(testing::view("{\\rtf1 Hallo\\par wereld}"), named("brief.rtf"));
  EXPECT_EQ(r.text, "Hallo\nwereld");
  EXPECT_EQ(r.format, LocalDocumentFormat::rtf);
  ASSERT_EQ(r.warnings.size(), 1U);
}

}  // namespace
}  // namespace corvane::documents
