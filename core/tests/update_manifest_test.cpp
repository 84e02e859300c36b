/*
 * Checks how an update manifest is verified, how a downloaded package is compared with it, and how
 * versions are ordered. Small builders assemble the manifest JSON as text, so a test can break one
 * field and keep the rest valid. UpdateManifest::verify either returns a manifest or throws an
 * UpdateError, and the tests compare its message to see which check refused the input.
 * verifyPackage is a later, separate step that reads the file itself and needs a manifest that has
 * already passed verify.
 */
#include "corvane/core/update_manifest.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace corvane::core {
namespace {

// The final slash matters: verify accepts no package under a base that lacks it, as the tests on
// such bases show.
const std::string kBase = "https://updates.corvane.test/corvane-school/desktop/";
// A SHA-512 digest has 512 bits, which is 128 hex digits of 4 bits each. The value only has to
// have the right form, since verify never sees the package.
const std::string kSha(128, 'a');
const std::string kShaUpper(128, 'A');

// The parts are joined without any escaping, so a url or checksum must not contain quotes. The
// extra text lands just before the closing brace and therefore has to bring its own leading comma,
// as in ,"size":10.
std::string entry(const std::string& url, const std::string& sha = kSha,
                  const std::string& extra = "") {
  return R"({"url":")" + url + R"(","sha512":")" + sha + "\"" + extra + "}";
}

// The entry is inserted as raw JSON, which lets a case pass a malformed or incomplete object. It
// always sits under darwin and arm64, so asking for another architecture finds nothing here.
std::string manifestWith(const std::string& arm64Entry, const std::string& version = "1.4.0") {
  return R"({"version":")" + version +
         R"(","releaseDate":"2024-05-01","platforms":{"darwin":{"architectures":{"arm64":)" +
         arm64Entry + "}}}}";
}

const std::string kPackage = kBase + "Corvane-1.4.0-arm64.dmg";

// An empty result means that the manifest was accepted. Only UpdateError is caught, so an
// exception of another type escapes and fails the test instead of passing for a refusal. No
// platform is passed, which makes verify look under darwin.
std::string messageOf(const std::string& data, const std::string& architecture = "arm64") {
  try {
    UpdateManifest::verify(data, kBase, architecture);
  } catch (const UpdateError& error) {
    return error.message();
  }
  return "";
}

TEST(UpdateManifestTest, AcceptsAVerifiedManifest) {
  const auto manifest = UpdateManifest::verify(
      manifestWith(entry(kPackage, kShaUpper, R"(,"size":1234)"), "v1.4.0"), kBase, "arm64");
  // The version is kept as written, with its leading v, whereas the checksum given in capitals
  // comes back in lower case.
  EXPECT_EQ(manifest.version(), "v1.4.0");
  EXPECT_EQ(manifest.releaseDate(), "2024-05-01");
  EXPECT_EQ(manifest.url(), kPackage);
  EXPECT_EQ(manifest.sha512(), kSha);
  EXPECT_EQ(manifest.size(), 1234);
  // The two inputs differ only in the case of the checksum, so equality must rest on the
  // normalized values and not on the original text.
  EXPECT_EQ(manifest,
            UpdateManifest::verify(manifestWith(entry(kPackage, kSha, R"(,"size":1234)"), "v1.4.0"),
                                   kBase, "arm64"));
}

TEST(UpdateManifestTest, ReadsTheEntryOfTheNamedPlatform) {
  const std::string linuxPackage = kBase + "corvane-1.4.0-x64.tar.gz";
  // Both platforms are present, and the darwin entry would be usable by itself, so a lookup that
  // ignored the platform name would return the wrong url.
  const std::string data = R"({"version":"1.4.0","platforms":{"linux":{"architectures":{"x64":)" +
                           entry(linuxPackage) + R"(}},"darwin":{"url":")" + kPackage +
                           R"(","sha512":")" + kSha + R"("}}})";
  EXPECT_EQ(UpdateManifest::verify(data, kBase, "x64", "linux").url(), linuxPackage);
  // The legacy platform-level entry is a darwin matter only.
  const std::string legacy = R"({"version":"1.4.0","platforms":{"linux":)" + entry(linuxPackage) + "}}";
  // The message is checked as well as the type, because a refusal for another reason, such as the
  // version, would throw the same UpdateError.
  try {
    UpdateManifest::verify(legacy, kBase, "arm64", "linux");
    FAIL() << "a platform-level entry was taken for linux";
  } catch (const UpdateError& error) {
    EXPECT_EQ(error.message(), UpdateManifest::kMissingFileMessage);
  }
}

TEST(UpdateManifestTest, MessagesAreTheFixedDutchTexts) {
  EXPECT_EQ(UpdateManifest::kInvalidVersionMessage,
            "Het versiemanifest bevat geen geldige versie.");
  EXPECT_EQ(UpdateManifest::kMissingFileMessage,
            "Het updatebestand ontbreekt in het versiemanifest.");
  EXPECT_EQ(UpdateManifest::kUntrustedLocationMessage,
            "Het updatebestand gebruikt geen vertrouwde downloadlocatie.");
  EXPECT_EQ(UpdateManifest::kInvalidChecksumMessage,
            "De checksum van het updatebestand is ongeldig.");
  EXPECT_EQ(UpdateManifest::kTooLargeMessage, "Het updatebestand is groter dan toegestaan.");
  // The limit is 1 GiB, 2 to the power of 30 bytes, and is itself still allowed, as the
  // SizeAtLimit case shows.
  EXPECT_EQ(UpdateManifest::kMaximumSize, 1073741824);
  EXPECT_STREQ(UpdateError("x").what(), "x");
}

// The message is a view that does not own its text, so it must point to something that outlives
// the case, such as a literal or a constant of UpdateManifest.
struct VerifyCase {
  const char* name;
  std::string data;
  std::string architecture;
  std::string_view message;  // empty: accepted
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of VerifyCase. Without it a failure would print the raw bytes of the struct instead of the case
// name.
void PrintTo(const VerifyCase& c, std::ostream* out) { *out << c.name; }

class UpdateManifestVerifyTest : public ::testing::TestWithParam<VerifyCase> {};

TEST_P(UpdateManifestVerifyTest, ChecksRunInOrder) {
  const auto& c = GetParam();
  EXPECT_EQ(messageOf(c.data, c.architecture), c.message);
}

// The entry sits directly under darwin, with no architectures object. It is accepted for arm64 but
// not for x64, which must have an entry of its own.
const std::string kDarwinOnly = R"({"version":"1.4.0","platforms":{"darwin":{"url":")" + kPackage +
                                R"(","sha512":")" + kSha + R"(","size":10}}})";

// The groups follow the order of the checks: version, entry, location, checksum, size. A case with
// several faults reports the earliest one, so NumericVersion gives the version message although
// its url "x" is no address either. In EmptyArchitectureEntry the empty arm64 object still counts
// as present and blocks the fallback to the valid darwin entry. A size of -1e30 does not fit 64
// bits and is reported as too large despite its sign. The names become test names, so they must be
// unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateManifestVerifyTest,
    ::testing::Values(
        // version
        VerifyCase{"NotJson", "{not json", "arm64", UpdateManifest::kInvalidVersionMessage},
        VerifyCase{"List", R"(["1.2.3"])", "arm64", UpdateManifest::kInvalidVersionMessage},
        VerifyCase{"EmptyObject", "{}", "arm64", UpdateManifest::kInvalidVersionMessage},
        VerifyCase{"EmptyBytes", "", "arm64", UpdateManifest::kInvalidVersionMessage},
        VerifyCase{"TwoPartVersion", manifestWith(entry(kPackage), "1.2"), "arm64",
                   UpdateManifest::kInvalidVersionMessage},
        VerifyCase{"CapitalV", manifestWith(entry(kPackage), "V1.2.3"), "arm64",
                   UpdateManifest::kInvalidVersionMessage},
        VerifyCase{"WordBeforeVersion", manifestWith(entry(kPackage), "release 1.2.3"), "arm64",
                   UpdateManifest::kInvalidVersionMessage},
        VerifyCase{"NonAsciiDigits", manifestWith(entry(kPackage), "\xD9\xA1.2.3"), "arm64",
                   UpdateManifest::kInvalidVersionMessage},
        VerifyCase{"NumericVersion",
                   R"({"version":1.2,"platforms":{"darwin":{"url":"x"}}})", "arm64",
                   UpdateManifest::kInvalidVersionMessage},
        VerifyCase{"PreReleaseVersion", manifestWith(entry(kPackage), "1.2.3-beta.1"), "arm64",
                   ""},
        VerifyCase{"FourPartVersion", manifestWith(entry(kPackage), "v2.0.1.4"), "arm64", ""},
        VerifyCase{"VersionWithWords", manifestWith(entry(kPackage), "1.2.3 final build"),
                   "arm64", ""},
        // choosing the entry
        VerifyCase{"DarwinFallbackOnAppleSilicon", kDarwinOnly, "arm64", ""},
        VerifyCase{"NoDarwinFallbackOnIntel", kDarwinOnly, "x64",
                   UpdateManifest::kMissingFileMessage},
        VerifyCase{"EmptyArchitectureEntry",
                   R"({"version":"1.4.0","platforms":{"darwin":{"url":")" + kPackage +
                       R"(","sha512":")" + kSha + R"(","architectures":{"arm64":{}}}}})",
                   "arm64", UpdateManifest::kMissingFileMessage},
        VerifyCase{"IntelEntry",
                   R"({"version":"1.4.0","platforms":{"darwin":{"architectures":{"x64":)" +
                       entry(kBase + "x64.dmg") + "}}}}",
                   "x64", ""},
        VerifyCase{"OtherArchitectureOnly",
                   R"({"version":"1.4.0","platforms":{"darwin":{"architectures":{"x64":)" +
                       entry(kBase + "x64.dmg") + "}}}}",
                   "arm64", UpdateManifest::kMissingFileMessage},
        VerifyCase{"TopLevelUrlIgnored",
                   R"({"version":"1.4.0","url":")" + kPackage + R"(","sha512":")" + kSha +
                       R"(","platforms":{}})",
                   "arm64", UpdateManifest::kMissingFileMessage},
        VerifyCase{"PlatformsNotObject", R"({"version":"1.4.0","platforms":[1]})", "arm64",
                   UpdateManifest::kMissingFileMessage},
        VerifyCase{"UrlNotText", manifestWith(R"({"url":5,"sha512":")" + kSha + "\"}"), "arm64",
                   UpdateManifest::kMissingFileMessage},
        VerifyCase{"UrlMissing", manifestWith(R"({"sha512":")" + kSha + "\"}"), "arm64",
                   UpdateManifest::kMissingFileMessage},
        VerifyCase{"UrlNotAnAddress", manifestWith(entry("not a url")), "arm64",
                   UpdateManifest::kMissingFileMessage},
        // trust
        VerifyCase{"PlainHttp",
                   manifestWith(entry("http://updates.corvane.test/corvane-school/desktop/a.dmg")),
                   "arm64", UpdateManifest::kUntrustedLocationMessage},
        VerifyCase{"UpperCaseScheme",
                   manifestWith(entry("HTTPS://updates.corvane.test/corvane-school/desktop/a.dmg")),
                   "arm64", UpdateManifest::kUntrustedLocationMessage},
        VerifyCase{"OtherHost",
                   manifestWith(entry("https://evil.test/corvane-school/desktop/a.dmg")), "arm64",
                   UpdateManifest::kUntrustedLocationMessage},
        VerifyCase{"HostWithSuffix",
                   manifestWith(entry(
                       "https://updates.corvane.test.evil.test/corvane-school/desktop/a.dmg")),
                   "arm64", UpdateManifest::kUntrustedLocationMessage},
        VerifyCase{"UserInfoTrick",
                   manifestWith(entry("https://updates.corvane.test@evil.test/corvane-school/"
                                      "desktop/a.dmg")),
                   "arm64", UpdateManifest::kUntrustedLocationMessage},
        VerifyCase{"OutsideTrustedFolder",
                   manifestWith(entry("https://updates.corvane.test/other/desktop/a.dmg")),
                   "arm64", UpdateManifest::kUntrustedLocationMessage},
        VerifyCase{"DotDotInPath", manifestWith(entry(kBase + "../../other/a.dmg")), "arm64",
                   UpdateManifest::kUntrustedLocationMessage},
        VerifyCase{"EncodedDotDot", manifestWith(entry(kBase + "%2e%2E/other/a.dmg")), "arm64",
                   UpdateManifest::kUntrustedLocationMessage},
        VerifyCase{"DotDotInQueryIsFine", manifestWith(entry(kPackage + "?v=..")), "arm64", ""},
        // checksum
        VerifyCase{"ChecksumTooShort", manifestWith(entry(kPackage, std::string(127, 'a'))),
                   "arm64", UpdateManifest::kInvalidChecksumMessage},
        VerifyCase{"ChecksumNotHex",
                   manifestWith(entry(kPackage, std::string(127, 'a') + "g")), "arm64",
                   UpdateManifest::kInvalidChecksumMessage},
        VerifyCase{"ChecksumMissing", manifestWith(R"({"url":")" + kPackage + "\"}"), "arm64",
                   UpdateManifest::kInvalidChecksumMessage},
        VerifyCase{"ChecksumNotText",
                   manifestWith(R"({"url":")" + kPackage + R"(","sha512":12})"), "arm64",
                   UpdateManifest::kInvalidChecksumMessage},
        // size
        VerifyCase{"SizeAtLimit", manifestWith(entry(kPackage, kSha, R"(,"size":1073741824)")),
                   "arm64", ""},
        VerifyCase{"SizeOverLimit", manifestWith(entry(kPackage, kSha, R"(,"size":1073741825)")),
                   "arm64", UpdateManifest::kTooLargeMessage},
        VerifyCase{"SizeBeyond64Bits", manifestWith(entry(kPackage, kSha, R"(,"size":1e30)")),
                   "arm64", UpdateManifest::kTooLargeMessage},
        VerifyCase{"SizeFarBelow64Bits", manifestWith(entry(kPackage, kSha, R"(,"size":-1e30)")),
                   "arm64", UpdateManifest::kTooLargeMessage},
        VerifyCase{"SizeAsTextIgnored", manifestWith(entry(kPackage, kSha, R"(,"size":"9e99")")),
                   "arm64", ""}),
    [](const ::testing::TestParamInfo<VerifyCase>& param) { return std::string(param.param.name); });

TEST(UpdateManifestTest, SizeIsOptionalAndKeptWhenNegativeOrFractional) {
  struct Case {
    const char* name;
    std::string extra;
    std::optional<std::int64_t> size;
  };
  // Truncation comes before the limit check: 1073741824.9 becomes 1073741824, which is exactly the
  // limit and passes. A size given as text counts as absent, not as an error, while zero and -5
  // are kept as they are.
  const Case cases[] = {
      {"missing", "", std::nullopt},
      {"text", R"(,"size":"12")", std::nullopt},
      {"negative", R"(,"size":-5)", -5},
      {"fraction truncated", R"(,"size":1073741824.9)", 1073741824},
      {"zero", R"(,"size":0)", 0},
  };
  for (const auto& c : cases) {
    const auto manifest =
        UpdateManifest::verify(manifestWith(entry(kPackage, kSha, c.extra)), kBase, "arm64");
    EXPECT_EQ(manifest.size(), c.size) << c.name;
  }
}

TEST(UpdateManifestTest, ReleaseDateOnlyWhenText) {
  // manifestWith always writes the date as text, so this manifest is built by hand to hold a
  // number. The wrong type leaves the date empty and does not refuse the manifest.
  const std::string data = R"({"version":"1.4.0","releaseDate":20240501,"platforms":{"darwin":{)"
                           R"("architectures":{"arm64":)" +
                           entry(kPackage) + "}}}}";
  EXPECT_EQ(UpdateManifest::verify(data, kBase, "arm64").releaseDate(), std::nullopt);
}

TEST(UpdateManifestTest, BaseWithoutFinalSlashDoesNotTrustLookalikeHosts) {
  // This base is a literal prefix of the lookalike address below, so a plain prefix comparison
  // would accept the other host.
  const std::string base = "https://updates.corvane.test";
  const std::string data = manifestWith(entry("https://updates.corvane.test.evil.test/a.dmg"));
  try {
    UpdateManifest::verify(data, base, "arm64");
    FAIL() << "lookalike host trusted";
  } catch (const UpdateError& error) {
    EXPECT_EQ(error.message(), UpdateManifest::kUntrustedLocationMessage);
  }
}

TEST(UpdateManifestTest, BaseWithoutFinalSlashTrustsNothing) {
  const std::string base = "https://updates.corvane.test/corvane-school/desktop";
  // The first url really lies in the base folder and the second only shares its leading
  // characters. Both are refused, so a caller has to pass the base with its final slash to get any
  // package accepted.
  for (const std::string& url : {base + "/Corvane-1.4.0-arm64.dmg", base + "-evil/x.dmg"}) {
    try {
      UpdateManifest::verify(manifestWith(entry(url)), base, "arm64");
      // ADD_FAILURE lets the loop go on to the next url, where FAIL would return from the test.
      ADD_FAILURE() << url << " trusted under a base without its final slash";
    } catch (const UpdateError& error) {
      EXPECT_EQ(error.message(), UpdateManifest::kUntrustedLocationMessage);
    }
  }
}

TEST(UpdateManifestTest, DotSegmentsAreRefusedHoweverTheyAreEncoded) {
  struct Case {
    std::string path;
    bool trusted;
  };
  // Dots inside a name, as in v1.4, are fine; only a segment that amounts to . or .. is refused.
  // Encoding may be mixed or doubled: %252e decodes to %2e and that to a dot, so looking at a
  // single decoding would miss it. The row a/%252e shows that a lone dot segment is refused too.
  const Case cases[] = {
      {"Corvane-1.4.0-arm64.dmg", true},
      {"v1.4/Corvane.dmg", true},
      {"../other/x.dmg", false},
      {"%2e%2e/other/x.dmg", false},
      {"%2E./other/x.dmg", false},
      {"%252e%252e/other/x.dmg", false},
      {"%252E%252E/other/x.dmg", false},
      {"a/%252e/x.dmg", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(messageOf(manifestWith(entry(kBase + c.path))),
              c.trusted ? "" : std::string(UpdateManifest::kUntrustedLocationMessage))
        << c.path;
  }
}

TEST(UpdateManifestTest, PackageIsCheckedAgainstItsChecksumAndSize) {
  // The process id in the name keeps test programs that run at the same time out of each other's
  // folder.
  const auto folder = std::filesystem::temp_directory_path() /
                      ("corvane-update-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto package = folder / "package.dmg";
  // The stream is a temporary, destroyed at the end of this statement, so the three bytes are
  // flushed and the file is closed before anything reads it.
  std::ofstream(package, std::ios::binary) << "abc";
  // SHA-512 of "abc".
  const std::string abc =
      "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3fee"
      "bbd454d4423643ce80e2a9ac94fa54ca49f";
  // verify checks only the form of the checksum and never opens the package. A well-formed but
  // wrong digest therefore gets through here and is left for verifyPackage to find.
  auto verified = [&](const std::string& sha, const std::string& extra) {
    return UpdateManifest::verify(manifestWith(entry(kPackage, sha, extra)), kBase, "arm64");
  };
  // An empty text stands for success, which lets the checks below compare results in one line
  // each.
  auto outcome = [&](const UpdateManifest& manifest, const std::filesystem::path& file) {
    try {
      manifest.verifyPackage(file);
      return std::string();
    } catch (const UpdateError& error) {
      return error.message();
    }
  };
  const std::string mismatch(UpdateManifest::kPackageChecksumMismatchMessage);
  // The file holds 3 bytes, so a stated size of 3 passes and 4 fails even with the right checksum.
  // When no size is given, the checksum alone decides. A missing file gives the same mismatch
  // message, not an error of its own.
  EXPECT_EQ(outcome(verified(abc, R"(,"size":3)"), package), "");
  EXPECT_EQ(outcome(verified(abc, ""), package), "");
  EXPECT_EQ(outcome(verified(kSha, ""), package), mismatch);
  EXPECT_EQ(outcome(verified(abc, R"(,"size":4)"), package), mismatch);
  EXPECT_EQ(outcome(verified(abc, ""), folder / "missing.dmg"), mismatch);
  // The checks above are non-fatal, so this cleanup still runs after one of them fails.
  std::filesystem::remove_all(folder);
}

TEST(UpdateManifestCompareTest, OrdersVersions) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  // Missing parts count as zero, so 1.2 equals 1.2.0, and numbers compare by value, so beta.10
  // follows beta.9. A pre-release sorts before its release, a numeric label before a word, and
  // text after + is ignored. Parts that are no number or too big for 64 bits count as 0, while an
  // empty part is dropped: 1..2 equals 1.2. Surrounding blanks and a capital V are accepted here,
  // although verify refuses the capital V.
  const Case cases[] = {
      {"1.2", "1.2.0", 0},
      {"v1.10.0", "1.9.9", 1},
      {"1.2.3", "1.2.3-beta", 1},
      {"1.2.3-beta.2", "1.2.3-beta.1", 1},
      {"1.2.3-alpha", "1.2.3-alpha.1", -1},
      {"1.2.3+build.7", "1.2.3", 0},
      {"1.2.3-1", "1.2.3-alpha", -1},
      {"1.2.3-beta.10", "1.2.3-beta.9", 1},
      {"1.2.3-alpha", "1.2.3-beta", -1},
      {"  V2.0.0\t", "2.0.0", 0},
      {"2.0.0", "10.0.0", -1},
      {"99999999999999999999.0.0", "0.0.0", 0},
      {"1.x.0", "1.0.0", 0},
      {"1..2", "1.2", 0},
      {"1.2.3-rc.1+exp", "1.2.3-rc.1", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpdateManifest::compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
    // Swapping the arguments must flip the sign, and equal versions must give 0 both ways; a sort
    // that relies on this comparison needs that symmetry.
    EXPECT_EQ(UpdateManifest::compareVersions(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
  }
}

}  // namespace
}  // namespace corvane::core
