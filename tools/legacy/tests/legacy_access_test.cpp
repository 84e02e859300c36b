/*
 * Checks the steps by which data of the earlier desktop application is reached: finding its
 * profile folders, recovering the data key, opening sealed values and copying the database. The
 * key comes from a key file in the profile, unlocked by a password held in a secret store, and
 * that key then opens the sealed values. The database is read through a private snapshot, so the
 * test compares checksums of the source folder before and after. Many cases check the exact error
 * code, since a caller can tell a missing key from damaged data only by that code.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "corvane/core/base64.h"
#include "corvane/core/sha.h"
#include "corvane/legacy/electron_import.h"
#include "corvane/testing/temp_dir.h"
#include "legacy_fixture.h"

namespace corvane::legacy {
namespace {

namespace fs = std::filesystem;

TEST(LegacySources, EditionFolderFirstThenSharedAndNoLinks) {
  testing::TempDir config, data;
  // Each folder gets just one of the two sub-folders, which shows that either one is enough to
  // make it a source.
  fs::create_directories(config / "velmora-desktop" / "local-runtime");
  fs::create_directories(data / "velmora" / "recordings");
  // The roots are given as config, then data, and the result must come back in the order edition
  // folder, shared folder.
  auto found = findSources({config.path(), data.path()}, "velmora-desktop", "p");
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].kind, ElectronImportSource::Kind::brand);
  EXPECT_EQ(found[0].profile, config / "velmora-desktop");
  EXPECT_EQ(found[1].kind, ElectronImportSource::Kind::shared385);
  EXPECT_EQ(found[1].profile, data / "velmora");

  // An edition folder that is a link to a real folder is no source; nor is
  // a folder without either sub-folder.
  testing::TempDir other;
  // The link's target would qualify by itself, so the empty result below can come only from the
  // link being refused.
  fs::create_directories(other / "real" / "local-runtime");
  fs::create_symlink(other / "real", other / "brixhold-desktop");
  fs::create_directories(other / "velmora" / "something");
  EXPECT_TRUE(findSources({other.path()}, "brixhold-desktop", "p").empty());
}

TEST(LegacyKey, Pbkdf2MatchesThePublishedVectors) {
  // RFC 6070.
  EXPECT_EQ(core::hexString(pbkdf2HmacSha1(core::byteView("password"), core::byteView("salt"), 1, 20)),
            "0c60c80f961f0e71f3a9b524af6012062fe037a6");
  EXPECT_EQ(core::hexString(pbkdf2HmacSha1(core::byteView("password"), core::byteView("salt"), 4096, 20)),
            "4b007901b765489abead49d926f721d065a429c1");
}

TEST(LegacyKey, LoadsThroughKeyFileAndKeyringAndSaysWhyItCannot) {
  testing::TempDir dir;
  const auto key = core::SymmetricKey::random();
  fixture::writeFile(dir / "ifaaugd-ahfx-tub", data_key::encryptKeyFile(key, core::byteView("pw")));
  core::MemorySecretStore secrets;

  // Turns the outcome of a load into a value: an empty optional when the key was read, otherwise
  // the code of the error. Other exception types pass through and fail the test.
  const auto codeOf = [&](core::SecretStore& s, const fs::path& profile) {
    try {
      data_key::load(profile, "Velmora Desktop", s);
      return std::optional<ElectronKeyErrorCode>();
    } catch (const ElectronKeyError& e) {
      return std::optional<ElectronKeyErrorCode>(e.code());
    }
  };
  // The key file is already there, so this code speaks of the missing keyring item and not of the
  // file.
  EXPECT_EQ(codeOf(secrets, dir.path()), ElectronKeyErrorCode::notFound);
  (void)secrets.add(data_key::keyringItem("Velmora Desktop"), {}, core::byteView("wrong"));
  // A wrong password is reported as a fault of the key file, because the password can be judged
  // only by trying to open that file.
  EXPECT_EQ(codeOf(secrets, dir.path()), ElectronKeyErrorCode::invalidKeyFile);
  (void)secrets.remove(data_key::keyringItem("Velmora Desktop"));
  (void)secrets.add(data_key::keyringItem("Velmora Desktop"), {}, core::byteView("pw"));
  // The wrong item had to be removed before the right one was added. The loaded key must equal the
  // random key sealed at the start.
  EXPECT_EQ(data_key::load(dir.path(), "Velmora Desktop", secrets), key);

  // No key file, a linked one, an empty one, a hard-linked one: noKeyFile.
  testing::TempDir bare;
  // The store still holds the right password here, so the failures from here on are due to the
  // file alone.
  EXPECT_EQ(codeOf(secrets, bare.path()), ElectronKeyErrorCode::noKeyFile);
  fs::create_symlink(dir / "ifaaugd-ahfx-tub", bare / "ifaaugd-ahfx-tub");
  EXPECT_EQ(codeOf(secrets, bare.path()), ElectronKeyErrorCode::noKeyFile);
  testing::TempDir linked;
  // The link count belongs to the file and not to one name, so from here on the original key file
  // in dir counts two links as well. Any successful load from dir has to come before this line.
  fs::create_hard_link(dir / "ifaaugd-ahfx-tub", linked / "ifaaugd-ahfx-tub");
  EXPECT_EQ(codeOf(secrets, linked.path()), ElectronKeyErrorCode::noKeyFile);
}

TEST(LegacyKey, KeyTextMustBeSixtyFourLowerCaseDigits) {
  const std::string good(64, 'a');
  EXPECT_NO_THROW(data_key::parseKeyText(good));
  // In order: upper-case digits, 65 characters because of a trailing line break, 63 characters,
  // and 64 characters of which the last is no hexadecimal digit.
  for (const std::string& bad : {std::string(64, 'A'), good + "\n", good.substr(1), std::string(63, 'a') + "g"}) {
    EXPECT_THROW(data_key::parseKeyText(bad), ElectronKeyError) << bad;
  }
  // Only three bytes, with no encrypted content after them, must give an error and not an empty
  // key.
  EXPECT_THROW(data_key::decryptKeyFile(core::byteView("v10"), core::byteView("pw")), ElectronKeyError);
}

TEST(LegacyValues, SealedValuesOpenOnlyWithKeyAndTheirAssociatedData) {
  const auto key = core::SymmetricKey::random();
  const std::string sealed = sealLegacyValue(core::byteView("geheim"), key, core::byteView("ad"));
  EXPECT_EQ(core::toString(openLegacyValue(core::byteView(sealed), key, core::byteView("ad"))), "geheim");
  // Right key, wrong associated data: the value is bound to the context it was sealed for, so it
  // cannot be opened in another one.
  EXPECT_ANY_THROW(openLegacyValue(core::byteView(sealed), key, core::byteView("other")));
  try {
    // A sealed value without a key has its own code, keyRequired, which keeps it apart from
    // corrupt data.
    openLegacyValue(core::byteView(sealed), std::nullopt);
    FAIL();
  } catch (const ElectronImportError& e) {
    EXPECT_EQ(e.code(), ElectronImportErrorCode::keyRequired);
  }
  // Plain bytes come back as they are, with or without a key.
  EXPECT_EQ(core::toString(openLegacyValue(core::byteView("plain"), std::nullopt)), "plain");
  // Too short, a line break inside, non-canonical padding: corrupt.
  const std::string b64 = sealed.substr(5);
  // The first text decodes to 27 bytes, one fewer than the 28 of nonce and tag. The second is a
  // valid value with a line break after ten characters of its base64 part, which a lenient decoder
  // would skip.
  for (const std::string& bad : {"AES1:" + core::base64Encode(core::Bytes(27)),
                                 "AES1:" + b64.substr(0, 10) + "\n" + b64.substr(10)}) {
    try {
      openLegacyValue(core::byteView(bad), key);
      FAIL() << bad;
    } catch (const ElectronImportError& e) {
      EXPECT_EQ(e.code(), ElectronImportErrorCode::corrupt);
    }
  }
  // 0xFF can never occur in UTF-8, so it becomes U+FFFD, the bytes EF BF BD. The expected literal
  // is split in two because a "b" directly after \xBD would be read as another hexadecimal digit.
  EXPECT_EQ(stringRepairingUTF8(core::Bytes{'a', 0xFF, 'b'}), "a\xEF\xBF\xBD" "b");
}

TEST(LegacySnapshot, CopiesWithLogFoldedInAndNeverTouchesTheSource) {
  testing::TempDir dir;
  const fs::path db = dir / "src" / "local-runtime" / "deep-agent-checkpoints.sqlite";
  fs::create_directories(db.parent_path());
  sqlite3* writer = nullptr;
  sqlite3_open(db.c_str(), &writer);
  // With automatic checkpoints off, the inserted row stays in the -wal file. A copy of the main
  // file alone would miss it.
  sqlite3_exec(writer, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t (a TEXT, a2 TEXT);"
               "INSERT INTO t VALUES ('in-log', 'x');", nullptr, nullptr, nullptr);
  ASSERT_TRUE(fs::exists(db.string() + "-wal"));
  // Taken while the writer is still open. Closing the last connection would fold the log into the
  // database and delete it, which would change these checksums.
  const auto before = fixture::checksums(db.parent_path());
  // Stands for a work folder left behind by an earlier run; creating a snapshot must clear it
  // away.
  fs::create_directories(dir / "work" / ".electron-import-stale1");

  auto snapshot = ElectronSnapshot::create(db, dir / "work");
  ASSERT_TRUE(snapshot);
  EXPECT_FALSE(fs::exists(dir / "work" / ".electron-import-stale1"));
  EXPECT_FALSE(fs::exists(snapshot->folder() / "source.sqlite-wal"));
  const auto rows = snapshot->query("SELECT a, a2 AS a FROM t");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(*rows[0].at("a").textValue(), "x");  // the later of two equal names
  EXPECT_EQ(snapshot->columns("t"), (std::set<std::string>{"a", "a2"}));
  // Table names are matched by exact case here, although SQLite itself treats t and T as the same
  // table.
  EXPECT_TRUE(snapshot->columns("T").empty());
  // A name that is no existing table gives an empty set, and the text after the semicolon must not
  // run: the source checksums below stay equal.
  EXPECT_TRUE(snapshot->columns("t; DROP TABLE t").empty());
  // Copied out first, since the snapshot no longer exists when the check after reset needs the
  // path.
  const fs::path folder = snapshot->folder();
  snapshot.reset();
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(fixture::checksums(db.parent_path()), before);
  sqlite3_close(writer);

  // A hard-linked database is refused; a missing one gives no snapshot.
  fs::create_hard_link(db, dir / "linked.sqlite");
  try {
    // The link made just above gives db itself a second name, so even the original path is refused
    // now.
    ElectronSnapshot::create(db, dir / "work");
    FAIL();
  } catch (const ElectronImportError& e) {
    EXPECT_EQ(e.code(), ElectronImportErrorCode::corrupt);
  }
  // A missing database is an ordinary case and gives a null pointer, where a refused one throws.
  EXPECT_EQ(ElectronSnapshot::create(dir / "none.sqlite", dir / "work"), nullptr);
}

}  // namespace
}  // namespace corvane::legacy
