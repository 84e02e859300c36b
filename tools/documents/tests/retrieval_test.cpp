/*
 * Checks the local search through document text, from cutting a text into numbered chunks to
 * choosing the passages that fit a size limit. Chunks go to rank(), directly or by way of a
 * prepared ChunkIndex; its ranked list then goes to select(), which filters it and puts it back in
 * document order. Scores come from keywords, blended with the similarity of embeddings when a
 * model is named and answers properly. TableEmbedder replaces the model with a table in memory, so
 * the tests need no server, and MemoryVectorCache carries vectors from one ranking to the next.
 * Each test builds its own data, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "corvane/core/cancellation.h"
#include "corvane/documents/local_retrieval.h"

namespace corvane::documents {
namespace {

// Counts the UTF-16 units of a UTF-8 string, the measure in which chunk lengths are limited here.
// Continuation bytes count 0 and other bytes 1, except the lead byte of a four-byte character,
// which counts 2 for its surrogate pair: F0 9F 98 80 gives 2 + 0 + 0 + 0 = 2.
std::size_t units(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? ((c >> 3) == 0x1E ? 2 : 1) : 0;
  return n;
}

// The document id is fixed, so the ids to expect are d41#1, d41#2 and so on.
std::vector<LocalChunk> chunksOf(const std::string& text, int max = 1200) {
  return LocalRetrieval::chunk(text, "d41", "a.pdf", max);
}

TEST(Chunking, EmptyAndBlankTextGiveNoChunks) {
  EXPECT_TRUE(chunksOf("").empty());
  EXPECT_TRUE(chunksOf("  \n\n \t\n\n").empty());
}

// pages and texts run in parallel, one entry for each expected chunk, and must have the same
// length: the test compares the number of chunks with pages alone and then indexes both. An empty
// page means that no page number is known.
struct PageCase {
  const char* name;
  std::string text;
  std::vector<std::optional<std::int64_t>> pages;
  std::vector<std::string> texts;
};

class ChunkPages : public ::testing::TestWithParam<PageCase> {};

TEST_P(ChunkPages, PagesFollowMarkers) {
  const auto chunks = chunksOf(GetParam().text);
  ASSERT_EQ(chunks.size(), GetParam().pages.size());
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].page, GetParam().pages[i]) << i;
    EXPECT_EQ(chunks[i].text, GetParam().texts[i]) << i;
    EXPECT_EQ(chunks[i].id, "d41#" + std::to_string(i + 1));
  }
}

// A marker counts only as the first line of a paragraph; further down it stays ordinary text. It
// starts a new chunk even when the previous one is short, and a marker standing alone passes its
// number to the next paragraph. A number too large to hold still has its marker removed but gives
// no page. Paragraphs without a marker between them are packed together, and blank ones vanish.
INSTANTIATE_TEST_SUITE_P(
    Boundaries, ChunkPages,
    ::testing::Values(
        PageCase{"before_first_marker", "Intro\n\n--- Pagina 1 ---\nEen", {std::nullopt, 1}, {"Intro", "Een"}},
        PageCase{"marker_only_paragraph", "--- Pagina 3 ---\n\nTekst", {3}, {"Tekst"}},
        PageCase{"text_on_marker_page", "Oud\n\n--- Pagina 2 ---\nNieuw\nregel", {std::nullopt, 2},
                 {"Oud", "Nieuw\nregel"}},
        PageCase{"marker_inside_paragraph", "regel\n--- Pagina 2 ---\nmeer", {std::nullopt},
                 {"regel\n--- Pagina 2 ---\nmeer"}},
        PageCase{"image_and_part", "--- Afbeelding 4 ---\nfoto\n\n--- Deel 2 ---\ndeel", {4, 2}, {"foto", "deel"}},
        PageCase{"number_too_large", "--- Pagina 99999999999999999999 ---\nx", {std::nullopt}, {"x"}},
        PageCase{"short_paragraphs_packed", "a\n\n  \n\nb", {std::nullopt}, {"a\n\nb"}}),
    [](const ::testing::TestParamInfo<PageCase>& p) { return p.param.name; });

TEST(Chunking, ParagraphsPackAndOverlap) {
  const std::string p1(500, 'a'), p2(500, 'b');
  std::string p3;
  for (int i = 0; i < 100; ++i) p3 += "word ";
  // The repeated words end in a space at position 500. Replacing it with a letter keeps the length
  // at 500 and leaves no trailing blank that trimming could remove.
  p3 = p3.substr(0, 499) + "z";
  const auto chunks = chunksOf(p1 + "\n\n" + p2 + "\n\n" + p3);
  // The first two paragraphs with their blank line take 500 + 2 + 500 = 1002. The third would
  // bring that to 1504, over the limit of 1200, so it opens a second chunk.
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[0].text.size(), 1002u);
  // The overlap: the last 150 characters of the first chunk (all b, so no
  // word break to drop), a blank line, then the third paragraph.
  EXPECT_EQ(chunks[1].text, std::string(150, 'b') + "\n\n" + p3);
}

TEST(Chunking, LongWordIsCutHard) {
  const auto chunks = chunksOf(std::string(3000, 'x'));
  ASSERT_EQ(chunks.size(), 3u);
  // Without a space or full stop the pieces are 1200, 1200 and 600 long. The overlap of 150 and
  // its blank line come on top of the limit: 1200 + 152 = 1352 and 600 + 152 = 752.
  EXPECT_EQ(chunks[0].text.size(), 1200u);
  EXPECT_EQ(chunks[1].text.size(), 1352u);
  EXPECT_EQ(chunks[2].text.size(), 752u);
}

TEST(Chunking, CutAfterFullStopPastHalf) {
  std::string text = std::string(899, 'a') + ". " + std::string(1099, 'b');
  const auto chunks = chunksOf(text);
  ASSERT_GE(chunks.size(), 1u);
  // The full stop is character 900, past the halfway point of 600, so the cut comes right after
  // it. The space that follows belongs to neither side.
  EXPECT_EQ(chunks[0].text, std::string(899, 'a') + ".");
}

TEST(Chunking, CutAtSpaceWhenStopIsEarly) {
  // ". " at 100 (before half), last space at 900.
  std::string text = std::string(100, 'a') + ". " + std::string(798, 'b') + " " + std::string(1000, 'c');
  const auto chunks = chunksOf(text);
  ASSERT_GE(chunks.size(), 2u);
  // Cutting at the early full stop would leave a chunk of 101 characters, so the last space within
  // the limit is used, which gives 900.
  EXPECT_EQ(chunks[0].text, std::string(100, 'a') + ". " + std::string(798, 'b'));
}

TEST(Chunking, HardCutKeepsSurrogatePairsWhole) {
  // 1199 letters then an emoji: the cut moves before the pair.
  const std::string emoji = "\xF0\x9F\x98\x80";
  const auto chunks = chunksOf(std::string(1199, 'a') + emoji + std::string(10, 'b'));
  ASSERT_EQ(chunks.size(), 2u);
  // The emoji takes units 1200 and 1201, so a cut at exactly 1200 would split it. The first chunk
  // gives up one unit instead.
  EXPECT_EQ(chunks[0].text, std::string(1199, 'a'));
  // Searched for, not compared whole, because the second chunk opens with the overlap from the
  // first.
  EXPECT_NE(chunks[1].text.find(emoji + std::string(10, 'b')), std::string::npos);
}

TEST(Chunking, IdsAreStableAndGapless) {
  const std::string text = std::string(5000, 'q');
  const auto a = chunksOf(text), b = chunksOf(text);
  EXPECT_EQ(a, b);
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(LocalRetrieval::chunkOrdinal(a[i].id), static_cast<int>(i + 1));
  // The bound is the limit plus the overlap of 150 and the two line breaks that join it.
  for (const auto& c : a) EXPECT_LE(units(c.text), 1200u + 152u);
}

TEST(Folding, AccentsAndCase) {
  EXPECT_EQ(LocalRetrieval::fold("Éclair naïve"), "eclair naive");
  // The ß is a letter of its own and not an accented one, so it stays and is not turned into "ss".
  EXPECT_EQ(LocalRetrieval::fold("Straße"), "straße");
}

TEST(Tokens, StopWordsSuffixesAndScripts) {
  // Stop words disappear, the apostrophe and the hyphen split words, the loose "s" is dropped and
  // numbers are kept. Dutch "documenten" and English "documents" in the next check both end as
  // "document", so a question in one language can match a text in the other.
  EXPECT_EQ(LocalRetrieval::tokens("De documenten van het Rijk's-archief (2024)"),
            (std::vector<std::string>{"document", "rijk", "archief", "2024"}));
  EXPECT_EQ(LocalRetrieval::tokens("processes documents module huizen tafel worden"),
            (std::vector<std::string>{"process", "document", "modul", "huiz", "tafel"}));
  // Words in Cyrillic or Chinese script give no tokens, so such a question has nothing to search
  // with.
  EXPECT_TRUE(LocalRetrieval::tokens("Привет мир 你好").empty());
}

// Builds a chunk without a page. The document comes last here so that it can be left out, while
// LocalChunk takes it second.
LocalChunk c(std::string id, std::string text, std::string doc = "d") {
  return LocalChunk{std::move(id), std::move(doc), "f", std::nullopt, std::move(text)};
}

TEST(BM25, TwoChunkExample) {
  const std::vector<LocalChunk> chunks = {c("d#1", "kat hond"), c("d#2", "kat")};
  const auto raw = LocalRetrieval::bm25Scores(chunks, "hond", 1.4, 0.75);
  // Worked out: one of two chunks has the word, so its weight is ln(1 + 1.5 / 1.5) = 0.693147. The
  // chunk has 2 words against an average of 1.5, which gives 2.4 / (1 + 1.4 * (0.25 + 0.75 * 2 /
  // 1.5)) = 0.872727. The product is 0.604928.
  EXPECT_NEAR(raw[0], 0.604928, 1e-6);
  EXPECT_EQ(raw[1], 0);
  const auto r = LocalRetrieval::rank(chunks, "hond", EmbeddingChoice::none(), nullptr, nullptr);
  ASSERT_EQ(r.ranked.size(), 2u);
  EXPECT_EQ(r.ranked[0].chunk().id, "d#1");
  // Ranking divides by the best score, so the top chunk gets 1. The chunk without a match stays in
  // the list with 0.
  EXPECT_DOUBLE_EQ(r.ranked[0].score(), 1.0);
  EXPECT_EQ(r.method, RetrievalMethod::bm25);
}

// A fixed corpus with hand-checked orders for a set of questions.
TEST(BM25, FixedCorpusAndQueries) {
  const std::vector<LocalChunk> corpus = {
      c("r#1", "De begroting voor 2024 laat een tekort zien op huisvesting."),
      c("r#2", "Het rooster van de brugklas wijzigt na de herfstvakantie."),
      c("r#3", "Huisvesting: de nieuwe vleugel wordt in 2025 opgeleverd; de begroting is verhoogd."),
      c("r#4", "Notulen van de ouderraad over het schoolreisje en de vrijwillige bijdrage."),
      c("r#5", "The budget overview lists housing costs and teacher salaries for 2024."),
      c("r#6", "Vakantierooster: herfstvakantie, kerstvakantie en voorjaarsvakantie."),
  };
  struct Q {
    std::string query;
    std::vector<std::string> top;
  };
  // Only the leading places are listed and checked. In the second question r#2 has both words,
  // while r#6 shares just "herfstvakantie", since "Vakantierooster" is a different word from
  // "rooster".
  const std::vector<Q> questions = {
      {"Wat staat er in de begroting over huisvesting?", {"r#1", "r#3"}},
      {"rooster herfstvakantie", {"r#2", "r#6"}},
      {"budget 2024", {"r#5", "r#1"}},
      {"ouderraad bijdrage", {"r#4"}},
  };
  // Built once and asked each question in turn, so a question that changed the index would show up
  // in the next one. Scores are compared exactly, without a tolerance: both routes must do the
  // same arithmetic.
  ChunkIndex index(corpus);
  for (const auto& q : questions) {
    const auto r = LocalRetrieval::rank(corpus, q.query, EmbeddingChoice::none(), nullptr, nullptr);
    ASSERT_EQ(r.ranked.size(), corpus.size());
    for (std::size_t i = 0; i < q.top.size(); ++i) EXPECT_EQ(r.ranked[i].chunk().id, q.top[i]) << q.query;
    // The prepared index gives the very same scores.
    EXPECT_EQ(index.bm25Scores(q.query, 1.4, 0.75), LocalRetrieval::bm25Scores(corpus, q.query, 1.4, 0.75));
    const auto viaIndex = LocalRetrieval::rank(index, q.query, EmbeddingChoice::none(), nullptr, nullptr);
    EXPECT_EQ(viaIndex.ranked, r.ranked);
    // This ranking holds positions in the corpus instead of chunks; they are looked up there to
    // compare the two orders.
    const auto positions = index.keywordRanking(q.query);
    ASSERT_EQ(positions.size(), r.ranked.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
      EXPECT_EQ(corpus[positions[i].position].id, r.ranked[i].chunk().id);
      EXPECT_EQ(positions[i].score, r.ranked[i].score());
    }
  }
}

// Ranked chunks point into the index's chunks instead of copying them, and
// stay readable after the index and the select() that kept some are gone.
TEST(BM25, RankingSharesTheIndexChunksAndOutlivesIt) {
  // Declared outside the block so that both lists outlive the index, which is destroyed at the
  // closing brace.
  LocalRetrieval::Ranking ranking;
  std::vector<RankedChunk> chosen;
  const LocalChunk* first = nullptr;
  {
    auto index = std::make_unique<ChunkIndex>(
        std::vector<LocalChunk>{c("d#1", "kat"), c("d#2", "hond hond"), c("d#3", "hond kat")});
    // A plain pointer that does not keep the chunk alive. It is used only inside this block, to
    // show that the ranking refers to the index's own object and not to an equal copy.
    first = &index->chunks()[1];
    ranking = LocalRetrieval::rank(*index, "hond", EmbeddingChoice::none(), nullptr, nullptr);
    chosen = LocalRetrieval::select(ranking.ranked, 100);
    ASSERT_EQ(ranking.ranked.size(), 3u);
    EXPECT_EQ(&ranking.ranked[0].chunk(), first);
  }
  std::vector<std::string> order;
  for (const auto& r : ranking.ranked) order.push_back(r.chunk().id + ":" + r.chunk().text);
  EXPECT_EQ(order, (std::vector<std::string>{"d#2:hond hond", "d#3:hond kat", "d#1:kat"}));
  ASSERT_EQ(chosen.size(), 3u);
  // All three fit in 100 characters, and select() returns document order, so the worst match comes
  // first.
  EXPECT_EQ(chosen[0].chunk().text, "kat");
}

TEST(BM25, StopWordQueryKeepsInputOrder) {
  const std::vector<LocalChunk> chunks = {c("d#1", "alpha"), c("d#2", "beta"), c("d#3", "gamma")};
  const auto r = LocalRetrieval::rank(chunks, "de het a", EmbeddingChoice::none(), nullptr, nullptr);
  EXPECT_EQ(r.ranked[0].chunk().id, "d#1");
  EXPECT_EQ(r.ranked[2].chunk().id, "d#3");
  // No search word is left, so each score is 0. Dividing by a best score of 0 would give NaN; the
  // expected result is a plain 0, with ties in input order.
  EXPECT_EQ(r.ranked[0].score(), 0);
}

// An embedder that answers from a table and counts what it was asked.
class TableEmbedder : public TextEmbedding {
 public:
  std::map<std::string, Vector> table;
  std::vector<std::vector<std::string>> calls;
  bool fail = false;
  bool shortAnswer = false;
  std::optional<std::string> automatic;

  std::vector<Vector> embed(const std::string&, const std::vector<std::string>& texts, std::stop_token) override {
    // Recorded before the failure below, so calls also holds the requests that threw.
    calls.push_back(texts);
    if (fail) throw std::runtime_error("down");
    std::vector<Vector> out;
    // Looks before indexing, because operator[] on a map would insert an empty vector for an
    // unknown text. Such a text gets a zero vector of the right length instead.
    for (const auto& t : texts) out.push_back(table.contains(t) ? table[t] : Vector{0, 0});
    // One vector too few, so the answer no longer lines up with the texts that were asked.
    if (shortAnswer) out.pop_back();
    return out;
  }
  std::optional<std::string> resolveModel(std::stop_token) override { return automatic; }
};

TEST(Ranking, BlendsSimilarity) {
  const std::vector<LocalChunk> chunks = {c("d#1", "kat hond"), c("d#2", "kat"), c("d#3", "vis")};
  TableEmbedder e;
  e.table = {{"hond", {1, 0}}, {"kat hond", {0.8, 0.6}}, {"kat", {-1, 0}}, {"vis", {0, 1}}};
  MemoryVectorCache cache(100);
  const auto r = LocalRetrieval::rank(chunks, "hond", EmbeddingChoice::named("m"), &e, &cache);
  EXPECT_EQ(r.method, RetrievalMethod::bm25AndEmbeddings);
  // Counts the chunks that were embedded, without the question.
  EXPECT_EQ(r.embedded, 3);
  EXPECT_NEAR(r.ranked[0].score(), 0.9, 1e-12);  // 0.5 * 1 + 0.5 * 0.8
  // Negative similarity gives no penalty; zero similarity too.
  EXPECT_EQ(r.ranked[1].score(), 0);
  EXPECT_EQ(r.ranked[1].chunk().id, "d#2");

  // Second time everything is cached: only the question is embedded.
  const auto again = LocalRetrieval::rank(chunks, "hond", EmbeddingChoice::named("m"), &e, &cache);
  EXPECT_EQ(again.embedded, 0);
  EXPECT_EQ(e.calls.back(), std::vector<std::string>{"hond"});
  EXPECT_EQ(again.method, RetrievalMethod::bm25AndEmbeddings);
}

TEST(Ranking, FallsBackToKeywords) {
  const std::vector<LocalChunk> chunks = {c("d#1", "kat hond"), c("d#2", "kat"), c("d#3", "x"), c("d#4", "y")};
  MemoryVectorCache cache(100);
  TableEmbedder e;
  e.shortAnswer = true;
  auto r = LocalRetrieval::rank(chunks, "hond", EmbeddingChoice::named("m"), &e, &cache);
  EXPECT_EQ(r.method, RetrievalMethod::bm25);
  // With a vector missing, the whole answer is dropped. Storing any part of it could tie a vector
  // to the wrong text and spoil later rankings.
  EXPECT_EQ(cache.size(), 0u);
  e.shortAnswer = false;
  e.fail = true;
  EXPECT_EQ(LocalRetrieval::rank(chunks, "hond", EmbeddingChoice::named("m"), &e, &cache).method,
            RetrievalMethod::bm25);
  // Failing while cancelled ends with the cancellation.
  std::stop_source stop;
  stop.request_stop();
  // The embedder still throws here, so this shows that a requested stop takes precedence over the
  // quiet fallback to keywords.
  EXPECT_THROW(LocalRetrieval::rank(chunks, "hond", EmbeddingChoice::named("m"), &e, &cache, stop.get_token()),
               core::CancelledError);
  e.fail = false;
  // The embedder works again, so the choice alone decides: none, automatic without a model to
  // resolve to, and a blank name all mean keywords.
  for (const auto& choice : {EmbeddingChoice::none(), EmbeddingChoice::automatic(), EmbeddingChoice::named("  ")})
    EXPECT_EQ(LocalRetrieval::rank(chunks, "hond", choice, &e, &cache).method, RetrievalMethod::bm25);
  // A single chunk has no order to improve, so it is ranked by keywords alone.
  EXPECT_EQ(LocalRetrieval::rank({chunks[0]}, "hond", EmbeddingChoice::named("m"), &e, &cache).method,
            RetrievalMethod::bm25);
  EXPECT_TRUE(LocalRetrieval::rank({}, "hond", EmbeddingChoice::named("m"), &e, &cache).ranked.empty());
}

TEST(Ranking, OnlyTheBestThreeHundredAreEmbedded) {
  std::vector<LocalChunk> chunks;
  // The number makes the 300 matching texts differ. Vectors are cached by text, so equal texts
  // could share one and blur the count.
  for (int i = 0; i < 400; ++i) chunks.push_back(c("d#" + std::to_string(i + 1), i < 300 ? "hond " + std::to_string(i) : "kat"));
  TableEmbedder e;
  MemoryVectorCache cache(1000);
  const auto r = LocalRetrieval::rank(chunks, "hond", EmbeddingChoice::named("m"), &e, &cache);
  EXPECT_EQ(r.embedded, 300);
  // One request carries the question and the 300 chunks.
  EXPECT_EQ(e.calls.front().size(), 301u);
}

TEST(Select, BudgetAndOrder) {
  const std::vector<RankedChunk> ranked = {{c("a#3", std::string(1200, 'x'), "a"), 1},
                                           {c("b#2", std::string(600, 'x'), "b"), 0.9},
                                           {c("a#1", std::string(300, 'x'), "a"), 0.8},
                                           {c("a#4", std::string(200, 'x'), "a"), 0.7}};
  // The best chunk, at 1200, is larger than the whole budget and is skipped without ending the
  // search. Then 600 and 300 fit, together 900, and 200 more would pass 1000. The result follows
  // document and number, so a#1 comes before the better-scoring b#2.
  const auto chosen = LocalRetrieval::select(ranked, 1000);
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[0].chunk().id, "a#1");
  EXPECT_EQ(chosen[1].chunk().id, "b#2");
  const auto all = LocalRetrieval::select(ranked, 100000);
  std::vector<std::string> ids;
  for (const auto& r : all) ids.push_back(r.chunk().id);
  EXPECT_EQ(ids, (std::vector<std::string>{"a#1", "a#3", "a#4", "b#2"}));
}

TEST(MemoryCache, EvictsInStoreOrder) {
  MemoryVectorCache cache(3);
  auto put = [&](const std::string& text, double v) { cache.store({{c("x#1", text), {v}}}, "m"); };
  put("A", 1);
  put("B", 2);
  put("C", 3);
  // Storing A again replaces its vector and makes it the newest entry, so the order is now B, C,
  // A. D then pushes out B; had A kept its first place, A would be gone.
  put("A", 4);
  put("D", 5);
  EXPECT_TRUE(cache.vectors({c("q#1", "B")}, "m").empty());
  // Found under another id than it was stored with: the text and the model form the key, and the
  // id only labels the answer.
  EXPECT_EQ(cache.vectors({c("q#1", "A")}, "m").at("q#1"), Vector{4});
  EXPECT_TRUE(cache.vectors({c("q#1", "A")}, "other").empty());
  // Same text under two ids shares one vector.
  const auto both = cache.vectors({c("p#1", "D"), c("p#2", "D")}, "m");
  EXPECT_EQ(both.size(), 2u);
  // A cache without room accepts a store and keeps nothing.
  MemoryVectorCache none(0);
  none.store({{c("x#1", "A"), {1}}}, "m");
  EXPECT_EQ(none.size(), 0u);
}

}  // namespace
}  // namespace corvane::documents
