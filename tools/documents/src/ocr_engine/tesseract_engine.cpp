// The text recognition library: every use of Tesseract and Leptonica in
// the tree, behind the table of ocr_engine.h. Loaded on first use
// (ocr_engine.cpp); nothing here may throw past the table.

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "corvane/documents/ocr_engine.h"

namespace corvane::documents {
namespace {

// Initialised engines are expensive (the trained data is loaded); idle ones
// are kept per language set, a few in all.
class EnginePool {
 public:
  using Engine = std::unique_ptr<tesseract::TessBaseAPI>;

  // Hands out an idle engine for the same codes, or starts a new one. The engine leaves the list
  // while it is in use, so two threads never share one. The lock covers just the search, so
  // loading trained data does not hold up threads that can reuse an engine.
  Engine take(const std::string& dir, const std::string& codes) {
    {
      std::lock_guard lock(lock_);
      for (auto it = idle_.begin(); it != idle_.end(); ++it) {
        if (it->first == codes) {
          Engine e = std::move(it->second);
          idle_.erase(it);
          return e;
        }
      }
    }
    auto engine = std::make_unique<tesseract::TessBaseAPI>();
    // A null argument lets Tesseract use its own default for the data directory or the language.
    // Init returns non-zero on failure, and the engine is then destroyed by the throw.
    if (engine->Init(dir.empty() ? nullptr : dir.c_str(), codes.empty() ? nullptr : codes.c_str(),
                     tesseract::OEM_DEFAULT) != 0) {
      throw std::runtime_error("de tekstherkenning kon niet starten (taalgegevens ontbreken)");
    }
    engine->SetVariable("debug_file", "/dev/null");
    engine->SetPageSegMode(tesseract::PSM_AUTO);
    return engine;
  }

  // Takes ownership back. Clear drops the image and the results but keeps the loaded language
  // data, which is what makes reuse cheap.
  void give(const std::string& codes, Engine engine) {
    engine->Clear();
    std::lock_guard lock(lock_);
    // At most four engines stay idle. The list is in order of return, so a fifth pushes out the
    // one that has been idle longest.
    if (idle_.size() >= 4) idle_.erase(idle_.begin());
    idle_.emplace_back(codes, std::move(engine));
  }

  static EnginePool& shared() {
    static EnginePool pool;
    return pool;
  }

 private:
  std::mutex lock_;
  std::vector<std::pair<std::string, Engine>> idle_;
};

// Tesseract calls this during recognition with the cancel_this pointer; returning true asks it to
// stop.
bool cancelRequested(void* token, int) { return static_cast<std::stop_token*>(token)->stop_requested(); }


// Words are appended in reading order and failure is set when the status is failed. An exception
// inside becomes a status, and an engine in use at that moment is destroyed instead of going back
// to the pool.
OcrStatus recognize(const Bitmap& image, const std::string& dir, const std::string& codes, const std::stop_token& stop,
                    std::vector<OcrWord>& words, std::string& failure) {
  try {
    // Tesseract splits a page's work over OpenMP threads that spin while
    // they wait. Pages are already recognised side by side
    // (RecognitionLimiter), so those threads only compete with each other and
    // with the rest of the machine: on a busy computer a page then takes many
    // times as long, and on an idle one it is no faster. One thread a page;
    // the setting belongs to the calling thread, so it is made on each call.
    omp_set_max_active_levels(0);
    auto& pool = EnginePool::shared();
    auto engine = pool.take(dir, codes);
    // The rows are tightly packed: 3 bytes a pixel and width * 3 bytes a row, without padding.
    engine->SetImage(image.rgb.data(), image.width, image.height, 3, image.width * 3);
    engine->SetSourceResolution(300);
    // cancel_this wants a non-const pointer, so a copy is passed; it shares its stop state with
    // the original. The copy must outlive Recognize.
    std::stop_token watched = stop;
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &cancelRequested;
    monitor.cancel_this = &watched;
    const int rc = engine->Recognize(&monitor);
    // Tested before rc, so that a stopped run is reported as cancelled whatever code Recognize
    // returned. A stop that arrives just after a complete run also discards its result.
    if (stop.stop_requested()) {
      pool.give(codes, std::move(engine));
      return OcrStatus::cancelled;
    }
    if (rc != 0) {
      pool.give(codes, std::move(engine));
      failure = "de tekstherkenning is mislukt";
      return OcrStatus::failed;
    }
    std::unique_ptr<tesseract::ResultIterator> it(engine->GetIterator());
    if (it) {
      do {
        // The text is allocated with new[] and owned by the caller, hence the array form of
        // unique_ptr.
        std::unique_ptr<char[]> word(it->GetUTF8Text(tesseract::RIL_WORD));
        // In a do-while loop, continue jumps to the condition, so the iterator still moves on to
        // the next word.
        if (!word) continue;
        OcrWord w;
        w.text = word.get();
        w.startsParagraph = it->IsAtBeginningOf(tesseract::RIL_PARA);
        w.startsLine = it->IsAtBeginningOf(tesseract::RIL_TEXTLINE);
        w.confidence = it->Confidence(tesseract::RIL_WORD);
        words.push_back(std::move(w));
      } while (it->Next(tesseract::RIL_WORD));
    }
    // The words have to be copied out before this, because give clears the results that the
    // iterator points into.
    pool.give(codes, std::move(engine));
    return OcrStatus::recognised;
  } catch (const std::exception& e) {
    failure = e.what();
    return OcrStatus::failed;
  } catch (...) {
    failure = "de tekstherkenning is mislukt";
    return OcrStatus::failed;
  }
}

struct PixDeleter {
  void operator()(PIX* p) const {
    // pixDestroy wants the address of the pointer so that it can null it; here that is the local
    // copy.
    if (p != nullptr) pixDestroy(&p);
  }
};
using PixPtr = std::unique_ptr<PIX, PixDeleter>;

// Packs each pixel into a 32-bit word as Leptonica lays it out: red in the top byte, then green,
// then blue, with the lowest byte zero. The colour (1, 2, 3) becomes 0x01020300. Rows advance by
// wpl, which counts words and not bytes.
PixPtr toPix(const Bitmap& b) {
  PixPtr pix(pixCreate(b.width, b.height, 32));
  if (!pix) return nullptr;
  l_uint32* data = pixGetData(pix.get());
  const l_int32 wpl = pixGetWpl(pix.get());
  for (int y = 0; y < b.height; ++y) {
    l_uint32* line = data + static_cast<std::ptrdiff_t>(y) * wpl;
    const std::uint8_t* src = b.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width) * 3;
    for (int x = 0; x < b.width; ++x) {
      line[x] = (static_cast<l_uint32>(src[3 * x]) << 24) | (static_cast<l_uint32>(src[3 * x + 1]) << 16) |
                (static_cast<l_uint32>(src[3 * x + 2]) << 8);
    }
  }
  return pix;
}

// The reverse of toPix, for a picture of any depth. The input stays the caller's; the converted
// picture is freed here.
std::optional<Bitmap> fromPix(PIX* input) {
  if (input == nullptr) return std::nullopt;
  PixPtr flat;
  if (pixGetDepth(input) == 32 && pixGetSpp(input) == 4) {
    // Transparent pixels are blended onto white. Dropping the alpha channel instead would bring
    // out whatever colour lies hidden beneath them.
    flat.reset(pixAlphaBlendUniform(input, 0xffffff00));
  } else {
    flat.reset(pixConvertTo32(input));
  }
  if (!flat) return std::nullopt;
  Bitmap b;
  b.width = static_cast<int>(pixGetWidth(flat.get()));
  b.height = static_cast<int>(pixGetHeight(flat.get()));
  b.rgb.resize(static_cast<std::size_t>(b.width) * static_cast<std::size_t>(b.height) * 3);
  const l_uint32* data = pixGetData(flat.get());
  const l_int32 wpl = pixGetWpl(flat.get());
  for (int y = 0; y < b.height; ++y) {
    const l_uint32* line = data + static_cast<std::ptrdiff_t>(y) * wpl;
    std::uint8_t* dst = b.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width) * 3;
    for (int x = 0; x < b.width; ++x) {
      dst[3 * x] = static_cast<std::uint8_t>(line[x] >> 24);
      dst[3 * x + 1] = static_cast<std::uint8_t>(line[x] >> 16);
      dst[3 * x + 2] = static_cast<std::uint8_t>(line[x] >> 8);
    }
  }
  return b;
}

void quietLeptonica() {
  // The initialiser of a static runs once, even when several threads arrive together. The severity
  // it sets holds for the whole process.
  static const bool once = [] {
    setMsgSeverity(L_SEVERITY_NONE);
    return true;
  }();
  (void)once;
}

// The byte order mark, II or MM, decides on which side the 42 of the TIFF header stands.
bool isTiff(core::ByteView b) {
  return b.size() >= 4 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
                           (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42));
}

// The EXIF orientation of a JPEG (1 to 8), 1 when there is none: phone
// photos are often stored turned and only marked so.
int jpegOrientation(core::ByteView b) {
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return 1;
  // Starts after the two-byte start marker and steps from segment to segment. A length includes
  // its own two bytes but not the marker, so a segment at 2 with length 16 is followed by one at
  // 20.
  std::size_t at = 2;
  while (at + 4 <= b.size() && b[at] == 0xFF) {
    const std::uint8_t marker = b[at + 1];
    const std::size_t length = (static_cast<std::size_t>(b[at + 2]) << 8) | b[at + 3];
    // Compressed image data follows marker 0xDA, so there are no more segments to step through. A
    // length below 2 or past the end of the data also ends the search.
    if (marker == 0xDA || length < 2 || at + 2 + length > b.size()) break;
    // Sixteen is the least that can hold the length field (2), the Exif signature (6) and a TIFF
    // header (8).
    if (marker == 0xE1 && length >= 16 && std::memcmp(b.data() + at + 4, "Exif\0\0", 6) == 0) {
      const std::size_t tiff = at + 10;
      const std::size_t end = at + 2 + length;
      const bool little = b[tiff] == 'I';
      // Both readers give 0 past the end of the segment. A directory offset that points outside
      // therefore yields a count of 0, and the orientation stays 1.
      const auto rd16 = [&](std::size_t p) -> std::uint32_t {
        if (p + 2 > end) return 0;
        return little ? (b[p] | (b[p + 1] << 8)) : ((b[p] << 8) | b[p + 1]);
      };
      const auto rd32 = [&](std::size_t p) -> std::uint32_t {
        if (p + 4 > end) return 0;
        return little ? (rd16(p) | (rd16(p + 2) << 16)) : ((rd16(p) << 16) | rd16(p + 2));
      };
      // Offsets in the Exif block count from its TIFF header, not from the start of the file. An
      // offset of 8 puts the directory right behind that header.
      const std::size_t ifd = tiff + rd32(tiff + 4);
      const std::uint32_t count = rd16(ifd);
      for (std::uint32_t i = 0; i < count && i < 512; ++i) {
        const std::size_t entry = ifd + 2 + static_cast<std::size_t>(i) * 12;
        if (entry + 12 > end) break;
        if (rd16(entry) == 0x0112) {
          // The value sits 8 bytes into the 12-byte entry. A short fills the first two of the four
          // value bytes in either byte order, so rd16 is enough.
          const std::uint32_t v = rd16(entry + 8);
          return v >= 1 && v <= 8 ? static_cast<int>(v) : 1;
        }
      }
      return 1;
    }
    at += 2 + length;
  }
  return 1;
}

// Undoes the stored orientation. pixRotateOrth turns clockwise in quarters, so 6 takes one turn
// and 8 takes three. Orientations 5 and 7 are mirrored as well, and there the flip has to come
// before the turn.
PixPtr upright(PixPtr pix, int orientation) {
  if (!pix || orientation == 1) return pix;
  PixPtr out;
  switch (orientation) {
    case 2:
      out.reset(pixFlipLR(nullptr, pix.get()));
      break;
    case 3:
      out.reset(pixRotateOrth(pix.get(), 2));
      break;
    case 4:
      out.reset(pixFlipTB(nullptr, pix.get()));
      break;
    case 5: {
      PixPtr mirrored(pixFlipLR(nullptr, pix.get()));
      if (mirrored) out.reset(pixRotateOrth(mirrored.get(), 3));
      break;
    }
    case 6:
      out.reset(pixRotateOrth(pix.get(), 1));
      break;
    case 7: {
      PixPtr mirrored(pixFlipLR(nullptr, pix.get()));
      if (mirrored) out.reset(pixRotateOrth(mirrored.get(), 1));
      break;
    }
    case 8:
      out.reset(pixRotateOrth(pix.get(), 3));
      break;
    default:
      break;
  }
  // If Leptonica could not make the turned copy, the picture goes on as it was stored instead of
  // being lost.
  return out ? std::move(out) : std::move(pix);
}


// Reads the header without decoding pixels, so callers can refuse a picture before memory is spent
// on it.
std::optional<std::pair<int, int>> pixelSizeOf(core::ByteView bytes) {
  quietLeptonica();
  if (bytes.empty()) return std::nullopt;
  l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, cmap = 0;
  if (pixReadHeaderMem(bytes.data(), bytes.size(), &format, &w, &h, &bps, &spp, &cmap) != 0) return std::nullopt;
  if (w <= 0 || h <= 0) return std::nullopt;
  return std::make_pair(static_cast<int>(w), static_cast<int>(h));
}

// Zero means that the header could not be read. After that the answer is at least 1, also when
// counting the frames of a TIFF fails.
int frameCountOf(core::ByteView bytes) {
  quietLeptonica();
  if (!pixelSizeOf(bytes)) return 0;
  if (!isTiff(bytes)) return 1;
  // The const is cast away to fit the signature; the stream is opened for reading.
  FILE* f = fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb");
  if (f == nullptr) return 1;
  l_int32 n = 0;
  const bool ok = tiffGetCount(f, &n) == 0;
  std::fclose(f);
  return ok && n > 0 ? static_cast<int>(n) : 1;
}

std::optional<Bitmap> imageFor(core::ByteView bytes, int frame) {
  quietLeptonica();
  const auto size = pixelSizeOf(bytes);
  if (!size) return std::nullopt;
  const double w = size->first;
  const double h = size->second;
  const double m = std::max(w, h);
  // Refuses more than 120 million pixels before decoding: 12000 by 10000 still passes.
  if (w * h > 120'000'000.0 || !(m > 0)) return std::nullopt;
  double f = 1.0;
  // Small pictures grow towards 2000 pixels on the longest side, but at most twofold: 1250 gets
  // 1.6 and becomes 2000, 800 gets 2 and becomes 1600. Above 6000 they shrink, so 8000 gets 0.75.
  // Anything between keeps its size.
  if (m < 1600) {
    f = std::min(2000.0 / m, 2.0);
  } else if (m > 6000) {
    f = 6000.0 / m;
  }
  PixPtr pix(frame > 0 || isTiff(bytes) ? pixReadMemTiff(bytes.data(), bytes.size(), frame)
                                        : pixReadMem(bytes.data(), bytes.size()));
  if (!pix) return std::nullopt;
  // The factor computed above still holds after this, since a quarter turn swaps width and height
  // but leaves the longest side alone.
  pix = upright(std::move(pix), jpegOrientation(bytes));
  if (std::abs(f - 1.0) > 1e-9) {
    // Colour maps and low depths scale badly; work in 32 bpp.
    PixPtr full(pixConvertTo32(pix.get()));
    if (!full) return std::nullopt;
    // Alpha has to be blended away before scaling, while the channel is still there to tell which
    // pixels are transparent.
    if (pixGetSpp(pix.get()) == 4) {
      PixPtr flat(pixAlphaBlendUniform(pix.get(), 0xffffff00));
      if (flat) full = std::move(flat);
    }
    PixPtr scaled(pixScale(full.get(), static_cast<l_float32>(f), static_cast<l_float32>(f)));
    if (!scaled) return std::nullopt;
    return fromPix(scaled.get());
  }
  return fromPix(pix.get());
}

std::optional<std::vector<std::uint8_t>> jpegOf(const Bitmap& image, int longestSide, double quality) {
  quietLeptonica();
  if (image.width < 1 || image.height < 1) return std::nullopt;
  PixPtr pix = toPix(image);
  if (!pix) return std::nullopt;
  const int m = std::max(image.width, image.height);
  // Pictures are only made smaller here, never larger.
  if (m > longestSide) {
    const double scale = static_cast<double>(longestSide) / m;
    // Rounding could bring the short side of a thin strip to zero: 4000 by 1 at a longest side of
    // 1000 gives 0.25. The minimum of 1 keeps a valid size.
    PixPtr scaled(pixScaleToSize(pix.get(), std::max(1, static_cast<int>(std::lround(image.width * scale))),
                                 std::max(1, static_cast<int>(std::lround(image.height * scale)))));
    if (!scaled) return std::nullopt;
    pix = std::move(scaled);
  }
  l_uint8* data = nullptr;
  size_t size = 0;
  // Quality comes in as a fraction, so 0.8 is passed as 80.
  if (pixWriteMemJpeg(&data, &size, pix.get(), static_cast<l_int32>(std::lround(quality * 100)), 0) != 0 ||
      data == nullptr) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> out(data, data + size);
  // The buffer was allocated by Leptonica, so it goes back through lept_free after the copy.
  lept_free(data);
  return out;
}

// Keeps exceptions from crossing the table. The empty result is nullopt for the optionals and 0
// for the frame count, so to the caller an exception looks the same as an unreadable picture.
template <typename F>
auto guarded(F&& f) noexcept -> decltype(f()) {
  try {
    return f();
  } catch (...) {
    return {};
  }
}

std::optional<std::pair<int, int>> tablePixelSize(core::ByteView bytes) {
  return guarded([&] { return pixelSizeOf(bytes); });
}
int tableFrameCount(core::ByteView bytes) {
  return guarded([&] { return frameCountOf(bytes); });
}
std::optional<Bitmap> tableRecognitionImage(core::ByteView bytes, int frame) {
  return guarded([&] { return imageFor(bytes, frame); });
}
std::optional<std::vector<std::uint8_t>> tableJpeg(const Bitmap& image, int longestSide, double quality) {
  return guarded([&] { return jpegOf(image, longestSide, quality); });
}

// The entries are filled by position, so their order has to follow the fields of OcrEngineTable.
const OcrEngineTable kTable{
    kOcrEngineVersion, kOcrEngineAbi, recognize, tablePixelSize, tableFrameCount, tableRecognitionImage, tableJpeg,
};

}  // namespace
}  // namespace corvane::documents

// C linkage gives the symbol a plain name to look up after loading. The table has static storage,
// so the caller must not free it and may use it while the library stays loaded.
extern "C" __attribute__((visibility("default"))) const corvane::documents::OcrEngineTable*
corvane_documents_ocr_engine(void) {
  return &corvane::documents::kTable;
}
