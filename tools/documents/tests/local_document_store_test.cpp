#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "corvane/core/base64.h"
#include "corvane/core/data_protection.h"
#include "corvane/documents/local_document_store.h"
#include "corvane/documents/text_recognition.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::documents {
namespace {

namespace fs = std::filesystem;
using agent::AccountScope;

const AccountScope kScope{"u1", "school", "production"};

core::DataProtection keyed() { return core::DataProtection(core::SymmetricKey::random()); }

struct StoreTest : ::testing::Test {
  corvane::testing::TempDir tmp;
  core::DataProtection protection = keyed();
  LocalDocumentStore store{tmp.path(), protection};

  LocalDocumentSummary save(const std::string& text, const std::string& name = "notitie.txt",
                            std::optional<std::string> chat = {}, const AccountScope& scope = kScope) {
    return store.save(scope, core::byteView(text), name, std::nullopt, chat, {});
  }
  std::string rawFile(const std::string& name) {
    std::ifstream in(store.directory() / name, std::ios::binary);
    std::string out;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) out.append(buffer, static_cast<std::size_t>(in.gcount()));
    return out;
  }
  void age(const std::string& name, std::chrono::seconds by, core::Clock::SystemTime now) {
    const auto when = std::chrono::duration_cast<std::chrono::seconds>((now - by).time_since_epoch()).count();
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ::utimensat(AT_FDCWD, (store.directory() / name).c_str(), times, 0);
  }
};

std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const LocalDocumentError& e) {
    return e.message();
  }
  return "";
}

TEST_F(StoreTest, SavesSealedAndReadsBack) {
  const auto summary = save("Geheime notulen van de vergadering.");
  EXPECT_TRUE(LocalDocumentStore::isValidId(summary.id));
  EXPECT_EQ(summary.chars, 35);
  EXPECT_FALSE(summary.hasImage);
  const std::string raw = rawFile(summary.id + ".json");
  EXPECT_EQ(raw.substr(0, 4), "ZVK1");
  EXPECT_EQ(raw.find("Geheime"), std::string::npos);
  struct stat info {};
  ::stat((store.directory() / (summary.id + ".json")).c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ::stat(store.directory().c_str(), &info);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  const auto doc = store.document(summary.id, kScope);
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->second, "Geheime notulen van de vergadering.");
  EXPECT_EQ(doc->first, summary);
  // Another key cannot open it: it reads as absent.
  LocalDocumentStore other(tmp.path(), keyed());
  EXPECT_FALSE(other.document(summary.id, kScope));
  for (const auto& name : store.fileNames()) EXPECT_EQ(name.find(".tmp"), std::string::npos);
}

TEST_F(StoreTest, NamesScopesAndChats) {
  EXPECT_EQ(save("x", "a/b\\c.pdf.txt").fileName, "a_b_c.pdf.txt");
  // The cut takes the extension too; the MIME type still names the format.
  EXPECT_EQ(store.save(kScope, core::byteView("x"), std::string(300, 'n') + ".txt", std::string("text/plain"),
                       std::nullopt, {})
                .fileName.size(),
            255u);
  EXPECT_EQ(store.save(kScope, core::byteView("x"), "///", std::string("text/plain"), std::nullopt, {}).fileName, "___");
  EXPECT_EQ(errorOf([&] { store.save(kScope, {}, "", std::nullopt, std::nullopt, {}); }), "X-File-Name is required.");
  EXPECT_EQ(errorOf([&] { store.save(kScope, {}, "a.txt", std::nullopt, std::nullopt, {}); }), "Empty file.");
  EXPECT_EQ(errorOf([&] { save("x", "a.txt", {}, {"u", "l", "  "}); }), "Invalid scope.");
  EXPECT_EQ(errorOf([&] { save("x", "a.txt", {}, {std::string(513, 'u'), "l", "e"}); }), "Invalid scope.");
  EXPECT_EQ(errorOf([&] { save("x", "a.txt", {}, {std::string(512, 'u'), "l", "e"}); }), "");
  const auto dropped = save("x", "a.txt", std::string(513, 'c'));
  EXPECT_FALSE(store.list(kScope).empty());
  for (const auto& r : store.list(kScope))
    if (r.id == dropped.id) {
      EXPECT_FALSE(r.chatId);
    }
}

TEST_F(StoreTest, IdsAndScopesAreChecked) {
  const auto summary = save("tekst");
  std::string upper = summary.id;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_FALSE(store.document(upper, kScope));
  EXPECT_FALSE(store.document(summary.id.substr(1), kScope));
  EXPECT_FALSE(store.document("../" + summary.id.substr(3), kScope));
  for (const AccountScope& other : {AccountScope{"u2", "school", "production"}, AccountScope{"u1", "x", "production"},
                                    AccountScope{"u1", "school", "test"}}) {
    EXPECT_FALSE(store.document(summary.id, other));
    EXPECT_TRUE(store.list(other).empty());
    EXPECT_FALSE(store.remove(summary.id, other));
    EXPECT_EQ(store.context(other, {summary.id}, "q", {}).missing, std::vector<std::string>{summary.id});
  }
}

TEST_F(StoreTest, DeleteRemovesRecordAndVectors) {
  const auto a = save("alpha", "a.txt", "chat-1");
  const auto b = save("beta", "b.txt");
  store.vectorCache()->store({{LocalChunk{a.id + "#1", a.id, "a.txt", std::nullopt, "alpha"}, {1, 2}}}, "m");
  EXPECT_TRUE(fs::exists(store.directory() / (a.id + ".vectors")));
  EXPECT_FALSE(store.remove("00000000-0000-4000-8000-000000000000", kScope));
  EXPECT_TRUE(store.remove(a.id, kScope));
  EXPECT_FALSE(fs::exists(store.directory() / (a.id + ".json")));
  EXPECT_FALSE(fs::exists(store.directory() / (a.id + ".vectors")));
  save("gamma", "c.txt", "chat-2");
  EXPECT_EQ(store.deleteAll(kScope, std::vector<std::string>{}), 0);
  EXPECT_EQ(store.deleteAll(kScope, std::vector<std::string>{"chat-2"}), 1);
  EXPECT_EQ(store.deleteAll(kScope), 1);  // b, which has no chat
  EXPECT_TRUE(store.list(kScope).empty());
  (void)b;
}

TEST_F(StoreTest, PurgeByAgeOfEachFile) {
  const auto kept = save("oud maar net op tijd");
  const auto gone = save("te oud");
  std::ofstream(store.directory() / "lees-mij.txt") << "x";
  const auto now = std::chrono::time_point_cast<std::chrono::seconds>(core::Clock::system().now());
  age(kept.id + ".json", std::chrono::hours(24 * 90), now);
  age(gone.id + ".json", std::chrono::hours(24 * 90) + std::chrono::seconds(1), now);
  age("lees-mij.txt", std::chrono::hours(24 * 400), now);
  EXPECT_EQ(store.purgeExpired(now, 90), 1);
  EXPECT_TRUE(store.document(kept.id, kScope));
  EXPECT_FALSE(store.document(gone.id, kScope));
  EXPECT_TRUE(fs::exists(store.directory() / "lees-mij.txt"));
}

TEST_F(StoreTest, OpeningTheStoreTouchesNoFileAndTheNextSavePurges) {
  const auto old = save("te oud");
  const auto now = std::chrono::time_point_cast<std::chrono::seconds>(core::Clock::system().now());
  age(old.id + ".json", std::chrono::hours(24 * 91), now);
  std::ofstream(store.directory() / "half.json.tmp") << "x";
  age("half.json.tmp", std::chrono::hours(24 * 91), now);
  LocalDocumentStore reopened(tmp.path(), protection);
  EXPECT_TRUE(fs::exists(store.directory() / (old.id + ".json")));
  EXPECT_TRUE(fs::exists(store.directory() / "half.json.tmp"));
  reopened.save(kScope, core::byteView("nieuw"), "n.txt", std::nullopt, std::nullopt, {});
  EXPECT_FALSE(fs::exists(store.directory() / (old.id + ".json")));
  EXPECT_FALSE(fs::exists(store.directory() / "half.json.tmp"));
  // A base folder without documents stays without the folder.
  corvane::testing::TempDir fresh;
  LocalDocumentStore opened(fresh.path(), protection);
  EXPECT_FALSE(fs::exists(opened.directory()));
}

TEST_F(StoreTest, ConcurrentWritersNeverShareATemporaryFile) {
  const std::string id = "00000000-0000-4000-8000-00000000000a";
  std::vector<std::thread> writers;
  for (int i = 0; i < 8; ++i)
    writers.emplace_back([&, i] {
      for (int k = 0; k < 20; ++k)
        store.writeSealed(core::byteView(std::string(1000 + i * 100, static_cast<char>('a' + i))), id + ".vectors");
    });
  for (auto& t : writers) t.join();
  // The file is whole: one writer's bytes, opened under the key.
  const std::string raw = rawFile(id + ".vectors");
  const core::Bytes plain = protection.open(core::byteView(raw));
  ASSERT_FALSE(plain.empty());
  EXPECT_EQ(plain.size(), 1000u + static_cast<std::size_t>(plain[0] - 'a') * 100u);
  for (const auto& name : store.fileNames()) EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST(MemoryOnlyStore, NothingReachesTheDisk) {
  corvane::testing::TempDir tmp;
  LocalDocumentStore store(tmp.path(), core::DataProtection{});
  EXPECT_TRUE(store.isMemoryOnly());
  const auto s = store.save(kScope, core::byteView("in het geheugen"), "m.txt", std::nullopt, std::nullopt, {});
  EXPECT_EQ(store.document(s.id, kScope)->second, "in het geheugen");
  EXPECT_EQ(store.list(kScope).size(), 1u);
  store.vectorCache()->store({{LocalChunk{s.id + "#1", s.id, "m.txt", std::nullopt, "in"}, {0.5}}}, "m");
  EXPECT_EQ(store.vectorCache()->vectors({LocalChunk{s.id + "#7", s.id, "m.txt", std::nullopt, "in"}}, "m").size(), 1u);
  EXPECT_EQ(store.purgeExpired(core::Clock::system().now() + std::chrono::hours(24 * 1000), 90), 0);
  EXPECT_TRUE(store.remove(s.id, kScope));
  EXPECT_FALSE(fs::exists(store.directory()));
}

TEST_F(StoreTest, VectorCacheRoundTripAndModels) {
  const auto d = save("document");
  auto cache = store.vectorCache();
  auto chunk = [&](std::string id, std::string text) { return LocalChunk{d.id + "#" + id, d.id, "f", 1, text}; };
  EXPECT_TRUE(cache->vectors({chunk("1", "a")}, "A").empty());
  cache->store({{chunk("1", "a"), {1, 2}}, {chunk("2", "b"), {3}}}, "A");
  const std::string raw = rawFile(d.id + ".vectors");
  EXPECT_EQ(raw.substr(0, 4), "ZVK1");
  const auto found = cache->vectors({chunk("1", "a"), chunk("9", "a"), chunk("2", "b"), chunk("3", "c")}, "A");
  EXPECT_EQ(found.size(), 3u);
  EXPECT_EQ(found.at(d.id + "#9"), (Vector{1, 2}));  // found by text
  cache->store({{chunk("1", "a"), {7}}}, "B");
  EXPECT_TRUE(cache->vectors({chunk("2", "b")}, "A").empty());
  EXPECT_EQ(store.loadVectors(d.id).size(), 1u);
  // An id that is no stored id is never written.
  cache->store({{LocalChunk{"ABC#1", "ABC", "f", {}, "x"}, {1}}}, "A");
  EXPECT_FALSE(fs::exists(store.directory() / "ABC.vectors"));
  // A damaged file counts as empty and the next store replaces it.
  std::ofstream(store.directory() / (d.id + ".vectors"), std::ios::binary | std::ios::trunc) << "ZVK1garbage";
  EXPECT_TRUE(cache->vectors({chunk("1", "a")}, "B").empty());
  cache->store({{chunk("1", "a"), {8}}}, "B");
  EXPECT_EQ(cache->vectors({chunk("1", "a")}, "B").at(d.id + "#1"), Vector{8});
}

TEST_F(StoreTest, ContextLoadsAtMostTwentyDistinctIds) {
  std::vector<std::string> ids;
  for (int i = 0; i < 25; ++i) ids.push_back(save("document " + std::to_string(i)).id);
  std::vector<std::string> asked = ids;
  asked.insert(asked.begin() + 1, ids[0]);
  const auto context = store.context(kScope, asked, "document", {});
  EXPECT_EQ(context.documents.size(), 20u);
  EXPECT_TRUE(context.missing.empty());
  const std::string unknown = "00000000-0000-4000-8000-0000000000ff";
  const auto none = store.context(kScope, {unknown, unknown}, "q", {});
  EXPECT_TRUE(none.prompt.empty());
  EXPECT_TRUE(none.documents.empty());
  EXPECT_EQ(none.missing, std::vector<std::string>{unknown});
}

TEST_F(StoreTest, PicturesKeepAThumbnail) {
  std::ifstream in(fs::path(CORVANE_DOCUMENTS_TEST_DATA) / "tekst.png", std::ios::binary);
  std::string png;
  char buffer[4096];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) png.append(buffer, static_cast<std::size_t>(in.gcount()));
  const auto s = store.save(kScope, core::byteView(png), "tekst.png", std::nullopt, std::nullopt, {});
  EXPECT_TRUE(s.hasImage);
  const auto context = store.context(kScope, {s.id}, "q", {});
  ASSERT_EQ(context.images.size(), 1u);
  EXPECT_EQ(context.images[0].substr(0, 4), "/9j/");  // Base64 of a JPEG start
}

TEST_F(StoreTest, AThumbnailIsNeverLargerThanThePicture) {
  struct Case {
    const char* label;
    const char* name;
    std::vector<std::uint8_t> picture;
    std::pair<int, int> thumbnail;
  };
  std::ifstream in(fs::path(CORVANE_DOCUMENTS_TEST_DATA) / "tekst.png", std::ios::binary);
  const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The same text at twice the size: 1800 by 520.
  const auto enlarged = recognitionImage(core::ByteView(png));
  ASSERT_TRUE(enlarged);
  const auto large = jpegData(*enlarged, 1800, 0.9);
  ASSERT_TRUE(large);
  ASSERT_EQ(imagePixelSize(core::ByteView(*large)), std::make_pair(1800, 520));
  const Case cases[] = {
      {"small picture", "tekst.png", png, {900, 260}},
      {"large picture", "groot.jpg", *large, {1600, 462}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto s = store.save(kScope, core::ByteView(c.picture), c.name, std::nullopt, std::nullopt, {});
    ASSERT_TRUE(s.hasImage);
    const auto images = store.context(kScope, {s.id}, "q", {}).images;
    ASSERT_EQ(images.size(), 1u);
    const auto jpeg = core::base64Decode(images[0]);
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(imagePixelSize(core::ByteView(*jpeg)), c.thumbnail);
  }
}

TEST_F(StoreTest, SummaryAndRecordJson) {
  const auto s = save("tekst", "a.txt", "chat");
  const auto record = store.list(kScope).front();
  EXPECT_EQ(StoredLocalDocument::fromJSON(record.toJSON()), record);
  EXPECT_EQ(record.toJSON().member("image"), nullptr);
  EXPECT_EQ(s.toJSON().integer("chars"), 5);
  EXPECT_EQ(s.toJSON().flag("hasImage"), false);
}

}  // namespace
}  // namespace corvane::documents
