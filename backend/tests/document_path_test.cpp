/*
 * Checks the rules for document, collection, field, object and database names by feeding them
 * accepted and refused text. Refusals by the path classes arrive as a BackendError, which errorOf
 * turns into a comparable code, while the isValid functions answer with a bool. Several length
 * cases sit right at a limit.
 */
#include <gtest/gtest.h>

#include "corvane/backend/document_path.h"
#include "corvane/backend/object_storage.h"

namespace corvane::backend {
namespace {

// An empty result means nothing was thrown, so comparing it with a code also fails when bad input
// is accepted. Other exception types pass through and fail the test.
template <class F>
std::optional<BackendErrorCode> errorOf(F&& body) {
  try {
    body();
  } catch (const BackendError& error) {
    return error.code();
  }
  return std::nullopt;
}

TEST(DocumentPathTest, BadPathsAreRefusedAsInvalidPath) {
  // The explicit length 8 keeps the NUL byte inside the string; a plain literal would end at
  // "chats/c". The 1501 bytes are one more than the id accepted below.
  const std::vector<std::string> bad = {
      "", "chats", "chats/c1/messages", "/chats/c1", "chats/c1/", "chats//c1", "chats/./c1",
      "chats/..", "../chats/c1", "chats/__id__", std::string("chats/c\0", 8), "chats/c\x01",
      "chats/" + std::string(1501, 'x'), "chats/\xff\xfe"};
  for (const auto& path : bad)
    EXPECT_EQ(errorOf([&] { DocumentPath p(path); }), BackendErrorCode::invalidPath) << path;
}

TEST(DocumentPathTest, GoodPathsSplitIntoSegments) {
  // Four segments name a document; one parent() leaves three, a collection, and the next leaves
  // two, a document again.
  const DocumentPath path("accounts/u1/transcripties/t-1");
  EXPECT_EQ(path.segments().size(), 4u);
  EXPECT_EQ(path.id(), "t-1");
  EXPECT_EQ(path.parent().string(), "accounts/u1/transcripties");
  EXPECT_EQ(path.parent().parent().string(), "accounts/u1");
  EXPECT_NO_THROW(DocumentPath("chats/" + std::string(1500, 'x')));
  EXPECT_NO_THROW(DocumentPath("chats/with space and ünï"));
}

TEST(DocumentPathTest, IdsWithSlashCannotBuildAnotherPath) {
  const CollectionPath chats("chats");
  EXPECT_EQ(errorOf([&] { chats.document("a/b"); }), BackendErrorCode::invalidPath);
  EXPECT_EQ(errorOf([&] { chats.document(".."); }), BackendErrorCode::invalidPath);
  EXPECT_EQ(chats.document("ok").string(), "chats/ok");
}

TEST(DocumentPathTest, CollectionPathsNeedAnOddSegmentCount) {
  EXPECT_EQ(errorOf([] { CollectionPath p("chats/c1"); }), BackendErrorCode::invalidPath);
  EXPECT_EQ(CollectionPath("accounts/u1/transcripties").id(), "transcripties");
}

TEST(DatabaseNameTest, OnlyDefaultOrNamesTheServiceAccepts) {
  for (const char* good : {"(default)", "tenant-a", "abcd", "school42", "a-1-b"})
    EXPECT_TRUE(isValidDatabaseName(good)) << good;
  for (const char* bad : {"", "a", "abc", "1abc", "9-tenant", "Tenant", "a_b", "-abc", "abc-", "a/bc", "....",
                          "(Default)", "äbcd"})
    EXPECT_FALSE(isValidDatabaseName(bad)) << bad;
  // 63 characters is the longest accepted name, 64 the first refused.
  EXPECT_TRUE(isValidDatabaseName(std::string(63, 'a')));
  EXPECT_FALSE(isValidDatabaseName(std::string(64, 'a')));
}

TEST(FieldPathTest, DottedTextSplitsAndEmptySegmentsAreRefused) {
  EXPECT_EQ(FieldPath("_fl_meta_.env").segments(), (std::vector<std::string>{"_fl_meta_", "env"}));
  for (const char* bad : {"", ".", "a.", ".a", "a..b"})
    EXPECT_EQ(errorOf([&] { FieldPath f(bad); }), BackendErrorCode::invalidArgument) << bad;
}

TEST(ObjectPathTest, TraversalAndOddCharactersAreRefused) {
  // Dots are refused just as a whole "." or ".." segment, so ".hidden" and "...b" pass.
  for (const char* good : {"a", "users/u1/file.pdf", "x/.hidden", "a/...b"}) EXPECT_TRUE(isValidObjectPath(good)) << good;
  for (const char* bad : {"", "/a", "a/", "a//b", ".", "..", "a/../b", "a/./b", "a\\b", "a\tb"})
    EXPECT_FALSE(isValidObjectPath(bad)) << bad;
  EXPECT_FALSE(isValidObjectPath(std::string(1025, 'a')));
}

}  // namespace
}  // namespace corvane::backend
