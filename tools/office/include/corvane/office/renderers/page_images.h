#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane::office::OfficeProcess {

struct PageImages {
  std::vector<std::filesystem::path> images;  // the pages written, in page order
  std::int64_t pageCount = 0;                 // of the whole PDF
};

// Draws pages firstPage..lastPage (counted from 1, clipped to the document)
// into "page-N.png" files in outputFolder: upright crop box, at most 1000
// pixels wide and never above twice the point size, on opaque white. An
// empty window (first beyond the end, last before first) gives no images.
// Throws ToolsOfficeError("De PDF kon niet worden geopend.") for a file that
// is no PDF, and std::filesystem::filesystem_error when a PNG cannot be
// written (images written before stay). A page that cannot be drawn is left
// out.
PageImages renderPageImages(const std::filesystem::path& pdf, const std::filesystem::path& outputFolder,
                            std::int64_t firstPage, std::int64_t lastPage);

// The same from the PDF's bytes, each image handed to `save` with its file
// name ("page-N.png") and PNG bytes instead of being written by path (for a
// folder held by descriptor); `save` throws when it cannot keep one.
// `images` lists outputFolder / name for each one saved.
PageImages renderPageImages(std::string_view pdf, const std::filesystem::path& outputFolder, std::int64_t firstPage,
                            std::int64_t lastPage,
                            const std::function<void(const std::string& name, const std::string& png)>& save);

// The pixel size of a page image for an upright page of width x height
// points: the scale is min(1000 / width, 2), and 2 below one point.
struct PixelSize {
  int width = 0;
  int height = 0;
};
PixelSize pageImageSize(double uprightWidth, double uprightHeight);

}  // namespace corvane::office::OfficeProcess
