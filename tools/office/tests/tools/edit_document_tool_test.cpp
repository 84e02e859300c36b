// edit_local_document through the tool: in place with the previous version
// in the trash, a copy beside the source, refusals in their order, and a
// count mismatch that saves nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "corvane/office/package/zip_package.h"
#include "corvane/office/tools/office_document_check.h"
#include "office_tool_fixture.h"

namespace corvane::office {
namespace {

namespace fs = std::filesystem;
using core::JSONValue;
using testing::OfficeToolFixture;

bool contains(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

// gtest builds a new fixture for each test, so SetUp makes the documents anew and no edit carries
// over from one test to the next. The same context_ serves the calls that create the documents and
// the calls that edit them.
class EditDocumentTool : public ::testing::Test, public OfficeToolFixture {
 protected:
  // A Word document and a presentation made by create_local_document.
  void SetUp() override {
    context_ = this->context();
    // The counts in the tests rest on this sentence: "Jan" stands in it twice, "Beste" and "dank"
    // once each. Change the text and the expectedCount values have to change with it.
    call("create_local_document", JSONValue::object({{"path", "/brief.docx"}, {"content", "# Brief\n\nBeste Jan, dank Jan.\n"}}),
         *context_);
    // "Hallo" stands under both headings on purpose, so an edit that expects one hit has to say
    // which slide it means.
    call("create_local_document",
         JSONValue::object({{"path", "/deck.pptx"}, {"content", "# Plan\n\n## Eerste\n\n- Hallo\n\n## Tweede\n\n- Hallo\n"}}),
         *context_);
    // Made by an earlier chat: this one may still edit it in place.
    fs::rename(work() / "brief.docx", work() / "oud.docx");
    // The copy is made while oud.docx still exists, so brief.docx becomes a new file with the same
    // bytes. Renaming it back would return the very file the tool created in this context.
    fs::copy_file(work() / "oud.docx", work() / "brief.docx");
    fs::remove(work() / "oud.docx");
  }
  // Returns the raw XML of one part: the body of a Word file, or slide2.xml for anything else.
  // Tags are left in, so a search finds a sentence only when no markup splits it. The part must
  // exist, because the result of data is dereferenced at once. The text is returned by value and
  // so outlives the local package.
  std::string documentText(const fs::path& file) {
    const ZipPackage package = ZipPackage::read(read(file));
    return *package.data(file.extension() == ".docx" ? "word/document.xml" : "ppt/slides/slide2.xml");
  }
  std::unique_ptr<agent::ToolContext> context_;
};

TEST_F(EditDocumentTool, InPlaceTheOldVersionGoesToTheTrash) {
  // The whole file is kept as bytes, so the comparison at the end shows that the trash holds the
  // earlier version unchanged and not a repacked one.
  const std::string before = read(work() / "brief.docx");
  const std::string text = call("edit_local_document",
                                R"j({"source":"/brief.docx","replacements":[{"oldText":"Jan","newText":"Piet","expectedCount":2}]})j",
                                *context_);
  EXPECT_TRUE(text.starts_with("Bijgewerkt: /brief.docx")) << text;
  EXPECT_TRUE(contains(documentText(work() / "brief.docx"), "Beste Piet, dank Piet.")) << documentText(work() / "brief.docx");
  EXPECT_EQ(read(trashed("brief.docx")), before);
}

TEST_F(EditDocumentTool, ASamePathWrittenOtherwiseIsStillInPlace) {
  // "/./brief.docx" differs from the source as text but names the same file. If the two were
  // compared as plain strings, this would count as a copy onto an existing file, which is refused.
  const std::string text = call("edit_local_document",
                                R"j({"source":"/brief.docx","path":"/./brief.docx","replacements":[{"oldText":"Beste","newText":"Lieve","expectedCount":1}]})j",
                                *context_);
  EXPECT_TRUE(text.starts_with("Bijgewerkt: ")) << text;
  EXPECT_TRUE(fs::exists(trashed("brief.docx")));
}

TEST_F(EditDocumentTool, ACopyLeavesTheSourceAsItWas) {
  const std::string before = read(work() / "brief.docx");
  // Here replacements is a single object instead of an array; the tool takes that form too.
  const std::string text = call("edit_local_document",
                                R"j({"source":"/brief.docx","path":"/brief-2.docx","replacements":{"oldText":"dank","newText":"groet","expectedCount":1}})j",
                                *context_);
  EXPECT_TRUE(text.starts_with("Opgeslagen in de lokale werkmap: /brief-2.docx")) << text;
  EXPECT_EQ(read(work() / "brief.docx"), before);
  EXPECT_TRUE(contains(documentText(work() / "brief-2.docx"), "groet Jan"));
  // Nothing was replaced at the source path, so nothing may turn up in the trash either.
  EXPECT_FALSE(fs::exists(trashed("brief.docx")));
}

TEST_F(EditDocumentTool, ACountMismatchSavesNothing) {
  const std::string before = read(work() / "brief.docx");
  // "Jan" is found twice while one is expected. The edit is then dropped as a whole: the first hit
  // is not replaced, and the source is neither rewritten nor moved to the trash.
  EXPECT_EQ(failure("edit_local_document",
                    R"j({"source":"/brief.docx","replacements":[{"oldText":"Jan","newText":"Piet","expectedCount":1}]})j",
                    *context_),
            "Zoektekst gevonden 2 keer; verwacht 1. Er is geen bestand opgeslagen.");
  EXPECT_EQ(read(work() / "brief.docx"), before);
  EXPECT_FALSE(fs::exists(trashed("brief.docx")));
  // Checked before the second call as well, so that the same check after it speaks for that call
  // alone.
  EXPECT_FALSE(fs::exists(work() / "kopie.docx"));
  // The other side of the mismatch: no hits at all, and with a separate destination. The copy must
  // not appear, not even as an unedited duplicate of the source.
  EXPECT_EQ(failure("edit_local_document",
                    R"j({"source":"/brief.docx","path":"/kopie.docx","replacements":[{"oldText":"Klaas","newText":"Piet","expectedCount":1}]})j",
                    *context_),
            "Zoektekst gevonden 0 keer; verwacht 1. Er is geen bestand opgeslagen.");
  EXPECT_FALSE(fs::exists(work() / "kopie.docx"));
}

TEST_F(EditDocumentTool, SlidesAreChosenByTheirPartNumber) {
  // The slide number narrows the search to one slide, which is how expectedCount can be 1 while
  // the deck holds the word twice. The check then reads slide2.xml, so number 2 means that part.
  call("edit_local_document",
       R"j({"source":"/deck.pptx","replacements":[{"oldText":"Hallo","newText":"Dag","expectedCount":1,"slide":2}]})j",
       *context_);
  EXPECT_TRUE(contains(documentText(work() / "deck.pptx"), ">Dag<"));
}

TEST_F(EditDocumentTool, APictureFromTheWorkFolderGoesAfterItsParagraph) {
  // Paths given to the tool start at the work folder, so the picture has to be there before
  // "/beeld.png" can name it.
  write(work() / "beeld.png", read(fs::path(OFFICE_TOOLS_TEST_DATA) / "small.png"));
  // An edit with images and no replacements is enough by itself. "after" takes a piece of the
  // paragraph, here its first word, and the description ends up in the descr attribute of the
  // picture.
  const std::string text =
      call("edit_local_document",
           R"j({"source":"/brief.docx","images":[{"path":"/beeld.png","after":"Beste","description":"Een logo"}]})j",
           *context_);
  EXPECT_TRUE(text.starts_with("Bijgewerkt: ")) << text;
  const ZipPackage package = ZipPackage::read(read(work() / "brief.docx"));
  EXPECT_TRUE(package.contains("word/media/velmora-image-1.png"));
  EXPECT_TRUE(contains(*package.data("word/document.xml"), "descr=\"Een logo\""));
}

// One call that must be refused. The name becomes part of the gtest name, so it has to be unique
// and made of letters and digits.
struct RefusalCase {
  const char* name;
  const char* arguments;
  std::string message;  // the start of it
};

class EditDocumentRefusals : public EditDocumentTool, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(EditDocumentRefusals, RefuseBeforeAnythingIsWritten) {
  // Taken after SetUp has made its documents, so a difference afterwards can come only from the
  // refused call.
  const auto before = entries(work());
  const std::string message = failure("edit_local_document", GetParam().arguments, *context_);
  EXPECT_TRUE(message.starts_with(GetParam().message)) << message;
  EXPECT_EQ(entries(work()), before);
}

// A piece of a JSON object without its braces: the caller opens the object, ends its own part with
// a comma and adds the closing brace. The count of 2 is right for brief.docx, so the replacement
// itself gives no ground for refusal.
const char* kOne = R"j("replacements":[{"oldText":"Jan","newText":"Piet","expectedCount":2}])j";

// Several cases break more than one rule, and the message shows which check comes first. PdfSource
// names a file that does not exist and gives no edits, yet gets the PDF message, so the format is
// judged before either. CopyOntoAFile points at an existing deck but is refused for its format.
// SlideInWord has the right count of 2, which leaves the slide number as the reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, EditDocumentRefusals,
    ::testing::Values(
        RefusalCase{"NoSource", R"j({"replacements":[]})j",
                    "the arguments for edit_local_document do not have the right shape"},
        RefusalCase{"PdfSource", R"j({"source":"/a.pdf"})j",
                    "Bestaande PDF-layout kan niet gericht worden bewerkt. Bewerk de bron en maak een nieuwe PDF."},
        RefusalCase{"ExcelSource", R"j({"source":"/a.xlsx"})j",
                    "Gebruik voor Excel create_local_spreadsheet of edit_local_spreadsheet."},
        RefusalCase{"NoExtension", R"j({"source":"/brief"})j", "Kies .docx, .pptx of .pdf."},
        RefusalCase{"OtherFormatCopy", R"j({"source":"/brief.docx","path":"/brief.pptx"})j",
                    "Bron en bestemming moeten hetzelfde Office-formaat hebben."},
        RefusalCase{"PdfCopy", R"j({"source":"/brief.docx","path":"/brief.pdf"})j",
                    "Bron en bestemming moeten hetzelfde Office-formaat hebben."},
        RefusalCase{"CopyOntoAFile", R"j({"source":"/brief.docx","path":"/deck.pptx"})j",
                    "Bron en bestemming moeten hetzelfde Office-formaat hebben."},
        RefusalCase{"CountAsText",
                    R"j({"source":"/brief.docx","replacements":[{"oldText":"Jan","newText":"Piet","expectedCount":"2"}]})j",
                    "the arguments for edit_local_document do not have the right shape"},
        RefusalCase{"ReplacementsAsText", R"j({"source":"/brief.docx","replacements":"Jan wordt Piet"})j",
                    "Geef minstens één tekstwijziging of afbeelding."},
        RefusalCase{"ImageWithoutPath", R"j({"source":"/brief.docx","images":[{"after":"Beste"}]})j",
                    "Missing required argument 'path' (a string)."},
        RefusalCase{"ImageNotAnObject", R"j({"source":"/brief.docx","images":["/beeld.png"]})j",
                    "Missing required argument 'path' (a string)."},
        RefusalCase{"MissingSource", R"j({"source":"/weg.docx","replacements":[{"oldText":"a","newText":"b","expectedCount":1}]})j",
                    "Bestand niet gevonden"},
        RefusalCase{"SlideInWord",
                    R"j({"source":"/brief.docx","replacements":[{"oldText":"Jan","newText":"Piet","expectedCount":2,"slide":1}]})j",
                    "Een dianummer geldt alleen voor PowerPoint."},
        RefusalCase{"ImageThatIsNoPicture", R"j({"source":"/deck.pptx","images":[{"path":"/deck.pptx","slide":1}]})j",
                    "Het bestand is geen bruikbare afbeelding."}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(EditDocumentTool, ACopyOntoAnExistingFileIsRefused) {
  // Plain text under a .docx name will do, since the file only has to exist and keep its content.
  write(work() / "bezet.docx", "van de gebruiker");
  const std::string message = failure(
      "edit_local_document",
      JSONValue::parse(std::string(R"j({"source":"/brief.docx","path":"/bezet.docx",)j") + kOne + "}"), *context_);
  EXPECT_TRUE(contains(message, "bezet.docx")) << message;
  EXPECT_EQ(read(work() / "bezet.docx"), "van de gebruiker");
}

TEST_F(EditDocumentTool, ADocumentOver50MegabytesIsRefusedBeforeItIsRead) {
  {
    // Seeking to kMaxBytes and writing one byte gives a file of kMaxBytes + 1, the smallest size
    // that is too large, without writing the bytes before it. The inner block closes the stream,
    // so the full size is there before the tool looks. The content is no zip, so the size message
    // also shows that this check precedes parsing.
    std::ofstream big(work() / "groot.docx", std::ios::binary);
    big.seekp(static_cast<std::streamoff>(OfficeDocumentCheck::kMaxBytes));
    big.put('x');
  }
  EXPECT_EQ(failure("edit_local_document",
                    JSONValue::parse(std::string(R"j({"source":"/groot.docx",)j") + kOne + "}"), *context_),
            "Document is groter dan 50 MB.");
}

}  // namespace
}  // namespace corvane::office
