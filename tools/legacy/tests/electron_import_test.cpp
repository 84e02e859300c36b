/*
 * Tests the import of an earlier Electron profile into the runtime store and the recordings
 * folder, along with the checkpoint decoder and the database snapshot it rests on. Tests build a
 * throwaway profile on disk, run the importer against a store, and read the outcome back through
 * the stores and readers that serve imported data, or by counting rows. Table-driven cases cover
 * which rows, manifests and state forms are taken. The last groups kill an import midway in a
 * child process, copy sparse databases, refuse a copy for lack of space, and check that an empty
 * probe is remembered until the files change.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <thread>

#include "corvane/agent/runner/goals.h"
#include "corvane/commands/command_settings_store.h"
#include "corvane/legacy/electron_import.h"
#include "corvane/recordings/encrypted_audio.h"
#include "corvane/testing/temp_dir.h"
#include "legacy_fixture.h"

namespace corvane::legacy {
namespace {

namespace fs = std::filesystem;
using core::JSONValue;

// The shared profile is written for this scope and imported under it. Tests that build their own
// profile declare a local scope instead, whose values must agree with the rows or manifests they
// write.
const agent::AccountScope kScope{"user-1", "school-a", "production"};

// Gives a repeatable key of 32 equal bytes. The result of fromBytes is dereferenced unchecked, so
// the length must stay one that it accepts. Different fill values give different keys, which is
// what lets a test tell data sealed under one from data sealed under another.
core::SymmetricKey fixedKey(std::uint8_t fill) {
  core::Bytes bytes(32, fill);
  return *core::SymmetricKey::fromBytes(bytes);
}

// One complete, isolated setting per instance: an earlier profile already written to disk, plus
// paths for the new store, which does not exist until open() is called. The member order matters,
// because the paths are built from dir and so dir must be initialised first; it is also destroyed
// last.
struct ImportSetup {
  testing::TempDir dir;
  // The two keys differ on purpose. The earlier profile is sealed with the first and the new data
  // with the second, so a value copied across without being opened and sealed again would fail to
  // read under dataKey.
  core::SymmetricKey earlierKey = fixedKey(7);
  core::SymmetricKey dataKey = fixedKey(9);
  fs::path profile = dir / "config" / "velmora-desktop";
  fs::path runtime = dir / "data" / "runtime";
  fs::path recordings = dir / "data" / "recordings";
  fs::path folder = dir / "work";
  fixture::Counts expected;

  // The folder is created before the earlier data is written because its path is stored in that
  // data; the command settings are later looked up by the same string.
  ImportSetup() {
    fs::create_directories(folder);
    expected = fixture::writeEarlierData(profile, kScope, earlierKey, nullptr, folder.string());
  }
  ElectronImportSource source() const {
    return ElectronImportSource{profile, ElectronImportSource::Kind::brand, fixture::kProjectId};
  }
  // Each call opens the same runtime folder anew and hands ownership to the caller. The kill test
  // depends on this: the child process and the parent each open a store of their own over one
  // folder.
  std::unique_ptr<agent::RuntimeStore> open() const {
    return std::make_unique<agent::RuntimeStore>(runtime, core::DataProtection(dataKey));
  }
};

// The table name is joined into the SQL because a name cannot be bound as a parameter, so pass
// only literals from the tests. COUNT(*) yields a row even for an empty table, but a missing table
// is not handled here.
std::int64_t count(agent::RuntimeStore& store, const std::string& table) {
  return *store.db().queryOne("SELECT COUNT(*) AS n FROM " + table)->integer("n");
}

TEST(ElectronImport, EveryKindLandsInTheRuntimeStoreAndTheRecordingsFolder) {
  ImportSetup s;
  auto store = s.open();
  ElectronImporter importer(*store, s.recordings, s.dataKey);
  // Probing comes before the run, so the figures describe the earlier files while the store is
  // still empty.
  const auto probe = importer.probe(s.source(), kScope);
  EXPECT_EQ(probe, (ElectronImportProbe{2, 1, 1, 2, true}));

  const auto result = importer.run(s.source(), kScope, s.earlierKey);
  EXPECT_EQ(result.threads, 2);
  EXPECT_EQ(result.checkpoints, 4);
  EXPECT_EQ(result.offlineChats, 1);
  EXPECT_EQ(result.offlineMessages, 2);
  EXPECT_EQ(result.projects, 1);
  EXPECT_EQ(result.goals, 1);
  EXPECT_EQ(result.commandSettings, 1);
  EXPECT_EQ(result.commandRules, 2);
  EXPECT_EQ(result.fileChanges, 2);
  EXPECT_EQ(result.recordings, 2);
  EXPECT_EQ(result.chats, 3);  // chat-1, chat-2, offline-abc
  EXPECT_EQ(result.skipped, 0);

  // The agent reads the imported thread as its own: the latest checkpoint
  // is the sealed one, decoded, with its parent.
  const std::string thread = kScope.threadID("chat-1");
  // Without a checkpoint id the store picks the latest of the thread, here cp-2; the lookup with
  // an id further down fetches cp-1.
  const auto latest = store->checkpoint(thread);
  ASSERT_TRUE(latest);
  EXPECT_EQ(latest->id, "cp-2");
  EXPECT_EQ(latest->parentID, "cp-1");
  ASSERT_EQ(latest->state.messages.size(), 2u);
  EXPECT_EQ(latest->state.messages[0].id, "m-1");
  EXPECT_EQ(latest->state.messages[1].role, agent::AgentMessage::Role::ai);
  EXPECT_EQ(latest->state.files.at("/notes.md"), "hi");
  // These are milliseconds since the Unix epoch: 1714564800123 is 2024-05-01T12:00:00.123Z, so the
  // fraction of a second has to survive the import.
  EXPECT_EQ(store->checkpoint(thread, "cp-1")->createdAt, 1714564800123);
  EXPECT_EQ(store->chatImage(thread, "h1"), "data:image/png;base64,AAAA");
  EXPECT_EQ(count(*store, "checkpoint_pins"), 2);
  EXPECT_EQ(count(*store, "created_files"), 1);

  // Offline chat with its title and without the column keys.
  const auto chat = store->localChatRecord(kScope, "offline-abc");
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->string("titel"), "Mijn offline chat");
  EXPECT_EQ(chat->string("model"), "m");
  EXPECT_EQ(chat->member("_fl_meta_"), nullptr);
  EXPECT_EQ(store->localChatMessages(kScope, "offline-abc").size(), 2u);

  // Project, trimmed name, its chat.
  const auto projects = store->desktopProjects(kScope);
  ASSERT_EQ(projects.size(), 1u);
  EXPECT_EQ(projects[0].name, "Scriptie");
  EXPECT_EQ(store->project("chat-1", kScope)->id, "proj-1");

  // Goal with criteria; the number was left out.
  agent::runner::GoalStore goals(*store);
  const auto goal = goals.loadGoal(agent::ChatScope{kScope, "chat-1"});
  ASSERT_TRUE(goal);
  EXPECT_EQ(goal->text, "Af voor vrijdag");
  ASSERT_EQ(goal->criteria.size(), 2u);
  EXPECT_TRUE(goal->criteria[1].met);

  // Recordings: sealed under this application's key, status stopped.
  for (const char* id : {"rec-00001", "rec-00002"}) {
    // Each recording is opened with its own id as well as the data key, so the folder name and the
    // id given to the readers have to agree.
    const fs::path dir = s.recordings / id;
    const auto audio = recordings::readEncryptedAudio(dir / "audio.wav", s.dataKey, id);
    EXPECT_EQ(audio.header.sampleRate, 16000u);
    const auto sealed = fixture::checksums(dir);
    // Two entries match the two files read here, audio.wav and manifest.json. A third would mean
    // that something else was left in the recording's folder.
    EXPECT_EQ(sealed.size(), 2u);
    const std::string text = fixture::readAll(dir / "manifest.json");
    const auto manifest = JSONValue::parse(recordings::openManifest(text, s.dataKey, id));
    EXPECT_EQ(manifest.string("status"), "stopped");
    EXPECT_EQ(manifest.string("importedFrom"), "electron");
    // The manifest is extended rather than rebuilt: fields of the earlier manifest such as these
    // two come through, while importedFrom is added by the import.
    EXPECT_EQ(manifest.string("fileId"), "kept");
    EXPECT_EQ(manifest.string("context"), "meeting");
  }
  EXPECT_EQ(recordings::readEncryptedAudio(s.recordings / "rec-00001" / "audio.wav", s.dataKey, "rec-00001").pcmBytes,
            3000u);
  // The command settings store finds the folder's settings and rules as
  // if they had been saved here.
  const auto commandSettings = commands::CommandSettingsStore(*store).load(kScope, s.folder.string());
  EXPECT_EQ(commandSettings.mode, agent::CommandApprovalMode::trusted);
  EXPECT_FALSE(commandSettings.useSandbox);
  EXPECT_TRUE(commandSettings.allowNetwork);
  ASSERT_EQ(commandSettings.rules.size(), 2u);
  EXPECT_EQ(commandSettings.rules[0].tokens, (std::vector<std::string>{"npm", "test"}));
  EXPECT_EQ(commandSettings.rules[1].kind, agent::CommandRuleKind::prefix);
  EXPECT_TRUE(importer.hasImported(s.source(), kScope));
  // The record of a finished import belongs to the account scope as well as the source. Changing
  // only the environment, from production to staging, must make the same profile count as not yet
  // imported.
  EXPECT_FALSE(importer.hasImported(s.source(), agent::AccountScope{"user-1", "school-a", "staging"}));
}

// The result counts what a run added, not what it found, so a repeat over unchanged data has to
// equal a default-constructed result. The row counts are checked too, since a zero result alone
// would not show that the first run had stored anything.
TEST(ElectronImport, RunningTwiceAddsNothing) {
  ImportSetup s;
  auto store = s.open();
  ElectronImporter importer(*store, s.recordings, s.dataKey);
  importer.run(s.source(), kScope, s.earlierKey);
  const auto second = importer.run(s.source(), kScope, s.earlierKey);
  EXPECT_EQ(second, ElectronImportResult{});
  for (const char* table : {"threads", "checkpoints", "local_chats", "local_chat_messages", "projects", "chat_goals",
                            "command_rules", "command_workspace_settings", "file_changes", "chat_images"}) {
    EXPECT_GT(count(*store, table), 0) << table;
  }
  EXPECT_EQ(count(*store, "threads"), 2);
  EXPECT_EQ(count(*store, "command_rules"), 2);
}

// Passing no key must not abort the run: plain items still arrive and sealed ones are left behind.
// The figures are best read against the first test, which imports the same profile with the key
// and skips nothing.
TEST(ElectronImport, WithoutTheKeyOnlyWhatIsUnsealedArrives) {
  ImportSetup s;
  auto store = s.open();
  ElectronImporter importer(*store, s.recordings, s.dataKey);
  const auto result = importer.run(s.source(), kScope, std::nullopt);
  // Each thread keeps its plain first checkpoint; the sealed ones drop.
  EXPECT_EQ(result.threads, 2);
  EXPECT_EQ(result.checkpoints, 2);
  EXPECT_EQ(result.fileChanges, 0);   // after_text sealed
  EXPECT_EQ(result.offlineChats, 0);  // sealed title
  EXPECT_EQ(result.projects, 0);      // sealed name
  EXPECT_EQ(result.goals, 0);         // sealed text
  EXPECT_EQ(result.commandRules, 1);  // the sealed rule is skipped
  EXPECT_EQ(result.recordings, 1);    // the sealed manifest is passed over
  // The skipped figure is not the number of missing items. Compared with the full import, two
  // checkpoints, two file changes, one offline chat, one project, one goal, one rule and one
  // recording are absent, nine in all, yet only four are counted.
  EXPECT_EQ(result.skipped, 1 + 1 + 1 + 1);
  // With the sealed cp-2 gone, the latest checkpoint of the thread falls back to cp-1, so the chat
  // still opens at an earlier state.
  EXPECT_EQ(store->checkpoint(kScope.threadID("chat-1"))->id, "cp-1");
}

TEST(ElectronImport, RefusesBadScopesAndKeylessStoresBeforeTouchingAnything) {
  ImportSetup s;
  auto store = s.open();
  // The fourth argument puts the snapshots in a known place. That the folder does not exist
  // afterwards shows the scope was checked before any copy was started.
  ElectronImporter importer(*store, s.recordings, s.dataKey, s.dir / "snapshots");
  try {
    // A single space as the middle part is enough to be refused, so a blank value counts as
    // missing and not merely an empty one.
    importer.run(s.source(), agent::AccountScope{"user-1", " ", "production"}, s.earlierKey);
    // FAIL() records the failure and returns from the test; it throws nothing, so the handler
    // below cannot swallow it. It is reached only if the run did not throw.
    FAIL();
  } catch (const ElectronImportError& e) {
    EXPECT_EQ(e.code(), ElectronImportErrorCode::invalidScope);
  }
  EXPECT_FALSE(fs::exists(s.dir / "snapshots"));
  // This store has neither a folder nor a key. The run has to turn it down with volatileStore,
  // although the source, scope and earlier key are all the good ones from the setup.
  agent::RuntimeStore memory(std::nullopt, core::DataProtection());
  ElectronImporter keyless(memory, s.recordings, s.dataKey);
  try {
    keyless.run(s.source(), kScope, s.earlierKey);
    FAIL();
  } catch (const ElectronImportError& e) {
    EXPECT_EQ(e.code(), ElectronImportErrorCode::volatileStore);
  }
}

// Setting the choice to nullopt removes it, so reading it back gives the same answer as before it
// was ever made. The stored setting is also read directly, which pins its name: a fixed prefix
// followed by the hash of the account. Changing either part would orphan choices already saved.
TEST(ElectronImport, ChoiceIsStoredPerAccountAndRemovable) {
  ImportSetup s;
  auto store = s.open();
  ElectronImporter importer(*store, s.recordings, s.dataKey);
  EXPECT_EQ(importer.choice(kScope), std::nullopt);
  importer.setChoice("never", kScope);
  EXPECT_EQ(importer.choice(kScope), "never");
  EXPECT_EQ(store->setting("electron-import-choice." + ElectronImporter::accountHash(kScope)), "never");
  importer.setChoice(std::nullopt, kScope);
  EXPECT_EQ(importer.choice(kScope), std::nullopt);
}

// The earlier checkpoint states and what each becomes.
TEST(CheckpointDecoding, TableOfStateForms) {
  const auto key = fixedKey(3);
  // Builds the smallest checkpoint accepted here: a time and channel_values with the messages
  // under test. The fixed time gives each decodable case the same expected createdAt.
  const auto doc = [](const JSONValue& messages) {
    return JSONValue::object({{"ts", JSONValue("2024-05-01T12:00:00Z")},
                              {"channel_values", JSONValue::object({{"messages", messages}})}})
        .jsonString(false);
  };
  // Builds a message in the serialised constructor form, where the class name is the last element
  // of the id array and the content sits under kwargs. Leaving kwargs out gives the incomplete
  // form that must be dropped without failing the whole checkpoint.
  const auto ctor = [](const char* cls, bool withKwargs) {
    JSONValue v = JSONValue::object({{"lc", JSONValue(1)},
                                     {"type", JSONValue("constructor")},
                                     {"id", JSONValue::array({JSONValue("x"), JSONValue(cls)})}});
    if (withKwargs) v["kwargs"] = JSONValue::object({{"content", JSONValue("c")}, {"id", JSONValue("i")}});
    return v;
  };
  // A row has one of three outcomes: decoding throws (fails is true and role is ignored), one
  // message is kept with the given role, or decoding succeeds with no message left (role is
  // empty). An absent type is read as JSON.
  struct Case {
    const char* name;
    std::optional<std::string> type;
    std::string data;
    std::optional<std::string> role;  // of the one message, or none kept
    bool fails = false;
  };
  // Sealed once and used three times: with the right type and key it decodes, with
  // encrypted:msgpack it fails in spite of the right key, and without any key it reports
  // keyRequired.
  const std::string sealedDoc = sealLegacyValue(core::byteView(doc(JSONValue::array({ctor("AIMessage", true)}))), key, {});
  const Case cases[] = {
      {"constructor HumanMessage", std::nullopt, doc(JSONValue::array({ctor("HumanMessage", true)})), "human"},
      {"constructor AIMessageChunk", "json", doc(JSONValue::array({ctor("AIMessageChunk", true)})), "ai"},
      {"constructor ToolMessage", "json", doc(JSONValue::array({ctor("ToolMessage", true)})), "tool"},
      {"constructor unknown class dropped", "json", doc(JSONValue::array({ctor("RemoveMessage", true)})), std::nullopt},
      {"constructor without kwargs dropped", "json", doc(JSONValue::array({ctor("HumanMessage", false)})), std::nullopt},
      {"dictionary user", "json",
       doc(JSONValue::array({JSONValue::object({{"type", JSONValue("user")}, {"data", JSONValue::object({})}})})),
       "human"},
      {"dictionary developer", "json",
       doc(JSONValue::array({JSONValue::object({{"type", JSONValue("developer")}, {"data", JSONValue::object({})}})})),
       "system"},
      {"encrypted:json but plain bytes", "encrypted:json", doc(JSONValue::array({ctor("HumanMessage", true)})), "human"},
      {"encrypted:json sealed", "encrypted:json", sealedDoc, "ai"},
      {"msgpack", "msgpack", doc(JSONValue::array({})), std::nullopt, true},
      {"encrypted:msgpack", "encrypted:msgpack", sealedDoc, std::nullopt, true},
      {"no channel_values", "json", R"({"ts":"x"})", std::nullopt, true},
      {"not JSON", "json", "{", std::nullopt, true},
  };
  for (const Case& c : cases) {
    if (c.fails) {
      // Any exception will do here, because the rows differ in what goes wrong, from an
      // unsupported type to broken JSON. The one error whose code matters, the missing key, is
      // checked on its own after the loop.
      EXPECT_ANY_THROW(decodeCheckpoint(c.type, core::byteView(c.data), key)) << c.name;
      continue;
    }
    const auto decoded = decodeCheckpoint(c.type, core::byteView(c.data), key);
    // 1714564800000 is 2024-05-01T12:00:00Z, the ts written by doc, in milliseconds. It is checked
    // for sealed and plain rows alike, and also where the message itself was dropped.
    EXPECT_EQ(decoded.createdAt, 1714564800000) << c.name;
    if (c.role) {
      ASSERT_EQ(decoded.state.messages.size(), 1u) << c.name;
      EXPECT_EQ(agent::AgentMessage::rawText(decoded.state.messages[0].role), *c.role) << c.name;
    } else {
      EXPECT_TRUE(decoded.state.messages.empty()) << c.name;
    }
  }
  try {
    decodeCheckpoint("encrypted:json", core::byteView(sealedDoc), std::nullopt);
    FAIL();
  } catch (const ElectronImportError& e) {
    EXPECT_EQ(e.code(), ElectronImportErrorCode::keyRequired);
  }
}

TEST(CheckpointDecoding, ToolCallsTodosFilesAndTimes) {
  const std::string data = JSONValue::object(
      {{"channel_values",
        JSONValue::object(
            {{"messages",
              JSONValue::array({JSONValue::object(
                  {{"type", JSONValue("ai")},
                   {"data", JSONValue::object({{"content", JSONValue("")},
                                               {"tool_calls",
                                                JSONValue::array({JSONValue::object({{"name", JSONValue("ls")},
                                                                                     {"args", JSONValue(R"({"p":1})")}}),
                                                                  JSONValue::object({{"args", JSONValue::object({})}})})}})}})})},
             {"todos", JSONValue::array({JSONValue("a"),
                                         JSONValue::object({{"task", JSONValue("b")}, {"status", JSONValue("Done")}}),
                                         JSONValue(3)})},
             {"files", JSONValue::object({{"/a", JSONValue::object({{"content", JSONValue::array({JSONValue("x"), JSONValue(1),
                                                                                                  JSONValue("y")})}})},
                                          {"/b", JSONValue("plain")},
                                          {"/c", JSONValue::object({{"content", JSONValue(5)}})}})}})}})
                                 .jsonString(false);
  const auto decoded = decodeCheckpoint(std::nullopt, core::byteView(data), std::nullopt);
  ASSERT_EQ(decoded.state.messages.size(), 1u);
  // Only the call named ls is kept; the second has arguments but no name. The arguments of the
  // first arrive as a JSON string and have to be parsed into an object for the integer p to be
  // found.
  ASSERT_EQ(decoded.state.messages[0].toolCalls.size(), 1u);
  const auto& call = decoded.state.messages[0].toolCalls[0];
  EXPECT_EQ(call.args.integer("p"), 1);
  EXPECT_EQ(call.id.rfind("call_", 0), 0u);
  // The earlier call carried no id, so one is generated: the five characters of call_ and eight
  // more make 13. Only its prefix and length are checked, as the rest is not fixed by the input.
  EXPECT_EQ(call.id.size(), 13u);
  ASSERT_EQ(decoded.state.todos.size(), 2u);
  EXPECT_EQ(decoded.state.todos[1].status, agent::AgentTodo::Status::completed);
  // Content given as an array is joined with line breaks, and elements that are not strings are
  // left out: "x", 1, "y" becomes two lines, not three.
  EXPECT_EQ(decoded.state.files.at("/a"), "x\ny");
  EXPECT_EQ(decoded.state.files.at("/b"), "plain");
  EXPECT_EQ(decoded.state.files.count("/c"), 0u);
  EXPECT_EQ(legacyTimestampMillis("2024-05-01T12:00:00.123Z"), 1714564800123);
  // An offset is taken into account: 14:00 at +02:00 is 12:00 UTC, the same instant as in the
  // table test. The next check shows that a space in place of the T is rejected with an empty
  // result rather than read loosely.
  EXPECT_EQ(legacyTimestampMillis("2024-05-01T14:00:00+02:00"), 1714564800000);
  EXPECT_EQ(legacyTimestampMillis("2024-05-01 12:00:00Z"), std::nullopt);
}

// The project rows of the earlier table and what becomes of each.
TEST(ElectronImport, ProjectRowsWithinTheLimitsAreTakenAndTheOthersCounted) {
  testing::TempDir dir;
  const auto key = fixedKey(5);
  const fs::path profile = dir / "profile";
  {
    // The inner block closes this database before the importer looks at the profile, so the rows
    // are complete on disk by then.
    fixture::EarlierDatabase db(profile / "local-runtime" / "deep-agent-checkpoints.sqlite");
    db.exec("CREATE TABLE desktop_projects (id TEXT, uid TEXT, locale TEXT, name BLOB, folders TEXT, "
            "primary_folder TEXT, instructions BLOB, created_at INTEGER, updated_at INTEGER)");
    const auto folders = [](std::initializer_list<const char*> list) {
      JSONValue::Array a;
      for (const char* f : list) a.emplace_back(f);
      return JSONValue(std::move(a)).jsonString(false);
    };
    std::vector<std::string> many;
    JSONValue::Array twentyOne;
    for (int i = 0; i < 21; ++i) twentyOne.emplace_back("/f" + std::to_string(i));
    // Each row that should be refused breaks one rule while its other fields stay acceptable,
    // which ties a change in the counts to a single check. Keep to that when adding rows, and
    // adjust the expected totals below with them.
    struct Row {
      std::string id, name, list, primary, instructions;
    };
    const Row rows[] = {
        {"ok-primary-third", "Drie", folders({"/a", "/c", "/b", "/c"}), "/c", ""},
        {"ok-primary-unknown", "Onbekend", folders({"/a", "/b"}), "/z", std::string(20000, 'x')},
        {"bad_underscore", "Naam", folders({"/a"}), "/a", ""},
        {std::string(65, 'a'), "Naam", folders({"/a"}), "/a", ""},
        {"blank-name", " \n ", folders({"/a"}), "/a", ""},
        {"long-name", std::string(121, 'n'), folders({"/a"}), "/a", ""},
        {"long-instructions", "Naam", folders({"/a"}), "/a", std::string(20001, 'x')},
        {"no-folders", "Naam", "[]", "", ""},
        {"many-folders", "Naam", JSONValue(std::move(twentyOne)).jsonString(false), "", ""},
        {"not-json", "Naam", "{", "", ""},
    };
    // The name and instructions are written as plain bytes although a key is passed to the run, so
    // unsealed values must be accepted alongside sealed ones. Both time columns are NULL and must
    // not cause a row to be refused.
    for (const Row& r : rows) {
      db.insert("INSERT INTO desktop_projects VALUES (?, 'u', 's', ?, ?, ?, ?, NULL, NULL)",
                {r.id, core::toBytes(r.name), r.list, r.primary, core::toBytes(r.instructions)});
    }
  }
  ImportSetup s;
  auto store = s.open();
  // Neither a recordings folder nor a data key is given; projects must import without them.
  ElectronImporter importer(*store, std::nullopt, std::nullopt);
  const agent::AccountScope scope{"u", "s", "staging"};
  const auto result = importer.run(ElectronImportSource{profile, ElectronImportSource::Kind::shared385, "p"}, scope, key);
  EXPECT_EQ(result.projects, 2);
  // Ten rows less the two good ones. Unknown primary folders are tolerated, and 20000 characters
  // of instructions pass while 20001 do not; an id of 65 characters, a name of 121 and a list of
  // 21 folders are each one refusal.
  EXPECT_EQ(result.skipped, 8);
  const auto projects = store->desktopProjects(scope);
  ASSERT_EQ(projects.size(), 2u);
  for (const auto& p : projects) {
    if (p.id == "ok-primary-third") {
      // The primary folder moves to the front and repeats are removed, the rest keeping their
      // order: /a, /c, /b, /c with primary /c becomes /c, /a, /b. A primary that is not in the
      // list, such as /z in the other row, changes nothing.
      EXPECT_EQ(p.folders, (std::vector<std::string>{"/c", "/a", "/b"}));
    } else {
      EXPECT_EQ(p.id, "ok-primary-unknown");
      EXPECT_EQ(p.folders, (std::vector<std::string>{"/a", "/b"}));
    }
  }
}

// The manifests of earlier recordings and which are taken.
TEST(ElectronImport, RecordingManifestChecks) {
  testing::TempDir dir;
  const fs::path profile = dir / "profile";
  const agent::AccountScope scope{"u", "s", "production"};
  struct Case {
    const char* id;
    JSONValue manifest;
    bool taken;
  };
  const auto manifest = [&](const char* id, const char* status) {
    return JSONValue::object({{"id", JSONValue(id)}, {"uid", JSONValue("u")}, {"tenant", JSONValue("s")},
                              {"projectId", JSONValue("p")}, {"env", JSONValue("production")},
                              {"status", JSONValue(status)}});
  };
  auto legacyOne = JSONValue::object({{"id", JSONValue("legacy-one")}, {"uid", JSONValue("u")}, {"tenant", JSONValue("s")},
                                      {"version", JSONValue(1)}, {"status", JSONValue("stopped")}});
  // Copied from legacyOne before anything is added, so the two differ only in id and in the env
  // field, which is what decides between taken and not taken.
  auto legacyEnv = legacyOne;
  legacyEnv["id"] = JSONValue("legacy-env");
  legacyEnv["env"] = JSONValue("production");
  auto otherUser = manifest("other-user", "stopped");
  otherUser["uid"] = JSONValue("x");
  auto wrongId = manifest("wrong-id1", "stopped");
  wrongId["id"] = JSONValue("another1");
  // The manifest claims 44100 while the audio written below has a rate of 16000, so this one
  // passes the manifest checks and fails only once the audio is compared.
  auto rate = manifest("rate-differs", "stopped");
  rate["sampleRate"] = JSONValue(44100);
  const Case cases[] = {
      {"stopped-1", manifest("stopped-1", "stopped"), true},
      {"processing", manifest("processing", "processing"), true},
      {"recording", manifest("recording", "recording"), false},
      {"done-done", manifest("done-done", "done"), false},
      {"legacy-one", legacyOne, true},
      {"legacy-env", legacyEnv, false},
      {"other-user", otherUser, false},
      {"wrong-id1", wrongId, false},
      {"rate-differs", rate, false},
  };
  for (const Case& c : cases) {
    // The folder takes its name from the case, not from the manifest. That is how wrong-id1 comes
    // to hold a manifest with the id another1.
    fixture::writeFile(profile / "recordings" / c.id / "manifest.json", core::byteView(c.manifest.jsonString(false)));
    fixture::writeFile(profile / "recordings" / c.id / "audio.wav", fixture::plainWAV(16000, 20));
  }
  // Not recording ids: never looked at.
  fixture::writeFile(profile / "recordings" / "-leading1" / "manifest.json", core::byteView("{}"));
  ImportSetup s;
  auto store = s.open();
  ElectronImporter importer(*store, s.recordings, s.dataKey);
  const auto result =
      importer.run(ElectronImportSource{profile, ElectronImportSource::Kind::shared385, "p"}, scope, std::nullopt);
  EXPECT_EQ(result.recordings, 3);
  // Of the nine cases three are taken and one is counted as skipped. The other five, such as
  // another user's recording or one still in progress, are not this import's concern and are
  // passed over without being counted.
  EXPECT_EQ(result.skipped, 1);  // the sample-rate mismatch
  for (const Case& c : cases) EXPECT_EQ(fs::exists(s.recordings / c.id), c.taken) << c.id;
  // legacy-one had no projectId, env or language, so the values below were supplied by the import.
  // The origin reads electron-3.8 here because of the source kind; the brand source of the first
  // test gives plain electron.
  const auto opened = JSONValue::parse(
      recordings::openManifest(fixture::readAll(s.recordings / "legacy-one" / "manifest.json"), s.dataKey, "legacy-one"));
  EXPECT_EQ(opened.string("projectId"), "p");
  EXPECT_EQ(opened.string("env"), "production");
  EXPECT_EQ(opened.string("importedFrom"), "electron-3.8");
  EXPECT_EQ(opened.string("language"), "nl");
  // No staging folder is left behind after the mismatch.
  for (const auto& entry : fs::directory_iterator(s.recordings)) {
    // rfind with position 0 tests only the start of the name, so comparing the result with 0 asks
    // whether the name begins with the staging prefix.
    EXPECT_NE(entry.path().filename().string().rfind(".electron-import-", 0), 0u) << entry.path();
  }
}

// Earlier command rules the command settings store would never honour are
// not carried over.
TEST(ElectronImport, OverBroadEarlierCommandRulesAreLeftOut) {
  testing::TempDir dir;
  const fs::path profile = dir / "profile";
  const agent::AccountScope scope{"u", "s", "production"};
  const std::string folder = (dir / "work").string();
  // Uses the settings store's own key for the folder, since rules stored under any other workspace
  // value would not be found by the load at the end.
  const std::string workspace = commands::CommandSettingsStore::workspaceKey(scope, folder);
  {
    fixture::EarlierDatabase db(profile / "local-runtime" / "deep-agent-checkpoints.sqlite");
    // The id column has no declared type on purpose. SQLite then keeps the integer 7 of the last
    // row as an integer, whereas a TEXT column would turn it into the string "7" and the row would
    // no longer test an id of the wrong type.
    db.exec("CREATE TABLE desktop_command_rules (id, workspace TEXT, kind TEXT, tokens BLOB, created_at INTEGER);"
            "CREATE TABLE local_file_allowed_roots (path TEXT);");
    db.insert("INSERT INTO local_file_allowed_roots VALUES (?)", {folder});
    db.insert("INSERT INTO desktop_command_rules VALUES ('broad', ?, 'prefix', ?, 1)", {workspace, core::toBytes(R"(["rm"])")});
    // The only rule that survives: an exact match on two tokens. A prefix rule on rm alone would
    // approve every rm command, an empty token list names no command, and the fourth row is turned
    // down for its numeric id.
    db.insert("INSERT INTO desktop_command_rules VALUES ('fine', ?, 'exact', ?, 2)", {workspace, core::toBytes(R"(["rm","a.txt"])")});
    db.insert("INSERT INTO desktop_command_rules VALUES ('empty', ?, 'exact', ?, 3)", {workspace, core::toBytes("[]")});
    db.insert("INSERT INTO desktop_command_rules VALUES (7, ?, 'exact', ?, 4)", {workspace, core::toBytes(R"(["ls"])")});
  }
  ImportSetup s;
  auto store = s.open();
  const auto result = ElectronImporter(*store, std::nullopt, std::nullopt)
                          .run(ElectronImportSource{profile, ElectronImportSource::Kind::brand, "p"}, scope, std::nullopt);
  EXPECT_EQ(result.commandRules, 1);
  EXPECT_EQ(result.skipped, 3);
  const auto loaded = commands::CommandSettingsStore(*store).load(scope, folder);
  ASSERT_EQ(loaded.rules.size(), 1u);
  EXPECT_EQ(loaded.rules[0].id, "fine");
  // The earlier allowed folder is not approved here.
  EXPECT_TRUE(store->allowedRoots().empty());
}

// The import killed at random points in a child process: the next run ends
// with exactly one copy of everything, and the earlier data is unchanged.
TEST(ElectronImport, KilledAtRandomPointsThenRunAgainLeavesExactlyOneCopy) {
  // The fixed seed repeats the same sequence of random draws. The exact point of each kill still
  // varies with scheduling and with the measured length of a clean run, so a failing trial may not
  // fail again at once.
  std::mt19937 random(12345);
  std::map<std::string, std::int64_t> reference;
  std::chrono::microseconds whole{};
  {
    ImportSetup clean;
    const auto start = std::chrono::steady_clock::now();
    auto store = clean.open();
    ElectronImporter(*store, clean.recordings, clean.dataKey).run(clean.source(), kScope, clean.earlierKey);
    whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    for (const char* table : {"threads", "checkpoints", "checkpoint_pins", "chat_images", "file_changes",
                              "local_chats", "local_chat_messages", "projects", "project_chats", "chat_goals",
                              "created_files", "command_workspace_settings", "command_rules"}) {
      reference[table] = count(*store, table);
    }
  }
  for (int trial = 0; trial < 10; ++trial) {
    ImportSetup s;
    // Taken before the fork, so it describes the profile as neither import has yet touched it.
    const auto before = fixture::checksums(s.profile);
    // No store is open in the parent at this point. An SQLite connection must not be carried
    // across a fork, so each process opens its own afterwards.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Exceptions are swallowed so that the child cannot return into the test runner and carry on
      // with the remaining tests. It leaves through _exit, which runs no destructors; otherwise
      // the child could delete the temporary folder that the parent still needs.
      try {
        auto store = s.open();
        ElectronImporter(*store, s.recordings, s.dataKey).run(s.source(), kScope, s.earlierKey);
      } catch (...) {
      }
      ::_exit(0);
    }
    // Anywhere from before the store is open to the end of the run (the
    // length of one clean run spreads the points; nothing is timed).
    const auto span = static_cast<int>(whole.count() + 2000);
    // For a clean run of 30000 microseconds the wait is drawn from 0 to 32000, both included. The
    // extra 2000 lets some kills come after the import has finished, which must be just as
    // harmless.
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, span)(random)));
    ::kill(child, SIGKILL);
    // Until waitpid collects it, a child that has already exited keeps its process id, so the
    // signal cannot reach an unrelated process. Waiting also ensures that the child and its file
    // locks are gone before the store is opened again.
    int status = 0;
    ::waitpid(child, &status, 0);

    auto store = s.open();
    ElectronImporter importer(*store, s.recordings, s.dataKey);
    // The result is not checked, because what this run adds depends on how far the child came.
    // Only the final state is the same for each trial.
    importer.run(s.source(), kScope, s.earlierKey);
    for (const auto& [table, rows] : reference) EXPECT_EQ(count(*store, table), rows) << table << " trial " << trial;
    std::size_t recordingFolders = 0;
    for (const auto& entry : fs::directory_iterator(s.recordings)) {
      // Counts only folders with a valid recording name, so a staging folder left by the killed
      // child would not be taken for a recording.
      if (recordings::isRecordingID(entry.path().filename().string())) ++recordingFolders;
    }
    EXPECT_EQ(recordingFolders, 2u) << "trial " << trial;
    for (const char* id : {"rec-00001", "rec-00002"}) {
      // Opening the audio shows more than the folder's presence: a file cut short by the kill must
      // not stand under a final recording name.
      EXPECT_NO_THROW(recordings::readEncryptedAudio(s.recordings / id / "audio.wav", s.dataKey, id)) << trial;
    }
    EXPECT_EQ(fixture::checksums(s.profile), before) << "trial " << trial;
  }
}


namespace legacy_space {

// Bytes a file really takes on the disk.
std::uint64_t onDisk(const fs::path& path) {
  // st_blocks counts units of 512 bytes whatever the block size of the file system. A failed stat
  // gives 0, which would satisfy a "less than" check, so callers must make sure in some other way
  // that the file exists.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<std::uint64_t>(st.st_blocks) * 512u;
}

// A sparse file of `size` bytes that takes nothing on the disk.
void writeSparse(const fs::path& path, std::uint64_t size) {
  // An assertion that fails in here ends only this helper, so calls are wrapped in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well. O_EXCL makes an existing file an error, and
  // ftruncate then sets the length without writing any data.
  fs::create_directories(path.parent_path());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
  ::close(fd);
}

constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

}  // namespace legacy_space

// A sparse earlier database of a gigabyte that holds nothing: the copy keeps
// its holes, so nothing of that size is written.
TEST(ElectronImport, ASparseDatabaseIsCopiedWithItsHoles) {
  testing::TempDir dir;
  const fs::path database = dir / "profile" / "local-runtime" / "deep-agent-checkpoints.sqlite";
  ASSERT_NO_FATAL_FAILURE(legacy_space::writeSparse(database, legacy_space::kGiB));
  // Checks the premise first: on a file system without holes the test would stop here, instead of
  // blaming the copy for its size.
  ASSERT_LT(legacy_space::onDisk(database), 1u << 20);
  auto snapshot = ElectronSnapshot::create(database, dir / "work");
  ASSERT_TRUE(snapshot);
  const fs::path copy = snapshot->folder() / "source.sqlite";
  // file_size throws if the copy is missing, so the disk usage check after it cannot pass on the 0
  // that onDisk returns for an absent file.
  EXPECT_EQ(fs::file_size(copy), legacy_space::kGiB);
  EXPECT_LT(legacy_space::onDisk(copy), 1u << 20);
  EXPECT_FALSE(snapshot->hasTable("deep_agent_threads"));  // zeros are no database
  snapshot->close();

  // Data between the holes comes along byte for byte.
  const fs::path mixed = dir / "mixed" / "deep-agent-checkpoints.sqlite";
  ASSERT_NO_FATAL_FAILURE(legacy_space::writeSparse(mixed, 64u << 20));
  {
    const int fd = ::open(mixed.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "head", 4, 0), 4);
    // The second piece lies 32 MiB into a 64 MiB file, with holes before and after it. The copy
    // therefore has to find data beyond a hole and put it back at the same offset.
    ASSERT_EQ(::pwrite(fd, "middle", 6, 32 << 20), 6);
    ::close(fd);
  }
  auto second = ElectronSnapshot::create(mixed, dir / "work2");
  ASSERT_TRUE(second);
  const fs::path mixedCopy = second->folder() / "source.sqlite";
  EXPECT_EQ(fs::file_size(mixedCopy), 64u << 20);
  std::ifstream in(mixedCopy, std::ios::binary);
  std::string head(4, '\0'), middle(6, '\0');
  in.read(head.data(), 4);
  in.seekg(32 << 20);
  in.read(middle.data(), 6);
  EXPECT_EQ(head, "head");
  EXPECT_EQ(middle, "middle");
  // The limit is loose because file systems allocate in blocks of differing size: ten bytes of
  // data may take several blocks, but must stay far below the full 64 MiB.
  EXPECT_LT(legacy_space::onDisk(mixedCopy), 8u << 20);
}

// What the copy would take is weighed against the free space before a byte
// is written; a file that does not fit (with room to spare) is refused.
TEST(ElectronImport, ADatabaseThatDoesNotFitTheFreeSpaceIsRefusedBeforeItIsCopied) {
  testing::TempDir dir;
  const fs::path database = dir / "profile" / "local-runtime" / "deep-agent-checkpoints.sqlite";
  {
    fixture::EarlierDatabase db(database);
    db.exec("CREATE TABLE local_chats (id TEXT, uid TEXT, locale TEXT, environment TEXT)");
  }
  // Measured as space on disk rather than file length, and only after the block above has closed
  // the database. The two boundary cases below are worked out from this figure.
  const std::uint64_t size = legacy_space::onDisk(database);
  ASSERT_GT(size, 0u);
  struct Case {
    const char* name;
    std::optional<std::uint64_t> free;
    bool fits;
  };
  // The boundary is exact: the size plus the spare room is enough, one byte less is not. When the
  // free space cannot be determined the copy goes ahead.
  const std::vector<Case> cases{
      {"far too little", 1u << 20, false},
      {"the file but not the spare room", size + kSnapshotSpareBytes - 1, false},
      {"the file and the spare room", size + kSnapshotSpareBytes, true},
      {"unknown", std::nullopt, true},
  };
  for (const auto& c : cases) {
    // The loop variable refers to an element of the vector, so subtracting the start of the data
    // gives its index. Each case thus gets its own folder, from work-0 to work-3, and the count of
    // entries is not disturbed by an earlier copy.
    const fs::path work = dir / ("work-" + std::to_string(&c - cases.data()));
    try {
      auto snapshot = ElectronSnapshot::create(database, work, [&](const fs::path&) { return c.free; });
      // Reached only when create did not throw, just as the handler is reached only when it did.
      // Between them each case is checked against fits in both directions.
      EXPECT_TRUE(c.fits) << c.name;
      EXPECT_TRUE(snapshot && snapshot->hasTable("local_chats")) << c.name;
    } catch (const ElectronImportError& e) {
      EXPECT_FALSE(c.fits) << c.name;
      EXPECT_EQ(e.code(), ElectronImportErrorCode::insufficientSpace) << c.name;
      // Nothing was copied.
      std::size_t entries = 0;
      // The iterator throws if the folder does not exist, so this also requires that the work
      // folder was created before the refusal and left empty.
      for ([[maybe_unused]] const auto& entry : fs::directory_iterator(work)) ++entries;
      EXPECT_EQ(entries, 0u) << c.name;
    }
  }
}

// A probe that found nothing is recorded with the state of the earlier files
// and not made (nor the database copied) again until they change; one that
// could not look records nothing.
TEST(ElectronImport, AnEmptyProbeIsRecordedAndNotRepeatedWhileTheFilesStayTheSame) {
  testing::TempDir dir;
  const fs::path profile = dir / "profile";
  const fs::path database = profile / "local-runtime" / "deep-agent-checkpoints.sqlite";
  // The database is all zeros and holds no tables, so a probe that does look finds nothing, while
  // its length still counts as part of the recorded state.
  ASSERT_NO_FATAL_FAILURE(legacy_space::writeSparse(database, 3 * legacy_space::kGiB));
  const ElectronImportSource source{profile, ElectronImportSource::Kind::brand, fixture::kProjectId};
  auto store = std::make_unique<agent::RuntimeStore>(dir / "runtime", core::DataProtection(fixedKey(9)));
  ElectronImporter importer(*store, dir / "recordings", fixedKey(9), dir / "work");
  int copies = 0;  // the snapshot asks for the free space once per copy
  std::optional<std::uint64_t> free = 100 * legacy_space::kGiB;
  // The callback reads both variables by reference, so assigning to free below changes what the
  // next probe is told, and copies shows whether a snapshot was attempted.
  importer.setFreeSpace([&](const fs::path&) {
    ++copies;
    return free;
  });

  // No room: not looked at, nothing recorded, and the next start tries again.
  free = 1u << 20;
  // hasData() is false both when nothing was found and when the probe could not look.
  // checkedEmpty() tells the two apart, and only the first may be remembered; otherwise a full
  // disk would hide the earlier data for good.
  EXPECT_FALSE(importer.probe(source, kScope).hasData());
  EXPECT_FALSE(importer.checkedEmpty(source, kScope));
  EXPECT_EQ(copies, 1);
  free = 100 * legacy_space::kGiB;

  EXPECT_FALSE(importer.probe(source, kScope).hasData());
  EXPECT_EQ(copies, 2);
  EXPECT_TRUE(importer.checkedEmpty(source, kScope));
  EXPECT_TRUE(store->setting(ElectronImporter::checkKey(source, kScope)).has_value());
  // An empty check and a finished import are separate records; the first must not make the profile
  // appear to have been imported.
  EXPECT_FALSE(importer.hasImported(source, kScope));
  // The next starts: answered from the record, the database not copied.
  for (int start = 0; start < 3; ++start) EXPECT_FALSE(importer.probe(source, kScope).hasData());
  EXPECT_EQ(copies, 2);
  {
    // A second importer over the same store stands for a later start of the application. It must
    // answer without a copy too, so the record has to be kept in the store and not in the importer
    // object.
    ElectronImporter later(*store, dir / "recordings", fixedKey(9), dir / "work");
    later.setFreeSpace([&](const fs::path&) {
      ++copies;
      return free;
    });
    EXPECT_FALSE(later.probe(source, kScope).hasData());
    EXPECT_EQ(copies, 2);
  }
  // The earlier data changed: looked at again.
  fs::resize_file(database, 2 * legacy_space::kGiB);
  EXPECT_FALSE(importer.checkedEmpty(source, kScope));
  EXPECT_FALSE(importer.probe(source, kScope).hasData());
  EXPECT_EQ(copies, 3);
  // The database is left alone this time: a new folder under recordings has to invalidate the
  // record by itself. The folder is empty, so the probe counts it without needing a manifest
  // inside.
  fs::create_directories(profile / "recordings" / "rec-00000001");
  EXPECT_FALSE(importer.checkedEmpty(source, kScope));
  EXPECT_EQ(importer.probe(source, kScope).recordingFolders, 1);
  EXPECT_FALSE(importer.checkedEmpty(source, kScope));  // data found: no record of an empty check
}

}  // namespace
}  // namespace corvane::legacy
