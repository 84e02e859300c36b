// The logo proposals without a window: what a row shows of an entry, the
// use of an entry on a logo slot, the prepare request and the size limits
// of a downloaded logo.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "admin/branding/logo_candidates.h"
#include "admin/branding/private_temp_file.h"
#include "corvane/core/base64.h"
#include "corvane/foundation/file_failure.h"
#include "corvane/foundation/private_cache_folder.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// Both slots of the values hold the entry's address, so both marks are set and use is off, with no
// slot left to change. The warnings keep their stored order in the keys.
TEST(LogoCandidates, ARowShowsTheStoredOriginTreatmentWarningsAndMarks) {
  const JSONValue values = JSONValue::parse(R"({"logoLightBackground": "https://a/1.png", "logoDarkBackground": "https://a/1.png"})");
  const auto row = logoCandidateRow(
      JSONValue::parse(R"({"url": "https://a/1.png", "origin": "automatic", "treatment": "dark", "warnings": ["small", "empty"]})"),
      values);
  EXPECT_EQ(row.originKey, "BRANDING.LOGO_ORIGIN_automatic");
  EXPECT_EQ(row.treatmentKey, "BRANDING.LOGO_TREATMENT_dark");
  EXPECT_EQ(row.warningKeys, (std::vector<std::string>{"BRANDING.LOGO_WARNING_small", "BRANDING.LOGO_WARNING_empty"}));
  EXPECT_TRUE(row.selectedLight);
  EXPECT_TRUE(row.selectedDark);
  EXPECT_FALSE(row.useEnabled);
  // The stored treatment here is "dark". The bare entry below can't be prepared either, though its
  // treatment key reads as the original, so the displayed key alone does not tell whether
  // preparing is possible.
  EXPECT_FALSE(row.canPrepare);

  // Without a treatment: shown as the original, but not prepared.
  const auto bare = logoCandidateRow(JSONValue::parse(R"({"url": "https://a/2.png"})"), values);
  // A missing origin gets the key of an existing logo, so the row still has a label.
  EXPECT_EQ(bare.originKey, "BRANDING.LOGO_ORIGIN_existing");
  EXPECT_EQ(bare.treatmentKey, "BRANDING.LOGO_TREATMENT_original");
  EXPECT_FALSE(bare.canPrepare);
  EXPECT_FALSE(bare.selectedLight);
  // This address is in neither slot, which leaves use enabled.
  EXPECT_TRUE(bare.useEnabled);
}

// Using an entry returns the names of the values it changed, in writing order. The dark slot
// carries a second value, the transparent flag, which is set to false along with the new address.
TEST(LogoCandidates, UseWritesTheSlotsItNames) {
  struct Case {
    const char* slot;
    std::vector<std::string> changed;
  };
  const JSONValue entry = JSONValue::parse(R"({"url": "https://a/1.png"})");
  for (const auto& c : std::vector<Case>{
           {"light", {"logoLightBackground"}},
           {"dark", {"logoDarkBackground", "logoDarkBackgroundTransparent"}},
           {"both", {"logoLightBackground", "logoDarkBackground", "logoDarkBackgroundTransparent"}}}) {
    // Each case starts from an empty object, so a flag found afterwards was written by this call
    // and not by the case before.
    JSONValue values = JSONValue::object();
    EXPECT_EQ(applyLogoCandidate(values, entry, c.slot), c.changed) << c.slot;
    // The view makes this a comparison of the text; two plain char pointers would be compared by
    // address.
    if (std::string_view(c.slot) != "light") {
      EXPECT_EQ(values.flag("logoDarkBackgroundTransparent"), false);
    }
  }
  // An entry with an id but no address changes nothing: the list of changed names is empty and no
  // key is added to the values, even for "both".
  JSONValue values = JSONValue::object();
  EXPECT_TRUE(applyLogoCandidate(values, JSONValue::object({{"id", "x"}}), "both").empty());
  EXPECT_TRUE(values.objectValue()->empty());
}

// "automatic" is an origin a row can show, but the request sends it as "existing", as it does for
// a missing origin. "website" and "upload" pass unchanged.
TEST(LogoCandidates, APreparationSendsTheOriginTheBackendKnows) {
  struct Case {
    const char* entry;
    JSONValue origin;
  };
  for (const auto& c : std::vector<Case>{{R"({"url": "u", "origin": "automatic"})", "existing"},
                                         {R"({"url": "u"})", "existing"},
                                         {R"({"url": "u", "origin": "website"})", "website"},
                                         {R"({"url": "u", "origin": "upload"})", "upload"}})
    EXPECT_EQ(*logoPrepareRequest(JSONValue::parse(c.entry)).member("origin"), c.origin) << c.entry;
  // An entry without an address still gives a request, with an empty url and no error.
  EXPECT_EQ(logoPrepareRequest(JSONValue::object()).string("url"), "");
  // An answer with an empty list of candidates counts as a failure, not as a preparation without
  // results.
  EXPECT_THROW(preparedLogoCandidates(JSONValue::parse(R"({"candidates": []})")), foundation::FileFailure);
}

// There are two limits, one on the base64 text and one on the decoded bytes. A logo of exactly the
// byte limit must pass both.
TEST(LogoCandidates, ADownloadedLogoKeepsToBothLimits) {
  const std::string exact(kMaxLogoBytes, 'x');
  const std::string encoded = core::base64Encode(exact);
  // If the largest logo's text did not fit the text limit, the next check would fail for the wrong
  // reason, so the test stops here.
  ASSERT_LE(encoded.size(), kMaxLogoBase64);
  EXPECT_EQ(downloadedLogo(JSONValue::object({{"base64", encoded}})).bytes.size(), kMaxLogoBytes);
  // Base64 writes 4 characters for every started group of 3 bytes, so 4 and 5 bytes both take 8
  // characters. One byte too many need not make the text longer, which is why the decoded size has
  // its own limit.
  const std::string over = core::base64Encode(std::string(kMaxLogoBytes + 1, 'x'));
  // Refused in turn: too many bytes, too long a text, text that is not base64, and an answer
  // without the key.
  for (const JSONValue& answer : std::vector<JSONValue>{JSONValue::object({{"base64", over}}),
                                                        JSONValue::object({{"base64", std::string(kMaxLogoBase64 + 1, 'A')}}),
                                                        JSONValue::object({{"base64", "no base64!"}}), JSONValue::object()})
    EXPECT_THROW(downloadedLogo(answer), foundation::FileFailure);
  struct Case {
    JSONValue type;
    const char* extension;
  };
  // A type outside the known ones gets "png", as does a missing type, which is passed as a null
  // pointer.
  for (const auto& c : std::vector<Case>{{"image/jpeg", "jpg"}, {"image/svg+xml", "svg"}, {"image/webp", "webp"},
                                         {"image/gif", "png"}, {JSONValue(), "png"}})
    EXPECT_EQ(logoExtension(c.type.isNull() ? nullptr : &c.type), c.extension);
}

// The sizes lie on both sides of each bound: 0 is refused and 1 taken, the limit is taken and one
// byte more refused.
TEST(LogoCandidates, AChosenLogoFileIsTakenUpToTheLimitAndNotEmpty) {
  corvane::testing::TempDir temp;
  struct Case {
    std::size_t size;
    bool taken;
  };
  for (const auto& c : std::vector<Case>{{1, true}, {kMaxLogoBytes, true}, {kMaxLogoBytes + 1, false}, {0, false}}) {
    const std::filesystem::path file = temp.path() / ("logo-" + std::to_string(c.size) + ".png");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is read below.
    std::ofstream(file, std::ios::binary) << std::string(c.size, 'x');
    if (c.taken)
      EXPECT_EQ(readLogoFile(file).size(), c.size);
    else
      EXPECT_THROW(readLogoFile(file), foundation::FileFailure) << c.size;
  }
  // A file that isn't there gives the file system's own error, not the FileFailure of a refused
  // size.
  EXPECT_THROW(readLogoFile(temp.path() / "missing.png"), std::filesystem::filesystem_error);
}

// The address doubles as the id, the treatment is "original" and the warnings are an empty list.
// The size in the answer is not carried over.
TEST(LogoCandidates, AnUploadedLogoBecomesAnOriginalUploadProposal) {
  const JSONValue entry = uploadedLogoCandidate(JSONValue::parse(R"({"url": "https://a/up.png", "size": 12})"));
  EXPECT_EQ(entry, JSONValue::parse(R"({"id": "https://a/up.png", "url": "https://a/up.png", "origin": "upload",
                                        "treatment": "original", "warnings": []})"));
  // No address, an address that is not text, and an answer that is not an object are each refused.
  for (const char* answer : {R"({})", R"({"url": 7})", R"([])"})
    EXPECT_THROW(uploadedLogoCandidate(JSONValue::parse(answer)), foundation::FileFailure) << answer;
}

// A downloaded logo (and a template's PDF or document) is written for the
// desktop to open in a 0600 file in the user's private temporary folder,
// never the shared /tmp.
TEST(PrivateTempFile, IsTheUsersOwnFileInThePrivateTemporaryFolder) {
  corvane::testing::TempDir dir;
  std::optional<std::string> saved;
  // The value is copied because setenv below may invalidate the pointer that getenv returned.
  if (const char* old = std::getenv("XDG_CACHE_HOME")) saved = old;
  ::setenv("XDG_CACHE_HOME", (dir.path() / "cache").c_str(), 1);
  // Two calls with the same prefix, extension and contents must still give two different files, so
  // one opened logo never replaces another.
  const auto first = writePrivateTempFile("branding-", "png", core::byteView("logo bytes"));
  const auto second = writePrivateTempFile("branding-", "png", core::byteView("logo bytes"));
  EXPECT_NE(first, second);
  EXPECT_EQ(first.parent_path(), foundation::privateTemporaryRoot());
  EXPECT_EQ(first.parent_path(), dir.path() / "cache" / "corvane" / "temporary");
  EXPECT_TRUE(first.filename().string().starts_with("branding-"));
  // The mask leaves out the set-id and sticky bits. What remains must be exactly read and write
  // for the owner.
  EXPECT_EQ(std::filesystem::status(first).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  std::ifstream in(first, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "logo bytes");
  // The stream above still has the file open; on Linux a file can be removed while it is open.
  removeQuietly(first);
  removeQuietly(second);
  EXPECT_FALSE(std::filesystem::exists(first));
  // The variable belongs to the whole process, so later tests would see the temporary folder if it
  // stayed. The checks above are EXPECT, which carries on after a failure, so this part is still
  // reached.
  if (saved) {
    ::setenv("XDG_CACHE_HOME", saved->c_str(), 1);
  } else {
    ::unsetenv("XDG_CACHE_HOME");
  }
}

}  // namespace
}  // namespace corvane::app::admin
