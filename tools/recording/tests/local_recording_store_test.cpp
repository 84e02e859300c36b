/*
 * Runs the recording store against real files in a temporary folder, under one fixed key. A
 * typical test builds a record with recordingOf, passes it to createFolder, in some cases writes
 * audio through EncryptedAudioWriter or a second manifest through writeManifest, and then checks
 * what readManifest, list, recoverInterrupted or uploadAudio makes of it. Damage is done behind
 * the store's back, by changing or replacing files directly on the disk, so the results show what
 * the store detects by itself. Manifests and audio are tied to their recording's id, which is why
 * files swapped between recordings have to be refused.
 */
#include "corvane/recording/local_recording_store.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "corvane/recordings/encrypted_audio.h"
#include "corvane/testing/temp_dir.h"
#include "test_files.h"

namespace corvane::recording {
namespace {

namespace fs = std::filesystem;
using core::Bytes;

// The same 32 bytes come back on every call, so a manifest that a test seals itself opens under
// the store's key, and can fail only for the reason under test.
core::SymmetricKey storeKey() {
  Bytes bytes(32, 0x5A);
  return *core::SymmetricKey::fromBytes(bytes);
}

// The status is left at its default, which the recovery test expects to read back as recording;
// tests that need a closed recording set it themselves. updatedAt starts equal to startedAt, an
// old value that makes a later stamp by the store visible.
LocalRecording recordingOf(std::string id, std::string uid = "user-1", double startedAt = 1000) {
  LocalRecording r;
  r.id = std::move(id);
  r.projectId = "project";
  r.uid = std::move(uid);
  r.tenant = "school";
  r.title = "Transcriptie 29-12-2026 10:00";
  r.startedAt = startedAt;
  r.updatedAt = startedAt;
  r.maxBytes = recordingMaxBytes(16000);
  return r;
}

std::string fileText(const fs::path& path) { return testfiles::readText(path); }
void writeText(const fs::path& path, const std::string& text) { testfiles::writeText(path, text); }

// GoogleTest builds a new fixture for each test, so folder, store and key count start fresh. The
// order of the members matters: the store is built from dir, and its key callback writes keyLoads
// through this, so both are declared first and outlive it.
struct StoreTest : ::testing::Test {
  testing::TempDir dir;
  int keyLoads = 0;
  LocalRecordingStore store{dir / "recordings", [this] {
                              ++keyLoads;
                              return storeKey();
                            }};
};

TEST_F(StoreTest, IdsFollowTheirPattern) {
  // One rule broken per id: seven characters where eight are the minimum, a leading hyphen, an
  // underscore, a slash that would lead into another folder, and nothing at all. The checks after
  // the loop fix the length range at 8 to 64, both ends included.
  for (const char* bad : {"abcdefg", "-bcdefgh", "abc_defgh", "abc/defgh", ""}) {
    try {
      (void)store.validateID(bad);
      FAIL() << bad;
    } catch (const RecordingStoreError& e) {
      EXPECT_EQ(e.code(), RecordingStoreErrorCode::invalid) << bad;
    }
  }
  EXPECT_THROW((void)store.validateID(std::string(65, 'a')), RecordingStoreError);
  EXPECT_NO_THROW((void)store.validateID("abcdefgh"));
  EXPECT_NO_THROW((void)store.validateID("0f8e2c1a-3b4d-4e5f-8a9b-0c1d2e3f4a5b"));
  EXPECT_NO_THROW((void)store.validateID(std::string(64, 'a')));
}

TEST_F(StoreTest, AManifestIsSealedPrivateAndReadsBackTheSame) {
  LocalRecording r = recordingOf("rec-00000001");
  r.fileId = "file-1";
  r.lastError = RecordingFailure::upload;
  r.importedDuration = 12.5;
  const fs::path folder = store.createFolder(r);
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries, leaving the permissions to
  // compare: folders are for the owner alone, and the manifest is not executable.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(::stat((folder / "manifest.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(store.root().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  const std::string text = fileText(folder / "manifest.json");
  EXPECT_TRUE(text.starts_with("AES1:"));
  // The uid in readable form would mean that the manifest's fields reached the disk unsealed.
  EXPECT_EQ(text.find("user-1"), std::string::npos);

  LocalRecording back = store.readManifest("rec-00000001");
  EXPECT_GT(back.updatedAt, r.updatedAt);  // stamped by the write
  // With the one field that the write changes set back, a single comparison covers all the others,
  // the optional ones set above included.
  back.updatedAt = r.updatedAt;
  EXPECT_EQ(back, r);
  store.readManifest("rec-00000001");
  // createFolder and both reads needed the key, yet the callback ran once.
  EXPECT_EQ(keyLoads, 1);  // the key is read once

  // A second folder for the same id is refused, so an existing recording cannot be overwritten by
  // a new one.
  try {
    store.createFolder(r);
    FAIL();
  } catch (const RecordingStoreError& e) {
    EXPECT_EQ(e.code(), RecordingStoreErrorCode::exists);
  }
}

TEST_F(StoreTest, OnlySealedManifestsOfThisRecordingRead) {
  LocalRecording r = recordingOf("rec-00000002");
  store.createFolder(r);
  const fs::path manifest = store.root() / "rec-00000002" / "manifest.json";
  // With no previous manifest to fall back to, a broken one has to surface as an error. fs::remove
  // just returns false if the file is not there.
  fs::remove(store.root() / "rec-00000002" / "manifest.previous");
  // Plain JSON, broken seals and a seal for another recording: all corrupt.
  for (const std::string& broken :
       {r.toJSON().jsonString(), std::string("AES1:@@@not base64"), std::string("AES1:AAAA"),
        recordings::sealManifest(r.toJSON().jsonString(), storeKey(), "rec-99999999")}) {
    // The last of the four is sealed correctly with the right key, but for rec-99999999: it shows
    // that the id is part of what the seal checks, so a manifest cannot be moved between folders.
    writeText(manifest, broken);
    try {
      store.readManifest("rec-00000002");
      FAIL() << broken;
    } catch (const RecordingStoreError& e) {
      EXPECT_EQ(e.code(), RecordingStoreErrorCode::corrupt) << broken;
    }
  }
  // One unreadable recording is left out of the list; it does not make the whole call throw.
  EXPECT_TRUE(store.list("user-1", "school").empty());
}

// A manifest.json with one changed byte, a plain-JSON one, or a FIFO in its
// place: the recording is read from manifest.previous, stays listed, and
// recovery writes the sealed manifest back.
TEST_F(StoreTest, ADamagedManifestFallsBackToThePreviousOneInListAndRecovery) {
  const auto damage = [](const fs::path& manifest, int how) {
    if (how == 0) {
      std::string text = fileText(manifest);
      // The middle character becomes A, or B if it was A already, so the text differs from the
      // original in every case.
      text[text.size() / 2] = text[text.size() / 2] == 'A' ? 'B' : 'A';
      writeText(manifest, text);
    } else if (how == 1) {
      // The forged manifest is well-formed JSON with its own title, so the title check below would
      // notice if unsealed content were accepted.
      LocalRecording forged = recordingOf("rec-damage-0");
      forged.title = "untrusted";
      writeText(manifest, forged.toJSON().jsonString());
    } else {
      // mkfifo fails when the path exists, so the manifest has to go first. Opening a pipe for
      // reading normally waits for a writer, and none ever comes here: a store that opened it that
      // way would hang the test.
      fs::remove(manifest);
      ASSERT_EQ(::mkfifo(manifest.c_str(), 0600), 0);
    }
  };
  for (int how = 0; how < 3; ++how) {
    const std::string id = "rec-damage-" + std::to_string(how);
    LocalRecording r = recordingOf(id);
    r.status = RecordingStatus::stopped;
    store.createFolder(r);
    r.byteCount = 64000;
    // This second write is what leaves a good manifest.previous behind; the damage then hits only
    // the newer copy.
    store.writeManifest(r);
    const fs::path manifest = store.root() / id / "manifest.json";
    damage(manifest, how);
    const auto listed = store.list("user-1", "school");
    ASSERT_EQ(listed.size(), 1u) << how;
    EXPECT_EQ(listed.front().title, r.title) << how;
    EXPECT_EQ(store.readManifest(id).status, RecordingStatus::stopped) << how;
    // The list of closed recordings is empty because this one was stopped already. Repairing its
    // manifest is separate from closing it and happens all the same.
    EXPECT_TRUE(store.recoverInterrupted(std::nullopt).empty()) << how;
    // Recovery put a sealed, regular manifest back.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(manifest))) << how;
    EXPECT_TRUE(fileText(manifest).starts_with("AES1:")) << how;
    // Each round expects exactly one listed recording, so this one must be gone before the next.
    store.remove(id);
  }
}

TEST_F(StoreTest, DecodingNamesMissingAndMistypedKeys) {
  core::JSONValue json = recordingOf("rec-00000003").toJSON();
  core::JSONValue noTitle = json;
  // Three ways to fail: a required key is absent, a status has an unknown name, a number arrives
  // as a string. The string "12" is not converted.
  noTitle.mutableObject()->erase("title");
  EXPECT_THROW(LocalRecording::fromJSON(noTitle), RecordingStoreError);
  core::JSONValue badStatus = json;
  badStatus["status"] = "paused";
  EXPECT_THROW(LocalRecording::fromJSON(badStatus), RecordingStoreError);
  core::JSONValue badType = json;
  badType["byteCount"] = "12";
  EXPECT_THROW(LocalRecording::fromJSON(badType), RecordingStoreError);
  core::JSONValue extra = json;
  extra["somethingElse"] = true;
  // An unknown key is ignored, and a fileId that was never set decodes to no value instead of an
  // error.
  EXPECT_FALSE(LocalRecording::fromJSON(extra).fileId);
}

TEST_F(StoreTest, ATruncatedManifestIsReadFromItsPreviousCopyAndRepairedByRecovery) {
  LocalRecording r = recordingOf("rec-00000004");
  r.status = RecordingStatus::stopped;
  store.createFolder(r);
  r.byteCount = 64000;
  store.writeManifest(r);  // the copy before stays as the previous manifest
  const fs::path manifest = store.root() / "rec-00000004" / "manifest.json";
  const std::string whole = fileText(manifest);
  // Half of the sealed text still begins with the right prefix, so the damage shows only once the
  // seal is opened.
  writeText(manifest, whole.substr(0, whole.size() / 2));

  const LocalRecording read = store.readManifest("rec-00000004");
  EXPECT_EQ(read.byteCount, 0u);  // the checkpoint before the damaged one
  EXPECT_EQ(read.title, r.title);
  EXPECT_TRUE(store.recoverInterrupted(std::nullopt).empty());
  EXPECT_TRUE(fileText(manifest).starts_with("AES1:"));
  // With the previous copy removed, the last read can succeed only from the manifest.json that
  // recovery wrote.
  fs::remove(store.root() / "rec-00000004" / "manifest.previous");
  EXPECT_EQ(store.readManifest("rec-00000004").status, RecordingStatus::stopped);
}

TEST_F(StoreTest, ListShowsOnlyTheUsersReadableRecordingsNewestFirstAndDropsCompletedOnes) {
  store.createFolder(recordingOf("rec-old-0001", "user-1", 1000));
  store.createFolder(recordingOf("rec-new-0001", "user-1", 5000));
  store.createFolder(recordingOf("rec-other-01", "user-2", 3000));
  LocalRecording otherTenant = recordingOf("rec-tenant-1", "user-1", 4000);
  otherTenant.tenant = "elsewhere";
  store.createFolder(otherTenant);
  LocalRecording staging = recordingOf("rec-staging1", "user-1", 4000);
  // Same user and tenant, but another env than recordingOf leaves, which alone keeps it off the
  // list.
  staging.env = "staging";
  store.createFolder(staging);
  // Done, with a fileId and a saved transcript, makes a recording completed. Its start of 6000
  // would put it first, but list deletes its folder instead of showing it.
  LocalRecording done = recordingOf("rec-done-001", "user-1", 6000);
  done.status = RecordingStatus::done;
  done.fileId = "f";
  done.transcriptSaved = true;
  store.createFolder(done);
  // Without transcriptSaved the recording is not completed, so it stays on the disk and in the
  // list.
  LocalRecording doneUnsaved = recordingOf("rec-done-002", "user-1", 2000);
  doneUnsaved.status = RecordingStatus::done;
  doneUnsaved.fileId = "f";
  store.createFolder(doneUnsaved);
  fs::create_directories(store.root() / "bad_name_1");
  fs::create_directories(store.root() / "rec-unread1");
  writeText(store.root() / "rec-unread1" / "manifest.json", "AES1:garbage");
  // The link has a valid name and leads to a readable recording; following it would bring in
  // rec-new-0001 a second time.
  fs::create_directory_symlink(store.root() / "rec-new-0001", store.root() / "rec-link-001");

  std::vector<std::string> ids;
  for (const auto& r : store.list("user-1", "school")) ids.push_back(r.id);
  // The starts of the three that remain are 5000, 2000 and 1000, so the order is by start time,
  // not by creation or by id.
  EXPECT_EQ(ids, (std::vector<std::string>{"rec-new-0001", "rec-done-002", "rec-old-0001"}));
  EXPECT_FALSE(fs::exists(store.root() / "rec-done-001"));
  // Being unreadable is no ground for deletion: the folder is hidden from the list but kept.
  EXPECT_TRUE(fs::exists(store.root() / "rec-unread1"));
}

TEST_F(StoreTest, RecoveryClosesInterruptedRecordingsButNotTheActiveOne) {
  LocalRecording active = recordingOf("rec-active-1");
  store.createFolder(active);
  LocalRecording crashed = recordingOf("rec-crash-01");
  store.createFolder(crashed);
  {
    // The writer leaves its scope without finish(), as when the program stops in the middle of a
    // recording.
    auto writer = EncryptedAudioWriter::create(store.audioPath(crashed.id), store.audioFormat(crashed.id), 16000);
    writer->append(Bytes(32000, 1));
    writer->append(Bytes(32000, 2));
  }
  // Ten bytes less leaves the second chunk incomplete. Recovery counts only what still reads,
  // hence 32000 bytes below and not 64000.
  fs::resize_file(store.audioPath(crashed.id), fs::file_size(store.audioPath(crashed.id)) - 10);
  LocalRecording imported = recordingOf("rec-import-1");
  imported.importedExtension = "m4a";
  store.createFolder(imported);
  // An import has a source file in place of recorded chunks. Recovery must keep that file byte for
  // byte and clear away only the unfinished upload.wav.tmp.
  writeText(store.root() / "rec-import-1" / "source.m4a", "m4a bytes");
  writeText(store.root() / "rec-import-1" / "upload.wav.tmp", "left over");

  const auto closed = store.recoverInterrupted(std::string("rec-active-1"));
  EXPECT_EQ(closed, (std::vector<std::string>{"rec-crash-01", "rec-import-1"}));
  const LocalRecording c = store.readManifest("rec-crash-01");
  EXPECT_EQ(c.status, RecordingStatus::stopped);
  EXPECT_EQ(c.recovered, true);
  EXPECT_TRUE(c.stoppedAt);
  EXPECT_EQ(c.byteCount, 32000u);
  EXPECT_EQ(store.readManifest("rec-import-1").status, RecordingStatus::stopped);
  EXPECT_EQ(fileText(store.root() / "rec-import-1" / "source.m4a"), "m4a bytes");
  EXPECT_FALSE(fs::exists(store.root() / "rec-import-1" / "upload.wav.tmp"));
  // The id passed to recovery is the recording in progress; closing it would stop it under its
  // writer.
  EXPECT_EQ(store.readManifest("rec-active-1").status, RecordingStatus::recording);
}

TEST_F(StoreTest, UploadAudioMakesAWAVCutToTheLimitOrHandsAnImportOverUnchanged) {
  LocalRecording r = recordingOf("rec-upload-1");
  r.maxBytes = 1000;
  store.createFolder(r);
  {
    auto writer = EncryptedAudioWriter::create(store.audioPath(r.id), store.audioFormat(r.id), 16000);
    // Two chunks of 800 bytes against a limit of 1000: the WAV takes the first whole and 200 bytes
    // of the second. The 600 bytes cut off do not count as lost, so whole() still holds.
    writer->append(Bytes(800, 3));
    writer->append(Bytes(800, 4));
    writer->finish();
  }
  const UploadAudio upload = store.uploadAudio(r);
  EXPECT_TRUE(upload.whole());
  const Bytes& wav = upload.bytes;
  ASSERT_EQ(wav.size(), 44u + 1000u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  // Bytes 40 to 43 of the header hold the data size, lowest byte first. 1000 is 0x03E8, so byte 40
  // is 0xE8 and byte 41 is 0x03; two bytes are enough for a size this small.
  EXPECT_EQ(wav[40] | wav[41] << 8, 1000);
  EXPECT_EQ(wav[44 + 799], 3);
  EXPECT_EQ(wav[44 + 800], 4);

  LocalRecording empty = recordingOf("rec-empty-01");
  store.createFolder(empty);
  // A finished file without a single chunk is valid but has nothing to upload, which gets its own
  // error code.
  EncryptedAudioWriter::create(store.audioPath(empty.id), store.audioFormat(empty.id), 16000)->finish();
  try {
    store.uploadAudio(empty);
    FAIL();
  } catch (const RecordingStoreError& e) {
    EXPECT_EQ(e.code(), RecordingStoreErrorCode::empty);
  }

  LocalRecording imported = recordingOf("rec-import-2");
  imported.importedExtension = "mp3";
  store.createFolder(imported);
  writeText(store.root() / "rec-import-2" / "source.mp3", "ID3 bytes");
  // "ID3 bytes" is 9 bytes long, so count and file agree. With 20 in the manifest, 20 - 9 = 11
  // bytes are reported lost, and the upload is still handed over.
  imported.byteCount = 9;
  EXPECT_EQ(store.uploadAudio(imported).bytes, core::toBytes("ID3 bytes"));
  EXPECT_TRUE(store.uploadAudio(imported).whole());
  imported.byteCount = 20;  // the file shrank since it was imported
  EXPECT_EQ(store.uploadAudio(imported).lostBytes, 11u);
}

// A recording's audio replaced by something else (a link to another
// recording's file, a copy of it, a pipe, a huge sparse file, a stub, an
// import's source made a link): the upload refuses it at once, and the
// other recording still reads whole.
TEST_F(StoreTest, AudioPutInARecordingsPlaceIsRefusedAndTheOtherRecordingStaysWhole) {
  LocalRecording other = recordingOf("rec-other-01");
  store.createFolder(other);
  {
    auto writer = EncryptedAudioWriter::create(store.audioPath(other.id), store.audioFormat(other.id), 16000);
    writer->append(Bytes(3200, 9));
    writer->finish();
  }
  other.byteCount = 3200;
  // Each swap needs the audio path to be free, which holds because createFolder writes no audio.
  // The copy is the subtle case: its chunks are intact, but they were written for rec-other-01 and
  // must not pass as this recording's.
  const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> swaps = {
      {"link", [&](const fs::path& audio) { fs::create_symlink(store.audioPath(other.id), audio); }},
      {"copy", [&](const fs::path& audio) { fs::copy_file(store.audioPath(other.id), audio); }},
      {"pipe", [](const fs::path& audio) { ASSERT_EQ(::mkfifo(audio.c_str(), 0600), 0); }},
      {"sparse", [](const fs::path& audio) {
         writeText(audio, "");
         fs::resize_file(audio, 2147483648u);  // 2 GiB of nothing on the disk
       }},
      {"stub", [](const fs::path& audio) { writeText(audio, "ZVWAV01"); }},
  };
  int n = 0;
  for (const auto& [how, swap] : swaps) {
    LocalRecording r = recordingOf("rec-swap-0" + std::to_string(++n));
    r.byteCount = 3200;
    store.createFolder(r);
    swap(store.audioPath(r.id));
    // Any exception type will do here; what counts is that no bytes are returned and that the pipe
    // does not make the call wait.
    EXPECT_ANY_THROW((void)store.uploadAudio(r)) << how;
    // For the link this removes the link itself, not the other recording's audio behind it.
    fs::remove(store.audioPath(r.id));
  }
  LocalRecording imported = recordingOf("rec-swap-10");
  imported.importedExtension = "mp3";
  imported.byteCount = 3200;
  store.createFolder(imported);
  fs::create_symlink(store.audioPath(other.id), store.root() / imported.id / "source.mp3");
  EXPECT_THROW((void)store.uploadAudio(imported), RecordingStoreError);
  const UploadAudio whole = store.uploadAudio(other);
  EXPECT_TRUE(whole.whole());
  EXPECT_EQ(whole.bytes.size(), 44u + 3200u);
}

// A finished 60-second recording with one changed byte in its second chunk:
// the upload holds the 59 seconds that read and says the one that does not;
// a file shorter than the manifest counts says that too.
TEST_F(StoreTest, UploadAudioChecksEveryChunkAndTheTotalAgainstTheManifest) {
  // One second at 16000 samples of two bytes each.
  constexpr std::size_t kSecond = 32000;
  LocalRecording r = recordingOf("rec-sixty-01");
  store.createFolder(r);
  {
    auto writer = EncryptedAudioWriter::create(store.audioPath(r.id), store.audioFormat(r.id), 16000);
    // Each second is filled with its own number, so a byte in the upload tells which second it
    // came from.
    for (int i = 0; i < 60; ++i) writer->append(Bytes(kSecond, static_cast<std::uint8_t>(i)));
    writer->finish();
  }
  r.byteCount = 60 * kSecond;
  r.status = RecordingStatus::stopped;
  store.writeManifest(r);
  const fs::path audio = store.audioPath(r.id);
  // The second chunk starts after the 100 bytes at the head of the file and the first chunk's 4 +
  // 32000 + 28 bytes, at offset 32132. Within a chunk the length takes the first 4 bytes, the next
  // 28 include the tag, and the ciphertext follows.
  const std::uint64_t secondChunk = 100 + 4 + kSecond + 28;
  struct Case {
    const char* name;
    std::uint64_t offset;  // the byte changed
  };
  // The changed bytes lie at 32264, 32133 and 32150. The length case is the hardest: the reader
  // cannot rely on the damaged length to find the third chunk, yet must lose no more than this
  // one.
  for (const Case& c : {Case{"ciphertext", secondChunk + 4 + 28 + 100}, Case{"length", secondChunk + 1},
                        Case{"tag", secondChunk + 4 + 14}}) {
    Bytes raw = testfiles::readBytes(audio);
    const Bytes original = raw;
    // Flipping one bit always gives a different byte, whatever was there.
    raw[c.offset] ^= 0x40;
    testfiles::writeBytes(audio, raw);
    const UploadAudio upload = store.uploadAudio(r);
    EXPECT_FALSE(upload.whole()) << c.name;
    EXPECT_EQ(upload.expectedBytes, 60 * kSecond) << c.name;
    EXPECT_EQ(upload.lostBytes, kSecond) << c.name;
    EXPECT_EQ(upload.damagedChunks, 1u) << c.name;
    ASSERT_EQ(upload.bytes.size(), 44 + 59 * kSecond) << c.name;
    EXPECT_EQ(upload.bytes[44], 0) << c.name;
    EXPECT_EQ(upload.bytes[44 + kSecond], 2) << c.name;  // the third second follows the first
    EXPECT_EQ(upload.bytes.back(), 59) << c.name;
    // Put back so that the next case, and the check after the loop, start from an undamaged file.
    testfiles::writeBytes(audio, original);
  }
  EXPECT_TRUE(store.uploadAudio(r).whole());
  // The manifest counts more than the file holds: the upload says so.
  LocalRecording counted = r;
  counted.byteCount = 61 * kSecond;
  EXPECT_EQ(store.uploadAudio(counted).lostBytes, kSecond);
}

// A recording done but uploaded short is never removed with the completed ones.
TEST_F(StoreTest, ARecordingUploadedShortKeepsItsLocalAudioWhenDone) {
  LocalRecording r = recordingOf("rec-short-01");
  r.status = RecordingStatus::done;
  r.fileId = "f";
  r.transcriptSaved = true;
  // The only difference from a completed recording. It keeps isCompleted() false, so list shows
  // the recording and does not delete what may be the only full copy of the audio.
  r.lostBytes = 32000;
  store.createFolder(r);
  EXPECT_FALSE(store.readManifest(r.id).isCompleted());
  EXPECT_EQ(store.readManifest(r.id).lostBytes, std::optional<std::uint64_t>(32000));
  ASSERT_EQ(store.list("user-1", "school").size(), 1u);
  EXPECT_TRUE(fs::exists(store.root() / "rec-short-01"));
}

TEST_F(StoreTest, DeleteRemovesTheFolderAndAGoneFolderIsAnError) {
  store.createFolder(recordingOf("rec-delete-1"));
  store.remove("rec-delete-1");
  EXPECT_FALSE(fs::exists(store.root() / "rec-delete-1"));
  // Removing a folder that is gone throws; it does not pass silently as already done.
  EXPECT_THROW(store.remove("rec-delete-1"), RecordingStoreError);
}

TEST(RecordingLimits, MaxBytesAndDiskStates) {
  EXPECT_EQ(recordingMaxBytes(16000), 1072693204u);
  EXPECT_EQ(recordingMaxBytes(48000), 3218079612u);
  // The limit grows with the sample rate, three times as much at 48000 as at 16000, until the cap:
  // 4294967250 plus the 44 header bytes is 4294967294, which still fits the 32-bit sizes of a WAV
  // file.
  EXPECT_EQ(recordingMaxBytes(1000000), 4294967250u);
  // Each boundary belongs to the better state: exactly 200 MiB (209715200) is low and exactly 1
  // GiB (1073741824) is ok. An unknown amount of space counts as ok, a negative one as critical.
  EXPECT_EQ(classifyDisk(209715199), DiskState::critical);
  EXPECT_EQ(classifyDisk(209715200), DiskState::low);
  EXPECT_EQ(classifyDisk(1073741823), DiskState::low);
  EXPECT_EQ(classifyDisk(1073741824), DiskState::ok);
  EXPECT_EQ(classifyDisk(std::nullopt), DiskState::ok);
  EXPECT_EQ(classifyDisk(-1), DiskState::critical);
}

TEST(RecordingKey, AFailingKeyStoreIsSecureStorageUnavailableAndRetried) {
  testing::TempDir dir;
  int calls = 0;
  LocalRecordingStore store(dir / "recordings", [&]() -> core::SymmetricKey {
    // Only the first call fails, and with an ordinary runtime_error that the store has to turn
    // into its own error. The second deviceKey() succeeds only if the failure was not remembered.
    if (++calls == 1) throw std::runtime_error("locked");
    return storeKey();
  });
  try {
    store.deviceKey();
    FAIL();
  } catch (const RecordingStoreError& e) {
    EXPECT_EQ(e.code(), RecordingStoreErrorCode::secureStorageUnavailable);
  }
  EXPECT_NO_THROW(store.deviceKey());
}

}  // namespace
}  // namespace corvane::recording
