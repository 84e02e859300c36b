/*
 * Runs the tools that write documents and save images, mostly by tool name with JSON arguments,
 * and checks the reply text and what ends up on disk. The fixture supplies a work folder, a temp
 * folder for things outside it, and a context; tests set its options for chat images and downloads
 * before asking for that context. Many tests concern refusals: the exact message is compared and
 * the folders are often listed afterwards, to show that nothing was written. Some swap a folder
 * for a link between the path check and the write.
 */
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>

#include "corvane/agent/model/generated_image.h"
#include "corvane/core/base64.h"
#include "corvane/core/secret_home_paths.h"
#include "corvane/foundation/desktop_brand.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/tools/office_document_check.h"
#include "corvane/office/tools/office_tool_arguments.h"
#include "corvane/office/tools/office_workspace.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/office/writers/package_parts.h"
#include "office_tool_fixture.h"

namespace corvane::office {
namespace {

namespace fs = std::filesystem;
using core::JSONValue;
using testing::OfficeToolFixture;

bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }
bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

std::string picture() { return OfficeToolFixture::read(fs::path(OFFICE_TOOLS_TEST_DATA) / "small.png"); }

class DocumentTool : public ::testing::Test, public OfficeToolFixture {};

// saved differs from path when an extension is added, as /verslag becomes /verslag.docx. summary
// is a piece that must occur in the reply, not the whole reply.
struct FormatCase {
  const char* path;
  const char* saved;
  const char* summary;
};

class DocumentFormats : public DocumentTool, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(DocumentFormats, AreWrittenCheckedAndRecorded) {
  // this-> is needed: in its own initialiser the local name context already hides the member
  // function.
  auto context = this->context();
  JSONValue arguments =
      JSONValue::object({{"path", GetParam().path}, {"content", "# Plan\n\nTekst.\n\n## Dia\n\n- a\n"}});
  const std::string text = call("create_local_document", arguments, *context);
  EXPECT_TRUE(startsWith(text, std::string("Opgeslagen in de lokale werkmap: ") + GetParam().saved)) << text;
  EXPECT_TRUE(contains(text, GetParam().summary)) << text;
  EXPECT_TRUE(contains(text, "De visuele pagina-/dia-opmaak is nog niet bekeken; doe dat met render_local_document."));
  EXPECT_FALSE(contains(text, "Electron"));
  // relative_path drops the leading slash; joining an absolute path would throw away work() and
  // point at the root of the disk.
  const fs::path file = work() / fs::path(GetParam().saved).relative_path();
  // The stored bytes are checked again on their own. Ten characters are enough to tell the three
  // kinds apart, such as "PDF geopen" and "Office-str".
  EXPECT_EQ(OfficeDocumentCheck::verify(read(file), OfficeTools::documentFormat(GetParam().saved)).substr(0, 10),
            std::string(GetParam().summary).substr(0, 10));
  // The second call of this chat replaces it.
  EXPECT_TRUE(startsWith(call("create_local_document", arguments, *context), "Bijgewerkt: "));
  // The earlier version is not lost: trashed() finds it again under its own file name.
  EXPECT_TRUE(fs::exists(trashed(file.filename().string())));
}

INSTANTIATE_TEST_SUITE_P(
    Table, DocumentFormats,
    ::testing::Values(FormatCase{"/verslag", "/verslag.docx", "Word-structuur en XML gecontroleerd."},
                      FormatCase{"/deck.pptx", "/deck.pptx", "Office-structuur gecontroleerd: "},
                      FormatCase{"/Verslag.PDF", "/Verslag.PDF", "PDF geopend en gecontroleerd: 1 pagina."}));

// New files name the edition the app runs as, whichever tool made them.
TEST_F(DocumentTool, NewFilesNameTheRunningEditionAsTheirApplication) {
  const std::string edition(foundation::appTitle(foundation::currentDesktopBrand()));
  EXPECT_EQ(applicationName(), edition);
  struct Case {
    const char* tool;
    const char* arguments;
    const char* file;
  };
  for (const Case& c : {Case{"create_local_document", R"j({"path":"/a.docx","content":"# A\n\nTekst."})j", "a.docx"},
                        Case{"create_local_document", R"j({"path":"/b.pptx","content":"# B\n\n- punt"})j", "b.pptx"},
                        Case{"create_local_spreadsheet", R"j({"path":"/c.xlsx","rows":[["x"],[1]]})j", "c.xlsx"}}) {
    auto context = this->context();
    call(c.tool, JSONValue::parse(c.arguments), *context);
    const ZipPackage package = ZipPackage::read(read(work() / c.file));
    EXPECT_EQ(package.text("docProps/app.xml"), std::optional(appPropertiesXML(edition))) << c.file;
  }
}

TEST_F(DocumentTool, Refusals) {
  auto context = this->context();
  struct Case {
    JSONValue arguments;
    std::string message;
  };
  // Empty content and absent content share this message, as the tool treats both as not given.
  const std::string shape =
      OfficeToolArguments::shapeError("create_local_document", {"path and content (Markdown) are required strings"});
  // The length case is one character over the limit. The folder /weg does not exist and is not
  // created, unlike in the image tool, which makes folders. The logo is refused because it is no
  // absolute path, though the path and content of that call are in order.
  const Case cases[] = {
      {JSONValue::object({{"path", "/a.docx"}, {"content", ""}}), shape},
      {JSONValue::object({{"path", "/a.docx"}}), shape},
      {JSONValue::object({{"path", "/a.docx"}, {"content", std::string(2'000'001, 'x')}}),
       OfficeToolArguments::shapeError("create_local_document", {"content: at most 2,000,000 characters"})},
      {JSONValue::object({{"path", "/cijfers.xlsx"}, {"content", "x"}}),
       "Gebruik voor Excel create_local_spreadsheet of edit_local_spreadsheet."},
      {JSONValue::object({{"path", "/notes.txt"}, {"content", "x"}}), "Kies .docx, .pptx of .pdf."},
      {JSONValue::object({{"path", "/weg/a.docx"}, {"content", "x"}}),
       "De map voor /weg/a.docx bestaat niet; maak die eerst of kies een bestaande map."},
      {JSONValue::object({{"path", "/a.docx"}, {"content", "![x](/geen.png)"}}), "Bestand niet gevonden: /geen.png"},
      {JSONValue::object({{"path", "/a.docx"},
                          {"content", "x"},
                          {"style", JSONValue::parse(R"j({"cover":{"logo":"Placeholder"}})j")}}),
       "Gebruik een absoluut werkmappad, bijvoorbeeld /voorstel.docx."},
  };
  for (const Case& c : cases) EXPECT_EQ(failure("create_local_document", c.arguments, *context), c.message);
  EXPECT_EQ(entries(work()), std::vector<std::string>{});
}

TEST_F(DocumentTool, WorkFolderImagesAreEmbeddedUpToTwenty) {
  write(work() / "beeld.png", picture());
  auto context = this->context();
  std::string twenty;
  // Each round adds three image links, but only the one starting with a slash counts: the text
  // holds 60 links and still stays within the limit of 20.
  for (int i = 0; i < 20; ++i) twenty += "![](/beeld.png) ![web](https://example.org/x.png) ![rel](beeld.png)\n\n";
  const std::string text =
      call("create_local_document", JSONValue::object({{"path", "/foto.docx"}, {"content", twenty}}), *context);
  EXPECT_TRUE(startsWith(text, "Opgeslagen")) << text;
  const ZipPackage package = ZipPackage::read(read(work() / "foto.docx"));
  std::size_t media = 0;
  for (const auto& name : package.names()) media += name.rfind("word/media/", 0) == 0 ? 1 : 0;
  // The same picture is used twenty times, so storing it once is as good as storing twenty copies.
  EXPECT_GE(media, 1u);

  // One more fails before any image is read (the missing one is never looked for).
  const std::string more = twenty + "![](/bestaat-niet.png)";
  EXPECT_EQ(failure("create_local_document", JSONValue::object({{"path", "/meer.docx"}, {"content", more}}), *context),
            "Gebruik hooguit 20 afbeeldingen per document.");
  EXPECT_FALSE(fs::exists(work() / "meer.docx"));
}

TEST_F(DocumentTool, ImageTargetsInAngleBracketsMayHoldSpaces) {
  write(work() / "mijn beeld.png", picture());
  auto context = this->context();
  const OfficeWorkspace workspace(*context);
  // Both spellings name the same file: angle brackets allow a bare space and %20 is decoded. Each
  // link target is replaced by a data URL, with the text around it unchanged.
  const std::string markdown = workspace.inlineImages("voor ![](</mijn beeld.png>) na ![](/mijn%20beeld.png)");
  EXPECT_TRUE(startsWith(markdown, "voor ![](data:image/png;base64,")) << markdown.substr(0, 60);
  EXPECT_TRUE(contains(markdown, ") na ![](data:image/png;base64,"));
  EXPECT_EQ(workspace.loadImage("/mijn beeld.png", std::nullopt).description, "mijn beeld");
}

TEST_F(DocumentTool, AnImageOverFiftyMegabytesIsRefused) {
  auto context = this->context();
  const OfficeWorkspace workspace(*context);
  write(work() / "groot.png", picture());
  // Grows the picture to one byte over 50 times 1,048,576 without writing that much data. The
  // start is still a real PNG, so the size alone can be the reason for refusal.
  ASSERT_EQ(::truncate((work() / "groot.png").c_str(), 52'428'801), 0);
  try {
    workspace.loadImage("/groot.png", std::nullopt);
    FAIL();
  } catch (const ToolsOfficeError& error) {
    EXPECT_EQ(error.message(), "Afbeelding is groter dan 50 MB.");
  }
}

TEST_F(DocumentTool, AFolderSwappedForALinkAfterTheCheckIsNotWrittenThrough) {
  fs::create_directories(work() / "map");
  fs::create_directories(temp() / "elders");
  auto context = this->context();
  const OfficeWorkspace workspace(*context);
  // The folder is still a real one here, so this check passes and yields a path inside the work
  // folder.
  const fs::path target = workspace.newFileURL("/map/a.docx");
  fs::remove(work() / "map");
  // The same path now leads outside, so writeNewFile must look at the folders again and not rely
  // on the earlier answer.
  fs::create_directory_symlink(temp() / "elders", work() / "map");
  try {
    workspace.writeNewFile("bytes", target);
    FAIL();
  } catch (const ToolsOfficeError& error) {
    EXPECT_EQ(error.message(), "Bestandspad valt buiten de expliciet toegestane mappen.");
  }
  EXPECT_EQ(entries(temp() / "elders"), std::vector<std::string>{});
}

TEST_F(DocumentTool, TheStructureCheckRefusesBrokenFiles) {
  struct Case {
    std::string bytes;
    OfficeFileFormat format;
    std::string message;
  };
  // Holds a presentation part but no slides, which is what the pptx case is refused for.
  ZipPackage noContent;
  noContent.setEntry("[Content_Types].xml", "<Types/>");
  noContent.setEntry("ppt/presentation.xml", "<p/>");
  // The main part is well formed and the header is not, so the check has to parse more than
  // word/document.xml.
  ZipPackage badHeader = noContent;
  badHeader.setEntry("word/document.xml", "<w/>");
  badHeader.setEntry("word/header1.xml", "<w:hdr>");
  // The last case is no PDF either, yet the size message is expected: size is tested before the
  // file is opened.
  const Case cases[] = {
      {"geen zip", OfficeFileFormat::docx, "Ongeldige Office-documentstructuur."},
      {noContent.write(), OfficeFileFormat::pptx, "Document bevat geen inhoud."},
      {badHeader.write(), OfficeFileFormat::docx, "Ongeldige XML in word/header1.xml."},
      {"%PDF-kapot", OfficeFileFormat::pdf, "PDF kan niet worden geopend."},
      {std::string(52'428'801, 'x'), OfficeFileFormat::pdf, "Document is groter dan 50 MB."},
  };
  for (const Case& c : cases) {
    try {
      OfficeDocumentCheck::verify(c.bytes, c.format);
      // ADD_FAILURE records the failure and goes on, so the remaining cases still run.
      ADD_FAILURE() << c.message;
    } catch (const ToolsOfficeError& error) {
      EXPECT_EQ(error.message(), c.message);
    }
  }
  EXPECT_EQ(OfficeDocumentCheck::slideNumber("ppt/slides/slide12.xml"), 12);
  EXPECT_EQ(OfficeDocumentCheck::slideNumber("ppt/slides/slideX.xml"), 0);
}

// ---- save_image_to_workspace

class SaveImageTool : public ::testing::Test, public OfficeToolFixture {
 protected:
  // foto1.jpeg really holds PNG bytes, so its name and content disagree. kapot.png has a payload
  // that is not base64, for the case of an attachment that cannot be used.
  void SetUp() override {
    options.chatImages = [](agent::ToolContext&) {
      const std::string url = "data:image/png;base64," + core::base64Encode(std::string_view(picture()));
      return std::vector<ChatImage>{{"foto1.jpeg", url}, {"kapot.png", "data:image/png;base64,!!!!"}};
    };
  }
};

TEST_F(SaveImageTool, SavesAnAttachmentUnderItsRealExtensionAndCreatesFolders) {
  auto context = this->context();
  // The reply shows several corrections at once: the backslash and the double slash become single
  // slashes, the attachment matches without regard to case, and .jpg becomes .png because the
  // bytes are PNG.
  const std::string text =
      call("save_image_to_workspace", R"j({"attachment":"Foto1.JPEG","path":"/site\\img//foto1.jpg"})j", *context);
  EXPECT_TRUE(startsWith(text, "Afbeelding opgeslagen als /site/img/foto1.png (120\u00d760 px, ")) << text;
  EXPECT_TRUE(contains(text, "niet alleen beloven."));
  EXPECT_TRUE(fs::is_regular_file(work() / "site" / "img" / "foto1.png"));
  // Never overwrites.
  EXPECT_EQ(
      failure("save_image_to_workspace", R"j({"attachment":"foto1.png","path":"/site/img/foto1.png"})j", *context),
      "Er bestaat al een bestand /site/img/foto1.png; de app overschrijft geen bestanden. Kies een nieuwe naam.");
}

TEST_F(SaveImageTool, SavesAGeneratedImageOffline) {
  auto context = this->context();
  // The id gen-1 is what the source argument refers to; /zon has no extension and gets .png.
  context->setGeneratedImage(
      agent::GeneratedImage{core::base64Encode(std::string_view(picture())), "image/png", "gen-1"});
  EXPECT_TRUE(startsWith(call("save_image_to_workspace", R"j({"source":"gen-1","path":"/zon"})j", *context),
                         "Afbeelding opgeslagen als /zon.png ("));
}

TEST_F(SaveImageTool, DownloadsThroughTheFetchAndRefusesWhatItMust) {
  int fetches = 0;
  // Counting the calls shows below which requests got as far as a download.
  options.fetchImage = [&fetches](const std::string&, std::stop_token) {
    ++fetches;
    return ImageFetchResponse{200, std::nullopt, picture()};
  };
  auto context = this->context();
  EXPECT_TRUE(startsWith(
      call("save_image_to_workspace", R"j({"source":"https://example.org/a.png","path":"/a.png"})j", *context),
      "Afbeelding opgeslagen als /a.png"));
  EXPECT_EQ(fetches, 1);
  struct Case {
    const char* arguments;
    std::string message;
  };
  // A path that is absent, starts with a backslash or holds nothing but slashes gets the same
  // message, although a backslash further on in a path is accepted as a separator.
  const Case cases[] = {
      {R"j({"source":"https://example.org/a.png"})j",
       "Gebruik een absoluut werkmappad, bijvoorbeeld /beelden/zon.png."},
      {R"j({"source":"x","path":"\\a.png"})j", "Gebruik een absoluut werkmappad, bijvoorbeeld /beelden/zon.png."},
      {R"j({"source":"x","path":"///"})j", "Gebruik een absoluut werkmappad, bijvoorbeeld /beelden/zon.png."},
      {R"j({"source":"x","path":"/a/../b.png"})j", "Het pad moet binnen de actieve werkmap blijven."},
      {R"j({"path":"/b.png","attachment":""})j", "Geef attachment (de naam van een bijgevoegde afbeelding) of source."},
      {R"j({"path":"/b.png","source":"http://example.org/a.png"})j",
       "Onbekende afbeelding: geef een bestand-id van een gegenereerde afbeelding uit deze sessie of een https-URL."},
      {R"j({"path":"/b.png","attachment":"kapot.png"})j", "Het bestand is geen bruikbare afbeelding."},
      {R"j({"path":"/b.png","attachment":"ander.png"})j",
       "Geen bijgevoegde afbeelding met de naam ander.png. Bijgevoegd: foto1.jpeg, kapot.png."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(failure("save_image_to_workspace", c.arguments, *context), c.message) << c.arguments;
  // Still one: the http source and the other refused calls never reached the fetch function.
  EXPECT_EQ(fetches, 1);
  EXPECT_EQ(entries(work()), std::vector<std::string>{"a.png"});

  auto offline = std::make_unique<agent::ToolContext>(chat(), "m", "nl", true, agent::Workspace(work()), store(),
                                                      nullptr, std::nullopt, agent::CommandAdminPolicy(), approvals(),
                                                      agent::ThreadState{}, [](agent::AgentEvent) {});
  // An https source that worked above is refused in this context, before the fetch function is
  // called.
  EXPECT_EQ(failure("save_image_to_workspace", R"j({"source":"https://example.org/a.png","path":"/c.png"})j", *offline),
            "Offline kan alleen een bijgevoegde afbeelding worden opgeslagen; er wordt niets gedownload.");
  EXPECT_EQ(fetches, 1);
}

TEST_F(SaveImageTool, NeverMakesFoldersThroughALinkOutside) {
  fs::create_directories(temp() / "elders");
  // The link is there before the call, and nieuw does not exist, so the tool would have to create
  // a folder behind the link.
  fs::create_directory_symlink(temp() / "elders", work() / "link");
  auto context = this->context();
  EXPECT_EQ(failure("save_image_to_workspace", R"j({"attachment":"foto1.jpeg","path":"/link/nieuw/a.png"})j", *context),
            "Bestandspad valt buiten de expliciet toegestane mappen.");
  EXPECT_EQ(entries(temp() / "elders"), std::vector<std::string>{});
}

// A folder on the way is swapped for a link to a folder outside after the
// path was checked (here as the call announces its change): no folder is
// made outside.
TEST_F(SaveImageTool, AFolderSwappedForALinkAfterTheCheckMakesNoFolderOutside) {
  // b exists on both sides, so after the swap /a/b still resolves, but to the outside folder; what
  // is left to create is nieuw.
  fs::create_directories(work() / "a" / "b");
  fs::create_directories(temp() / "elders" / "b");
  fs::create_directory_symlink(temp() / "elders", work() / "wissel");
  auto context = this->context();
  // RENAME_EXCHANGE swaps the two names in one step, so there is no moment at which /a is absent
  // and the call could fail for that reason instead.
  context->setSideEffectHandler([this] {
    ::renameat2(AT_FDCWD, (work() / "a").c_str(), AT_FDCWD, (work() / "wissel").c_str(), RENAME_EXCHANGE);
  });
  EXPECT_EQ(failure("save_image_to_workspace", R"j({"attachment":"foto1.jpeg","path":"/a/b/nieuw/foto.png"})j", *context),
            "Bestandspad valt buiten de expliciet toegestane mappen.");
  ASSERT_TRUE(fs::is_symlink(work() / "a"));  // the swap happened
  EXPECT_EQ(entries(temp() / "elders" / "b"), std::vector<std::string>{});
}

TEST_F(SaveImageTool, MatchingPrefersTheNewestAndRefusesAmbiguousStems) {
  const std::vector<ChatImage> images = {{"foto1.jpeg", "oud"}, {"foto1.heic", "b"}, {"foto1.jpeg", "nieuw"}};
  // Two entries carry this exact name; the later one in the list wins.
  EXPECT_EQ(OfficeTools::matchAttachment("foto1.jpeg", images)->url, "nieuw");
  EXPECT_EQ(OfficeTools::matchAttachment("map/FOTO1.JPEG", images)->url, "nieuw");
  // No entry has this full name, and the stem foto1 fits both a .jpeg and a .heic, so nothing is
  // chosen.
  EXPECT_FALSE(OfficeTools::matchAttachment("foto1.png", images));
  // With a single entry the stem is enough, once the spaces around the name are dropped.
  EXPECT_EQ(OfficeTools::matchAttachment(" foto1.png ", {{"foto1.jpeg", "a"}})->url, "a");
}

// With the whole home folder approved, the office tools refuse the home
// folder's secret-holding paths (a link to one included) with their own
// text, and find an ordinary file beside them.
TEST_F(DocumentTool, TheHomeFoldersSecretsAreRefused) {
  write(work() / ".ssh" / "id_ed25519", "PRIVATE-KEY");
  fs::create_directories(work() / ".gnupg");
  write(work() / "notities.docx", "x");
  // The link has an ordinary document name, so only following it to its target can reveal the key.
  fs::create_symlink(work() / ".ssh" / "id_ed25519", work() / "sleutel.docx");
  const char* saved = std::getenv("HOME");
  // Copied into a string, since setenv may invalidate the pointer from getenv. An empty optional
  // means HOME was not set, which is restored differently from an empty value.
  const std::optional<std::string> previous = saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
  ::setenv("HOME", work().c_str(), 1);
  auto context = this->context();
  const OfficeWorkspace workspace(*context);
  std::vector<std::string> answers;
  // Gathers the messages, so that HOME can be put back before they are compared.
  const auto attempt = [&](const std::function<void()>& call) {
    try {
      call();
      answers.emplace_back("(accepted)");
    } catch (const std::exception& error) {
      answers.emplace_back(error.what());
    }
  };
  attempt([&] { workspace.existingFileURL("/.ssh/id_ed25519"); });
  attempt([&] { workspace.existingFileURL("/sleutel.docx"); });
  // The folder .gnupg exists and .config/gh was not made here, yet both get the same refusal, not
  // a message about an absent folder.
  attempt([&] { workspace.newFileURL("/.gnupg/brief.docx"); });
  attempt([&] { workspace.newFileURL("/.config/gh/brief.docx"); });
  const std::string created =
      failure("create_local_document", JSONValue::object({{"path", "/.gnupg/brief.docx"}, {"content", "x"}}), *context);
  const fs::path ordinary = workspace.existingFileURL("/notities.docx");
  // Restored for the tests that follow in this process; with no earlier value the variable is
  // removed.
  if (previous) ::setenv("HOME", previous->c_str(), 1);
  else ::unsetenv("HOME");
  const std::string refused(core::kSecretHomePathRefusal);
  EXPECT_EQ(answers, (std::vector<std::string>{refused, refused, refused, refused}));
  EXPECT_EQ(created, refused);
  EXPECT_FALSE(fs::exists(work() / ".gnupg" / "brief.docx"));
  EXPECT_EQ(ordinary, work() / "notities.docx");
}

}  // namespace
}  // namespace corvane::office
