#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "corvane/backend/backend_error.h"

namespace corvane::backend {

// Limits of names, checked before any use so a bad name is an error and never
// another path.
inline constexpr std::size_t kMaxIdBytes = 1500;
inline constexpr std::size_t kMaxPathBytes = 6144;
inline constexpr std::size_t kMaxPathSegments = 100;
inline constexpr std::size_t kMinDatabaseNameLength = 4;
inline constexpr std::size_t kMaxDatabaseNameLength = 63;
inline constexpr std::string_view kDefaultDatabase = "(default)";

// Throws BackendError(invalidPath) unless `id` is a valid document or
// collection id: 1..1500 bytes of valid UTF-8, no '/', no NUL or other
// control character, not "." or "..", not of the reserved form "__*__".
void validateId(std::string_view id);
bool isValidId(std::string_view id) noexcept;

// Throws BackendError(invalidPath) unless `name` is "(default)" or 1..63
// characters of lower-case ASCII letters, digits and '-', beginning with a
// letter or digit and not ending with '-'.
void validateDatabaseName(std::string_view name);
bool isValidDatabaseName(std::string_view name) noexcept;

class DocumentPath;

// A collection: an odd number of validated segments ("chats",
// "accounts/u1/transcripties").
class CollectionPath {
 public:
  // Throws BackendError(invalidPath). A leading or trailing '/' is refused,
  // as is an empty segment.
  explicit CollectionPath(std::string_view path);
  static CollectionPath fromSegments(std::vector<std::string> segments);

  const std::vector<std::string>& segments() const noexcept { return segments_; }
  const std::string& id() const noexcept { return segments_.back(); }
  // Slash-joined path.
  std::string string() const;
  // The document that holds this collection; none for a top-level one.
  bool hasParent() const noexcept { return segments_.size() > 1; }
  DocumentPath parent() const;
  DocumentPath document(std::string_view id) const;

  friend bool operator==(const CollectionPath&, const CollectionPath&) = default;
  friend auto operator<=>(const CollectionPath&, const CollectionPath&) = default;

 private:
  CollectionPath() = default;
  std::vector<std::string> segments_;
};

// A document: an even, non-zero number of validated segments ("chats/c1").
class DocumentPath {
 public:
  explicit DocumentPath(std::string_view path);
  static DocumentPath fromSegments(std::vector<std::string> segments);
  // The document `path` names when it lies directly inside `collection`,
  // whose slash-joined text is `collectionText`: only the id is parsed and
  // checked (the collection is valid already). Nothing when `path` is not
  // such a path; whether it is valid at all is then the constructor's to say.
  static std::optional<DocumentPath> directlyIn(const CollectionPath& collection, std::string_view collectionText,
                                                std::string_view path);

  const std::vector<std::string>& segments() const noexcept { return segments_; }
  const std::string& id() const noexcept { return segments_.back(); }
  std::string string() const;
  CollectionPath parent() const;
  CollectionPath collection(std::string_view id) const;

  // Document order of the platform: segment by segment, bytewise.
  friend bool operator==(const DocumentPath&, const DocumentPath&) = default;
  friend auto operator<=>(const DocumentPath&, const DocumentPath&) = default;

 private:
  DocumentPath() = default;
  std::vector<std::string> segments_;
};

// A path to a field inside a document: "a.b.c" names field c of map b of map
// a. Segments may hold any character except that the dotted form cannot
// express a '.' in a segment: use fromSegments for those.
class FieldPath {
 public:
  // Throws BackendError(invalidArgument) for an empty text or segment.
  explicit FieldPath(std::string_view dotted);
  FieldPath(const char* dotted) : FieldPath(std::string_view(dotted)) {}
  static FieldPath fromSegments(std::vector<std::string> segments);
  // The special path ordering by document id.
  static FieldPath documentId();

  const std::vector<std::string>& segments() const noexcept { return segments_; }
  bool isDocumentId() const noexcept;
  std::string string() const;

  friend bool operator==(const FieldPath&, const FieldPath&) = default;
  friend auto operator<=>(const FieldPath&, const FieldPath&) = default;

 private:
  FieldPath() = default;
  std::vector<std::string> segments_;
};

}  // namespace corvane::backend
