/*
 * Checks and builds the paths of collections, documents and fields. Ids alternate along a path, so
 * an odd number of segments names a collection and an even number a document. Text is cut up by
 * splitPath and ready-made lists go through checkSegments; both put each id through idProblem, so
 * the same rules hold either way. Steps to a parent or child go back through fromSegments and are
 * checked again. Bad paths throw invalidPath and bad field paths invalidArgument, while directlyIn
 * and the isValid functions answer by return value.
 */
#include "corvane/backend/document_path.h"

#include <algorithm>

#include "corvane/core/unicode.h"

namespace corvane::backend {
namespace {

[[noreturn]] void badPath(const std::string& message) {
  throw BackendError(BackendErrorCode::invalidPath, message);
}

// Shown in errors: bounded and free of control characters, so a hostile name
// cannot flood or garble a log line.
std::string shownText(std::string_view text) {
  std::string out = "\"";
  // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
  // without the cast.
  for (char c : text.substr(0, 80)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  if (text.size() > 80) out += "...";
  return out + "\"";
}

// Gives null for a usable id, else a phrase that callers append to their own message. Only
// literals are returned, so nothing is allocated and noexcept holds.
const char* idProblem(std::string_view id) noexcept {
  if (id.empty()) return "is empty";
  if (id.size() > kMaxIdBytes) return "is longer than 1500 bytes";
  if (id == "." || id == "..") return "is \".\" or \"..\"";
  // The length test keeps the two pairs from sharing an underscore: "___" is allowed, "____" is
  // reserved.
  if (id.size() >= 4 && id.substr(0, 2) == "__" && id.substr(id.size() - 2) == "__")
    return "is reserved (__...__)";
  unsigned char seen = 0;
  for (char c : id) {
    if (c == '/') return "contains '/'";
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "contains a control character";
    seen |= static_cast<unsigned char>(c);
  }
  // An id of ASCII alone (the usual one) is valid UTF-8 as it stands.
  if (seen >= 0x80 && !core::isValidUTF8(id)) return "is not valid UTF-8";
  return nullptr;
}

std::vector<std::string> splitPath(std::string_view path) {
  if (path.empty()) badPath("path is empty");
  if (path.size() > kMaxPathBytes) badPath("path is longer than 6144 bytes");
  std::vector<std::string> segments;
  // One allocation for the segments of a usual path ("chats/c1").
  const auto slashes = static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
  // The cap keeps a path full of slashes from reserving more than one slot beyond the depth limit.
  segments.reserve(std::min(slashes + 1, kMaxPathSegments + 1));
  std::size_t start = 0;
  // For "chats/c1" the first pass takes "chats" and moves start to 6, the second finds no slash
  // and takes "c1". A leading, trailing or doubled slash yields an empty segment, which idProblem
  // refuses.
  while (true) {
    const std::size_t slash = path.find('/', start);
    const std::string_view segment =
        path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    if (const char* problem = idProblem(segment))
      badPath("path " + shownText(path) + " has a segment that " + problem);
    segments.emplace_back(segment);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  if (segments.size() > kMaxPathSegments) badPath("path " + shownText(path) + " is too deep");
  return segments;
}

// An empty list passes, so callers test the number of segments themselves.
void checkSegments(const std::vector<std::string>& segments) {
  std::size_t total = 0;
  for (const auto& s : segments) {
    if (const char* problem = idProblem(s)) badPath("id " + shownText(s) + " " + problem);
    // Counts one separator per segment, one more than the joined text has, hence the limit plus
    // one below: "chats" and "c1" add up to 9 for a text of 8 bytes.
    total += s.size() + 1;
  }
  if (total > kMaxPathBytes + 1) badPath("path is longer than 6144 bytes");
  if (segments.size() > kMaxPathSegments) badPath("path is too deep");
}

std::string join(const std::vector<std::string>& segments, char separator) {
  std::string out;
  for (const auto& s : segments) {
    // Relies on segments not being empty; after an empty first one the separator would be lost.
    if (!out.empty()) out += separator;
    out += s;
  }
  return out;
}

}  // namespace

void validateId(std::string_view id) {
  if (const char* problem = idProblem(id)) badPath("id " + shownText(id) + " " + problem);
}

bool isValidId(std::string_view id) noexcept { return idProblem(id) == nullptr; }

bool isValidDatabaseName(std::string_view name) noexcept {
  // The default name is matched first and so need not meet the rules for length and characters.
  if (name == kDefaultDatabase) return true;
  // What the service accepts: 4 to 63 of lower-case letters, digits and
  // "-", starting with a letter and not ending in "-".
  if (name.size() < kMinDatabaseNameLength || name.size() > kMaxDatabaseNameLength) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
  return name.front() >= 'a' && name.front() <= 'z' && name.back() != '-';
}

void validateDatabaseName(std::string_view name) {
  if (!isValidDatabaseName(name)) badPath("database name " + shownText(name) + " is not valid");
}

// ---- CollectionPath ---------------------------------------------------------

CollectionPath::CollectionPath(std::string_view path) : segments_(splitPath(path)) {
  if (segments_.size() % 2 != 1) badPath("path " + shownText(path) + " names a document, not a collection");
}

CollectionPath CollectionPath::fromSegments(std::vector<std::string> segments) {
  // Also refuses an empty list, since zero is even; checkSegments would let it through.
  if (segments.size() % 2 != 1) badPath("a collection path needs an odd number of segments");
  checkSegments(segments);
  CollectionPath out;
  out.segments_ = std::move(segments);
  return out;
}

std::string CollectionPath::string() const { return join(segments_, '/'); }

DocumentPath CollectionPath::parent() const {
  // A single segment would leave an empty list, which fromSegments refuses with a message that
  // does not name the collection.
  if (!hasParent()) badPath("collection " + shownText(string()) + " has no parent document");
  return DocumentPath::fromSegments({segments_.begin(), segments_.end() - 1});
}

DocumentPath CollectionPath::document(std::string_view id) const {
  auto segments = segments_;
  // The id is added as one segment, so "c1/messages" is refused for its slash and not split into
  // two.
  segments.emplace_back(id);
  return DocumentPath::fromSegments(std::move(segments));
}

// ---- DocumentPath -----------------------------------------------------------

DocumentPath::DocumentPath(std::string_view path) : segments_(splitPath(path)) {
  if (segments_.size() % 2 != 0) badPath("path " + shownText(path) + " names a collection, not a document");
}

// Builds the path without splitting or throwing. The segments of the collection are taken as
// checked, so collectionText must be the text of that same collection; this is not compared. With
// "chats", the path "chats/c1" gives the id "c1", while "chats/c1/messages/m1" gives nullopt
// because the rest holds a slash.
std::optional<DocumentPath> DocumentPath::directlyIn(const CollectionPath& collection, std::string_view collectionText,
                                                     std::string_view path) {
  // The length test comes first: it keeps the index of the slash in range and leaves at least one
  // byte for the id.
  if (path.size() <= collectionText.size() + 1 || path.size() > kMaxPathBytes || !path.starts_with(collectionText) ||
      path[collectionText.size()] != '/')
    return std::nullopt;
  const std::string_view id = path.substr(collectionText.size() + 1);
  const auto& parents = collection.segments();
  if (parents.size() + 1 > kMaxPathSegments || idProblem(id) != nullptr) return std::nullopt;
  DocumentPath out;
  out.segments_.reserve(parents.size() + 1);
  out.segments_.assign(parents.begin(), parents.end());
  out.segments_.emplace_back(id);
  return out;
}

DocumentPath DocumentPath::fromSegments(std::vector<std::string> segments) {
  if (segments.empty() || segments.size() % 2 != 0)
    badPath("a document path needs an even, non-zero number of segments");
  checkSegments(segments);
  DocumentPath out;
  out.segments_ = std::move(segments);
  return out;
}

std::string DocumentPath::string() const { return join(segments_, '/'); }

CollectionPath DocumentPath::parent() const {
  return CollectionPath::fromSegments({segments_.begin(), segments_.end() - 1});
}

CollectionPath DocumentPath::collection(std::string_view id) const {
  auto segments = segments_;
  segments.emplace_back(id);
  return CollectionPath::fromSegments(std::move(segments));
}

// ---- FieldPath --------------------------------------------------------------

namespace {
constexpr std::string_view kDocumentIdField = "__name__";
}

// There is no escape for a dot, so a key that contains one has to come through fromSegments. "a.b"
// gives two segments; "a..b" and "a." throw.
FieldPath::FieldPath(std::string_view dotted) {
  if (dotted.empty()) throw BackendError(BackendErrorCode::invalidArgument, "field path is empty");
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = dotted.find('.', start);
    std::string_view segment =
        dotted.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (segment.empty())
      throw BackendError(BackendErrorCode::invalidArgument,
                         "field path " + shownText(dotted) + " has an empty segment");
    segments_.emplace_back(segment);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
}

FieldPath FieldPath::fromSegments(std::vector<std::string> segments) {
  if (segments.empty()) throw BackendError(BackendErrorCode::invalidArgument, "field path is empty");
  for (const auto& s : segments)
    if (s.empty()) throw BackendError(BackendErrorCode::invalidArgument, "field path has an empty segment");
  FieldPath out;
  out.segments_ = std::move(segments);
  return out;
}

FieldPath FieldPath::documentId() { return fromSegments({std::string(kDocumentIdField)}); }

bool FieldPath::isDocumentId() const noexcept {
  return segments_.size() == 1 && segments_[0] == kDocumentIdField;
}

// Not always reversible: the single segment "a.b" and the pair "a", "b" give the same text.
std::string FieldPath::string() const { return join(segments_, '.'); }

}  // namespace corvane::backend
