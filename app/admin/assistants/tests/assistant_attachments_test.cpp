// The attachments of an assistant as its record lists them: the rows, the
// names shown, the image symbol and what taking a file off writes.
#include "admin/assistants/assistant_attachments.h"

#include <gtest/gtest.h>

#include "admin/assistants/assistant_admin_operations.h"

namespace corvane::app::admin {
namespace {

using core::JSONValue;

// Both lists are merged. "b.pdf" occurs twice in one list and "a.doc" in both, yet each shows
// once; the number is skipped. Capitals sort before small letters, so "A.png" comes first.
TEST(AssistantAttachmentsTest, NamesAreListedOnceInPlainOrderWithTheirPickedNames) {
  const JSONValue values = JSONValue::parse(R"({"bestandsNamen": ["b.pdf", "a.doc", "b.pdf"], "afbeeldingNamen": ["A.png", "a.doc", 3],
      "attachmentDisplayNames": {"b.pdf": "Boek.pdf"}})");
  EXPECT_EQ(attachmentNames(values), (std::vector<std::string>{"A.png", "a.doc", "b.pdf"}));
  EXPECT_EQ(attachmentDisplayName(values, "b.pdf"), "Boek.pdf");
  // Without a picked name the stored name is shown.
  EXPECT_EQ(attachmentDisplayName(values, "a.doc"), "a.doc");
  EXPECT_TRUE(attachmentNames(JSONValue::object()).empty());
  // A text where a list belongs counts as no attachments.
  EXPECT_TRUE(attachmentNames(JSONValue::parse(R"({"bestandsNamen": "a.pdf"})")).empty());
  // The extension decides, whatever its case. "png" alone has no dot and so no extension.
  for (const auto& [name, image] : std::vector<std::pair<std::string, bool>>{
           {"Photo.HEIC", true}, {"x.svg", true}, {"notes.txt", false}, {"zonder", false}, {"png", false}})
    EXPECT_EQ(isImageAttachment(name), image) << name;
}

TEST(AssistantAttachmentsTest, TakingAFileOffWritesOnlyTheListsThatChange) {
  AssistantEditorValues editor{JSONValue::parse(R"({"bestandsNamen": ["a.pdf", "b.pdf", "a.pdf"], "afbeeldingNamen": ["c.png"],
      "attachmentDisplayNames": {"a.pdf": "Alles.pdf"}})"), {}, "draft", true};
  // Both entries of the name go at once. The image list does not hold it and is therefore not
  // marked as changed.
  removeAttachment(editor, "a.pdf");
  EXPECT_EQ(editor.values["bestandsNamen"], JSONValue::parse(R"(["b.pdf"])"));
  EXPECT_EQ(editor.dirty, (std::set<std::string>{"bestandsNamen"}));
  EXPECT_EQ(attachmentDisplayName(editor.values, "a.pdf"), "Alles.pdf");  // the picked name stays
  // A name in neither list writes nothing, so the changed fields stay as they were.
  removeAttachment(editor, "elders.pdf");
  EXPECT_EQ(editor.dirty, (std::set<std::string>{"bestandsNamen"}));
}

TEST(AssistantAttachmentsTest, AnUploadedFileJoinsItsListOnceAndAlwaysSetsItsPickedName) {
  AssistantEditorValues editor{JSONValue::parse(R"({"afbeeldingNamen": ["c.png"], "bestandsNamen": "kapot"})"), {}, "draft", true};
  // The flag chooses the image list. The name is already there, so only the picked name is written
  // and the list is not marked.
  addAttachment(editor, "c.png", true, "Klas.png");  // already an image of the assistant
  EXPECT_EQ(editor.dirty, (std::set<std::string>{"attachmentDisplayNames"}));
  EXPECT_EQ(editor.values["afbeeldingNamen"], JSONValue::parse(R"(["c.png"])"));
  addAttachment(editor, "d.pdf", false, "Boek.pdf");  // a value of another kind is replaced by the list
  EXPECT_EQ(editor.values["bestandsNamen"], JSONValue::parse(R"(["d.pdf"])"));
  EXPECT_EQ(editor.values["attachmentDisplayNames"], JSONValue::parse(R"({"c.png": "Klas.png", "d.pdf": "Boek.pdf"})"));
  EXPECT_EQ(editor.dirty, (std::set<std::string>{"attachmentDisplayNames", "bestandsNamen"}));
}

// Only the storage's own https downloads are fetched; any other address
// (another host, plain http, a local path) falls back to the data, which
// must fit the preview size.
TEST(AssistantAttachmentsTest, ADownloadIsShownFromTheStoragesAddressElseFromItsDataWithinTheSize) {
  // What the preview should hold for an answer; with both members empty, no preview is expected.
  struct Case {
    const char* answer;
    std::optional<std::string> url;
    std::optional<std::string> data;
  };
  const std::string storage = "https://firebasestorage.googleapis.com/v0/b/x/o/a.pdf?alt=media";
  // The first answer has data as well, but an accepted address wins and the data is left out. The
  // host must match as a whole: a longer name that begins with it, or a user name in front of it,
  // gives no preview when there is no data to fall back on.
  for (const auto& c : std::vector<Case>{
           {R"({"url": "https://firebasestorage.googleapis.com/v0/b/x/o/a.pdf?alt=media", "dataBase64": "QQ=="})",
            storage, std::nullopt},
           {R"({"url": "https://opslag.example/a.pdf", "dataBase64": "QQ=="})", std::nullopt, "QQ=="},
           {R"({"url": "http://firebasestorage.googleapis.com/v0/b/x/o/a.pdf"})", std::nullopt, std::nullopt},
           {R"({"url": "https://firebasestorage.googleapis.com.evil.example/a.pdf"})", std::nullopt, std::nullopt},
           {R"({"url": "https://user@firebasestorage.googleapis.com/a.pdf"})", std::nullopt, std::nullopt},
           {R"({"url": "file:///etc/passwd", "dataBase64": "QQ=="})", std::nullopt, "QQ=="},
           {R"({"url": "geen adres", "dataBase64": "QQ=="})", std::nullopt, "QQ=="},
           {R"({"url": "https://opslag.example/a\u0001.pdf", "dataBase64": "QQ=="})", std::nullopt, "QQ=="},
           {R"({"url": "https://opslag.example/a\u007f.pdf"})", std::nullopt, std::nullopt},
           {R"({"url": 3})", std::nullopt, std::nullopt},
           {R"({})", std::nullopt, std::nullopt}}) {
    const auto preview = attachmentPreview(JSONValue::parse(c.answer));
    ASSERT_EQ(preview.has_value(), c.url || c.data) << c.answer;
    // An absent preview has been checked by now and must not be dereferenced below.
    if (!preview) continue;
    // The member that is not used must be empty, so these two checks also prove that a preview
    // never holds both.
    EXPECT_EQ(preview->url, c.url.value_or("")) << c.answer;
    EXPECT_EQ(preview->dataBase64, c.data.value_or("")) << c.answer;
  }
}

// The limit counts decoded bytes and includes the limit itself. Twelve characters are four groups'
// worth of three, so 12 / 4 * 3 = 9 bytes, less one for each padding sign.
TEST(AssistantAttachmentsTest, DataLargerThanThePreviewSizeIsNotShown) {
  // Twelve characters: nine bytes; with padding, seven and eight.
  const struct {
    const char* data;
    std::uint64_t max;
    bool shown;
  } cases[] = {{"QUJDREVGR0hJ", 9, true}, {"QUJDREVGR0hJ", 8, false}, {"QUJDREVGRw==", 7, true},
               {"QUJDREVGRw==", 6, false}, {"QUJDREVGR0g=", 8, true}, {"QUJDREVGR0g=", 7, false}};
  for (const auto& c : cases) {
    const auto answer = JSONValue::object({{"dataBase64", c.data}});
    EXPECT_EQ(attachmentPreview(answer, c.max).has_value(), c.shown) << c.data << " " << c.max;
  }
  // A generated answer one kibibyte over a cap of 64 KiB.
  const std::string big((64 * 1024 + 1024) / 3 * 4, 'A');
  EXPECT_FALSE(attachmentPreview(JSONValue::object({{"dataBase64", big}}), 64 * 1024).has_value());
  EXPECT_TRUE(attachmentPreview(JSONValue::object({{"dataBase64", big}}), 128 * 1024).has_value());
}

TEST(AssistantAttachmentsTest, ADownloadNamesTheKindAndTheTenantAsLocale) {
  // The tenant travels under the name locale, and the environment is "production" without being
  // passed in. The flag picks the kind, "image" here and "file" below.
  EXPECT_EQ(assistantDownloadRequest("a1", "c.png", true, "lokaal"),
            JSONValue::parse(R"({"assistantId": "a1", "fileName": "c.png", "kind": "image", "locale": "lokaal", "env": "production"})"));
  EXPECT_EQ(assistantDownloadRequest("a1", "b.pdf", false, "lokaal").string("kind"), "file");
}

}  // namespace
}  // namespace corvane::app::admin
