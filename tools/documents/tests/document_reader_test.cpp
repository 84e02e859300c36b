#include <gtest/gtest.h>

#include <sys/stat.h>
#include <fcntl.h>

#include <fstream>
#include <mutex>

#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/tool_failure.h"
#include "corvane/documents/document_reader.h"
#include "corvane/testing/temp_dir.h"
#include "zip_writer.h"

namespace corvane::documents {
namespace {

using Kind = DocumentReader::ReadOutcome::Kind;

std::filesystem::path write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

double modifiedMs(const std::filesystem::path& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return static_cast<double>(info.st_mtim.tv_sec) * 1000.0 + static_cast<double>(info.st_mtim.tv_nsec) / 1e6;
}

struct ReaderTest : ::testing::Test {
  corvane::testing::TempDir dir;
  std::shared_ptr<DocumentExtractionCache> cache = std::make_shared<DocumentExtractionCache>();
  DocumentReader reader{LocalDocumentReadOptions{}, nullptr, cache};

  // A file whose extraction is already in the cache with this text.
  std::filesystem::path seeded(const std::string& name, const std::string& text) {
    const auto path = write(dir / name, "not really a document");
    const auto key = reader.cacheKey(path.string(), static_cast<std::int64_t>(std::filesystem::file_size(path)),
                                     modifiedMs(path));
    cache->value(key, {}, [&](const auto&, std::stop_token) {
      LocalDocumentResult r;
      r.text = text;
      r.warnings = {"W1", "W2"};
      return r;
    });
    return path;
  }
};

std::string numberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += (i > 1 ? "\n" : "") + ("regel " + std::to_string(i));
  return text;
}

TEST_F(ReaderTest, NamesDecideWhatIsRead) {
  EXPECT_TRUE(reader.canRead("/x/Rapport.DOCX"));
  EXPECT_FALSE(reader.canRead("/x/notes"));
  EXPECT_FALSE(reader.canRead("/x/foto.png"));
  LocalDocumentReadOptions images;
  images.imagesAsText = true;
  EXPECT_TRUE(DocumentReader(images, nullptr, cache).canRead("/x/foto.PNG"));
  try {
    reader.read(dir / "notes", 0, 10);
    FAIL();
  } catch (const agent::ToolFailure& f) {
    EXPECT_EQ(f.message(), "notes is geen document dat lokaal wordt uitgelezen.");
  }
}

TEST_F(ReaderTest, LineWindowsAndStatus) {
  const auto path = seeded("lang.pdf", numberedLines(250));
  auto first = reader.read(path, 0, 100);
  ASSERT_EQ(first.kind, Kind::content);
  EXPECT_EQ(first.text.rfind("[Gedeeltelijk gelezen: regels 1-100 van 250. Lees verder met offset=100; baseer "
                             "conclusies over het hele document pas op alle delen. W1 W2] regel 1\nregel 2\n",
                             0),
            0u);
  const auto last = reader.read(path, 200, 100);
  EXPECT_EQ(last.text.rfind("[Gelezen: regels 201-250 van 250. W1 W2] regel 201\n", 0), 0u);
  EXPECT_EQ(reader.read(path, 250, 100),
            (DocumentReader::ReadOutcome{Kind::error, "Regeloffset 250 valt buiten de uitgelezen tekst (250 regels)."}));
  EXPECT_EQ(reader.read(path, -1, 10).text, "Gebruik een niet-negatieve regeloffset en een positieve regellimiet.");
  EXPECT_EQ(reader.read(path, 0, 0).kind, Kind::error);
}

TEST_F(ReaderTest, EmptyTextIsOneEmptyLine) {
  const auto path = seeded("leeg.docx", "");
  EXPECT_EQ(reader.read(path, 0, 10).text, "[Gelezen: regels 1-1 van 1. W1 W2] ");
  EXPECT_EQ(reader.read(path, 1, 10).kind, Kind::error);
}

// Five million empty runs before the first text: the element budget stops
// the reading first, and the answer says not all of the document was read
// (not that it is empty or made of scans).
TEST_F(ReaderTest, ABudgetStoppedBeforeTextIsSaidAsSuch) {
  std::string body = "<document><body><p>";
  for (int i = 0; i < 5'000'000; ++i) body += "<r/>";
  body += "<r><t>Einde</t></r></p></body></document>";
  const auto zip = testing::makeZip({{"word/document.xml", body}});
  const auto path = write(dir / "leeg-eerst.docx", std::string(zip.begin(), zip.end()));
  const auto outcome = reader.read(path, 0, 10);
  EXPECT_EQ(outcome.kind, Kind::content) << outcome.text;
  EXPECT_NE(outcome.text.find("Niet alle pagina's zijn gelezen: een tijd-, pagina- of leeslimiet stopte het lezen"),
            std::string::npos)
      << outcome.text;
  EXPECT_EQ(outcome.text.find("Geen leesbare tekst"), std::string::npos) << outcome.text;
}

TEST_F(ReaderTest, NotAFileAndTooLarge) {
  std::filesystem::create_directory(dir / "map.pdf");
  EXPECT_EQ(reader.read(dir / "map.pdf", 0, 1).text, "Het gekozen pad is geen bestand.");
  EXPECT_EQ(reader.read(dir / "weg.pdf", 0, 1).text, "Het gekozen pad is geen bestand.");
  // Exactly the limit passes the size check (the extraction then decides).
  const auto exact = dir / "exact.pdf";
  write(exact, "");
  std::filesystem::resize_file(exact, 52'428'800);
  EXPECT_NE(reader.read(exact, 0, 1).text, "Dit document is groter dan de lokale leeslimiet van 50 MB. De inhoud is niet gelezen.");
  const auto over = dir / "over.pdf";
  write(over, "");
  std::filesystem::resize_file(over, 52'428'801);
  EXPECT_EQ(reader.read(over, 0, 1).text, "Dit document is groter dan de lokale leeslimiet van 50 MB. De inhoud is niet gelezen.");
}

TEST_F(ReaderTest, ExtractionErrorsBecomeMessages) {
  const auto path = write(dir / "kapot.docx", "PK-no-zip");
  const auto outcome = reader.read(path, 0, 10);
  ASSERT_EQ(outcome.kind, Kind::error);
  EXPECT_NE(outcome.text.find(" De inhoud is niet gelezen."), std::string::npos);
}

TEST_F(ReaderTest, ToolTextNumbersRows) {
  const auto path = seeded("rij.pdf", numberedLines(60));
  agent::ToolContext context([](agent::AgentEvent) {});
  const std::string text = reader.read(path, "/rij.pdf", 40, 20, context);
  EXPECT_EQ(text.rfind("    41\t[Gelezen: regels 41-60 van 60. W1 W2] regel 41\n    42\tregel 42", 0), 0u);
  const auto rows = DocumentReader::splitLineIntoChunks(std::string(12000, 'x'), 5000);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].size(), 2000u);
  const std::string numbered = DocumentReader::numberedToolText(std::string(12000, 'x'), 11, 10, "/a");
  EXPECT_NE(numbered.find("    12\t"), std::string::npos);
  EXPECT_NE(numbered.find("\n  12.1\t"), std::string::npos);
  EXPECT_NE(numbered.find("\n  12.2\t"), std::string::npos);
  // Over 80000 units the tail is replaced by the notice naming the path.
  std::string huge;
  for (int i = 0; i < 40; ++i) huge += std::string(4000, 'y') + "\n";
  const std::string cut = DocumentReader::numberedToolText(huge, 0, 100, "/big.pdf");
  EXPECT_EQ(cut.size(), 80000u);
  EXPECT_NE(cut.find("jq . /big.pdf"), std::string::npos);
}

TEST_F(ReaderTest, ToolReadSendsProgressEvents) {
  const auto path = dir / "brief.rtf";
  std::filesystem::copy_file(std::filesystem::path(CORVANE_DOCUMENTS_TEST_DATA) / "brief.rtf", path);
  std::mutex mutex;
  std::vector<agent::AgentEvent::DocumentProgress> events;
  agent::ToolContext context([&](agent::AgentEvent event) {
    if (const auto* p = event.get<agent::AgentEvent::DocumentProgress>()) {
      std::lock_guard lock(mutex);
      events.push_back(*p);
    }
  });
  const std::string text = reader.read(path, "/brief.rtf", 0, 100, context);
  EXPECT_EQ(text.rfind("     1\t[Gelezen: regels 1-", 0), 0u);
  std::lock_guard lock(mutex);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().fileName, "brief.rtf");
  EXPECT_EQ(events.front().stage, "reading");
}

TEST_F(ReaderTest, SameVersionExtractsOnceAndTouchingExtractsAgain) {
  const auto source = std::filesystem::path(CORVANE_DOCUMENTS_TEST_DATA) / "brief.rtf";
  const auto path = dir / "brief.rtf";
  std::filesystem::copy_file(source, path);
  LocalDocumentReadOptions options;
  options.ocr = LocalOCRMode::off;
  // RTF is read by name as a document.
  DocumentReader rtf(options, nullptr, cache);
  const auto first = rtf.extract(path);
  EXPECT_FALSE(first.text.empty());
  rtf.extract(path);
  EXPECT_EQ(cache->entryCount(), 1u);
  struct timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'123, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
  rtf.extract(path);
  EXPECT_EQ(cache->entryCount(), 2u);
  LocalDocumentReadOptions forced = options;
  forced.ocr = LocalOCRMode::force;
  EXPECT_NE(DocumentReader(forced, nullptr, cache).cacheKey("p", 1, 2), rtf.cacheKey("p", 1, 2));
  EXPECT_EQ(rtf.cacheKey("/a", 10, 1.5), std::string("/a\00010\0001.5\000off\000\000\000nld+eng", 23));
}

}  // namespace
}  // namespace corvane::documents
