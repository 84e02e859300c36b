/*
 * Turns pictures into text through a recognition library loaded at run time, and limits how many
 * recognitions run at once. A recognition waits for a slot, calls the engine through its function
 * table, joins the words into lines and paragraphs, and maps the engine's confidence onto the
 * module's own scale. A weak result can lead to a second pass with more languages. The timed
 * variant runs the same path on a worker thread and stops it when time runs out. The engine is
 * loaded once per process, and the picture functions use the same table.
 */
#include "corvane/documents/text_recognition.h"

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
#include "corvane/core/own_module.h"
#include "corvane/documents/ocr_engine.h"
#include "text_util.h"

namespace corvane::documents {

Bitmap Bitmap::white(int width, int height) {
  Bitmap b;
  b.width = width;
  b.height = height;
  // Three bytes per pixel. The sides are widened before multiplying, so a large picture doesn't
  // overflow int; negative sides must not be passed.
  b.rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0xFF);
  return b;
}

// ---------------------------------------------------------------- limiter

struct RecognitionLimiter::Impl {
  // A ticket lives on the stack of the waiting thread and the queue holds only its address, so it
  // must leave the queue before acquire ends.
  struct Ticket {
    bool granted = false;
  };
  mutable std::mutex lock;
  std::condition_variable_any changed;
  int active = 0;
  std::deque<Ticket*> waiters;
};

// A limit below 1 is raised to 1; with 0 no slot could ever be handed out and each caller would
// wait.
RecognitionLimiter::RecognitionLimiter(int limit) : limit_(std::max(1, limit)), impl_(std::make_shared<Impl>()) {}

// Slots are given in order of arrival. A normal return means that the caller owns a slot and must
// release it. A free slot is granted even after a stop request, so callers check for cancellation
// themselves afterwards.
void RecognitionLimiter::acquire(std::stop_token stop) {
  std::unique_lock lock(impl_->lock);
  // A newcomer may not take a free slot while others wait, or it would overtake them.
  if (impl_->active < limit_ && impl_->waiters.empty()) {
    ++impl_->active;
    return;
  }
  if (stop.stop_requested()) throw core::CancelledError();
  Impl::Ticket ticket;
  impl_->waiters.push_back(&ticket);
  impl_->changed.wait(lock, stop, [&] { return ticket.granted; });
  // A grant counts even when a stop arrives at the same moment. Throwing then would lose the slot,
  // because release has already passed it on.
  if (!ticket.granted) {
    // The ticket disappears with this stack frame, so a later release would otherwise write
    // through a dead pointer.
    impl_->waiters.erase(std::find(impl_->waiters.begin(), impl_->waiters.end(), &ticket));
    throw core::CancelledError();
  }
}

// While someone waits, the active count stays unchanged: with a limit of 1 it remains 1 as the
// slot changes hands.
void RecognitionLimiter::release() {
  std::lock_guard lock(impl_->lock);
  if (!impl_->waiters.empty()) {
    // The slot passes straight to the first waiter.
    impl_->waiters.front()->granted = true;
    impl_->waiters.pop_front();
    // Waiters share one condition but each looks at its own ticket, so waking a single thread
    // could wake the wrong one.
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
  // The core count may be reported as 0 when unknown, which also gives one slot.
  static RecognitionLimiter limiter(std::thread::hardware_concurrency() >= 8 ? 2 : 1);
  return limiter;
}

namespace {

struct Slot {
  RecognitionLimiter& limiter;
  // If acquire throws, the object is never constructed and its destructor doesn't give back a slot
  // that was not held.
  explicit Slot(RecognitionLimiter& l, std::stop_token stop) : limiter(l) { limiter.acquire(stop); }
  ~Slot() { limiter.release(); }
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
};

// ---------------------------------------------------------------- engines

std::string tessdataDir() {
  // Searched once per process, so a later change of the environment variable has no effect. The
  // first folder with English or Dutch data wins, and the variable's folder is tried first.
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

// Joins the installed languages in the order given, as in nld+eng. English is the fallback, and
// the result is empty when that is missing too.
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

std::string cleanRecognized(std::string text) {
  std::string a;
  a.reserve(text.size());
  for (char c : text) {
    // Removing blanks before each line feed must come first: it turns lines of only blanks into
    // empty lines, which the second pass can then count.
    if (c == '\n')
      while (!a.empty() && (a.back() == ' ' || a.back() == '\t')) a.pop_back();
    a.push_back(c);
  }
  std::string b;
  int feeds = 0;
  for (char c : a) {
    if (c == '\n') {
      // At most two feeds in a row are kept, which is one empty line between paragraphs.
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
  // The negated test above has already returned for NaN as well as for zero and below.
  t = std::min(t, 100.0);
  // For example, 40 becomes 30 and 90 becomes 80.
  const double mapped = t <= 80 ? t * 60.0 / 80.0 : 60.0 + (t - 80.0) * 40.0 / 20.0;
  return static_cast<int>(std::lround(mapped));
}

OCRResult perform(const Bitmap& image, const std::vector<OCRLanguage>& languages, std::stop_token stop) {
  double engine = 0;
  return measure(image, languages, engine, stop);
}

// Takes no limiter slot itself; recognize holds one around this call. The engine's own confidence
// is returned beside the calibrated one.
OCRResult measure(const Bitmap& image, const std::vector<OCRLanguage>& languages, double& engineConfidence,
                  std::stop_token stop) {
  // Set first, so an early return or an exception doesn't leave the caller with an old value.
  engineConfidence = 0;
  core::throwIfCancelled(stop);
  OCRResult result;
  result.languages = languages;
  // An empty picture gives an empty result without loading the engine.
  if (image.width < 1 || image.height < 1) return result;
  const OcrEngineLoad& engine = processOcrEngine();
  if (engine.table == nullptr) throw Error("de tekstherkenning van dit programma ontbreekt (" + engine.problem + ")");
  std::vector<OcrWord> words;
  std::string failure;
  switch (engine.table->recognize(image, tessdataDir(), languageCodes(languages), stop, words, failure)) {
    case OcrStatus::cancelled:
      throw core::CancelledError();
    case OcrStatus::failed:
      throw Error(failure);
    case OcrStatus::recognised:
      break;
  }
  std::string text;
  double weighted = 0;
  double count = 0;
  bool first = true;
  for (const auto& word : words) {
    const std::string w(text::trimBlanks(word.text));
    if (w.empty()) continue;
    if (!first) {
      if (word.startsParagraph) text += "\n\n";
      else if (word.startsLine) text += "\n";
      else text += " ";
    }
    first = false;
    text += w;
    // Longer words weigh more: nine characters at 90 and one at 40 average (810 + 40) / 10 = 85,
    // which is calibrated to 70.
    const double n = static_cast<double>(text::scalarCount(w));
    weighted += word.confidence * n;
    count += n;
  }
  result.text = cleanRecognized(std::move(text));
  engineConfidence = count > 0 ? weighted / count : 0;
  result.confidence = calibratedConfidence(engineConfidence);
  return result;
}

OCRResult recognize(const Bitmap& image, const std::vector<OCRLanguage>& languages, std::stop_token stop) {
  auto& limiter = RecognitionLimiter::shared();
  OCRResult first;
  {
    // The braces give the slot back before the second pass asks for one. Holding it there would
    // block forever with a limit of 1.
    Slot slot(limiter, stop);
    // The wait for a slot can be long, so cancellation is checked again before the work starts.
    core::throwIfCancelled(stop);
    first = perform(image, languages, stop);
  }
  // A second pass needs a weak result, at most three requested languages and at least some text to
  // improve on.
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
  // The second reading must win by more than 5 points: 55 against 50 keeps the first.
  return second.confidence > first.confidence + 5 ? second : first;
}

}  // namespace TextRecognizer

// Returns nothing when time runs out and throws CancelledError when the caller stops. Waiting for
// a slot counts toward the time.
std::optional<OCRResult> recognizeWithinTime(const Bitmap& image, const std::vector<OCRLanguage>& languages,
                                             double seconds, std::stop_token stop) {
  struct Shared {
    std::mutex lock;
    std::condition_variable_any done;
    bool finished = false;
    std::optional<OCRResult> result;
    std::exception_ptr error;
  } shared;
  // Passes on the caller's stop and can also be triggered here at the deadline, without touching
  // the caller's token.
  core::ChildStopSource child(stop);
  {
    // An exception leaving the thread would end the program, so it is stored and thrown again in
    // the calling thread.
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
    // Declared after the worker, so the lock is released before the worker's destructor joins it.
    std::unique_lock lock(shared.lock);
    // The upper bound keeps the conversion within 64 bits: 1e9 seconds is 1e18 nanoseconds.
    const auto limit = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(std::clamp(seconds, 0.0, 1e9)));
    shared.done.wait_for(lock, stop, limit, [&] { return shared.finished; });
    if (!shared.finished) {
      // The worker needs this lock to report its end, so joining while holding it would deadlock.
      lock.unlock();
      child.requestStop();
      // The worker uses local variables of this function, so it must have ended before the return.
      // The call can therefore outlast the limit until the engine reacts to the stop.
      worker.join();
      if (stop.stop_requested()) throw core::CancelledError();
      return std::nullopt;
    }
  }
  // The worker has been joined by now, so the shared state is read without the lock.
  if (shared.error) {
    if (stop.stop_requested()) throw core::CancelledError();
    std::rethrow_exception(shared.error);
  }
  return shared.result;
}

// ---------------------------------------------------------------- images

// Without the library no picture can be read: each answers as for a file
// it cannot decode.
std::optional<std::pair<int, int>> imagePixelSize(core::ByteView bytes) {
  const auto* table = processOcrEngine().table;
  return table != nullptr ? table->imagePixelSize(bytes) : std::nullopt;
}

int imageFrameCount(core::ByteView bytes) {
  const auto* table = processOcrEngine().table;
  return table != nullptr ? table->imageFrameCount(bytes) : 0;
}

std::optional<Bitmap> recognitionImage(core::ByteView bytes, int frame) {
  const auto* table = processOcrEngine().table;
  return table != nullptr ? table->recognitionImage(bytes, frame) : std::nullopt;
}

std::optional<std::vector<std::uint8_t>> jpegData(const Bitmap& image, int longestSide, double quality) {
  const auto* table = processOcrEngine().table;
  return table != nullptr ? table->jpegData(image, longestSide, quality) : std::nullopt;
}

// ---------------------------------------------------------------- library

OcrEngineLoad loadOcrEngine(const std::vector<std::filesystem::path>& folders) {
  const auto found = core::loadOwnModule<OcrEngineTable>(
      folders, kOcrEngineLibrary, kOcrEngineEntry, [](const OcrEngineTable* table) -> std::optional<std::string> {
        // Version and ABI are compared before the table is accepted, because its function pointers
        // fit only a matching build. An empty answer accepts it; a text gives the reason for
        // refusal.
        if (table != nullptr && table->version == kOcrEngineVersion && table->abi == kOcrEngineAbi)
          return std::nullopt;
        return std::string("another build of the text recognition library");
      });
  return OcrEngineLoad{found.table, found.problem};
}

std::vector<std::filesystem::path> ocrEngineFolders() {
#ifdef CORVANE_DOCUMENTS_OCR_DIR
  return core::ownModuleFolders(CORVANE_DOCUMENTS_OCR_DIR);
#else
  return core::ownModuleFolders(nullptr);
#endif
}

const OcrEngineLoad& processOcrEngine() {
  // A failed load is kept as well, so later calls don't try again and measure can report the
  // stored problem.
  static const OcrEngineLoad loaded = loadOcrEngine(ocrEngineFolders());
  return loaded;
}

// Either reason is enough: 39 characters at confidence 95 gives true, while 40 characters at 60
// gives false.
bool needsVision(std::string_view text, int confidence) { return nonWhitespaceCount(text) < 40 || confidence < 60; }

// Case is ignored, unknown names are dropped and a repeated language counts once, at its first
// place. If nothing usable remains, Dutch and English are used.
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
    // The last name has no separator behind it, so it is handled here.
    flush();
  }
  if (out.empty()) out = {OCRLanguage::nld, OCRLanguage::eng};
  return out;
}

}  // namespace corvane::documents
