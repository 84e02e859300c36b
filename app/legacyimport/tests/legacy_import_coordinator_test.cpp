// The coordinator over a real runtime store and a synthetic earlier data
// folder, without a window: silent imports, the refused keyring, the stored
// answer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QSignalSpy>
#include <QTest>

#include "corvane/testing/temp_dir.h"
#include "legacy_fixture.h"
#include "legacyimport/legacy_import_coordinator.h"

namespace corvane::legacyimport {
namespace {

namespace fs = std::filesystem;

// A keyring that refuses every read, as when the user cancels its prompt.
class RefusingKeyring final : public core::SecretStore {
 public:
  // The status decides the message: this refusal must end in NATIVE.IMPORT.DENIED, while a
  // readable but wrong password ends in NATIVE.IMPORT.FAILED.
  core::SecretLookup copyData(const core::SecretItemId&) override { return {-128, "cancelled"}; }
  core::SecretResult add(const core::SecretItemId&, const core::SecretItemAttributes&, core::ByteView) override {
    return {-128, "cancelled"};
  }
  core::SecretResult remove(const core::SecretItemId&) override { return {-128, "cancelled"}; }
  core::FileLock lockForCreate() override { return {}; }
  std::string description() const override { return "refusing"; }
};

// The store is built from `data`, so that key must stay declared above it. The callbacks made by
// services() capture `this`, so a test declares its Fixture before the coordinator, which is then
// destroyed first.
struct Fixture {
  corvane::testing::TempDir dir;
  core::SymmetricKey earlier = core::SymmetricKey::random();
  core::SymmetricKey data = core::SymmetricKey::random();
  agent::RuntimeStore store{dir / "runtime", core::DataProtection(data)};
  std::vector<std::string> notices;
  int reloads = 0;

  LegacyImportCoordinator::Services services(const agent::AccountScope& scope, core::SecretStore* keyring) {
    fs::create_directories(dir / "work");
    // The null keyring keeps the earlier application's item out of any keyring; a test that wants
    // one adds it itself.
    legacy::fixture::writeEarlierData(dir / "config" / "velmora-desktop", scope, earlier, nullptr,
                                      (dir / "work").string());
    LegacyImportCoordinator::Services s;
    s.store = [this] { return &store; };
    s.dataKey = [this] { return std::optional<core::SymmetricKey>(data); };
    s.keyring = [keyring] { return keyring; };
    s.recordingsDirectory = dir / "recordings";
    s.baseFolders = {dir / "config"};
    s.brandFolder = "velmora-desktop";
    s.projectId = legacy::fixture::kProjectId;
    s.appName = legacy::fixture::kAppName;
    s.scope = scope;
    s.reload = [this] { ++reloads; };
    s.notice = [this](const std::string& text) { notices.push_back(text); };
    // Returns the key in place of a translation, so the tests compare message keys and do not
    // depend on a language.
    s.texts = [](std::string_view key, const foundation::TextParams&) { return std::string(key); };
    return s;
  }
};

TEST(LegacyImportCoordinator, ARefusedKeyringImportsNothingAndSaysSo) {
  Fixture f;
  RefusingKeyring keyring;
  // Each test has its own uid, because an account is probed once per process: with a reused one,
  // start() would do nothing and the wait for "asking" would time out.
  const agent::AccountScope scope{"refused-user", "lokaal", "production"};
  LegacyImportCoordinator coordinator(f.services(scope, &keyring));
  coordinator.start();
  // The probe answers from the worker through the GUI thread's event loop, which qWaitFor keeps
  // running; a plain sleep here would never see the phase change.
  ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator.phase() == "asking"; }, 10000));
  coordinator.transfer();
  // Needs no wait: transfer() has to set the phase before it returns.
  EXPECT_EQ(coordinator.phase(), "working");
  coordinator.notNow();  // ignored while the transfer runs
  ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator.phase() == "failed"; }, 10000));
  EXPECT_EQ(coordinator.message(), "NATIVE.IMPORT.DENIED");
  EXPECT_EQ(*f.store.db().queryOne("SELECT COUNT(*) AS n FROM threads")->integer("n"), 0);
  EXPECT_FALSE(fs::exists(f.dir / "recordings" / "rec-00001"));
  EXPECT_EQ(f.reloads, 0);
  coordinator.close();
  EXPECT_EQ(coordinator.phase(), "idle");
  // Read back from the store by a separate importer, which needs no keys for this. A value here
  // would mean that close() left the answer behind.
  EXPECT_EQ(legacy::ElectronImporter(f.store, std::nullopt, std::nullopt).choice(scope), std::nullopt);
}

TEST(LegacyImportCoordinator, AWrongKeyringPasswordImportsNothingAndSaysSo) {
  Fixture f;
  core::MemorySecretStore keyring;
  (void)keyring.add(legacy::data_key::keyringItem(legacy::fixture::kAppName), {}, core::byteView("not the password"));
  const agent::AccountScope scope{"wrong-key-user", "lokaal", "production"};
  LegacyImportCoordinator coordinator(f.services(scope, &keyring));
  coordinator.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator.phase() == "asking"; }, 10000));
  coordinator.transfer();
  ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator.phase() == "failed"; }, 10000));
  EXPECT_EQ(coordinator.message(), "NATIVE.IMPORT.FAILED");
  // Looks at several kinds of data, so that an import that stopped halfway would show; the
  // streamed table name tells which one was filled.
  for (const char* table : {"threads", "local_chats", "projects", "chat_goals", "command_rules"}) {
    EXPECT_EQ(*f.store.db().queryOne(std::string("SELECT COUNT(*) AS n FROM ") + table)->integer("n"), 0) << table;
  }
  EXPECT_FALSE(fs::exists(f.dir / "recordings"));
}

TEST(LegacyImportCoordinator, NeverIsStoredForTheAccount) {
  Fixture f;
  core::MemorySecretStore keyring;
  const agent::AccountScope scope{"never-user", "lokaal", "production"};
  LegacyImportCoordinator coordinator(f.services(scope, &keyring));
  coordinator.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator.phase() == "asking"; }, 10000));
  coordinator.never();
  EXPECT_EQ(coordinator.phase(), "idle");
  // Read without waiting, so never() must have written the answer to the store, not just kept it
  // in the coordinator, by the time it returns.
  EXPECT_EQ(legacy::ElectronImporter(f.store, std::nullopt, std::nullopt).choice(scope), "never");
  // The same account is probed once per process.
  coordinator.start();
  // Gives a probe started by mistake time to report; without the pause the check for "idle" would
  // pass before the worker could answer.
  QTest::qWait(100);
  EXPECT_EQ(coordinator.phase(), "idle");
}

TEST(LegacyImportCoordinator, ASourceWithoutKeyFileIsImportedSilently) {
  Fixture f;
  core::MemorySecretStore keyring;
  const agent::AccountScope scope{"silent-user", "lokaal", "production"};
  auto services = f.services(scope, &keyring);
  // Must come after services(), which writes the folder, and before start(), which probes it. With
  // this file gone the source needs no key.
  fs::remove(f.dir / "config" / "velmora-desktop" / "ifaaugd-ahfx-tub");
  LegacyImportCoordinator coordinator(std::move(services));
  // Connected before start(), so even a phase that came and went between two checks would be
  // counted.
  QSignalSpy phases(&coordinator, &LegacyImportCoordinator::phaseChanged);
  coordinator.start();
  // Waits for the result and not for a phase, since a silent import stays "idle" from beginning to
  // end.
  ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator.lastResult().has_value(); }, 10000));
  EXPECT_EQ(phases.count(), 0);  // no question
  EXPECT_EQ(coordinator.lastResult()->threads, 2);  // their plain checkpoints
  // Checked with no further wait, so the reload and the notice have to happen in the same
  // GUI-thread step that stores the result.
  EXPECT_EQ(f.reloads, 1);
  ASSERT_EQ(f.notices.size(), 1u);
  EXPECT_EQ(f.notices[0], "DESKTOP_PREMIUM.LEGACY_IMPORTED");
}

TEST(LegacyImportCoordinator, OfferedAgainItAsksDespiteNeverAndSaysWhenNothingIsLeft) {
  Fixture f;
  core::MemorySecretStore keyring;
  const agent::AccountScope scope{"offer-user", "lokaal", "production"};
  auto services = f.services(scope, &keyring);
  // Stands in for the keyring's key, which is why the transfer can succeed although `keyring` is
  // empty.
  services.fixtureKey = f.earlier;
  LegacyImportCoordinator coordinator(std::move(services));
  coordinator.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator.phase() == "asking"; }, 10000));
  coordinator.never();
  // Has to get past two barriers: the stored "never" and the rule that start() probes an account
  // once per process.
  coordinator.offer();
  ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator.phase() == "asking"; }, 10000));
  coordinator.transfer();
  // "idle" cannot be a leftover from before the transfer, because transfer() has already moved the
  // phase to "working".
  ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator.phase() == "idle"; }, 10000));
  ASSERT_TRUE(coordinator.lastResult().has_value());
  EXPECT_EQ(coordinator.lastResult()->recordings, 2);
  EXPECT_EQ(coordinator.lastResult()->skipped, 0);
  // The source now counts as imported, so this offer finds nothing; that is reported through the
  // "failed" phase with its own message.
  coordinator.offer();
  ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator.phase() == "failed"; }, 10000));
  EXPECT_EQ(coordinator.message(), "NATIVE.IMPORT.NOTHING");
}


// An earlier folder whose only database is a sparse 3 GB file of nothing:
// the start looks once, copies no 3 GB, and records that it looked, so the
// next start does not copy it again.
TEST(LegacyImportCoordinator, AStartThatFindsNothingRecordsThatItLooked) {
  Fixture f;
  const agent::AccountScope scope{"sparse-user", "lokaal", "production"};
  // services() also writes a full earlier folder under "config"; replacing baseFolders below keeps
  // the coordinator from finding it. The null keyring is enough, as no question is expected.
  LegacyImportCoordinator::Services services = f.services(scope, nullptr);
  const fs::path profile = f.dir / "sparse" / "velmora-desktop";
  const fs::path database = profile / "local-runtime" / "deep-agent-checkpoints.sqlite";
  fs::create_directories(database.parent_path());
  {
    const int fd = ::open(database.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // 3ull << 30 is 3 × 1,073,741,824 = 3,221,225,472 bytes, too large for a 32-bit int, hence the
    // ull. Growing the file this way writes no data; the hole reads as zeros.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(3ull << 30)), 0);
    ::close(fd);
  }
  services.baseFolders = {f.dir / "sparse"};
  // Describes the source as the coordinator should find it, with the same profile folder, kind and
  // project id, so that both look up the same record.
  const legacy::ElectronImportSource source{profile, legacy::ElectronImportSource::Kind::brand,
                                            legacy::fixture::kProjectId};
  legacy::ElectronImporter importer(f.store, std::nullopt, std::nullopt);
  // Proves that the record awaited below comes from this start.
  ASSERT_FALSE(importer.checkedEmpty(source, scope));
  LegacyImportCoordinator coordinator(std::move(services));
  coordinator.start();
  // Polls the store, because a look that finds nothing changes no phase and gives no notice to
  // wait for.
  ASSERT_TRUE(QTest::qWaitFor([&] { return importer.checkedEmpty(source, scope); }, 20000));
  EXPECT_EQ(coordinator.phase(), "idle");
  // Having looked and having imported are separate records; an empty look must not pass for an
  // import.
  EXPECT_FALSE(importer.hasImported(source, scope));
  EXPECT_TRUE(f.notices.empty());
}

}  // namespace
}  // namespace corvane::legacyimport
