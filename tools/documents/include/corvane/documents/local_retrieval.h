#pragma once

// Retrieval over the text of local documents: page-aware chunks, BM25 over a
// small tokeniser for Dutch, English, German and French, blended with
// embedding similarity when an embedding model can be had, and the choice of
// ranked chunks within a character budget. Lengths are UTF-16 code units.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvane::documents {

struct LocalChunk {
  std::string id;  // document id + "#" + ordinal from 1
  std::string documentId;
  std::string fileName;
  std::optional<std::int64_t> page;
  std::string text;

  bool operator==(const LocalChunk&) const = default;
};

// A chunk of a ranking with its score. The chunk is shared with the chunks
// that were ranked (an index's, or the ranking's own), not copied: a ranking
// of every chunk costs a pointer per chunk, whatever the texts' size, and
// stays valid after the index is gone.
class RankedChunk {
 public:
  RankedChunk(LocalChunk chunk, double score);
  RankedChunk(std::shared_ptr<const LocalChunk> chunk, double score);

  const LocalChunk& chunk() const noexcept { return *chunk_; }
  double score() const noexcept { return score_; }

  bool operator==(const RankedChunk& other) const { return score_ == other.score_ && chunk() == other.chunk(); }

 private:
  std::shared_ptr<const LocalChunk> chunk_;  // never null
  double score_ = 0;
};

enum class RetrievalMethod { bm25, bm25AndEmbeddings };
// "bm25", "bm25+embeddings".
std::string_view rawValue(RetrievalMethod method) noexcept;
std::optional<RetrievalMethod> retrievalMethodFromRaw(std::string_view text) noexcept;

// What the caller asks of embeddings: a named model, none, or the embedder's
// own choice.
struct EmbeddingChoice {
  enum class Kind { model, none, automatic };
  Kind kind = Kind::none;
  std::string model;

  static EmbeddingChoice named(std::string name) { return {Kind::model, std::move(name)}; }
  static EmbeddingChoice none() { return {Kind::none, {}}; }
  static EmbeddingChoice automatic() { return {Kind::automatic, {}}; }
  bool operator==(const EmbeddingChoice&) const = default;
};

using Vector = std::vector<double>;

// Turns texts into vectors. Blocking; honours the stop token.
class TextEmbedding {
 public:
  virtual ~TextEmbedding() = default;
  // One vector per text, in order. May throw.
  virtual std::vector<Vector> embed(const std::string& model, const std::vector<std::string>& texts,
                                    std::stop_token stop) = 0;
  // An embedding model of its own choosing, or none. Never throws.
  virtual std::optional<std::string> resolveModel(std::stop_token stop) = 0;
};

// Vectors of chunks kept between questions. Neither operation throws.
class ChunkVectorCache {
 public:
  virtual ~ChunkVectorCache() = default;
  // Chunk id -> vector for the chunks whose vector is known under `model`.
  virtual std::map<std::string, Vector> vectors(const std::vector<LocalChunk>& chunks,
                                                const std::string& model) = 0;
  virtual void store(const std::vector<std::pair<LocalChunk, Vector>>& pairs, const std::string& model) = 0;
};

// Vectors in memory, keyed by model and chunk text, at most `limit` of them;
// the least recently stored go first. One lock over all state.
class MemoryVectorCache final : public ChunkVectorCache {
 public:
  explicit MemoryVectorCache(int limit);
  // 5000 vectors for all models together; lives for the process.
  static const std::shared_ptr<MemoryVectorCache>& shared();

  std::map<std::string, Vector> vectors(const std::vector<LocalChunk>& chunks, const std::string& model) override;
  void store(const std::vector<std::pair<LocalChunk, Vector>>& pairs, const std::string& model) override;
  std::size_t size() const;

 private:
  const int limit_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Vector> vectors_;
  std::vector<std::string> order_;
};

// The tokens of stored chunks, computed once, for repeated questions over the
// same chunks. The scores are exactly those of bm25Scores on the chunks.
class ChunkIndex {
 public:
  explicit ChunkIndex(std::vector<LocalChunk> chunks);

  const std::vector<LocalChunk>& chunks() const noexcept { return *chunks_; }
  // The same chunks, for rankings that hand them out after the index is gone.
  const std::shared_ptr<const std::vector<LocalChunk>>& sharedChunks() const noexcept { return chunks_; }
  std::vector<double> bm25Scores(std::string_view query, double k1, double b) const;

  struct Scored {
    std::uint32_t position;
    double score;  // normalised
  };
  // The keyword ranking as positions into chunks(), best first, ties in
  // chunk order: what rank() returns without embeddings, without copying
  // the chunks.
  std::vector<Scored> keywordRanking(std::string_view query) const;

 private:
  struct Posting {
    std::uint32_t chunk;
    std::uint32_t frequency;
  };
  std::shared_ptr<const std::vector<LocalChunk>> chunks_;  // never null
  std::vector<std::uint32_t> lengths_;
  // ((|d| / avgdl) * b + (1 - b)) * k1 for the default k1 and b: the part of
  // the denominator that depends on the chunk alone, computed in the order
  // the score formula evaluates it, so the scores stay bit for bit the same.
  std::vector<double> defaultNorms_;
  double averageLength_ = 1;
  std::unordered_map<std::string, std::vector<Posting>> postings_;
};

namespace LocalRetrieval {

inline constexpr int chunkSize = 1200;
inline constexpr std::size_t embeddingCandidateLimit = 300;
inline constexpr double bm25K1 = 1.4;
inline constexpr double bm25B = 0.75;

struct Ranking {
  std::vector<RankedChunk> ranked;
  RetrievalMethod method = RetrievalMethod::bm25;
  int embedded = 0;
};

std::vector<LocalChunk> chunk(std::string_view text, const std::string& documentId, const std::string& fileName,
                              int maxCharacters);

// Lower case, canonical decomposition, combining marks U+0300..U+036F removed.
std::string fold(std::string_view text);
std::vector<std::string> tokens(std::string_view text);
bool isStopWord(std::string_view token);

std::vector<double> bm25Scores(const std::vector<LocalChunk>& chunks, std::string_view query, double k1, double b);

// Every chunk once, best first. Throws core::CancelledError only when the
// embedding call failed and `stop` has been requested; any other embedding
// failure gives the keyword ranking. Without a cache the shared memory cache
// is used. The ranking keeps the chunks (move them in when they are not
// needed apart from it).
Ranking rank(std::vector<LocalChunk> chunks, const std::string& query, const EmbeddingChoice& embedding,
             TextEmbedding* embedder, ChunkVectorCache* vectorCache, std::stop_token stop = {});
// The same over chunks whose tokens are already known.
Ranking rank(const ChunkIndex& index, const std::string& query, const EmbeddingChoice& embedding,
             TextEmbedding* embedder, ChunkVectorCache* vectorCache, std::stop_token stop = {});

double cosineSimilarity(const Vector& q, const Vector& v) noexcept;
// The integer after the last "#" of the id; 0 when it is none.
std::int64_t chunkOrdinal(std::string_view id) noexcept;

// Walks the ranking, keeping every chunk that still fits the budget, then
// orders the kept chunks by document id (the user's collation) and ordinal.
std::vector<RankedChunk> select(const std::vector<RankedChunk>& ranked, std::int64_t budget);
inline std::vector<RankedChunk> fitToBudget(const std::vector<RankedChunk>& ranked, std::int64_t budget) {
  return select(ranked, budget);
}

}  // namespace LocalRetrieval

}  // namespace corvane::documents
