#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

class QObject;

namespace corvane::composer {

// The picture of an image file as "data:image/jpeg;base64,…": scaled down
// to at most 1568 pixels on its longer side, flattened onto white, JPEG at
// quality 0.82, decoded at that size where the format allows it. None when
// the file is not a readable image, or is an SVG that names other files or
// addresses (app::drawsOnlyItself). Blocking; safe on any thread.
std::optional<std::string> jpegDataURI(const std::filesystem::path& file);

// The same with why there is none: `unreadable` where the file holds no
// picture the reader decodes (damaged, or not really an image whatever its
// name says); an SVG that names other files is readable, only not drawn.
struct ImagePicture {
  std::optional<std::string> dataURI;
  bool unreadable = false;
};
ImagePicture imagePicture(const std::filesystem::path& file);

// Computes imagePicture on a pool thread and calls `done` on the GUI
// thread; nothing when `context` (a GUI-thread object) is gone by then.
void jpegDataURIAsync(const std::filesystem::path& file, QObject* context, std::function<void(ImagePicture)> done);

}  // namespace corvane::composer
