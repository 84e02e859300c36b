#include "corvane/documents/text_recognition.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "corvane/core/cancellation.h"
#include "text_util.h"

namespace corvane::documents {

Bitmap Bitmap::white(int width, int height) {
  Bitmap b;
  b.width = width;
  b.height = height;
  b.rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0xFF);
  return b;
}

// ---------------------------------------------------------------- limiter

struct RecognitionLimiter::Impl {
  struct Ticket {
    bool granted = false;
  };
  mutable std::mutex lock;
  std::condition_variable_any changed;
  int active = 0;
  std::deque<Ticket*> waiters;
};

RecognitionLimiter::RecognitionLimiter(int limit) : limit_(std::max(1, limit)), impl_(std::make_shared<Impl>()) {}

void RecognitionLimiter::acquire(std::stop_token stop) {
  std::unique_lock lock(impl_->lock);
  if (impl_->active < limit_ && impl_->waiters.empty()) {
    ++impl_->active;
    return;
  }
  if (stop.stop_requested()) throw core::CancelledError();
  Impl::Ticket ticket;
  impl_->waiters.push_back(&ticket);
  impl_->changed.wait(lock, stop, [&] { return ticket.granted; });
  if (!ticket.granted) {
    impl_->waiters.erase(std::find(impl_->waiters.begin(), impl_->waiters.end(), &ticket));
    throw core::CancelledError();
  }
}

void RecognitionLimiter::release() {
  std::lock_guard lock(impl_->lock);
  if (!impl_->waiters.empty()) {
    // The slot passes straight to the first waiter.
    impl_->waiters.front()->granted = true;
    impl_->waiters.pop_front();
    impl_->changed.notify_all();
  } else {
    --impl_->active;
  }
}

int RecognitionLimiter::active() const {
  std::lock_guard lock(impl_->lock);
  return impl_->active;
}

std::size_t RecognitionLimiter::waiting() const {
  std::lock_guard lock(impl_->lock);
  return impl_->waiters.size();
}

RecognitionLimiter& RecognitionLimiter::shared() {
  static RecognitionLimiter limiter(std::thread::hardware_concurrency() >= 8 ? 2 : 1);
  return limiter;
}

namespace {

struct Slot {
  RecognitionLimiter& limiter;
  explicit Slot(RecognitionLimiter& l, std::stop_token stop) : limiter(l) { limiter.acquire(stop); }
  ~Slot() { limiter.release(); }
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
};

// ---------------------------------------------------------------- engines

std::string tessdataDir() {
  static const std::string dir = [] {
    std::vector<std::filesystem::path> candidates;
    if (const char* env = std::getenv("TESSDATA_PREFIX")) candidates.emplace_back(env);
    candidates.emplace_back("/usr/share/tesseract-ocr/5/tessdata");
    candidates.emplace_back("/usr/share/tesseract-ocr/4.00/tessdata");
    for (const auto& c : candidates) {
      std::error_code ec;
      if (std::filesystem::exists(c / "eng.traineddata", ec) || std::filesystem::exists(c / "nld.traineddata", ec))
        return c.string();
    }
    return std::string();
  }();
  return dir;
}

std::string languageCodes(const std::vector<OCRLanguage>& languages) {
  std::string out;
  for (auto l : languages) {
    if (!TextRecognizer::isAvailable(l)) continue;
    if (!out.empty()) out += "+";
    out += rawValue(l);
  }
  if (out.empty() && TextRecognizer::isAvailable(OCRLanguage::eng)) out = "eng";
  return out;
}

// Initialised engines are expensive (the trained data is loaded); idle ones
// are kept per language set, a few in all.
class EnginePool {
 public:
  using Engine = std::unique_ptr<tesseract::TessBaseAPI>;

  Engine take(const std::string& codes) {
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
    const std::string dir = tessdataDir();
    if (engine->Init(dir.empty() ? nullptr : dir.c_str(), codes.empty() ? nullptr : codes.c_str(),
                     tesseract::OEM_DEFAULT) != 0) {
      throw Error("de tekstherkenning kon niet starten (taalgegevens ontbreken)");
    }
    engine->SetVariable("debug_file", "/dev/null");
    engine->SetPageSegMode(tesseract::PSM_AUTO);
    return engine;
  }

  void give(const std::string& codes, Engine engine) {
    engine->Clear();
    std::lock_guard lock(lock_);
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

bool cancelRequested(void* token, int) { return static_cast<std::stop_token*>(token)->stop_requested(); }

std::string cleanRecognized(std::string text) {
  std::string a;
  a.reserve(text.size());
  for (char c : text) {
    if (c == '\n')
      while (!a.empty() && (a.back() == ' ' || a.back() == '\t')) a.pop_back();
    a.push_back(c);
  }
  std::string b;
  int feeds = 0;
  for (char c : a) {
    if (c == '\n') {
      if (++feeds > 2) continue;
    } else {
      feeds = 0;
    }
    b.push_back(c);
  }
  return std::string(text::trimWhite(b));
}

}  // namespace

// ---------------------------------------------------------------- recognizer

namespace TextRecognizer {

bool isAvailable(OCRLanguage language) {
  const std::string dir = tessdataDir();
  if (dir.empty()) return false;
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::path(dir) / (std::string(rawValue(language)) + ".traineddata"), ec);
}

int calibratedConfidence(double t) {
  // Tesseract's word confidences run high: on the calibration corpus
  // (tests/data/ocr-calibration/README.md) every picture with a misread
  // number scored 78.3 or less, and every picture read at 99% or better
  // scored 90.4 or more. The thresholds of this module (60: names, numbers
  // and amounts may be wrong) were set on a scale where 60 marks that
  // boundary, so 80 maps onto 60, linearly on both sides (0 and 100 stay).
  if (!(t > 0)) return 0;
  t = std::min(t, 100.0);
  const double mapped = t <= 80 ? t * 60.0 / 80.0 : 60.0 + (t - 80.0) * 40.0 / 20.0;
  return static_cast<int>(std::lround(mapped));
}

OCRResult perform(const Bitmap& image, const std::vector<OCRLanguage>& languages, std::stop_token stop) {
  double engine = 0;
  return measure(image, languages, engine, stop);
}

OCRResult measure(const Bitmap& image, const std::vector<OCRLanguage>& languages, double& engineConfidence,
                  std::stop_token stop) {
  engineConfidence = 0;
  core::throwIfCancelled(stop);
  OCRResult result;
  result.languages = languages;
  if (image.width < 1 || image.height < 1) return result;
  const std::string codes = languageCodes(languages);
  auto& pool = EnginePool::shared();
  auto engine = pool.take(codes);
  engine->SetImage(image.rgb.data(), image.width, image.height, 3, image.width * 3);
  engine->SetSourceResolution(300);
  tesseract::ETEXT_DESC monitor;
  monitor.cancel = &cancelRequested;
  monitor.cancel_this = &stop;
  const int rc = engine->Recognize(&monitor);
  if (stop.stop_requested()) {
    pool.give(codes, std::move(engine));
    throw core::CancelledError();
  }
  if (rc != 0) {
    pool.give(codes, std::move(engine));
    throw Error("de tekstherkenning is mislukt");
  }
  std::string text;
  double weighted = 0;
  double count = 0;
  std::unique_ptr<tesseract::ResultIterator> it(engine->GetIterator());
  if (it) {
    bool first = true;
    do {
      std::unique_ptr<char[]> word(it->GetUTF8Text(tesseract::RIL_WORD));
      if (!word) continue;
      const std::string w(text::trimBlanks(word.get()));
      if (w.empty()) continue;
      if (!first) {
        if (it->IsAtBeginningOf(tesseract::RIL_PARA)) text += "\n\n";
        else if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) text += "\n";
        else text += " ";
      }
      first = false;
      text += w;
      const double n = static_cast<double>(text::scalarCount(w));
      weighted += it->Confidence(tesseract::RIL_WORD) * n;
      count += n;
    } while (it->Next(tesseract::RIL_WORD));
  }
  pool.give(codes, std::move(engine));
  result.text = cleanRecognized(std::move(text));
  engineConfidence = count > 0 ? weighted / count : 0;
  result.confidence = calibratedConfidence(engineConfidence);
  return result;
}

OCRResult recognize(const Bitmap& image, const std::vector<OCRLanguage>& languages, std::stop_token stop) {
  auto& limiter = RecognitionLimiter::shared();
  OCRResult first;
  {
    Slot slot(limiter, stop);
    core::throwIfCancelled(stop);
    first = perform(image, languages, stop);
  }
  if (first.confidence >= 60 || languages.size() > 3 || first.text.empty()) return first;
  std::vector<OCRLanguage> extended = languages;
  for (auto l : {OCRLanguage::nld, OCRLanguage::eng, OCRLanguage::deu, OCRLanguage::fra})
    if (std::find(extended.begin(), extended.end(), l) == extended.end()) extended.push_back(l);
  // Languages without trained data add nothing: the same engine would run
  // again on the same image.
  if (languageCodes(extended) == languageCodes(languages)) return first;
  OCRResult second;
  {
    Slot slot(limiter, stop);
    core::throwIfCancelled(stop);
    second = perform(image, extended, stop);
  }
  return second.confidence > first.confidence + 5 ? second : first;
}

}  // namespace TextRecognizer

std::optional<OCRResult> recognizeWithinTime(const Bitmap& image, const std::vector<OCRLanguage>& languages,
                                             double seconds, std::stop_token stop) {
  struct Shared {
    std::mutex lock;
    std::condition_variable_any done;
    bool finished = false;
    std::optional<OCRResult> result;
    std::exception_ptr error;
  } shared;
  core::ChildStopSource child(stop);
  {
    std::jthread worker([&] {
      try {
        auto r = TextRecognizer::recognize(image, languages, child.token());
        std::lock_guard lock(shared.lock);
        shared.result = std::move(r);
      } catch (...) {
        std::lock_guard lock(shared.lock);
        shared.error = std::current_exception();
      }
      std::lock_guard lock(shared.lock);
      shared.finished = true;
      shared.done.notify_all();
    });
    std::unique_lock lock(shared.lock);
    const auto limit = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(std::clamp(seconds, 0.0, 1e9)));
    shared.done.wait_for(lock, stop, limit, [&] { return shared.finished; });
    if (!shared.finished) {
      lock.unlock();
      child.requestStop();
      worker.join();
      if (stop.stop_requested()) throw core::CancelledError();
      return std::nullopt;
    }
  }
  if (shared.error) {
    if (stop.stop_requested()) throw core::CancelledError();
    std::rethrow_exception(shared.error);
  }
  return shared.result;
}

// ---------------------------------------------------------------- images

namespace {

struct PixDeleter {
  void operator()(PIX* p) const {
    if (p != nullptr) pixDestroy(&p);
  }
};
using PixPtr = std::unique_ptr<PIX, PixDeleter>;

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

std::optional<Bitmap> fromPix(PIX* input) {
  if (input == nullptr) return std::nullopt;
  PixPtr flat;
  if (pixGetDepth(input) == 32 && pixGetSpp(input) == 4) {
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
  static const bool once = [] {
    setMsgSeverity(L_SEVERITY_NONE);
    return true;
  }();
  (void)once;
}

bool isTiff(core::ByteView b) {
  return b.size() >= 4 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
                           (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42));
}

// The EXIF orientation of a JPEG (1 to 8), 1 when there is none: phone
// photos are often stored turned and only marked so.
int jpegOrientation(core::ByteView b) {
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return 1;
  std::size_t at = 2;
  while (at + 4 <= b.size() && b[at] == 0xFF) {
    const std::uint8_t marker = b[at + 1];
    const std::size_t length = (static_cast<std::size_t>(b[at + 2]) << 8) | b[at + 3];
    if (marker == 0xDA || length < 2 || at + 2 + length > b.size()) break;
    if (marker == 0xE1 && length >= 16 && std::memcmp(b.data() + at + 4, "Exif\0\0", 6) == 0) {
      const std::size_t tiff = at + 10;
      const std::size_t end = at + 2 + length;
      const bool little = b[tiff] == 'I';
      const auto rd16 = [&](std::size_t p) -> std::uint32_t {
        if (p + 2 > end) return 0;
        return little ? (b[p] | (b[p + 1] << 8)) : ((b[p] << 8) | b[p + 1]);
      };
      const auto rd32 = [&](std::size_t p) -> std::uint32_t {
        if (p + 4 > end) return 0;
        return little ? (rd16(p) | (rd16(p + 2) << 16)) : ((rd16(p) << 16) | rd16(p + 2));
      };
      const std::size_t ifd = tiff + rd32(tiff + 4);
      const std::uint32_t count = rd16(ifd);
      for (std::uint32_t i = 0; i < count && i < 512; ++i) {
        const std::size_t entry = ifd + 2 + static_cast<std::size_t>(i) * 12;
        if (entry + 12 > end) break;
        if (rd16(entry) == 0x0112) {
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
  return out ? std::move(out) : std::move(pix);
}

}  // namespace

std::optional<std::pair<int, int>> imagePixelSize(core::ByteView bytes) {
  quietLeptonica();
  if (bytes.empty()) return std::nullopt;
  l_int32 format = 0, w = 0, h = 0, bps = 0, spp = 0, cmap = 0;
  if (pixReadHeaderMem(bytes.data(), bytes.size(), &format, &w, &h, &bps, &spp, &cmap) != 0) return std::nullopt;
  if (w <= 0 || h <= 0) return std::nullopt;
  return std::make_pair(static_cast<int>(w), static_cast<int>(h));
}

int imageFrameCount(core::ByteView bytes) {
  quietLeptonica();
  if (!imagePixelSize(bytes)) return 0;
  if (!isTiff(bytes)) return 1;
  FILE* f = fmemopen(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), "rb");
  if (f == nullptr) return 1;
  l_int32 n = 0;
  const bool ok = tiffGetCount(f, &n) == 0;
  std::fclose(f);
  return ok && n > 0 ? static_cast<int>(n) : 1;
}

std::optional<Bitmap> recognitionImage(core::ByteView bytes, int frame) {
  quietLeptonica();
  const auto size = imagePixelSize(bytes);
  if (!size) return std::nullopt;
  const double w = size->first;
  const double h = size->second;
  const double m = std::max(w, h);
  if (w * h > 120'000'000.0 || !(m > 0)) return std::nullopt;
  double f = 1.0;
  if (m < 1600) {
    f = std::min(2000.0 / m, 2.0);
  } else if (m > 6000) {
    f = 6000.0 / m;
  }
  PixPtr pix(frame > 0 || isTiff(bytes) ? pixReadMemTiff(bytes.data(), bytes.size(), frame)
                                        : pixReadMem(bytes.data(), bytes.size()));
  if (!pix) return std::nullopt;
  pix = upright(std::move(pix), jpegOrientation(bytes));
  if (std::abs(f - 1.0) > 1e-9) {
    // Colour maps and low depths scale badly; work in 32 bpp.
    PixPtr full(pixConvertTo32(pix.get()));
    if (!full) return std::nullopt;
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

std::optional<std::vector<std::uint8_t>> jpegData(const Bitmap& image, int longestSide, double quality) {
  quietLeptonica();
  if (image.width < 1 || image.height < 1) return std::nullopt;
  PixPtr pix = toPix(image);
  if (!pix) return std::nullopt;
  const int m = std::max(image.width, image.height);
  if (m > longestSide) {
    const double scale = static_cast<double>(longestSide) / m;
    PixPtr scaled(pixScaleToSize(pix.get(), std::max(1, static_cast<int>(std::lround(image.width * scale))),
                                 std::max(1, static_cast<int>(std::lround(image.height * scale)))));
    if (!scaled) return std::nullopt;
    pix = std::move(scaled);
  }
  l_uint8* data = nullptr;
  size_t size = 0;
  if (pixWriteMemJpeg(&data, &size, pix.get(), static_cast<l_int32>(std::lround(quality * 100)), 0) != 0 ||
      data == nullptr) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> out(data, data + size);
  lept_free(data);
  return out;
}

bool needsVision(std::string_view text, int confidence) { return nonWhitespaceCount(text) < 40 || confidence < 60; }

std::vector<OCRLanguage> parseOCRLanguages(std::optional<std::string_view> input) {
  std::vector<OCRLanguage> out;
  if (input) {
    std::string part;
    const auto flush = [&] {
      const auto l = fromRawValue<OCRLanguage>(text::toLowerASCII(part));
      if (l && std::find(out.begin(), out.end(), *l) == out.end()) out.push_back(*l);
      part.clear();
    };
    for (char c : *input) {
      if (c == '+' || c == ',' || c == ' ' || c == '\t') flush();
      else part.push_back(c);
    }
    flush();
  }
  if (out.empty()) out = {OCRLanguage::nld, OCRLanguage::eng};
  return out;
}

}  // namespace corvane::documents
