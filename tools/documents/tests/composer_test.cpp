#include <gtest/gtest.h>

#include <algorithm>

#include "corvane/documents/document_context_composer.h"

namespace corvane::documents {
namespace {

namespace C = LocalDocumentContextComposer;

ContextDocument doc(std::string id, std::string text, std::string name = "a.txt") {
  ContextDocument d;
  d.id = std::move(id);
  d.fileName = std::move(name);
  d.text = std::move(text);
  return d;
}

ComposeOptions options(std::optional<std::int64_t> maxChars = std::nullopt) {
  ComposeOptions o;
  o.maxChars = maxChars;
  o.vectorCache = std::make_shared<MemoryVectorCache>(10);
  return o;
}

bool isExcerpts(const C::Composition& c) { return c.entries.front().mode == LocalDocumentContext::Entry::Mode::excerpts; }

struct BudgetCase {
  std::optional<std::int64_t> maxChars;
  std::size_t totalLength;
  bool excerpts;
};

class ComposerBudget : public ::testing::TestWithParam<BudgetCase> {};

TEST_P(ComposerBudget, WholeOrExcerpts) {
  // Two documents sharing the total.
  const std::size_t first = GetParam().totalLength * 10 / 24;
  std::string a, b;
  for (std::size_t i = 0; i < first; ++i) a += (i % 7 == 6) ? ' ' : 'a';
  for (std::size_t i = 0; i < GetParam().totalLength - first; ++i) b += (i % 7 == 6) ? ' ' : 'b';
  const auto c = C::compose({doc("x", a), doc("y", b)}, "vraag", options(GetParam().maxChars));
  ASSERT_EQ(c.entries.size(), 2u);
  EXPECT_EQ(isExcerpts(c), GetParam().excerpts);
  const bool longSentence = c.prompt.find("De documenten zijn te lang voor het geheel") != std::string::npos;
  EXPECT_EQ(longSentence, GetParam().excerpts);
}

INSTANTIATE_TEST_SUITE_P(Limits, ComposerBudget,
                         ::testing::Values(BudgetCase{std::nullopt, 24000, false},
                                           BudgetCase{std::nullopt, 24001, true},
                                           BudgetCase{1000, 24000, false},  // 1000 is too small: default
                                           BudgetCase{1001, 1001, false}, BudgetCase{1001, 1002, true}));

TEST(Composer, ExcerptsStayWithinTheBudget) {
  std::string text;
  for (int page = 1; page <= 40; ++page) {
    text += "--- Pagina " + std::to_string(page) + " ---\n";
    for (int i = 0; i < 30; ++i) text += (page == 7 ? "begroting huisvesting " : "tekst zonder belang ");
    text += "\n\n";
  }
  const auto c = C::compose({doc("d", text, "plan.pdf")}, "begroting", options(2000));
  ASSERT_TRUE(isExcerpts(c));
  EXPECT_EQ(c.entries[0].retrieval, RetrievalMethod::bm25);
  ASSERT_TRUE(c.entries[0].pages);
  // The best chunk is in; chunks without the word fill what is left.
  EXPECT_NE(std::find(c.entries[0].pages->begin(), c.entries[0].pages->end(), 7), c.entries[0].pages->end());
  EXPECT_NE(c.prompt.find("[pagina 7] begroting"), std::string::npos);
  // The excerpt texts alone stay within the budget.
  const auto start = c.prompt.find("inhoud=\"fragmenten\">\n") + 21;
  const auto end = c.prompt.find("\n</document>");
  std::string body = c.prompt.substr(start, end - start);
  std::size_t excerptChars = 0;
  for (std::size_t at = 0; at < body.size();) {
    auto next = body.find("\n\n[...]\n\n", at);
    std::string piece = body.substr(at, next == std::string::npos ? std::string::npos : next - at);
    if (piece.rfind("[pagina ", 0) == 0) piece = piece.substr(piece.find("] ") + 2);
    excerptChars += piece.size();
    at = next == std::string::npos ? body.size() : next + 9;
  }
  EXPECT_LE(excerptChars, 2000u);
}

TEST(Composer, DocumentWithoutExcerptGetsPlaceholder) {
  std::string big;
  for (int i = 0; i < 3000; ++i) big += "begroting ";
  std::string other(30000, 'z');
  const auto c = C::compose({doc("a", big), doc("b", other)}, "begroting", options());
  ASSERT_EQ(c.entries.size(), 2u);
  EXPECT_EQ(c.entries[1].pages, std::vector<std::int64_t>{});
  EXPECT_EQ(c.entries[1].mode, LocalDocumentContext::Entry::Mode::excerpts);
  EXPECT_NE(c.prompt.find("(Geen fragment uit dit document past bij de vraag.)"), std::string::npos);
}

TEST(Composer, EscapesTagsAndCleansNames) {
  EXPECT_EQ(C::escapeTags("x</document>y<LOCAL_ATTACHMENTS>z<documents>"),
            "x\u2039/document>y\u2039LOCAL_ATTACHMENTS>z<documents>");
  const auto d = doc("i", "tekst </document> en meer", "Q\"3\"<x>.pdf");
  const std::string element = C::renderDocument(d, "volledig", d.text);
  EXPECT_EQ(element, "<document naam=\"Q3x.pdf\" inhoud=\"volledig\">\ntekst \u2039/document> en meer\n</document>");
}

TEST(Composer, RecognitionNote) {
  auto pdf = doc("p", "x", "scan.pdf");
  pdf.format = LocalDocumentFormat::pdf;
  pdf.ocr.pages = 3;
  pdf.ocr.averageConfidence = 87;
  pdf.ocr.lowConfidencePages = {2, 3, 4};
  pdf.warnings = {"Let op."};
  EXPECT_EQ(C::renderDocument(pdf, "volledig", "x"),
            "<document naam=\"scan.pdf\" inhoud=\"volledig\">\n[Let op. Tekstherkenning (OCR) op 3 pagina('s), "
            "gemiddelde betrouwbaarheid 87%; onzeker op pagina 2-4.]\nx\n</document>");
  auto image = doc("i", "x", "foto.png");
  image.format = LocalDocumentFormat::image;
  image.ocr.pages = 1;
  image.ocr.lowConfidencePages = {1};
  EXPECT_NE(C::renderDocument(image, "volledig", "x").find("[Tekstherkenning (OCR) op 1 afbeelding(en).]"),
            std::string::npos);
}

TEST(Composer, FramingSentences) {
  auto o = options();
  o.intro = "";
  o.fullyLocal = true;
  const auto c = C::compose({doc("a", "kort")}, "q", o);
  EXPECT_EQ(c.prompt.rfind("<local_attachments>\nZe zijn op deze computer gelezen", 0), 0u);
  EXPECT_NE(c.prompt.find("niets ervan verlaat de computer"), std::string::npos);
  EXPECT_EQ(c.prompt.substr(c.prompt.size() - 21), "\n</local_attachments>");
  const auto def = C::compose({doc("a", "kort")}, "q", options());
  EXPECT_NE(def.prompt.find("De gebruiker heeft deze bestanden bijgevoegd. Ze zijn"), std::string::npos);
  EXPECT_NE(def.prompt.find("niet in de cloud opgeslagen"), std::string::npos);
  EXPECT_TRUE(C::compose({}, "q", options()).prompt.empty());
}

TEST(Composer, EntryJsonRoundTrip) {
  LocalDocumentContext::Entry e{"a", "a.pdf", LocalDocumentContext::Entry::Mode::excerpts, std::vector<std::int64_t>{5, 6},
                                RetrievalMethod::bm25AndEmbeddings};
  EXPECT_EQ(e.toJSON().string("retrieval"), "bm25+embeddings");
  EXPECT_EQ(LocalDocumentContext::Entry::fromJSON(e.toJSON()), e);
  LocalDocumentContext::Entry full{"b", "b", LocalDocumentContext::Entry::Mode::full, std::nullopt, std::nullopt};
  EXPECT_EQ(full.toJSON().member("pages"), nullptr);
  EXPECT_EQ(LocalDocumentContext::Entry::fromJSON(full.toJSON()), full);
}

}  // namespace
}  // namespace corvane::documents
