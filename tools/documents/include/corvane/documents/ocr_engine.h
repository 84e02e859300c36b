#pragma once

// Text recognition (Tesseract) and the picture reading around it
// (Leptonica, and through it libtiff, libpng, libjpeg, libwebp and more)
// live in a library of their own, libcorvane_documents_ocr.so, loaded the
// first time a picture is read or a page recognised: binding them costs
// every program that can read a document time at its start, while most
// runs read no picture. The library is looked for beside the executable,
// then in the folder the build put it in; never at a path from outside
// input.
//
// Both sides are built together by the same compiler, so the table passes
// C++ types; the version and the ABI mark refuse a library from another
// build.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "corvane/core/bytes.h"
#include "corvane/documents/text_recognition.h"

namespace corvane::documents {

inline constexpr int kOcrEngineVersion = 1;
inline constexpr int kOcrEngineAbi = __GXX_ABI_VERSION * 10 + _GLIBCXX_USE_CXX11_ABI;
inline constexpr const char* kOcrEngineLibrary = "libcorvane_documents_ocr.so";
// The library's one entry point: `const OcrEngineTable* (void)`.
inline constexpr const char* kOcrEngineEntry = "corvane_documents_ocr_engine";

// One recognised word, in reading order.
struct OcrWord {
  std::string text;
  bool startsParagraph = false;
  bool startsLine = false;
  double confidence = 0;  // the engine's own, 0 to 100
};

enum class OcrStatus { recognised, cancelled, failed };

struct OcrEngineTable {
  int version;
  int abi;
  // One recognition pass over `image` with the trained data in `dataFolder`
  // for `codes` ("nld+eng"). On failed, `failure` says why (Dutch, for the
  // reader's message). Stops early when `stop` fires.
  OcrStatus (*recognize)(const Bitmap& image, const std::string& dataFolder, const std::string& codes,
                         const std::stop_token& stop, std::vector<OcrWord>& words, std::string& failure);
  // The picture operations of text_recognition.h.
  std::optional<std::pair<int, int>> (*imagePixelSize)(core::ByteView bytes);
  int (*imageFrameCount)(core::ByteView bytes);
  std::optional<Bitmap> (*recognitionImage)(core::ByteView bytes, int frame);
  std::optional<std::vector<std::uint8_t>> (*jpegData)(const Bitmap& image, int longestSide, double quality);
};

struct OcrEngineLoad {
  const OcrEngineTable* table = nullptr;
  // Why no table was found, when none was.
  std::string problem;
};

// The first library in `folders` with a table of this version and ABI.
OcrEngineLoad loadOcrEngine(const std::vector<std::filesystem::path>& folders);
// Beside the executable, then the build's folder.
std::vector<std::filesystem::path> ocrEngineFolders();
// The process's engine, loaded by the first call (once; other threads wait).
const OcrEngineLoad& processOcrEngine();

}  // namespace corvane::documents
