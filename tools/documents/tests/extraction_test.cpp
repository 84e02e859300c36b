#include "corvane/documents/extraction.h"

#include <gtest/gtest.h>

namespace corvane::documents {
namespace {

TEST(ExtractionModelTest, PageJsonLeavesOutAbsentFields) {
  LocalDocumentPage page{3, LocalPageSource::ocr, "tekst", 87, std::nullopt};
  const auto json = page.toJSON();
  EXPECT_EQ(json.jsonString(), R"({"confidence":87,"page":3,"source":"ocr","text":"tekst"})");
  EXPECT_EQ(LocalDocumentPage::fromJSON(json), page);
  const auto plain = LocalDocumentPage::fromJSON(core::JSONValue::parse(R"({"page":1,"source":"text-layer","text":"","kind":null})"));
  EXPECT_FALSE(plain.confidence.has_value());
  EXPECT_FALSE(plain.kind.has_value());
  EXPECT_THROW(LocalDocumentPage::fromJSON(core::JSONValue::parse(R"({"page":1,"source":"textLayer","text":""})")),
               core::JSONError);
  EXPECT_THROW(LocalDocumentPage::fromJSON(core::JSONValue::parse(R"({"page":1,"source":"ocr"})")), core::JSONError);
}

TEST(ExtractionModelTest, RawValues) {
  EXPECT_EQ(fromRawValue<LocalDocumentFormat>("legacy-office"), LocalDocumentFormat::legacyOffice);
  EXPECT_EQ(fromRawValue<LocalDocumentFormat>("legacyOffice"), std::nullopt);
  EXPECT_EQ(rawValue(LocalOCRMode::automatic), "auto");
  EXPECT_EQ(rawValue(LocalDocumentErrorCode::tooLarge), "too-large");
  EXPECT_EQ(rawValue(LocalVisionMode::imagesAndPages), "images-and-pages");
}

TEST(ExtractionModelTest, ProgressAndOcrInfoJson) {
  EXPECT_EQ(LocalDocumentProgress{}.toJSON().jsonString(), R"({"progress":0,"stage":"reading"})");
  LocalDocumentOCRInfo info;
  info.languages = {OCRLanguage::nld};
  EXPECT_EQ(info.toJSON().jsonString(), R"({"languages":["nld"],"lowConfidencePages":[],"pages":0})");
  info.pages = 2;
  info.averageConfidence = 70;
  info.lowConfidencePages = {2};
  EXPECT_EQ(LocalDocumentOCRInfo::fromJSON(info.toJSON()), info);
}

TEST(ExtractionModelTest, DefaultsOfTheWorkingState) {
  for (double timeout : {0.0, -5.0}) {
    LocalDocumentExtractionOptions options;
    options.timeout = timeout;
    const auto before = std::chrono::steady_clock::now();
    Extraction e(options);
    EXPECT_EQ(e.languages, (std::vector<OCRLanguage>{OCRLanguage::nld, OCRLanguage::eng}));
    EXPECT_GE(e.deadline, before + std::chrono::seconds(900));
    EXPECT_LE(e.deadline, std::chrono::steady_clock::now() + std::chrono::seconds(900));
  }
  LocalDocumentExtractionOptions options;
  EXPECT_EQ(options.maxBytes, 52'428'800);
  EXPECT_EQ(options.timeout, 900);
}

TEST(ExtractionModelTest, ErrorsCompareBothFields) {
  const LocalDocumentError a("x", LocalDocumentErrorCode::empty);
  const LocalDocumentError b("x", LocalDocumentErrorCode::unreadable);
  EXPECT_FALSE(a == b);
  EXPECT_STREQ(a.what(), "x");
}

TEST(ExtractionModelTest, BudgetStaysExhausted) {
  ExtractionBudget budget(5, 2);
  EXPECT_TRUE(budget.takeText("\xC3\xA9\xC3\xA9\xC3\xA9"));  // three characters
  EXPECT_FALSE(budget.takeText("abc"));
  EXPECT_TRUE(budget.exhausted());
  EXPECT_FALSE(budget.takeText("a"));
  EXPECT_FALSE(budget.takeCells());
}

TEST(ExtractionModelTest, NormalizedDocumentText) {
  EXPECT_EQ(normalizedDocumentText("  a \t\r\nb\r\n\r\n\r\n\r\nc  \n"), "a\nb\n\nc");
  EXPECT_EQ(nonWhitespaceCount(" a\u00A0b\n"), 2U);
}

}  // namespace
}  // namespace corvane::documents
