// Keyword ranking (BM25 over folded tokens), its blend with embedding
// similarity, and the choice of ranked chunks within a budget.

#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <unordered_set>

#include "corvane/core/cancellation.h"
#include "corvane/core/sha.h"
#include "corvane/documents/local_retrieval.h"

namespace corvane::documents {

std::string_view rawValue(RetrievalMethod method) noexcept {
  return method == RetrievalMethod::bm25 ? "bm25" : "bm25+embeddings";
}

// Inverse of rawValue. The match is exact and case-sensitive; other text gives nullopt.
std::optional<RetrievalMethod> retrievalMethodFromRaw(std::string_view text) noexcept {
  if (text == "bm25") return RetrievalMethod::bm25;
  if (text == "bm25+embeddings") return RetrievalMethod::bm25AndEmbeddings;
  return std::nullopt;
}

namespace LocalRetrieval {

namespace {

const std::unordered_set<std::string_view>& stopWords() {
  static const std::unordered_set<std::string_view> words = {
      "de", "het", "een", "en", "van", "in", "is", "op", "te", "dat", "die", "voor", "met", "aan", "er",
      "niet", "zijn", "om", "ook", "als", "bij", "of", "wat", "wie", "hoe", "waar", "welke", "wordt",
      "worden", "heeft", "hebben", "was", "naar", "uit", "dan", "maar", "nog", "door", "over", "deze", "dit",
      "kan", "je", "ik", "we", "ze", "hij", "zij", "the", "a", "an", "and", "of", "to", "in", "is", "are",
      "for", "on", "with", "what", "who", "how", "which", "does", "der", "die", "das", "und", "le", "la",
      "les", "et", "des", "du"};
  return words;
}

// Closes one run of characters: drops it when it is shorter than two bytes or a stop word,
// otherwise strips at most one ending and stores it. Stripping starts at six bytes, so
// "documenten" and "document" both become "document", while "les" or "house" would never lose a
// letter. Two-letter endings are tried first, or "es" would lose just its "s".
void finishToken(std::string& token, std::vector<std::string>& out) {
  if (token.size() >= 2 && !isStopWord(token)) {
    if (token.size() >= 6) {
      auto ends = [&](std::string_view s) {
        return token.size() >= s.size() && token.compare(token.size() - s.size(), s.size(), s) == 0;
      };
      if (ends("en") || ends("es")) {
        token.resize(token.size() - 2);
      } else if (ends("s") || ends("e")) {
        token.resize(token.size() - 1);
      }
    }
    out.push_back(std::move(token));
  }
  // Clearing is needed after the move as well, since a moved-from string has unspecified content
  // and the caller goes on appending to it.
  token.clear();
}

// Tokens of already folded text: runs of ASCII letters and digits. Every
// byte of a multi-byte sequence ends a run, as the scalar it belongs to would.
std::vector<std::string> foldedTokens(std::string_view folded) {
  std::vector<std::string> out;
  std::string token;
  for (const char ch : folded) {
    if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) {
      token.push_back(ch);
    } else if (!token.empty()) {
      finishToken(token, out);
    }
  }
  // Text that ends inside a run has no separator to close it.
  if (!token.empty()) finishToken(token, out);
  return out;
}

// Distinct query tokens in order of first use, so repeating a word in the query doesn't raise its
// weight: "tax form tax" gives "tax", "form". The set takes a copy of the token, which leaves the
// original free to be moved.
std::vector<std::string> queryTerms(std::string_view query) {
  std::vector<std::string> terms;
  std::unordered_set<std::string> seen;
  for (auto& t : tokens(query))
    if (seen.insert(t).second) terms.push_back(std::move(t));
  return terms;
}

// One term's BM25 share for one chunk. Longer chunks get a larger denominator, and repeated
// occurrences add less and less. With k1 = 1.2, tf = 2 and a chunk of average length, the result
// is 4.4 * idf / 3.2 = 1.375 * idf, whatever b is. averageLength must not be zero; the callers
// replace zero by 1.
double termScore(double tf, double idf, double length, double averageLength, double k1, double b) {
  return ((k1 + 1) * tf) * idf / (((length / averageLength) * b + (1 - b)) * k1 + tf);
}

// The + 1 inside the logarithm keeps the weight positive even for a term found in every chunk: n =
// 4 and df = 4 gives about 0.105, df = 1 about 1.204. The orderings below count on scores that are
// not negative.
double idfOf(double n, double df) { return std::log((n - df + 0.5) / (df + 0.5) + 1); }

// Scales by the highest score, so {2, 4, 0} becomes {0.5, 1, 0}. When no score is positive they
// stay as they are, which avoids dividing by zero.
std::vector<double> normalised(std::vector<double> scores) {
  double best = 0;
  for (double s : scores) best = std::max(best, s);
  if (best > 0)
    for (double& s : scores) s /= best;
  return scores;
}

// Positions by score, highest first, ties in input order. Scores are never
// negative here, so the zeros keep their order after the positive ones.
std::vector<std::size_t> orderByScore(const std::vector<double>& scores) {
  std::vector<std::size_t> order(scores.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Scores {0, 0.5, 0, 1} are first split into positions 1, 3 | 0, 2, and sorting the front part
  // then gives 3, 1, 0, 2.
  auto firstZero = std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return scores[i] > 0; });
  std::stable_sort(order.begin(), firstZero, [&](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
  return order;
}

using SharedChunks = std::shared_ptr<const std::vector<LocalChunk>>;

// Each ranked chunk shares the chunks' ownership: no text is copied.
Ranking ranked(const SharedChunks& chunks, const std::vector<double>& scores, const std::vector<std::size_t>& order,
               RetrievalMethod method, int embedded) {
  Ranking r;
  r.method = method;
  r.embedded = embedded;
  r.ranked.reserve(order.size());
  // The aliasing constructor points at one chunk but owns the whole vector, so keeping a single
  // result keeps all chunks in memory.
  for (std::size_t i : order)
    r.ranked.emplace_back(std::shared_ptr<const LocalChunk>(chunks, &(*chunks)[i]), scores[i]);
  return r;
}

// Shared end of both rank overloads. raw must hold one BM25 score per chunk, in the order of the
// chunks. The keyword ranking is worked out first and serves as the fallback wherever embeddings
// are not wanted, not available or fail; a cancelled embedding request throws instead.
Ranking rankWithScores(const SharedChunks& shared, const std::vector<double>& raw, const std::string& query,
                       const EmbeddingChoice& embedding, TextEmbedding* embedder, ChunkVectorCache* vectorCache,
                       std::stop_token stop) {
  const std::vector<LocalChunk>& chunks = *shared;
  const std::vector<double> bm25 = normalised(raw);
  const std::vector<std::size_t> bm25Order = orderByScore(bm25);
  auto keywordOnly = [&] { return ranked(shared, bm25, bm25Order, RetrievalMethod::bm25, 0); };

  std::string model;
  switch (embedding.kind) {
    case EmbeddingChoice::Kind::none:
      return keywordOnly();
    case EmbeddingChoice::Kind::automatic: {
      if (embedder == nullptr) return keywordOnly();
      auto chosen = embedder->resolveModel(stop);
      if (!chosen) return keywordOnly();
      model = *chosen;
      break;
    }
    case EmbeddingChoice::Kind::model:
      if (embedder == nullptr) return keywordOnly();
      model = embedding.model;
      break;
  }
  // A single chunk has no order to improve, so no request is spent on it.
  if (chunks.size() < 2) return keywordOnly();
  if (model.find_first_not_of(" \t\n\r\f\v") == std::string::npos) return keywordOnly();
  ChunkVectorCache& cache = vectorCache != nullptr ? *vectorCache : *MemoryVectorCache::shared();

  // Just the best keyword matches are compared by embedding, which bounds the texts sent. Chunks
  // past the limit keep similarity 0 and so score half their BM25 value in the blend.
  const std::size_t candidateCount = std::min(bm25Order.size(), embeddingCandidateLimit);
  std::vector<LocalChunk> candidates;
  candidates.reserve(candidateCount);
  for (std::size_t k = 0; k < candidateCount; ++k) candidates.push_back(chunks[bm25Order[k]]);
  std::map<std::string, Vector> known = cache.vectors(candidates, model);
  std::vector<std::size_t> missing;  // indexes into candidates
  for (std::size_t k = 0; k < candidates.size(); ++k)
    if (!known.contains(candidates[k].id)) missing.push_back(k);

  std::vector<std::string> texts;
  texts.reserve(missing.size() + 1);
  // The query goes first, so vectors[0] belongs to it and vectors[m + 1] to missing[m]. It is
  // embedded anew on each call, even when all candidates are cached.
  texts.push_back(query);
  for (std::size_t k : missing) texts.push_back(candidates[k].text);
  std::vector<Vector> vectors;
  bool failed = false;
  try {
    vectors = embedder->embed(model, texts, stop);
    failed = vectors.size() != texts.size();
  } catch (...) {
    failed = true;
  }
  if (failed) {
    // The catch above swallows the kind of exception, so the stop token tells a cancelled request
    // from a failed one.
    if (stop.stop_requested()) throw core::CancelledError();
    return keywordOnly();
  }

  std::vector<std::pair<LocalChunk, Vector>> fresh;
  fresh.reserve(missing.size());
  for (std::size_t m = 0; m < missing.size(); ++m) {
    const LocalChunk& c = candidates[missing[m]];
    // New vectors go into known as well as the cache, so the comparison below doesn't depend on
    // what the cache retains.
    known[c.id] = vectors[m + 1];
    fresh.emplace_back(c, vectors[m + 1]);
  }
  cache.store(fresh, model);

  const Vector& question = vectors.front();
  std::vector<double> similarity(chunks.size(), 0.0);
  static const Vector empty;
  for (std::size_t k = 0; k < candidateCount; ++k) {
    auto found = known.find(candidates[k].id);
    const double s = cosineSimilarity(question, found == known.end() ? empty : found->second);
    // k counts candidates in BM25 order, so bm25Order[k] leads back to the chunk's own position.
    similarity[bm25Order[k]] = std::isnan(s) ? 0.0 : s;
  }
  std::vector<double> blended(chunks.size());
  // Both parts lie on a scale up to 1 and weigh the same: BM25 0.4 with similarity 0.8 gives 0.6.
  // A negative similarity counts as 0, which keeps the blend from going below zero, as
  // orderByScore requires.
  for (std::size_t i = 0; i < chunks.size(); ++i) blended[i] = 0.5 * bm25[i] + 0.5 * std::max(0.0, similarity[i]);
  // The count reported is that of chunks embedded in this call; cached ones and the query are left
  // out.
  return ranked(shared, blended, orderByScore(blended), RetrievalMethod::bm25AndEmbeddings,
                static_cast<int>(missing.size()));
}

}  // namespace

bool isStopWord(std::string_view token) { return stopWords().contains(token); }

// Lower-cases, decomposes, then drops the combining marks U+0300 to U+036F, so "Café" becomes
// "cafe". The root locale keeps the result independent of the machine's language. Letters without
// a decomposition, such as "ø", remain and later end a token.
std::string fold(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(u, status) : u;
  // If normalising fails, the lower-cased text is used with its accents composed.
  if (U_FAILURE(status)) decomposed = u;
  icu::UnicodeString out;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    if (c < 0x300 || c > 0x36F) out.append(c);
    // Characters outside the basic plane take two UTF-16 units, so a fixed step of one would land
    // inside a surrogate pair.
    i += U16_LENGTH(c);
  }
  std::string result;
  out.toUTF8String(result);
  return result;
}

// Chunks and queries must both pass through here: a term matches by exact string comparison, so
// different folding or stripping on one side would lose matches.
std::vector<std::string> tokens(std::string_view text) {
  // ASCII text folds to its lower case; only other text needs ICU.
  const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    std::string lower(text);
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return foldedTokens(lower);
  }
  return foldedTokens(fold(text));
}

// Scores chunks without an index, by tokenising and counting them all on each call. The result has
// one entry per chunk, zeros when the query has no usable terms.
std::vector<double> bm25Scores(const std::vector<LocalChunk>& chunks, std::string_view query, double k1, double b) {
  const std::vector<std::string> terms = queryTerms(query);
  std::vector<double> scores(chunks.size(), 0.0);
  if (terms.empty() || chunks.empty()) return scores;
  std::vector<std::unordered_map<std::string, int>> frequencies(chunks.size());
  std::vector<double> lengths(chunks.size());
  double total = 0;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    const auto t = tokens(chunks[i].text);
    lengths[i] = static_cast<double>(t.size());
    total += lengths[i];
    for (const auto& token : t) ++frequencies[i][token];
  }
  const double n = static_cast<double>(chunks.size());
  // When no chunk has a token the average is 0, and 1 takes its place as a valid divisor.
  const double average = total / n == 0 ? 1 : total / n;
  for (const auto& term : terms) {
    double df = 0;
    // df counts the chunks that contain the term, not its occurrences.
    for (const auto& f : frequencies) df += f.contains(term) ? 1 : 0;
    const double idf = idfOf(n, df);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      auto found = frequencies[i].find(term);
      if (found == frequencies[i].end()) continue;
      scores[i] += termScore(found->second, idf, lengths[i], average, k1, b);
    }
  }
  return scores;
}

Ranking rank(std::vector<LocalChunk> chunks, const std::string& query, const EmbeddingChoice& embedding,
             TextEmbedding* embedder, ChunkVectorCache* vectorCache, std::stop_token stop) {
  // The chunks move into shared ownership before scoring, so scores and results refer to the same
  // vector by position.
  const auto shared = std::make_shared<const std::vector<LocalChunk>>(std::move(chunks));
  return rankWithScores(shared, bm25Scores(*shared, query, bm25K1, bm25B), query, embedding, embedder, vectorCache,
                        stop);
}

// Uses the counts the index already holds, so only the query is tokenised here.
Ranking rank(const ChunkIndex& index, const std::string& query, const EmbeddingChoice& embedding,
             TextEmbedding* embedder, ChunkVectorCache* vectorCache, std::stop_token stop) {
  return rankWithScores(index.sharedChunks(), index.bm25Scores(query, bm25K1, bm25B), query, embedding, embedder,
                        vectorCache, stop);
}

// Vectors of different length are compared over their common prefix, and an empty or all-zero one
// gives 0. For (3, 4) and (4, 3) the result is 24 / (5 * 5) = 0.96.
double cosineSimilarity(const Vector& q, const Vector& v) noexcept {
  const std::size_t n = std::min(q.size(), v.size());
  if (n == 0) return 0;
  double dot = 0, qq = 0, vv = 0;
  for (std::size_t i = 0; i < n; ++i) {
    dot += q[i] * v[i];
    qq += q[i] * q[i];
    vv += v[i] * v[i];
  }
  // Written as a negation so that a NaN sum also returns 0.
  if (!(qq > 0) || !(vv > 0)) return 0;
  return dot / (std::sqrt(qq) * std::sqrt(vv));
}

// Reads the number after the last '#': "report#2#15" gives 15. A missing '#', no digits, trailing
// characters as in "report#12a", or a value too large for 64 bits all give 0.
std::int64_t chunkOrdinal(std::string_view id) noexcept {
  const std::size_t hash = id.rfind('#');
  if (hash == std::string_view::npos) return 0;
  const std::string_view digits = id.substr(hash + 1);
  std::int64_t value = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || ptr != digits.data() + digits.size() || digits.empty()) return 0;
  return value;
}

// Takes chunks greedily in rank order while they fit the budget, counted in UTF-16 units, then
// puts the chosen ones in reading order. One that doesn't fit is skipped without ending the
// search: a budget of 100 with lengths 60, 50 and 30 picks the first and third.
std::vector<RankedChunk> select(const std::vector<RankedChunk>& rankedChunks, std::int64_t budget) {
  std::vector<RankedChunk> chosen;
  std::int64_t total = 0;
  for (const auto& r : rankedChunks) {
    const auto length = static_cast<std::int64_t>(
        icu::UnicodeString::fromUTF8(icu::StringPiece(r.chunk().text.data(), static_cast<int32_t>(r.chunk().text.size())))
            .length());
    if (total + length <= budget) {
      chosen.push_back(r);
      total += length;
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getDefault(), status));
  if (U_FAILURE(status)) collator.reset();
  // Groups by document id in the default locale's order, or by bytes when there is no collator.
  // Within a document the ordinal is compared as a number, so chunk 2 comes before chunk 10.
  std::stable_sort(chosen.begin(), chosen.end(), [&](const RankedChunk& a, const RankedChunk& z) {
    if (a.chunk().documentId != z.chunk().documentId) {
      if (collator) {
        UErrorCode s = U_ZERO_ERROR;
        const auto order = collator->compareUTF8(a.chunk().documentId, z.chunk().documentId, s);
        if (U_SUCCESS(s) && order != UCOL_EQUAL) return order == UCOL_LESS;
      } else {
        return a.chunk().documentId < z.chunk().documentId;
      }
    }
    return chunkOrdinal(a.chunk().id) < chunkOrdinal(z.chunk().id);
  });
  return chosen;
}

}  // namespace LocalRetrieval

RankedChunk::RankedChunk(LocalChunk chunk, double score)
    : chunk_(std::make_shared<const LocalChunk>(std::move(chunk))), score_(score) {}

// A null pointer is replaced by an empty chunk, so chunk_ is never null.
RankedChunk::RankedChunk(std::shared_ptr<const LocalChunk> chunk, double score)
    : chunk_(chunk ? std::move(chunk) : std::make_shared<const LocalChunk>()), score_(score) {}

// Counts tokens once so that later queries read just the postings of their own terms. A token gets
// one posting per chunk that contains it, which makes the length of its list the document
// frequency.
ChunkIndex::ChunkIndex(std::vector<LocalChunk> chunks) {
  lengths_.resize(chunks.size());
  double total = 0;
  std::unordered_map<std::string, std::uint32_t> counts;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    counts.clear();
    const auto t = LocalRetrieval::tokens(chunks[i].text);
    lengths_[i] = static_cast<std::uint32_t>(t.size());
    total += static_cast<double>(t.size());
    for (const auto& token : t) ++counts[token];
    for (auto& [token, count] : counts) postings_[token].push_back({static_cast<std::uint32_t>(i), count});
  }
  const double n = static_cast<double>(chunks.size());
  averageLength_ = chunks.empty() || total / n == 0 ? 1 : total / n;
  defaultNorms_.resize(chunks.size());
  // Precomputes the length part of the BM25 denominator, which holds for the default k1 and b
  // alone. If those were 1.2 and 0.75, a chunk twice the average length would get (1.5 + 0.25) *
  // 1.2 = 2.1.
  for (std::size_t i = 0; i < chunks.size(); ++i)
    defaultNorms_[i] = ((lengths_[i] / averageLength_) * LocalRetrieval::bm25B + (1 - LocalRetrieval::bm25B)) *
                       LocalRetrieval::bm25K1;
  // The move comes last because the loops above still read the chunks.
  chunks_ = std::make_shared<const std::vector<LocalChunk>>(std::move(chunks));
}

// Gives the order and scaled scores of the keyword-only ranking, but as positions and without
// going through rankWithScores. Chunks that match nothing are included, at the end.
std::vector<ChunkIndex::Scored> ChunkIndex::keywordRanking(std::string_view query) const {
  constexpr double k1 = LocalRetrieval::bm25K1;
  std::vector<double> scores(chunks_->size(), 0.0);
  const double n = static_cast<double>(chunks_->size());
  for (const auto& term : LocalRetrieval::queryTerms(query)) {
    auto found = postings_.find(term);
    if (found == postings_.end()) continue;
    const double idf = LocalRetrieval::idfOf(n, static_cast<double>(found->second.size()));
    for (const Posting& p : found->second) {
      const double tf = p.frequency;
      // The same formula as termScore with the length part looked up; a change to one has to be
      // made in both.
      scores[p.chunk] += ((k1 + 1) * tf) * idf / (defaultNorms_[p.chunk] + tf);
    }
  }
  double best = 0;
  for (double s : scores) best = std::max(best, s);
  std::vector<Scored> out;
  out.reserve(chunks_->size());
  for (std::uint32_t i = 0; i < scores.size(); ++i)
    if (scores[i] > 0) out.push_back({i, best > 0 ? scores[i] / best : scores[i]});
  std::stable_sort(out.begin(), out.end(), [](const Scored& a, const Scored& z) { return a.score > z.score; });
  // Chunks without a match follow in input order, as in orderByScore.
  for (std::uint32_t i = 0; i < scores.size(); ++i)
    if (!(scores[i] > 0)) out.push_back({i, scores[i]});
  return out;
}

// k1 and b come from the caller here, so the length part is computed per posting instead of read
// from defaultNorms_.
std::vector<double> ChunkIndex::bm25Scores(std::string_view query, double k1, double b) const {
  std::vector<double> scores(chunks_->size(), 0.0);
  if (chunks_->empty()) return scores;
  const double n = static_cast<double>(chunks_->size());
  for (const auto& term : LocalRetrieval::queryTerms(query)) {
    auto found = postings_.find(term);
    if (found == postings_.end()) continue;
    const double idf = LocalRetrieval::idfOf(n, static_cast<double>(found->second.size()));
    for (const Posting& p : found->second)
      scores[p.chunk] += LocalRetrieval::termScore(p.frequency, idf, lengths_[p.chunk], averageLength_, k1, b);
  }
  return scores;
}

// --- vectors in memory ---

namespace {
// The key rests on the text and not the chunk id, so equal text in another document shares its
// vector and edited text gets a new key. The first 32 hex digits keep 128 bits of the hash, and
// the zero byte marks where the model name ends.
std::string vectorKey(const std::string& model, const std::string& text) {
  std::string key = model;
  key.push_back('\0');
  key += core::sha256Hex(std::string_view(text)).substr(0, 32);
  return key;
}
}  // namespace

MemoryVectorCache::MemoryVectorCache(int limit) : limit_(limit) {}

const std::shared_ptr<MemoryVectorCache>& MemoryVectorCache::shared() {
  static const std::shared_ptr<MemoryVectorCache> cache = std::make_shared<MemoryVectorCache>(5000);
  return cache;
}

// The result is keyed by chunk id and leaves out chunks without a stored vector; rankWithScores
// takes those absences as its list of texts to embed.
std::map<std::string, Vector> MemoryVectorCache::vectors(const std::vector<LocalChunk>& chunks,
                                                         const std::string& model) {
  std::map<std::string, Vector> out;
  std::vector<std::string> keys;
  keys.reserve(chunks.size());
  // Hashing happens before the lock is taken, so long texts don't hold up other threads.
  for (const auto& c : chunks) keys.push_back(vectorKey(model, c.text));
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    auto found = vectors_.find(keys[i]);
    if (found != vectors_.end()) out[chunks[i].id] = found->second;
  }
  return out;
}

void MemoryVectorCache::store(const std::vector<std::pair<LocalChunk, Vector>>& pairs, const std::string& model) {
  if (pairs.empty()) return;
  std::vector<std::string> keys;
  keys.reserve(pairs.size());
  for (const auto& p : pairs) keys.push_back(vectorKey(model, p.first.text));
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    // A key stored again loses its old place and goes to the back, so order_ lists it once. Age
    // therefore counts from the last store; a lookup doesn't renew it.
    if (vectors_.contains(keys[i])) std::erase(order_, keys[i]);
    vectors_[keys[i]] = pairs[i].second;
    order_.push_back(keys[i]);
  }
  // A limit of zero or less counts as 0, and the loop below then removes whatever was just stored.
  const std::size_t limit = limit_ > 0 ? static_cast<std::size_t>(limit_) : 0;
  // The oldest keys go first: with limit 3 and order a, b, c, storing d drops a. The loop just
  // counts the dropped keys, and order_ is then shortened in one step, which keeps it in line with
  // vectors_.
  std::size_t drop = 0;
  while (vectors_.size() > limit && drop < order_.size()) vectors_.erase(order_[drop++]);
  order_.erase(order_.begin(), order_.begin() + static_cast<std::ptrdiff_t>(drop));
}

std::size_t MemoryVectorCache::size() const {
  std::lock_guard lock(mutex_);
  return vectors_.size();
}

}  // namespace corvane::documents
