#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "../writers/writers_test_support.h"
#include "corvane/agent/environment/approval_center.h"
#include "corvane/agent/environment/tool_context.h"
#include "corvane/agent/model/agent_tool.h"
#include "corvane/agent/runtime/runtime_store.h"
#include "corvane/core/data_protection.h"
#include "corvane/office/package/zip_package.h"
#include "corvane/office/renderers/office_process.h"
#include "corvane/office/renderers/render_tool.h"
#include "corvane/office/spreadsheet/workbook_writer.h"
#include "corvane/office/tools_office_error.h"
#include "corvane/office/writers/attributed_document.h"
#include "corvane/office/writers/docx_writer.h"
#include "corvane/office/writers/pptx_writer.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::office {
namespace {

namespace fs = std::filesystem;
using core::JSONValue;

const std::string kOwnNote =
    " (met de ingebouwde weergave van de app, omdat LibreOffice niet ge\u00efnstalleerd is: lettertypen, terugloop "
    "en grafieken kunnen iets afwijken van Office; met LibreOffice is de weergave getrouwer)";

std::string wordFile() {
  return DocxWriter({}, "Corvane").document("# Verslag\n\nDe omzet steeg flink.\n");
}
std::string slideFile() {
  PptxWriter writer({}, std::nullopt, "Corvane");
  writer.build("# Plan\n\n- Omzet groeit\n\n## Tweede\n\n- Meer\n");
  return writer.packageData("Plan");
}
std::string sheetFile() {
  return createWorkbook({{"Omzet",
                          {{InputCell::ofValue(CellValue::string("Maand")), InputCell::ofValue(CellValue::string("Bedrag"))},
                           {InputCell::ofValue(CellValue::string("Januari")), InputCell::ofValue(CellValue::number(1200))}}}},
                        "1565C0")
      .bytes;
}

void write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class RenderTool : public ::testing::Test {
 protected:
  // The bytes written as verslag.docx (a new document carries the time it
  // was made, so a second one can differ).
  const std::string wordBytes = wordFile();
  RenderTool() : work(fs::canonical(dir.path())) {
    write(work / "verslag.docx", wordBytes);
    write(work / "plan.pptx", slideFile());
    write(work / "cijfers.xlsx", sheetFile());
    own.soffice = [] { return std::nullopt; };
  }

  std::unique_ptr<agent::ToolContext> context(bool withWorkspace = true) {
    return std::make_unique<agent::ToolContext>(
        agent::ChatScope{{"u", "nl", ""}, "chat"}, "m1", "nl", false,
        withWorkspace ? std::optional<agent::Workspace>(agent::Workspace(work)) : std::nullopt, store, nullptr,
        std::nullopt, agent::CommandAdminPolicy{}, approvals, agent::ThreadState{}, [](agent::AgentEvent) {});
  }

  JSONValue render(const JSONValue& arguments, const RenderToolOptions& options) {
    auto ctx = context();
    return renderLocalDocument(arguments, *ctx, options);
  }

  // The message of the refusal, or "" when the call succeeds.
  std::string refusal(const JSONValue& arguments, const RenderToolOptions& options) {
    try {
      render(arguments, options);
    } catch (const ToolsOfficeError& e) {
      return e.message();
    } catch (const ZipPackage::ZipError& e) {
      return e.message();
    }
    return "";
  }

  static std::string text(const JSONValue& answer) {
    if (answer.isString()) return *answer.stringValue();
    return answer.element(0)->string("text").value_or("");
  }

  corvane::testing::TempDir dir;
  fs::path work;
  agent::RuntimeStore store{std::nullopt, core::DataProtection()};
  agent::ApprovalCenter approvals;
  RenderToolOptions own;
};

struct OwnCase {
  const char* name;
  const char* path;
  const char* outputFolder;
  const char* pdfName;
  const char* pageText;
};

class RenderOwn : public RenderTool, public ::testing::WithParamInterface<OwnCase> {};

TEST_P(RenderOwn, GivesTheAnswerAndTheImages) {
  const auto& c = GetParam();
  const JSONValue answer = render(JSONValue::object({{"path", c.path}}), own);
  ASSERT_TRUE(answer.isArray());
  const std::string body = text(answer);
  const auto count = answer.arrayValue()->size() - 1;
  ASSERT_GE(count, 1u);
  const std::string pages = count == 1 ? "1 pagina" : std::to_string(count) + " pagina's";
  EXPECT_TRUE(body.starts_with(std::string("Gerenderd: ") + c.path + " \u2192 " + pages + kOwnNote + ".\n")) << body;
  const std::string folder = std::string("/.render/") + c.outputFolder + "/";
  EXPECT_NE(body.find("\nPDF: " + folder + c.pdfName + "\n"), std::string::npos) << body;
  EXPECT_NE(body.find("Paginabeelden: " + folder + "page-1.png"), std::string::npos) << body;
  for (std::size_t i = 1; i <= count; ++i) {
    const auto* block = answer.element(i);
    EXPECT_EQ(block->string("type"), "image_url");
    EXPECT_TRUE(block->member("image_url")->string("url")->starts_with("data:image/jpeg;base64,"));
  }
  // The copy is gone; the PDF and the page images stay.
  EXPECT_FALSE(fs::exists(work / ".render" / c.outputFolder / c.outputFolder));
  EXPECT_TRUE(fs::exists(work / ".render" / c.outputFolder / c.pdfName));
  const auto pdf = testing::readFile(work / ".render" / c.outputFolder / c.pdfName);
  EXPECT_NE(pageTextLine(pdf, 1).find(c.pageText), std::string::npos) << pageTextLine(pdf, 1);
  const bool catalogue = body.find("Lay-outs (python-pptx prs.slide_layouts[index]): 0: ") != std::string::npos;
  EXPECT_EQ(catalogue, std::string(c.path).ends_with(".pptx"));
  fs::copy_file(work / ".render" / c.outputFolder / "page-1.png",
                testing::screenshotFolder() / (std::string("render-tool-") + c.name + "-page-1.png"),
                fs::copy_options::overwrite_existing);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RenderOwn,
    ::testing::Values(OwnCase{"Word", "/verslag.docx", "verslag.docx", "verslag.pdf", "De omzet steeg flink."},
                      OwnCase{"Slides", "/plan.pptx", "plan.pptx", "plan.pdf", "Plan"},
                      OwnCase{"Sheet", "/cijfers.xlsx", "cijfers.xlsx", "cijfers.pdf", "Januari"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

struct RefusalCase {
  const char* name;
  JSONValue arguments;
  std::string message;
};

class RenderRefusal : public RenderTool, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RenderRefusal, SaysWhy) {
  write(work / "notities.txt", "tekst");
  write(work / "oud.odt", "x");
  write(work / "kapot.docx", "dit is geen Office-bestand");
  write(work / "geen-presentatie.pptx", wordFile());
  // A folder beside the work folder, whose name starts like it.
  const fs::path beside = dir.path().parent_path() / (dir.path().filename().string() + "-buiten");
  fs::create_directories(beside);
  const struct Removed {
    fs::path path;
    ~Removed() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } removed{beside};
  EXPECT_EQ(refusal(GetParam().arguments, own), GetParam().message);
  // Nothing outside .render was touched.
  EXPECT_EQ(testing::readFile(work / "verslag.docx"), wordBytes);
}

const std::string kUsePath = "Gebruik een werkmappad, bijvoorbeeld /presentatie.pptx.";
const std::string kInside = "Het pad moet een bestand binnen de actieve werkmap zijn.";

INSTANTIATE_TEST_SUITE_P(
    Cases, RenderRefusal,
    ::testing::Values(
        RefusalCase{"NoPath", JSONValue::object({}), kUsePath},
        RefusalCase{"NotAString", JSONValue::object({{"path", 3}}), kUsePath},
        RefusalCase{"Relative", JSONValue::object({{"path", "verslag.docx"}}), kUsePath},
        RefusalCase{"Nul", JSONValue::object({{"path", std::string("/a\0.docx", 8)}}), kUsePath},
        RefusalCase{"TextThatIsNoJSON", JSONValue("geen json"), kUsePath},
        RefusalCase{"Root", JSONValue::object({{"path", "/"}}), kInside},
        RefusalCase{"TrailingSlash", JSONValue::object({{"path", "/map/"}}), kInside},
        RefusalCase{"DoubleSlash", JSONValue::object({{"path", "/a//b.docx"}}), kInside},
        RefusalCase{"Parent", JSONValue::object({{"path", "/../verslag.docx"}}), kInside},
        RefusalCase{"ParentByBackslash", JSONValue::object({{"path", "/map\\..\\..\\verslag.docx"}}), kInside},
        RefusalCase{"Home", JSONValue::object({{"path", "/~/a.docx"}}), kInside},
        RefusalCase{"RenderFolder", JSONValue::object({{"path", "/.render/x.pdf"}}), kInside},
        RefusalCase{"Extension", JSONValue::object({{"path", "/notities.txt"}}),
                    "Alleen .docx, .pptx, .xlsx, .odt, .odp, .ods, .doc, .ppt, .xls, .pdf kunnen worden gerenderd."},
        RefusalCase{"Missing", JSONValue::object({{"path", "/weg.docx"}}), "Bestand niet gevonden: /weg.docx"},
        RefusalCase{"OpenDocumentWithoutSuite", JSONValue::object({{"path", "/oud.odt"}}),
                    "Zonder LibreOffice kan de app alleen .docx, .pptx en .xlsx zelf weergeven, geen .odt. De "
                    "gebruiker kan LibreOffice installeren via https://www.libreoffice.org/download/."},
        RefusalCase{"NotAnOfficeFile", JSONValue::object({{"path", "/kapot.docx"}}), "Geen geldig ZIP-bestand."},
        RefusalCase{"WordCalledPresentation", JSONValue::object({{"path", "/geen-presentatie.pptx"}}),
                    "Ongeldige Office-documentstructuur."}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(RenderTool, RefusesWithoutAWorkFolder) {
  auto ctx = context(false);
  try {
    renderLocalDocument(JSONValue::object({{"path", "/verslag.docx"}}), *ctx, own);
    FAIL();
  } catch (const ToolsOfficeError& e) {
    EXPECT_EQ(e.message(), "Er is geen actieve werkmap; kies eerst een map voor dit gesprek.");
  }
}

TEST_F(RenderTool, RefusesLinksAndWhatLiesOutside) {
  corvane::testing::TempDir outside;
  write(outside / "geheim.docx", wordFile());
  fs::create_symlink(outside / "geheim.docx", work / "koppeling.docx");
  fs::create_symlink(work / "verslag.docx", work / "binnen.docx");
  fs::create_symlink(outside.path(), work / "map");
  EXPECT_EQ(refusal(JSONValue::object({{"path", "/koppeling.docx"}}), own),
            "Het bestand is een symbolische koppeling; die wordt niet gerenderd.");
  EXPECT_EQ(refusal(JSONValue::object({{"path", "/binnen.docx"}}), own),
            "Het bestand is een symbolische koppeling; die wordt niet gerenderd.");
  EXPECT_EQ(refusal(JSONValue::object({{"path", "/map/geheim.docx"}}), own), "Het bestand verwijst buiten de werkmap.");
  EXPECT_FALSE(fs::exists(work / ".render"));

  fs::create_symlink(outside.path(), work / ".render");
  EXPECT_EQ(refusal(JSONValue::object({{"path", "/verslag.docx"}}), own),
            ".render is een symbolische koppeling; die wordt niet gebruikt.");
  EXPECT_TRUE(fs::is_empty(outside.path()) || !fs::exists(outside / "verslag.docx"));
}

// A second name of a document outside the work folder (a hard link made
// inside it) is not rendered: another name of it may lie outside.
TEST_F(RenderTool, RefusesADocumentWithOtherHardLinks) {
  corvane::testing::TempDir outside;
  write(outside / "geheim.docx", DocxWriter({}, "Corvane").document("# Geheim\n\nGEHEIM-BUITEN\n"));
  fs::create_hard_link(outside / "geheim.docx", work / "gekoppeld.docx");
  EXPECT_NE(refusal(JSONValue::object({{"path", "/gekoppeld.docx"}}), own).find("harde koppelingen"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(work / ".render" / "gekoppeld.docx" / "gekoppeld.docx"));
}

// The document's folder is swapped for a link to a folder outside that
// holds a document of the same name after the document was checked (here
// when the tool looks for the office suite, between the check and the
// copy): the render shows the document that was checked, never the one
// outside.
TEST_F(RenderTool, ADocumentFolderSwappedForALinkAfterTheCheckNeverRendersTheOneOutside) {
  corvane::testing::TempDir outside;
  write(work / "map" / "stuk.docx", wordFile());
  write(outside / "stuk.docx", DocxWriter({}, "Corvane").document("# Geheim\n\nGEHEIM-BUITEN\n"));
  fs::create_symlink(outside.path(), work / "wissel");
  RenderToolOptions swapping;
  swapping.describePages = true;  // the pages' text in the answer
  swapping.soffice = [this]() -> std::optional<std::string> {
    ::renameat2(AT_FDCWD, (work / "map").c_str(), AT_FDCWD, (work / "wissel").c_str(), RENAME_EXCHANGE);
    return std::nullopt;
  };
  std::string answer;
  try {
    answer = render(JSONValue::object({{"path", "/map/stuk.docx"}}), swapping).jsonString();
  } catch (const ToolsOfficeError& e) {
    answer = e.message();
  }
  ASSERT_TRUE(fs::is_symlink(work / "map"));  // the swap happened
  EXPECT_EQ(answer.find("GEHEIM-BUITEN"), std::string::npos) << answer;
  EXPECT_NE(answer.find("De omzet steeg flink."), std::string::npos) << answer;
}

// Every name below a folder, relative to it.
std::set<std::string> namesBelow(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.insert(fs::relative(entry.path(), folder).string());
  return names;
}

// A process in the work folder swaps ".render" for a link to a folder
// outside, back and forth, while documents are rendered: whatever each
// render ends in, the outside folder keeps what it held and gains nothing.
TEST_F(RenderTool, ARenderFolderSwappedForALinkTouchesNothingOutside) {
  corvane::testing::TempDir outside;
  // What the output folders of these renders would be, were ".render" the
  // outside folder.
  for (const char* name : {"kopie.pdf", "verslag.docx"}) write(outside / name / "bewaren.txt", "van de gebruiker");
  write(outside / "kopie.pdf" / "kopie.pdf", "van de gebruiker");
  const auto before = namesBelow(outside.path());
  render(JSONValue::object({{"path", "/verslag.docx"}}), own);
  fs::copy_file(work / ".render" / "verslag.docx" / "verslag.pdf", work / "kopie.pdf");
  fs::create_symlink(outside.path(), work / "wissel");

  std::atomic<bool> done = false;
  std::thread swapper([&] {
    // Each exchange turns ".render" into the link or back into the folder.
    for (int i = 0; i < 2'000'000 && !done; ++i)
      ::renameat2(AT_FDCWD, (work / ".render").c_str(), AT_FDCWD, (work / "wissel").c_str(), RENAME_EXCHANGE);
  });
  int rendered = 0;
  for (int i = 0; i < 40; ++i) {
    try {
      render(JSONValue::object({{"path", i % 4 ? "/kopie.pdf" : "/verslag.docx"}}), own);
      ++rendered;
    } catch (const std::exception&) {
      // Refused because of the link, or lost a race: either is fine here.
    }
  }
  done = true;
  swapper.join();

  EXPECT_EQ(namesBelow(outside.path()), before);
  EXPECT_EQ(testing::readFile(outside / "verslag.docx" / "bewaren.txt"), "van de gebruiker");
  EXPECT_EQ(testing::readFile(outside / "kopie.pdf" / "kopie.pdf"), "van de gebruiker");
  RecordProperty("rendered", rendered);
}

// A ".render" that is a link, or an output folder in it that is one or
// holds one, is never followed.
TEST_F(RenderTool, NeverFollowsALinkedOutputFolder) {
  corvane::testing::TempDir outside;
  write(outside / "bewaren.txt", "van de gebruiker");
  fs::create_directories(work / ".render");
  fs::create_symlink(outside.path(), work / ".render" / "verslag.docx");
  render(JSONValue::object({{"path", "/verslag.docx"}}), own);
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(work / ".render" / "verslag.docx")));
  EXPECT_TRUE(fs::exists(work / ".render" / "verslag.docx" / "verslag.pdf"));
  EXPECT_EQ(namesBelow(outside.path()), std::set<std::string>{"bewaren.txt"});

  fs::create_directories(work / ".render" / "verslag.docx" / "diep" / "dieper");
  fs::create_symlink(outside.path(), work / ".render" / "verslag.docx" / "diep" / "dieper" / "buiten");
  fs::create_symlink(outside / "bewaren.txt", work / ".render" / "verslag.docx" / "bestand");
  render(JSONValue::object({{"path", "/verslag.docx"}}), own);
  EXPECT_FALSE(fs::exists(work / ".render" / "verslag.docx" / "diep"));
  EXPECT_EQ(namesBelow(outside.path()), std::set<std::string>{"bewaren.txt"});
  EXPECT_EQ(testing::readFile(outside / "bewaren.txt"), "van de gebruiker");

  fs::remove_all(work / ".render");
  fs::create_symlink(outside.path(), work / ".render");
  EXPECT_EQ(refusal(JSONValue::object({{"path", "/verslag.docx"}}), own),
            ".render is een symbolische koppeling; die wordt niet gebruikt.");
  EXPECT_EQ(namesBelow(outside.path()), std::set<std::string>{"bewaren.txt"});
}

TEST_F(RenderTool, RefusesAZipBombWithoutFillingTheDisk) {
  ZipPackage bomb;
  bomb.setEntry("word/document.xml", std::string(101u * 1024 * 1024, ' '));
  write(work / "bom.docx", bomb.write());
  EXPECT_EQ(refusal(JSONValue::object({{"path", "/bom.docx"}}), own), "Uitgepakte documentinhoud is te groot.");
  EXPECT_FALSE(fs::exists(work / ".render" / "bom.docx" / "bom.pdf"));
}

TEST_F(RenderTool, ReadsThePageWindow) {
  // Text JSON is read as arguments; a page number given as text is absent.
  const auto first = render(JSONValue(R"({"path": "/plan.pptx", "firstPage": "2"})"), own);
  EXPECT_NE(text(first).find("Paginabeelden: /.render/plan.pptx/page-1.png"), std::string::npos) << text(first);

  const auto none = render(JSONValue::object({{"path", "/plan.pptx"}, {"firstPage", 5}, {"lastPage", 2}}), own);
  ASSERT_TRUE(none.isString());
  EXPECT_NE(none.stringValue()->find("Geen pagina's in het bereik 5\u20132."), std::string::npos);
  EXPECT_NE(none.stringValue()->find("Bekijk de volgende pagina's met firstPage=3."), std::string::npos);
  // The second render replaced the first one's images.
  EXPECT_FALSE(fs::exists(work / ".render" / "plan.pptx" / "page-1.png"));

  const auto second = render(JSONValue::object({{"path", "/plan.pptx"}, {"firstPage", 1.9}, {"lastPage", 1}}), own);
  EXPECT_NE(text(second).find("Bekijk de volgende pagina's met firstPage=2."), std::string::npos) << text(second);
  EXPECT_EQ(second.arrayValue()->size(), 2u);

  const auto huge = render(
      JSONValue::object({{"path", "/plan.pptx"}, {"firstPage", 9.2e18}}), own);
  ASSERT_TRUE(huge.isString());
  EXPECT_NE(huge.stringValue()->find("Geen pagina's in het bereik "), std::string::npos);
}

TEST_F(RenderTool, DescribesPagesForAModelWithoutImages) {
  RenderToolOptions options = own;
  options.describePages = true;
  const auto answer = render(JSONValue::object({{"path", "/verslag.docx"}}), options);
  ASSERT_TRUE(answer.isString());
  EXPECT_NE(answer.stringValue()->find("Pagina 1: "), std::string::npos);
  EXPECT_EQ(answer.stringValue()->find("volgen hieronder"), std::string::npos);
}

TEST_F(RenderTool, RendersAPdfAsItIsAndNamesOddPathsSafely) {
  const auto word = render(JSONValue::object({{"path", "/verslag.docx"}}), own);
  (void)word;
  write(work / "Map 1" / "Verslag.DOCX", wordFile());
  const auto odd = render(JSONValue::object({{"path", "/Map 1\\Verslag.DOCX"}}), own);
  const std::string name = sanitizedRenderName("Map 1_Verslag.DOCX");
  EXPECT_TRUE(text(odd).starts_with("Gerenderd: /Map 1\\Verslag.DOCX \u2192 ")) << text(odd);
  EXPECT_TRUE(fs::exists(work / ".render" / name));

  fs::copy_file(work / ".render" / "verslag.docx" / "verslag.pdf", work / "kopie.pdf");
  RenderToolOptions never = own;
  never.soffice = []() -> std::optional<std::string> {
    ADD_FAILURE() << "a PDF needs no office suite";
    return std::nullopt;
  };
  const auto pdf = render(JSONValue::object({{"path", "/kopie.pdf"}}), never);
  EXPECT_TRUE(text(pdf).starts_with("Gerenderd: /kopie.pdf \u2192 1 pagina.\nPDF: /.render/kopie.pdf/kopie.pdf\n"))
      << text(pdf);
}

struct NameCase {
  const char* joined;
  std::string expected;  // "" for a hashed name checked by its pattern
  const char* prefix;
};

TEST(SanitizedRenderName, KeepsSafeNamesAndHashesTheRest) {
  EXPECT_EQ(sanitizedRenderName("verslag.docx"), "verslag.docx");
  EXPECT_EQ(sanitizedRenderName("map_verslag.docx"), "map_verslag.docx");
  for (const NameCase& c : {NameCase{"a.DOCX", "", "a-"}, NameCase{"Map 1_Verslag.DOCX", "", "Map_1_Verslag-"},
                           NameCase{"\u00e9.docx", "", "document-"}, NameCase{"_a_.docx", "", "a-"}}) {
    const auto name = sanitizedRenderName(c.joined);
    EXPECT_TRUE(name.starts_with(c.prefix)) << name;
    EXPECT_EQ(name.size(), std::string(c.prefix).size() + 8 + 5) << name;
    EXPECT_TRUE(name.ends_with(".docx")) << name;
  }
  EXPECT_NE(sanitizedRenderName("a b.docx"), sanitizedRenderName("a_b.docx"));
}

TEST(RenderDocumentTool, HasItsDefinition) {
  const auto tool = renderDocumentTool();
  EXPECT_EQ(tool->definition().name, "render_local_document");
  const auto& parameters = tool->definition().parameters;
  EXPECT_EQ(parameters.member("required")->element(0)->stringValue() ? *parameters.member("required")->element(0)->stringValue() : "",
            "path");
  EXPECT_EQ(parameters.member("properties")->member("firstPage")->integer("minimum"), 1);
  EXPECT_NE(tool->definition().description.find("Never run soffice or libreoffice with a command"), std::string::npos);
}

// The package with an attribute of a megabyte (a few kilobytes once packed)
// added to the first element named `element` of `part`.
std::string withLongAttribute(const std::string& bytes, const std::string& part, const std::string& element) {
  auto package = ZipPackage::read(bytes);
  std::string text = package.text(part).value_or("");
  const auto at = text.find("<" + element);
  if (at == std::string::npos) return bytes;
  text.insert(at + element.size() + 1, " lang=\"" + std::string(1u << 20, 'x') + "\"");
  package.setEntry(part, text);
  return package.write();
}

// Files from outside with attributes far longer than any real one render
// in this process like any other (the workbook is prepared for the suite
// first, which fails here, and is then drawn by our renderer).
TEST_F(RenderTool, RendersPackagesWithVeryLongAttributes) {
  write(work / "lang.pptx", withLongAttribute(slideFile(), "ppt/slideLayouts/slideLayout1.xml", "p:cSld"));
  write(work / "lang.xlsx", withLongAttribute(sheetFile(), "xl/worksheets/sheet1.xml", "worksheet"));
  RenderToolOptions broken = own;
  broken.soffice = [] { return std::optional<std::string>("/nonexistent/soffice"); };
  const std::string slides = text(render(JSONValue::object({{"path", "/lang.pptx"}}), own));
  EXPECT_NE(slides.find("Lay-outs (python-pptx prs.slide_layouts[index]): 0: "), std::string::npos) << slides;
  const std::string sheet = text(render(JSONValue::object({{"path", "/lang.xlsx"}}), broken));
  EXPECT_TRUE(sheet.starts_with("Gerenderd: /lang.xlsx \u2192 1 pagina" + kOwnNote + ".")) << sheet;
  EXPECT_NE(sheet.find("LibreOffice gaf een fout ("), std::string::npos) << sheet;
}

// Through the suite when it is installed and its sandbox works.
TEST_F(RenderTool, UsesTheOfficeSuiteInItsSandbox) {
  const char* path = std::getenv("PATH");
  const auto soffice = OfficeProcess::locateSoffice(path ? std::optional<std::string>(path) : std::nullopt);
  if (!soffice || !OfficeProcess::sandboxAvailable()) GTEST_SKIP() << "no office suite or no sandbox";
  RenderToolOptions suite;
  suite.soffice = [soffice] { return soffice; };
  for (const char* file : {"/verslag.docx", "/plan.pptx", "/cijfers.xlsx"}) {
    const auto answer = render(JSONValue::object({{"path", file}}), suite);
    EXPECT_NE(text(answer).find(" (met LibreOffice; Microsoft Office kan op details afwijken)."), std::string::npos)
        << text(answer);
    ASSERT_TRUE(answer.isArray());
    EXPECT_LE(answer.arrayValue()->size(), 11u);
  }
}

// A suite that fails makes our renderers step in, with a warning that says so.
TEST_F(RenderTool, FallsBackWhenTheSuiteFails) {
  RenderToolOptions broken;
  broken.soffice = [] { return std::optional<std::string>("/nonexistent/soffice"); };
  const auto answer = render(JSONValue::object({{"path", "/verslag.docx"}}), broken);
  const std::string body = text(answer);
  EXPECT_NE(body.find(kOwnNote + "."), std::string::npos) << body;
  EXPECT_NE(body.find("Waarschuwingen bij het renderen:\n- LibreOffice gaf een fout ("), std::string::npos) << body;
  EXPECT_NE(body.find("); de ingebouwde weergave is gebruikt."), std::string::npos) << body;
}

}  // namespace
}  // namespace corvane::office
