/*
 * Tests which images a run may use as sources: those attached now, those attached earlier and
 * those generated earlier. Paths from chat records are held to the user's own storage folder,
 * while current attachments pass without that check. A resolver passed in by the caller turns a
 * stored list element into a path.
 */
#include "chatrun/image_sources.h"

#include <gtest/gtest.h>

namespace corvane::chatrun {
namespace {

using backend::DocumentData;
using backend::DocumentValue;
using core::JSONValue;

const std::string kPrefix = userFolderPrefix("school-a", "u-1");

std::string own(const std::string& name) { return kPrefix + name; }

DocumentData generatedRecord(std::vector<std::string> paths) {
  DocumentValue::Array list;
  for (auto& path : paths) list.emplace_back(std::move(path));
  return DocumentData{{"beelden", DocumentValue(std::move(list))}};
}

// Stands in for the resolver: a string element is its own path, and anything else yields none.
std::optional<std::string> asPath(const DocumentValue& element) {
  if (element.stringValue() != nullptr) return *element.stringValue();
  return std::nullopt;
}

// The records hold g0 to g11, so the eight newest are g4 to g11. The repeated g3 in the last
// record keeps its old place and does not return as newest. That record's other paths lie outside
// the folder; "../u-2/x.png" does so even though it begins with the right prefix.
TEST(ImageSources, OfferTheEightNewestGeneratedImagesOfTheUsersFolderEachOnce) {
  std::vector<DocumentData> records;
  for (int i = 0; i < 12; ++i) records.push_back(generatedRecord({own("g" + std::to_string(i) + ".png")}));
  records.push_back(generatedRecord({own("g3.png"), "tenantDocs/school-a/userDocs/u-2/vreemd.png",
                                     own("../u-2/x.png"), "cms/media.png"}));
  const auto sources = imageSources({}, records, kPrefix, asPath);
  ASSERT_EQ(sources.previouslyGeneratedImages.size(), 8u);
  EXPECT_EQ(sources.previouslyGeneratedImages.front(), own("g4.png"));
  EXPECT_EQ(sources.previouslyGeneratedImages.back(), own("g11.png"));
  EXPECT_TRUE(sources.previouslyAttachedImages.empty());
  EXPECT_TRUE(sources.referenceImageUrls.empty());
}

// The current image "elders/nu" is its storage path joined to its file name. The earlier
// attachment has type "file" but counts as an image through its extension, in capitals too,
// whereas a.pdf is left out.
TEST(ImageSources, TheCurrentAttachmentsPassUnfilteredAndEarlierOnesByTheirImagePaths) {
  ComposerSubmission submission;
  submission.attachments = {JSONValue::object({{"isImage", true}, {"fileName", "nu"}, {"storagePath", "elders"}}),
                            JSONValue::object({{"type", "file"}, {"fileName", "a.pdf"}, {"storagePath", "x"}})};
  DocumentData earlier{
      {"attachments", DocumentValue(DocumentValue::Array{DocumentValue(DocumentData{
                          {"type", "file"}, {"fileName", "FOTO.PNG"}, {"storagePath", DocumentValue(own("map"))}})})},
      {"beeldUrls", DocumentValue(DocumentValue::Array{DocumentValue(own("url.jpg"))})}};
  const auto sources = imageSources(submission, {earlier}, kPrefix, asPath, std::string("beeld-1"));
  EXPECT_EQ(sources.currentBeeldUrls, std::vector<std::string>{"elders/nu"});
  EXPECT_EQ(sources.previouslyAttachedImages, (std::vector<std::string>{own("map/FOTO.PNG"), own("url.jpg")}));
  EXPECT_EQ(sources.beeldModelIdentifier, "beeld-1");
}

// An empty storagePath is treated like a missing one, so a bare file name is never returned as a
// path.
TEST(ImageSources, AnAttachmentWithoutAStoragePathGivesNone) {
  EXPECT_EQ(imageSourcePath(JSONValue::object({{"isImage", true}, {"fileName", "a.png"}, {"storagePath", ""}})),
            std::nullopt);
  EXPECT_EQ(imageSourcePath(JSONValue::object({{"type", "image"}, {"fileName", "a.png"}})), std::nullopt);
}

}  // namespace
}  // namespace corvane::chatrun
