/*
 * Checks the path an imported audio file takes: it is examined, copied into a recording store,
 * read back for upload and, after a killed copy, recovered; further tests check how stored
 * documents become transcripts, prompts and cloud audio entries. The import tests build a
 * recording with importOf, whose id names the folder and whose extension names the copy, then hand
 * it to storeImport and read the result from disk and through the store. Tests that touch the disk
 * work in a temporary folder of their own, so none depends on files left by another. In the
 * killed-copy test the order matters: the child must be dead before a new store recovers the
 * folder and the list is read.
 */
#include "corvane/recording/audio_import.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "corvane/recording/transcription_backend.h"
#include "corvane/testing/temp_dir.h"
#include "test_files.h"

namespace corvane::recording {
namespace {

namespace fs = std::filesystem;
using backend::DocumentData;
using backend::DocumentValue;
using core::Bytes;

// Stores in these tests are opened with this one fixed key, so a store opened later over the same
// root can read what an earlier one wrote. The result of fromBytes is dereferenced unchecked, so
// the byte count has to stay one it accepts.
core::SymmetricKey importKey() { return *core::SymmetricKey::fromBytes(Bytes(32, 0x33)); }

// A WAV header for `dataBytes` of 16 kHz mono 16-bit audio, with a "LIST"
// chunk before the data as some recorders write.
Bytes wavFile(std::uint32_t dataBytes) {
  Bytes out;
  out.reserve(64 + dataBytes);
  // Writes the lowest byte first, as WAV files need: 16000 is 0x3E80 and goes out as 80 3E 00 00.
  const auto put32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  const auto put16 = [&](std::uint16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
  };
  const auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(t[i]));
  };
  tag("RIFF");
  // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the format chunk, 12 for
  // LIST and 8 for the data header make 48, plus the samples. The whole file is therefore 56 bytes
  // longer than dataBytes.
  put32(36 + 12 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  put32(16);
  put16(1);
  put16(1);
  put32(16000);
  // Bytes per second: 16000 samples of 2 bytes on one channel. Tests that expect a duration divide
  // the data size by this.
  put32(32000);
  put16(2);
  put16(16);
  tag("LIST");
  // The declared size is 3 although 4 bytes follow, because chunks start at even offsets. A reader
  // that steps on by the declared size alone lands one byte early and misses the data chunk.
  put32(3);
  for (unsigned char c : {'a', 'b', 'c', '\0'}) out.push_back(c);  // odd size, padded
  tag("data");
  put32(dataBytes);
  out.resize(out.size() + dataBytes, 0);
  return out;
}

// Builds the recording as it stands before its copy: already stopped, with the import limit as its
// size cap. The id is also the folder name under the store's root, and the extension decides the
// name of the copy, as in source.wav.
LocalRecording importOf(const std::string& id, const std::string& extension) {
  LocalRecording r;
  r.id = id;
  r.uid = "user-1";
  r.tenant = "school";
  r.title = "Transcriptie les.wav";
  r.maxBytes = kImportMaxBytes;
  r.status = RecordingStatus::stopped;
  r.importedName = "les." + extension;
  r.importedExtension = extension;
  return r;
}

TEST(AudioImportTest, FilesAreAcceptedByTheirLowerCasedExtensionAndSize) {
  testing::TempDir temp;
  struct Case {
    const char* name;
    std::uint64_t size;
    ImportCandidate::Verdict verdict;
    const char* extension;
  };
  const Case cases[] = {
      {"Vergadering.M4A", 10, ImportCandidate::Verdict::accepted, "m4a"},
      {"les.flac", 1, ImportCandidate::Verdict::accepted, "flac"},
      {"limit.mp3", kImportMaxBytes, ImportCandidate::Verdict::accepted, "mp3"},
      {"over.mp3", kImportMaxBytes + 1, ImportCandidate::Verdict::tooLarge, "mp3"},
      {"empty.wav", 0, ImportCandidate::Verdict::unsupported, "wav"},
      {"notes.txt", 10, ImportCandidate::Verdict::unsupported, "txt"},
      {"noextension", 10, ImportCandidate::Verdict::unsupported, ""},
  };
  for (const Case& c : cases) {
    // Each file is made empty and then stretched to its size, so the verdicts rest on name and
    // size alone; no case holds real audio.
    const fs::path file = temp.path() / c.name;
    testfiles::writeBytes(file, {});
    fs::resize_file(file, c.size);  // sparse: the 1 GiB cases take no disk
    const ImportCandidate got = examineImport(file);
    EXPECT_EQ(got.verdict, c.verdict) << c.name;
    // The extension is expected for refused files too, so over.mp3 still reports mp3 beside its
    // tooLarge verdict.
    EXPECT_EQ(got.extension, c.extension) << c.name;
    if (got.verdict == ImportCandidate::Verdict::accepted) {
      EXPECT_EQ(got.importedName, c.name);
    }
  }
  // A missing path and a folder with an audio name get a verdict like any other file, so a caller
  // needs no separate error path for them.
  EXPECT_EQ(examineImport(temp.path() / "missing.mp3").verdict, ImportCandidate::Verdict::unsupported);
  fs::create_directory(temp.path() / "folder.mp3");
  EXPECT_EQ(examineImport(temp.path() / "folder.mp3").verdict, ImportCandidate::Verdict::unsupported);
}

TEST(AudioImportTest, AnImportIsCopiedPrivatelyBesideItsManifestWithItsDuration) {
  testing::TempDir temp;
  LocalRecordingStore store(temp.path() / "recordings", [] { return importKey(); });
  const fs::path source = temp.path() / "les.wav";
  // 112000 data bytes at 32000 bytes a second give the 3.5 seconds expected below; the LIST chunk
  // must not be counted in.
  testfiles::writeBytes(source, wavFile(32000 * 3 + 16000));
  const std::string id = "3f2a9c1e-0b7d-4e58-9a61-2c4d8e7f1a05";
  const LocalRecording stored = storeImport(store, importOf(id, "wav"), source);
  ASSERT_TRUE(stored.importedDuration);
  EXPECT_DOUBLE_EQ(*stored.importedDuration, 3.5);
  // The copy is named source plus the extension, not after the picked file, whose own name lives
  // on in the recording.
  const fs::path copy = store.root() / id / "source.wav";
  EXPECT_EQ(testfiles::readBytes(copy), testfiles::readBytes(source));
  struct stat st {};
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permissions: read and write for the owner,
  // nothing for group or others.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  const LocalRecording read = store.readManifest(id);
  // Read back from disk rather than taken from the returned value, so this proves the duration and
  // the extension were written to the manifest.
  EXPECT_EQ(read.importedDuration, stored.importedDuration);
  EXPECT_EQ(read.importedExtension, std::optional<std::string>("wav"));
  EXPECT_EQ(store.uploadAudio(read).bytes, testfiles::readBytes(source));  // sent as it is, not re-encoded
}

TEST(AudioImportTest, AFailedCopyLeavesNoFolderAndAnUnreadableDurationStaysAbsent) {
  testing::TempDir temp;
  LocalRecordingStore store(temp.path() / "recordings", [] { return importKey(); });
  const std::string id = "7b1e4c2d-9a35-4f60-8d12-5e6f7a8b9c0d";
  // The same id is used again for the second import below, which works only if the failed one left
  // nothing in its way.
  EXPECT_THROW(storeImport(store, importOf(id, "mp3"), temp.path() / "gone.mp3"), RecordingStoreError);
  EXPECT_FALSE(fs::exists(store.root() / id));

  const fs::path garbled = temp.path() / "garbled.wav";
  testfiles::writeText(garbled, "RIFF but not really a wave file");
  const LocalRecording stored = storeImport(store, importOf(id, "wav"), garbled);
  // A file whose length can't be read is still imported. The duration stays absent, which differs
  // from a known length of zero, while durationSeconds gives 0 for it.
  EXPECT_FALSE(stored.importedDuration);
  EXPECT_EQ(stored.durationSeconds(), 0);
}

// What was examined may be something else by the time it is copied: a
// pipe or a device is refused at once (never waited on or read without
// end), a file that grew past the limit stops the copy, and neither leaves
// a folder or a part copy behind.
TEST(AudioImportTest, TheCopyTakesOnlyARegularFileWithinTheLimit) {
  testing::TempDir temp;
  LocalRecordingStore store(temp.path() / "recordings", [] { return importKey(); });
  const fs::path pipe = temp.path() / "pipe.wav";
  // Nothing ever opens the writing end, so a plain blocking open for reading would hang the test
  // here instead of failing it.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const fs::path grown = temp.path() / "grown.wav";
  // 4000 data bytes plus the 56 bytes of headers make a 4056 byte file, which is 56 over the limit
  // of 4000 in its case below.
  testfiles::writeBytes(grown, wavFile(4000));
  struct Case {
    const char* name;
    fs::path source;
    std::uint64_t maxBytes;
    RecordingStoreErrorCode code;
  } cases[] = {
      {"a pipe", pipe, kImportMaxBytes, RecordingStoreErrorCode::invalid},
      {"a device", "/dev/zero", kImportMaxBytes, RecordingStoreErrorCode::invalid},
      {"a file past the limit", grown, 4000, RecordingStoreErrorCode::tooLarge},
  };
  // The cases share one id, so the folder check after each also guarantees that the next starts
  // from nothing.
  const std::string id = "2c4e6a8b-1d3f-4a5b-9c7d-0e1f2a3b4c5d";
  for (const Case& c : cases) {
    LocalRecording r = importOf(id, "wav");
    r.maxBytes = c.maxBytes;
    try {
      (void)storeImport(store, r, c.source);
      // Reached only when storeImport returns, so a copy that wrongly succeeds fails the case
      // instead of passing unnoticed.
      ADD_FAILURE() << c.name << ": copied";
    } catch (const RecordingStoreError& e) {
      EXPECT_EQ(e.code(), c.code) << c.name << ": " << e.what();
    }
    EXPECT_FALSE(fs::exists(store.root() / id)) << c.name;
  }
  // At the limit exactly it is whole.
  LocalRecording r = importOf(id, "wav");
  // The limit is now 4056, the exact file size, so the check must refuse only what is larger and
  // not what is equal.
  r.maxBytes = fs::file_size(grown);
  (void)storeImport(store, r, grown);
  EXPECT_EQ(testfiles::readBytes(store.root() / id / "source.wav"), testfiles::readBytes(grown));
}

// The largest file of the folder whose name starts with "source".
std::uintmax_t copiedSoFar(const fs::path& folder) {
  std::uintmax_t largest = 0;
  // The folder may not exist yet when the waiting loop first asks. With an error code the iterator
  // then starts at its end and the answer is 0, where the throwing form would end the test.
  std::error_code ignored;
  for (fs::directory_iterator it(folder, ignored), end; it != end; it.increment(ignored)) {
    // Matching on the start of the name finds a part copy as well as a finished one, without tying
    // the test to the name a part copy carries.
    if (it->path().filename().string().starts_with("source")) largest = std::max(largest, it->file_size(ignored));
  }
  return largest;
}

TEST(AudioImportTest, AnImportKilledDuringItsCopyIsShownAsFailedAndNothingElseIsLost) {
  testing::TempDir temp;
  const fs::path root = temp.path() / "recordings";
  const std::string keptID = "5d0c7a3e-1f2b-4c6d-8e9f-0a1b2c3d4e5f";
  const std::string cutID = "9e8d7c6b-5a49-4382-9160-fedcba987654";
  const fs::path whole = temp.path() / "les.wav";
  testfiles::writeBytes(whole, wavFile(32000));
  {
    // The inner block closes this store before the fork, so the child and the later recovery each
    // open their own on the same root.
    LocalRecordingStore store(root, [] { return importKey(); });
    (void)storeImport(store, importOf(keptID, "wav"), whole);
  }
  // The copy reads a sparse file of the import limit: it takes far longer
  // than the moment it takes to see it started, so the kill comes in the
  // middle.
  const fs::path large = temp.path() / "vergadering.m4a";
  {
    // Opening the stream is enough to create the file; it is closed at the end of the block,
    // before the file is stretched.
    std::ofstream sparse(large, std::ios::binary);
  }
  fs::resize_file(large, kImportMaxBytes);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LocalRecordingStore store(root, [] { return importKey(); });
    // No exception may leave the child, or it would unwind into the test framework and run the
    // rest of the tests twice. Ending with _exit also skips destructors, so the child doesn't
    // delete the temporary folder the parent still uses.
    try {
      (void)storeImport(store, importOf(cutID, "m4a"), large);
    } catch (...) {
    }
    ::_exit(0);
  }
  // Bytes that must be on disk before the kill, so that there is a real part copy for the recovery
  // to deal with.
  const std::uintmax_t started = 196608;
  // Bounds the wait: if the child never gets going, the checks below fail after 20 seconds instead
  // of the loop running forever.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (copiedSoFar(root / cutID) < started && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  ::kill(child, SIGKILL);
  // Waiting for the child reaps it and makes sure nothing still writes into the folder when the
  // new store opens it.
  int status = 0;
  ::waitpid(child, &status, 0);
  // Had the child finished by itself it would have exited normally, and the test would be looking
  // at a complete import or a caught error instead of a cut one.
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_GE(copiedSoFar(root / cutID), started);
  ASSERT_FALSE(fs::exists(root / cutID / "source.m4a"));  // killed before the copy took its name

  // A fresh store on the same root stands for the next start of the application.
  LocalRecordingStore store(root, [] { return importKey(); });
  (void)store.recoverInterrupted(std::nullopt);
  // Both are listed: the cut import stays visible with its failure instead of vanishing.
  ASSERT_EQ(store.list("user-1", "school").size(), 2u);
  const LocalRecording cut = store.readManifest(cutID);
  EXPECT_EQ(cut.lastError, RecordingFailure::conversion);
  EXPECT_THROW((void)store.uploadAudio(cut), RecordingStoreError);  // the half copy never goes up
  EXPECT_EQ(copiedSoFar(root / cutID), 0u);  // and is not left lying about
  const LocalRecording kept = store.readManifest(keptID);
  // Recovery must touch only the cut import; the finished one keeps its audio byte for byte and
  // gets no error.
  EXPECT_FALSE(kept.lastError);
  EXPECT_EQ(store.uploadAudio(kept).bytes, testfiles::readBytes(whole));
}

// A transcript's audio goes to the media framework: only an address of the
// storage (web or, on the embedded backend, a file) is played; any other
// scheme is left out, so stored text cannot make the player run a script,
// a pipeline or a resource of the application.
TEST(TranscriptionValuesTest, OnlyWebAndFileAudioAddressesOfATranscriptArePlayed) {
  // The scheme is matched without regard to case, so the FILE address passes and keeps its
  // spelling. A bare path has no scheme and is dropped, and the addresses that remain keep their
  // order.
  const DocumentValue::Array urls{
      DocumentValue("https://storage.example/a.wav"), DocumentValue("file:///data/objects/b.wav"),
      DocumentValue("http://localhost:9199/c.wav"),   DocumentValue("javascript:alert(1)"),
      DocumentValue("gst-pipeline: filesrc location=/etc/passwd ! fakesink"),
      DocumentValue("data:audio/wav;base64,UklGRg=="), DocumentValue("qrc:/sound.wav"),
      DocumentValue("/home/anna/d.wav"),              DocumentValue("FILE:///data/e.wav"),
      DocumentValue("")};
  const TranscriptRecord many = TranscriptRecord::fromDocument("t1", DocumentData{{"audioUrl", DocumentValue(urls)}});
  EXPECT_EQ(many.audioURLs, (std::vector<std::string>{"https://storage.example/a.wav", "file:///data/objects/b.wav",
                                                      "http://localhost:9199/c.wav", "FILE:///data/e.wav"}));
  // Here the field holds one string instead of an array; a refused address leaves the list empty
  // and the transcript itself is still read.
  const TranscriptRecord one =
      TranscriptRecord::fromDocument("t2", DocumentData{{"audioUrl", DocumentValue("javascript:void(0)")}});
  EXPECT_TRUE(one.audioURLs.empty());
}

TEST(TranscriptionValuesTest, PromptsReadTheirStoredMapsAndWriteTheDateOnlyWhenSet) {
  // A whole number of seconds, so the time compares equal after going through a stored timestamp
  // and back.
  const auto created = std::chrono::system_clock::time_point(std::chrono::seconds(1767000000));
  const auto full = TranscriptionPrompt::fromValue(DocumentValue(DocumentData{
      {"id", "p1"}, {"name", "Kort"}, {"prompt", "Vat samen"}, {"isDefault", false},
      {"createdAt", DocumentValue(backend::Timestamp::fromTimePoint(created))}}));
  ASSERT_TRUE(full);
  EXPECT_EQ(full->name, "Kort");
  EXPECT_EQ(full->createdAt, created);
  // Writing and reading again must give an equal prompt, which catches a field handled in one
  // direction only.
  EXPECT_EQ(TranscriptionPrompt::fromValue(full->toValue()), full);

  // A name of the wrong type doesn't cost the prompt: it falls back to its default, as the missing
  // fields do. A wrong id does, since the last check expects no prompt at all for a numeric one.
  const auto bare = TranscriptionPrompt::fromValue(DocumentValue(DocumentData{{"id", "p2"}, {"name", 5}}));
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->name, "");
  EXPECT_FALSE(bare->isDefault);
  // An unset date leaves the key out altogether instead of writing a null or a zero time.
  EXPECT_EQ(bare->toValue().member("createdAt"), nullptr);
  EXPECT_FALSE(TranscriptionPrompt::fromValue(DocumentValue(DocumentData{{"id", 3}, {"name", "x"}})));
}

TEST(TranscriptionValuesTest, CloudAudioFilesAreTheVisibleAudioAndVideoRecordsNewestFirst) {
  const DocumentValue segment(DocumentData{{"text", "Hallo"}, {"speaker", "A"}, {"start", 0.0}, {"end", 1.0}});
  // Builds the nested map in which a record keeps its creation date, with the time given in
  // seconds since the epoch.
  const auto dated = [](int seconds) {
    return DocumentValue(DocumentData{{"createdDate", DocumentValue(backend::Timestamp::fromTimePoint(
                                                          std::chrono::system_clock::time_point(std::chrono::seconds(seconds))))}});
  };
  struct Case {
    const char* what;
    DocumentData data;
    bool listed;
    bool hasTranscript;
  };
  // A generic content type falls back on the file name, in either case, while video/mp4 is enough
  // for a name ending in .bin. The hidden flag overrules a valid audio type. A segment list counts
  // as a transcript only when it holds something, and b.wav is listed without any content type.
  const Case cases[] = {
      {"octet stream with an upper-case M4A name",
       {{"file", "opname.M4A"}, {"contentType", "application/octet-stream"}}, true, false},
      {"octet stream text file", {{"file", "notes.txt"}, {"contentType", "application/octet-stream"}}, false, false},
      {"hidden audio", {{"file", "a.mp3"}, {"contentType", "audio/mpeg"}, {"hiddenInFileManager", true}}, false, false},
      {"video with segments",
       {{"file", "v.bin"}, {"contentType", "video/mp4"},
        {"transcription", DocumentValue(DocumentData{{"rawSegments", DocumentValue(DocumentValue::Array{segment})}})}},
       true, true},
      {"empty segment list",
       {{"file", "b.wav"}, {"transcription", DocumentValue(DocumentData{{"rawSegments", DocumentValue(DocumentValue::Array{})}})}},
       true, false},
  };
  for (const Case& c : cases) {
    const auto f = CloudAudioFile::fromDocument("id", c.data);
    EXPECT_EQ(f.has_value(), c.listed) << c.what;
    if (f) {
      EXPECT_EQ(f->hasTranscript, c.hasTranscript) << c.what;
    }
  }
  // The original file name wins over the stored one as the name shown.
  const auto named = CloudAudioFile::fromDocument("n", {{"file", "x.mp3"}, {"originalFileName", "Les 4.mp3"}});
  ASSERT_TRUE(named);
  EXPECT_EQ(named->name, "Les 4.mp3");

  std::vector<CloudAudioFile> files;
  // Added in the exact reverse of the expected order, so a sort that does nothing fails. The
  // undated record must end up last, not be taken for the newest.
  files.push_back(*CloudAudioFile::fromDocument("none", {{"file", "n.mp3"}}));
  files.push_back(*CloudAudioFile::fromDocument("yesterday", {{"file", "y.mp3"}, {"_fl_meta_", dated(1000)}}));
  files.push_back(*CloudAudioFile::fromDocument("today", {{"file", "t.mp3"}, {"_fl_meta_", dated(2000)}}));
  sortNewestFirst(files);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].id, "today");
  EXPECT_EQ(files[1].id, "yesterday");
  EXPECT_EQ(files[2].id, "none");
}

TEST(TranscriptionValuesTest, AnImprovementLosesTheFenceAroundItButNotOneInside) {
  // The fence goes only when it wraps the whole text: its language tag may be in any case, and
  // space around it is trimmed first. In the fourth case text stands before and after the fence,
  // so it is part of the content and stays.
  const std::pair<const char*, const char*> cases[] = {
      {"```MarkDown\n# Notulen\n```", "# Notulen"},
      {"  ```md\n- punt\n```  ", "- punt"},
      {"```\nplain\n```", "plain"},
      {"Tekst\n```\ncode\n```\nmeer", "Tekst\n```\ncode\n```\nmeer"},
      {"   ", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(cleanedImprovement(in), out) << in;
}

}  // namespace
}  // namespace corvane::recording
