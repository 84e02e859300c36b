#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "corvane/agent/model/tool_failure.h"
#include "corvane/core/cancellation.h"
#include "corvane/core/secret_home_paths.h"
#include "corvane/documents/local_attachments.h"
#include "corvane/documents/workspace_documents.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::documents {
namespace {

namespace fs = std::filesystem;

fs::path writeCreatingFolders(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

struct Folders : ::testing::Test {
  corvane::testing::TempDir tmp;
  fs::path allowed = tmp / "docs";
  fs::path outside = tmp / "docs2";
  std::shared_ptr<DocumentExtractionCache> cache = std::make_shared<DocumentExtractionCache>();
  std::shared_ptr<DocumentReader> reader =
      std::make_shared<DocumentReader>(LocalDocumentReadOptions{LocalOCRMode::off, false, std::nullopt,
                                                                {OCRLanguage::nld, OCRLanguage::eng}},
                                       nullptr, cache);
  void SetUp() override {
    fs::create_directories(allowed);
    fs::create_directories(outside);
  }
  LocalAttachmentsResult read(std::vector<LocalAttachmentInput> inputs, std::int64_t limit = 60000) {
    return LocalAttachments::read(inputs, {allowed.string()}, LocalAttachments::readers(reader), limit);
  }
};

TEST_F(Folders, FilesOutsideTheFoldersAreRefused) {
  writeCreatingFolders(outside / "geheim.txt", "geheim");
  writeCreatingFolders(allowed / "ok.txt", "binnen");
  fs::create_symlink(outside / "geheim.txt", allowed / "link.txt");
  fs::create_symlink(allowed / "ok.txt", allowed / "binnen.txt");
  const auto result = read({{(allowed / "link.txt").string(), {}, {}},
                            {(outside / "geheim.txt").string(), {}, {}},
                            {(allowed / ".." / "docs2" / "geheim.txt").string(), {}, {}},
                            {(allowed / "binnen.txt").string(), {}, {}},
                            {(allowed / "weg.txt").string(), {}, {}},
                            {"notes.txt", {}, {}}});
  ASSERT_EQ(result.contents.size(), 1u);
  EXPECT_EQ(result.contents[0].fileName, "ok.txt");  // named after the target
  EXPECT_EQ(result.contents[0].text, "binnen");
  const std::string outsideMessage = "Bestandspad valt buiten de expliciet toegestane mappen.";
  ASSERT_EQ(result.failures.size(), 5u);
  EXPECT_EQ(result.failures[0], std::make_pair(std::string("link.txt"), outsideMessage));
  EXPECT_EQ(result.failures[1].second, outsideMessage);
  EXPECT_EQ(result.failures[2].second, outsideMessage);
  EXPECT_EQ(result.failures[3].second, "Het bestand bestaat niet (meer): weg.txt.");
  EXPECT_EQ(result.failures[4].second, "Geen lokaal bestand.");
  EXPECT_TRUE(LocalAttachments::isInside("/docs", "/docs"));
  EXPECT_FALSE(LocalAttachments::isInside("/docs", "/docs2/a.txt"));
  EXPECT_TRUE(LocalAttachments::isInside("/", "/docs2/a.txt"));
  EXPECT_THROW(LocalAttachments::resolveAllowedFile((allowed / "ok.txt").string(), {}), agent::ToolFailure);
}

TEST_F(Folders, LimitsAndTypes) {
  writeCreatingFolders(allowed / "a.txt", std::string(25, 'a'));
  writeCreatingFolders(allowed / "b.txt", "b");
  writeCreatingFolders(allowed / "c.bin", "c");
  const auto limited = read({{(allowed / "a.txt").string(), {}, {}},
                             {(allowed / "b.txt").string(), {}, {}},
                             {(allowed / "c.bin").string(), {}, {}}},
                            10);
  ASSERT_EQ(limited.contents.size(), 1u);
  EXPECT_EQ(limited.contents[0].text, std::string(10, 'a'));
  EXPECT_TRUE(limited.contents[0].truncated);
  EXPECT_EQ(limited.failures[0].second, "De leeslimiet voor bijlagen in dit bericht is bereikt.");
  EXPECT_EQ(limited.failures[1].second, "Dit bestandstype kan offline niet worden gelezen.");
  const auto none = read({{(allowed / "b.txt").string(), {}, {}}}, 0);
  EXPECT_EQ(none.failures[0].second, "De leeslimiet voor bijlagen in dit bericht is bereikt.");
}

TEST_F(Folders, TextDecodingAndCuts) {
  writeCreatingFolders(allowed / "bom.txt", "\xEF\xBB\xBFhallo \xFF!");
  writeCreatingFolders(allowed / "emoji.txt", "a\xF0\x9F\x98\x80");
  const auto result = read({{(allowed / "bom.txt").string(), {}, {}}});
  EXPECT_EQ(result.contents[0].text, "hallo \xEF\xBF\xBD!");
  const auto cut = read({{(allowed / "emoji.txt").string(), {}, {}}}, 2);
  EXPECT_EQ(cut.contents[0].text, "a");
  const auto big = writeCreatingFolders(allowed / "groot.txt", "");
  fs::resize_file(big, 5 * 1024 * 1024 + 1);
  EXPECT_EQ(read({{big.string(), {}, {}}}).failures[0].second, "Dit tekstbestand is groter dan 5 MB.");
}

TEST_F(Folders, DocumentsGoThroughTheReader) {
  fs::copy_file(fs::path(CORVANE_DOCUMENTS_TEST_DATA) / "brief.rtf", allowed / "brief.rtf");
  const auto result = read({{(allowed / "brief.rtf").string(), std::string("Brief \"1\".rtf"), {}}});
  ASSERT_EQ(result.contents.size(), 1u);
  EXPECT_FALSE(result.contents[0].text.empty());
  const std::string block = LocalAttachments::promptBlock(result.contents, {{"x.bin", "Kapot."}});
  EXPECT_EQ(block.rfind("<local_attachments>\nThe user attached these files from this computer.", 0), 0u);
  EXPECT_NE(block.find("<attached_file name=\"Brief \\\"1\\\".rtf\">\n"), std::string::npos);
  EXPECT_NE(block.find("\nThese attached files could not be read; tell the user:\n- x.bin: Kapot.\n</local_attachments>"),
            std::string::npos);
  EXPECT_TRUE(LocalAttachments::promptBlock({}, {}).empty());
}

TEST_F(Folders, CancelledReadingReturnsNothing) {
  writeCreatingFolders(allowed / "a.txt", "a");
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(LocalAttachments::read({{(allowed / "a.txt").string(), {}, {}}}, {allowed.string()},
                                      LocalAttachments::readers(reader), 100, stop.get_token()),
               core::CancelledError);
}

TEST(ContextBudget, Figures) {
  EXPECT_EQ(LocalContextBudget::characterBudget(32768, 0, 8192), 78643);
  EXPECT_EQ(LocalContextBudget::characterBudget(100, 100000, 8192), 2000);
  EXPECT_EQ(LocalContextBudget::tokens(10), 4);
  EXPECT_EQ(LocalContextBudget::usedCharacters("ab", "", "c", "d", {"ef"}), 6);
}

// --- work-folder files named in a question ---

TEST(Mentions, NamesAfterAnAtSign) {
  EXPECT_EQ(WorkspaceDocuments::mentionedNames("Lees @verslag.docx. En @\"mijn plan.md\" of @'x y' en a@b.nl, @//c"),
            (std::vector<std::string>{"verslag.docx", "mijn plan.md", "x y", "c"}));
}

TEST(Mentions, Selection) {
  const std::vector<std::string> files = {"b/c/plan.md", "a/plan.md", "notulen.docx", "verslag.docx", "Éclair.pdf"};
  using WorkspaceDocuments::selectFiles;
  EXPECT_EQ(selectFiles("@plan.md", files), std::vector<std::string>{"a/plan.md"});
  EXPECT_EQ(selectFiles("zie plan.md", files), std::vector<std::string>{"a/plan.md"});
  EXPECT_EQ(selectFiles("zie b/c/plan.md", files), (std::vector<std::string>{"b/c/plan.md"}));
  EXPECT_TRUE(selectFiles("zie plan", files).empty());
  EXPECT_TRUE(selectFiles("myplan.md", files).empty());
  EXPECT_EQ(selectFiles("(plan.md)", files), std::vector<std::string>{"a/plan.md"});
  EXPECT_EQ(selectFiles("de notulen graag", files), std::vector<std::string>{"notulen.docx"});
  EXPECT_EQ(selectFiles("@VERSLAG", files), std::vector<std::string>{"verslag.docx"});
  EXPECT_EQ(selectFiles("@eclair.pdf", files), std::vector<std::string>{"Éclair.pdf"});
  EXPECT_TRUE(selectFiles("wat staat er in de documenten?", files).empty());
}

TEST(Mentions, FileChangeRequests) {
  using WorkspaceDocuments::requestsFileChange;
  EXPECT_TRUE(requestsFileChange("Maak een nieuw bestand"));
  EXPECT_FALSE(requestsFileChange("Wat staat er in dit document?"));
  EXPECT_TRUE(requestsFileChange("Can you save it as a pdf"));
  EXPECT_TRUE(requestsFileChange("Ändere die Datei bitte"));
  EXPECT_TRUE(requestsFileChange("Kijk naar andere bestanden"));
}

struct WorkFolder : Folders {
  fs::path root = tmp / "werkmap";
  void SetUp() override {
    Folders::SetUp();
    fs::create_directories(root);
  }
};

TEST_F(WorkFolder, WalkSkipsLinksHiddenAndDeepFolders) {
  writeCreatingFolders(root / "a.pdf", "x");
  writeCreatingFolders(root / ".verborgen.md", "x");
  writeCreatingFolders(root / ".git" / "x.md", "x");
  writeCreatingFolders(root / "node_modules" / "x.md", "x");
  writeCreatingFolders(root / ".map" / "x.md", "x");
  writeCreatingFolders(root / "1" / "2" / "3" / "4" / "diep.md", "x");
  writeCreatingFolders(root / "1" / "2" / "3" / "4" / "5" / "te-diep.md", "x");
  writeCreatingFolders(root / "B.txt", "x");
  writeCreatingFolders(root / "zonder", "x");
  fs::create_symlink(root / "a.pdf", root / "link.pdf");
  EXPECT_EQ(WorkspaceDocuments::candidateFiles(root),
            (std::vector<std::string>{".verborgen.md", "B.txt", "a.pdf", "1/2/3/4/diep.md"}));
}

TEST_F(WorkFolder, ContextOfNamedFiles) {
  writeCreatingFolders(root / "notulen.md", "De begroting is rond.");
  const auto big = writeCreatingFolders(root / "groot.pdf", "");
  fs::resize_file(big, 52'428'801);
  writeCreatingFolders(root / "kapot.docx", "geen zip");
  const auto context = WorkspaceDocuments::context(root, "Lees @notulen.md en @groot.pdf en @kapot.docx", *reader,
                                                   std::nullopt, true, EmbeddingChoice::none());
  ASSERT_TRUE(context);
  EXPECT_EQ(context->files, std::vector<std::string>{"/notulen.md"});
  ASSERT_EQ(context->unreadable.size(), 2u);
  EXPECT_EQ(context->unreadable[0],
            std::make_pair(std::string("/groot.pdf"), std::string("Dit bestand is groter dan de lokale leeslimiet van 50 MB.")));
  EXPECT_NE(context->prompt.find(WorkspaceDocuments::contextIntro), std::string::npos);
  EXPECT_NE(context->prompt.find("De begroting is rond."), std::string::npos);
  const std::string tail = "\n\n<document naam=\"/groot.pdf\" inhoud=\"niet gelezen\">Dit bestand is groter dan de "
                           "lokale leeslimiet van 50 MB.</document>\n<document naam=\"/kapot.docx\"";
  EXPECT_NE(context->prompt.find(tail), std::string::npos);
  EXPECT_EQ(context->prompt.substr(context->prompt.size() - 21), "\n</local_attachments>");
  EXPECT_FALSE(WorkspaceDocuments::context(root, "niets genoemd", *reader, std::nullopt, true, EmbeddingChoice::none()));
}

TEST_F(WorkFolder, AllUnreadableGivesTheFallbackBlock) {
  const auto big = writeCreatingFolders(root / "groot.pdf", "");
  fs::resize_file(big, 52'428'801);
  const auto context =
      WorkspaceDocuments::context(root, "@groot.pdf", *reader, std::nullopt, false, EmbeddingChoice::none());
  ASSERT_TRUE(context);
  EXPECT_TRUE(context->files.empty());
  EXPECT_EQ(context->prompt,
            "<local_attachments>\nDe vraag noemt deze bestanden uit de werkmap, maar ze konden niet worden gelezen. "
            "Zeg dat eerlijk.\n\n<document naam=\"/groot.pdf\" inhoud=\"niet gelezen\">Dit bestand is groter dan de "
            "lokale leeslimiet van 50 MB.</document>\n</local_attachments>");
}

TEST_F(WorkFolder, CancelledContextGivesNoResult) {
  writeCreatingFolders(root / "notulen.md", "tekst");
  std::stop_source stop;
  stop.request_stop();
  EXPECT_THROW(WorkspaceDocuments::context(root, "@notulen.md", *reader, std::nullopt, true, EmbeddingChoice::none(),
                                           stop.get_token()),
               core::CancelledError);
}

TEST_F(WorkFolder, FolderSwappedForALinkIsNotFollowed) {
  // The walk lists sub/geheim.md; then "sub" becomes a link out of the folder.
  writeCreatingFolders(root / "sub" / "geheim.md", "binnen");
  writeCreatingFolders(outside / "geheim.md", "buiten");
  EXPECT_EQ(WorkspaceDocuments::candidateFiles(root), std::vector<std::string>{"sub/geheim.md"});
  fs::remove_all(root / "sub");
  fs::create_directory_symlink(outside, root / "sub");
  EXPECT_THROW(openAllowedFile((root / "sub" / "geheim.md").string(), {root.string()}), agent::ToolFailure);
}


// A second name inside the work folder for a file outside it (a hard link)
// is not read into the question: like the file tools, the folder's
// documents skip such a file.
TEST_F(WorkFolder, AFileWithOtherHardLinksIsNotRead) {
  writeCreatingFolders(outside / "geheim.md", "GEHEIM-BUITEN");
  fs::create_hard_link(outside / "geheim.md", root / "gekoppeld.md");
  const auto context =
      WorkspaceDocuments::context(root, "Lees @gekoppeld.md", *reader, std::nullopt, true, EmbeddingChoice::none());
  ASSERT_TRUE(context);
  EXPECT_EQ(context->prompt.find("GEHEIM-BUITEN"), std::string::npos) << context->prompt;
  EXPECT_TRUE(context->files.empty());
  ASSERT_EQ(context->unreadable.size(), 1u);
  EXPECT_EQ(context->unreadable[0].first, "/gekoppeld.md");
}

// With the whole home folder approved, a file in one of its secret-holding
// paths is refused with its own text (a link to it too), and an ordinary
// file beside them is read.
TEST_F(WorkFolder, TheHomeFoldersSecretsAreNotRead) {
  writeCreatingFolders(root / ".ssh" / "id_ed25519", "PRIVATE-KEY");
  writeCreatingFolders(root / "notes.md", "notes");
  fs::create_symlink(root / ".ssh" / "id_ed25519", root / "key.md");
  const char* saved = std::getenv("HOME");
  const std::optional<std::string> previous = saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("HOME", fs::canonical(root).c_str(), 1);
  std::vector<std::string> refusals;
  for (const auto& name : {".ssh/id_ed25519", "key.md"}) {
    try {
      openAllowedFile((root / name).string(), {root.string()});
      refusals.emplace_back("(read)");
    } catch (const agent::ToolFailure& failure) {
      refusals.push_back(failure.message());
    }
  }
  const bool ordinaryRead = openAllowedFile((root / "notes.md").string(), {root.string()}).info().st_size == 5;
  if (previous) ::setenv("HOME", previous->c_str(), 1);
  else ::unsetenv("HOME");
  const std::string refused(core::kSecretHomePathRefusal);
  EXPECT_EQ(refusals, (std::vector<std::string>{refused, refused}));
  EXPECT_TRUE(ordinaryRead);
}

}  // namespace
}  // namespace corvane::documents
