// Text recognition, the PDF and picture readers, the race against the
// deadline, the limiter and the local image model.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "corvane/agent/model/ollama_client.h"
#include "corvane/core/cancellation.h"
#include "corvane/documents/document_extractor.h"
#include "corvane/documents/pdf_pages.h"
#include "corvane/documents/text_recognition.h"
#include "corvane/documents/vision.h"
#include "corvane/testing/loopback_http_server.h"
#include "test_data.h"

namespace corvane::documents {
namespace {

using testing::dataPath;
using testing::extractFixture;
using testing::readData;

// Borrows the bytes of s without copying, so the result is valid only while s lives. A temporary
// such as readData(...) lasts to the end of the full expression, long enough for a call that takes
// the view as its argument; keeping the view in a variable would leave it dangling.
core::ByteView view(const std::string& s) { return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}; }

TEST(PdfPagesTest, ClassificationThresholds) {
  // These values sit on both sides of each limit. With 200 as first argument the page is text even
  // when the second is 5; at 199 a second argument of 1 makes it mixed. With 24 and no second, the
  // third decides: 149 is empty, 150 is a scan. At 30 even 999 as third argument leaves it text.
  EXPECT_EQ(classifyPage(200, 5, 0), PDFPageKind::text);
  EXPECT_EQ(classifyPage(199, 1, 0), PDFPageKind::mixed);
  EXPECT_EQ(classifyPage(30, 0, 999), PDFPageKind::text);
  EXPECT_EQ(classifyPage(24, 0, 149), PDFPageKind::empty);
  EXPECT_EQ(classifyPage(24, 0, 150), PDFPageKind::scan);
  EXPECT_EQ(classifyPage(0, 1, 0), PDFPageKind::scan);
}

TEST(PdfPagesTest, RenderScale) {
  // The usual scale is 300 / 72, about 4.17. The larger pages fit a longest side of 5000 pixels:
  // 5000 / 2000 = 2.5 and 5000 / 10000 = 0.5. A side of 10001 would fall just below 0.5, and then
  // there is no scale at all. A page without a size gets the unrounded 300 / 72.
  EXPECT_DOUBLE_EQ(*pdfRenderScale(612, 792), 4.17);
  EXPECT_DOUBLE_EQ(*pdfRenderScale(10000, 10), 0.5);
  EXPECT_FALSE(pdfRenderScale(10001, 10));
  EXPECT_DOUBLE_EQ(*pdfRenderScale(0, 0), 300.0 / 72.0);
  EXPECT_DOUBLE_EQ(*pdfRenderScale(2000, 100), 2.5);
}

TEST(RecognitionTest, ReadsAPictureFile) {
  const auto r = extractFixture("tekst.png", LocalOCRMode::automatic);
  EXPECT_EQ(r.format, LocalDocumentFormat::image);
  ASSERT_EQ(r.pages.size(), 1U);
  EXPECT_NE(r.text.find("Factuur 2024-117"), std::string::npos) << r.text;
  EXPECT_NE(r.text.find("482,50"), std::string::npos) << r.text;
  EXPECT_EQ(r.pages[0].source, LocalPageSource::ocr);
  ASSERT_TRUE(r.pages[0].confidence.has_value());
  EXPECT_EQ(r.ocr.pages, 1);
  // The note on recognition has to be the last warning; others may come before it.
  EXPECT_EQ(r.warnings.back(),
            "De tekst in de afbeelding is lokaal met tekstherkenning (OCR) gelezen; wat er verder op staat (foto, "
            "grafiek, schema) is niet beoordeeld.");
}

TEST(RecognitionTest, TurnedPhotoIsReadUpright) {
  const auto image = recognitionImage(view(readData("gedraaid.jpg")));
  ASSERT_TRUE(image);
  EXPECT_GT(image->width, image->height);  // stored 260 x 900, shown 900 x 260
  // The same photo goes through the whole extractor, so the turn must also be applied on that path
  // and not just by a direct call of recognitionImage.
  const auto r = extractFixture("gedraaid.jpg", LocalOCRMode::automatic);
  EXPECT_NE(r.text.find("Factuur"), std::string::npos) << r.text;
}

TEST(RecognitionTest, PictureWithOcrOffAndNoModelIsEmpty) {
  try {
    // With recognition off and no model there is no source of text left, which is an error of its
    // own kind and not a result with empty text. FAIL() returns from the test instead of throwing
    // a LocalDocumentError, so the handler below can't swallow it.
    extractFixture("tekst.png", LocalOCRMode::off);
    FAIL();
  } catch (const LocalDocumentError& e) {
    EXPECT_EQ(e.code(), LocalDocumentErrorCode::empty);
  }
  LocalDocumentExtractionOptions o;
  o.fileName = "kapot.jpg";
  try {
    LocalDocumentExtractor::extractData(view("not a jpeg"), o);
    FAIL();
  } catch (const LocalDocumentError& e) {
    EXPECT_EQ(e.code(), LocalDocumentErrorCode::unreadable);
  }
  o.fileName = "foto.heic";
  try {
    LocalDocumentExtractor::extractData(view("ftypheic"), o);
    FAIL();
  } catch (const LocalDocumentError& e) {
    EXPECT_EQ(e.code(), LocalDocumentErrorCode::unsupported);
  }
}

// The kind of a page and the source of its text are separate expectations: tekst.pdf is classified
// as mixed and is still read from its text layer.
struct PdfCase {
  const char* file;
  PDFPageKind kind;
  LocalPageSource source;
  const char* expected;
};

class PdfClassificationTest : public ::testing::TestWithParam<PdfCase> {};

TEST_P(PdfClassificationTest, ClassifiesAndReadsRealFiles) {
  const auto& c = GetParam();
  const auto r = extractFixture(c.file, LocalOCRMode::automatic);
  ASSERT_EQ(r.pages.size(), 1U);
  EXPECT_EQ(r.pages[0].kind, c.kind);
  EXPECT_EQ(r.pages[0].source, c.source);
  EXPECT_NE(r.text.find(c.expected), std::string::npos) << r.text;
  // The page marker is there even when the PDF has a single page.
  EXPECT_TRUE(r.text.starts_with("--- Pagina 1 ---\n"));
}

// Cases are labelled by their index because a file name contains a dot, which GoogleTest does not
// accept in a test name.
INSTANTIATE_TEST_SUITE_P(
    Files, PdfClassificationTest,
    ::testing::Values(PdfCase{"offerte.pdf", PDFPageKind::text, LocalPageSource::textLayer, "voegwerk aan de achterzijde"},
                      PdfCase{"tekst.pdf", PDFPageKind::mixed, LocalPageSource::textLayer, "Dit is de inleiding"},
                      PdfCase{"scan.pdf", PDFPageKind::scan, LocalPageSource::ocr, "voegwerk aan de achterzijde"},
                      PdfCase{"gemengd.pdf", PDFPageKind::mixed, LocalPageSource::textLayer, "de meterstand"}),
    [](const auto& param) { return "case" + std::to_string(param.index); });

TEST(RecognitionTest, ScannedPdfWithOcrOffGetsTheNote) {
  try {
    extractFixture("scan.pdf", LocalOCRMode::off);
    FAIL() << "a scan without recognition has no text";
  } catch (const LocalDocumentError& e) {
    EXPECT_EQ(e.code(), LocalDocumentErrorCode::empty);
  }
  // A mixed page still has its text layer, so the same setting that makes the scan fail gives a
  // result here, with a warning about what was left unread. at(0) throws when there is no warning,
  // which fails the test cleanly.
  const auto r = extractFixture("gemengd.pdf", LocalOCRMode::off);
  EXPECT_EQ(r.warnings.at(0),
            "Pagina 1 bevat scans of afbeeldingen; tekstherkenning (OCR) stond uit, dus die inhoud is niet gelezen.");
}

TEST(RecognitionTest, BrokenPdfIsUnreadable) {
  LocalDocumentExtractionOptions o;
  o.fileName = "kapot.pdf";
  try {
    LocalDocumentExtractor::extractData(view("%PDF-1.4 broken"), o);
    FAIL();
  } catch (const LocalDocumentError& e) {
    // The exact message matters here: a damaged file must be told apart from one locked with a
    // password, which the next test expects to get its own wording.
    EXPECT_EQ(e.message(), "Deze PDF kan niet worden geopend: het bestand is geen geldige PDF of is beschadigd.");
  }
}

TEST(RecognitionTest, PasswordProtectedPdfIsUnreadable) {
  LocalDocumentExtractionOptions o;
  o.fileName = "beveiligd.pdf";
  try {
    LocalDocumentExtractor::extractData(view(readData("beveiligd.pdf")), o);
    FAIL();
  } catch (const LocalDocumentError& e) {
    EXPECT_EQ(e.code(), LocalDocumentErrorCode::unreadable);
    EXPECT_EQ(e.message(), "Deze PDF is met een wachtwoord beveiligd en kan niet worden gelezen.");
  }
}

TEST(RecognitionTest, PastTheDeadlinePagesKeepTheirTextLayer) {
  LocalDocumentExtractionOptions o;
  // Recognition is forced although the page has a text layer, so the tiny timeout is the reason
  // that none takes place. Running out of time must not throw: the result is marked incomplete and
  // keeps the text that was already there.
  o.ocr = LocalOCRMode::force;
  o.timeout = 1e-9;
  const auto r = LocalDocumentExtractor::extractFile(dataPath("tekst.pdf"), o);
  EXPECT_TRUE(r.incomplete);
  EXPECT_EQ(r.ocr.pages, 0);
  EXPECT_EQ(r.pages.at(0).source, LocalPageSource::textLayer);
}

TEST(RecognitionTest, RaceReturnsNothingWhenTimeRunsOut) {
  const auto image = recognitionImage(view(readData("tekst.png")));
  ASSERT_TRUE(image);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(recognizeWithinTime(*image, {OCRLanguage::nld}, 0.001));
  // Recognition was cancelled, not waited for.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // A second run on the same image, now with ample time, shows that the abandoned run did not
  // leave recognition blocked or the image spoiled.
  const auto done = recognizeWithinTime(*image, {OCRLanguage::eng}, 60);
  ASSERT_TRUE(done);
  EXPECT_NE(done->text.find("Factuur"), std::string::npos);
}

TEST(RecognitionTest, CalibrationMapsTheBoundaryOntoSixty) {
  // The expected values fit two straight lines that meet at 80. Below it the factor is 0.75: 78.3
  // gives 58.7, rounded to 59. Above it each point counts double: 90.4 gives 60 + 2 * 10.4 = 80.8,
  // rounded to 81. The ends 0 and 100 stay where they are.
  EXPECT_EQ(TextRecognizer::calibratedConfidence(80), 60);
  EXPECT_EQ(TextRecognizer::calibratedConfidence(78.3), 59);
  EXPECT_EQ(TextRecognizer::calibratedConfidence(90.4), 81);
  EXPECT_EQ(TextRecognizer::calibratedConfidence(100), 100);
  EXPECT_EQ(TextRecognizer::calibratedConfidence(0), 0);
}

TEST(RecognitionLimiterTest, HoldsTheLimitAndServesInOrder) {
  RecognitionLimiter limiter(2);
  std::atomic<int> inside{0};
  std::atomic<int> most{0};
  std::vector<std::jthread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      limiter.acquire({});
      const int now = ++inside;
      int seen = most.load();
      // Raises the recorded peak without a lock. When the exchange fails, seen is reloaded with
      // the current peak, so the loop ends as soon as another thread has recorded a number at
      // least as high.
      while (now > seen && !most.compare_exchange_weak(seen, now)) {
      }
      // Holding the place for a moment makes the threads overlap; the check below wants a peak of
      // exactly 2, so a limiter that admitted one at a time would fail too.
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // Counted down before the release: the other way round, the next thread could enter while
      // this one still counts, and the peak would read 3 with a correct limiter.
      --inside;
      limiter.release();
    });
  }
  // Destroying the jthreads joins them, so the counters are final when they are checked.
  threads.clear();
  EXPECT_EQ(most.load(), 2);
  EXPECT_EQ(limiter.active(), 0);
}

TEST(RecognitionLimiterTest, CancelledWaiterLeavesTheQueue) {
  RecognitionLimiter limiter(1);
  // Takes the only place, so the waiter below has to queue.
  limiter.acquire({});
  std::stop_source stop;
  std::atomic<bool> cancelled{false};
  std::jthread waiter([&] {
    try {
      limiter.acquire(stop.get_token());
    } catch (const core::CancelledError&) {
      cancelled = true;
    }
  });
  while (limiter.waiting() == 0) std::this_thread::yield();
  // The stop comes only after waiting() has shown the waiter in the queue. Sent earlier, it could
  // reach acquire() before it queued, and leaving the queue would go untested.
  stop.request_stop();
  waiter.join();
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(limiter.waiting(), 0U);
  // One release answers one acquire. Had the cancelled waiter been given a place as well, active()
  // would stay at 1.
  limiter.release();
  EXPECT_EQ(limiter.active(), 0);
}

TEST(RecognitionLimiterTest, SharedLimitFollowsTheProcessorCount) {
  // hardware_concurrency() may return 0 when the count is unknown; that case falls under the limit
  // of 1.
  EXPECT_EQ(RecognitionLimiter::shared().limit(), std::thread::hardware_concurrency() >= 8 ? 2 : 1);
}

// Plays the model without a server: each call is answered by the given function, which may also
// throw to act as a failing model.
class ScriptedReader final : public VisionTranscribing {
 public:
  explicit ScriptedReader(std::function<std::string()> answer) : answer_(std::move(answer)) {}
  std::string transcribe(const std::string&, const std::vector<std::uint8_t>& jpeg, std::stop_token) override {
    // Counted before the answer is asked for, so that a call that throws is counted too.
    ++calls;
    EXPECT_GT(jpeg.size(), 100U);
    return answer_();
  }
  int calls = 0;

 private:
  std::function<std::string()> answer_;
};

TEST(VisionTest, OptionsAreNormalised) {
  // Surrounding blanks and the "ollama:" prefix are removed from the name. Without a number of
  // calls the limit is 6.
  const auto o = makeVisionOptions("  ollama:llava  ", LocalVisionMode::images);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->model, "llava");
  EXPECT_EQ(o->maxCalls, 6);
  EXPECT_FALSE(makeVisionOptions("llava", LocalVisionMode::off));
  EXPECT_FALSE(makeVisionOptions("   ", LocalVisionMode::images));
  EXPECT_FALSE(makeVisionOptions(std::string(201, 'a'), LocalVisionMode::images));
  EXPECT_TRUE(makeVisionOptions(std::string(200, 'a'), LocalVisionMode::images));
  // The number of calls is held between 1 and 20, so 0 becomes 1 and 50 becomes 20.
  EXPECT_EQ(makeVisionOptions("m", LocalVisionMode::images, 0)->maxCalls, 1);
  EXPECT_EQ(makeVisionOptions("m", LocalVisionMode::images, 50)->maxCalls, 20);
  // Either limit alone makes text thin: 39 characters are too few even with 90 as second argument,
  // and 40 characters are enough only from 60 upwards.
  EXPECT_TRUE(isThinText(std::string(39, 'x'), 90));
  EXPECT_FALSE(isThinText(std::string(40, 'x'), 60));
  EXPECT_TRUE(isThinText(std::string(40, 'x'), 59));
}

TEST(VisionTest, PictureWithOcrOffIsDescribedByTheModel) {
  auto reader = std::make_shared<ScriptedReader>([] { return std::string("Een factuur van 482,50 euro."); });
  LocalDocumentExtractionOptions o;
  o.ocr = LocalOCRMode::off;
  o.vision = makeVisionOptions("llava", LocalVisionMode::images);
  o.visionReader = reader;
  const auto r = LocalDocumentExtractor::extractFile(dataPath("tekst.png"), o);
  ASSERT_EQ(r.pages.size(), 1U);
  EXPECT_EQ(r.pages[0].source, LocalPageSource::vision);
  EXPECT_EQ(r.pages[0].text, "Een factuur van 482,50 euro.");
  EXPECT_EQ(r.visionPages, std::vector<int>{1});
  // No recognition ran, so its usual note must be absent.
  EXPECT_TRUE(r.warnings.empty());
}

TEST(VisionTest, FailingModelBecomesANoteAndTheBudgetHolds) {
  auto reader = std::make_shared<ScriptedReader>([]() -> std::string { throw Error(std::string(500, 'x')); });
  LocalDocumentExtractionOptions o;
  o.ocr = LocalOCRMode::off;
  // A budget of one call, which the failing first picture uses up.
  o.vision = LocalVisionOptions{"llava", LocalVisionMode::images, 1};
  o.visionReader = reader;
  Extraction e(o);
  const auto image = Bitmap::white(50, 50);
  EXPECT_FALSE(describeImage(e, image, 3, 5, 0.5));
  // The budget is spent, so this picture is turned down without calling the model and without a
  // second note; a failed call is not given back.
  EXPECT_FALSE(describeImage(e, image, 4, 5, 0.6));
  EXPECT_EQ(reader->calls, 1);
  ASSERT_EQ(e.warnings.size(), 1U);
  // The note names the model and the page, and keeps only the first 200 of the 500 characters of
  // the error.
  EXPECT_EQ(e.warnings[0], "Het lokale beeldmodel llava kon pagina 3 niet lezen: " + std::string(200, 'x'));
}

TEST(VisionTest, TranscriberTalksOnlyToALocalServer) {
  corvane::testing::LoopbackServer server;
  server.route("POST", "/api/show",
               corvane::testing::LoopbackServer::respond(200, R"({"capabilities":["completion","vision"]})"));
  server.route("POST", "/api/chat", [](const corvane::testing::LoopbackRequest& request,
                                       corvane::testing::LoopbackResponseWriter& writer) {
    const auto body = core::JSONValue::parse(request.body);
    EXPECT_EQ(body.string("model"), "llava");
    EXPECT_EQ(body.flag("stream"), true);
    EXPECT_EQ(body.flag("think"), false);
    const auto* message = body.member("messages")->element(0);
    EXPECT_EQ(message->string("content"), std::string(kVisionPrompt));
    EXPECT_TRUE(message->member("images")->element(0)->isString());
    writer.startChunked(200, {{"Content-Type", "application/x-ndjson"}});
    // The thinking block is split over two chunks, its opening tag in this one and its closing tag
    // in the next. Looking at each chunk on its own would let "hm" through; the expected answer is
    // "Factuur", also without the line break before it.
    writer.writeChunk(R"({"message":{"content":"<think>hm\n"},"done":false})" "\n");
    writer.writeChunk(R"({"message":{"content":"</think>\nFactuur"},"done":false})" "\n");
    writer.writeChunk(R"({"message":{"content":""},"done":true})" "\n");
    writer.finishChunked();
  });
  OllamaVisionTranscriber local(std::make_shared<agent::OllamaClient>(server.baseUrl()));
  EXPECT_EQ(local.transcribe("llava", {1, 2, 3}, {}), "Factuur");

  // The same server under a name that is not this machine's loopback name:
  // refused before the picture is sent.
  const std::string remoteUrl = "http://127.0.0.2:" + std::to_string(server.port());
  OllamaVisionTranscriber remote(std::make_shared<agent::OllamaClient>(remoteUrl));
  // Only requests after this point belong to the refused transcriber. The loop at the end forbids
  // the chat path, the one that carries the picture, and leaves room for other requests.
  const auto before = server.requestCount();
  try {
    remote.transcribe("llava", {1, 2, 3}, {});
    FAIL();
  } catch (const LocalDocumentError& e) {
    EXPECT_NE(e.message().find("de afbeelding is niet verstuurd"), std::string::npos);
  }
  for (std::size_t i = before; i < server.requests().size(); ++i) EXPECT_NE(server.requests()[i].path, "/api/chat");
}

TEST(ConcurrentExtractionTest, ExtractionsOnSeveralThreadsShareNothing) {
  const std::vector<std::string> files{"scan.pdf", "tekst.png", "verslag.docx", "uitgaven.xlsx", "uitgaven.xls",
                                       "plan.pptx", "brief.odt", "tekst.pdf"};
  std::vector<std::string> expected;
  // Read one after the other first, as the reference for the threaded runs.
  for (const auto& f : files) expected.push_back(extractFixture(f, LocalOCRMode::automatic).text);
  // Two slots for each file, so the same file is also read by two threads at once: slots 3 and 11
  // both hold uitgaven.xlsx. The vector has its full size before the threads start and each writes
  // its own element, so no lock is needed.
  std::vector<std::string> got(files.size() * 2);
  {
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < got.size(); ++i)
      threads.emplace_back([&, i] { got[i] = extractFixture(files[i % files.size()], LocalOCRMode::automatic).text; });
  }
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i % files.size()]) << files[i % files.size()];
  // Each place taken in the shared limiter must have been given back.
  EXPECT_EQ(RecognitionLimiter::shared().active(), 0);
}

TEST(RecognitionTest, PicturesInAWordDocumentBecomePages) {
  const auto r = extractFixture("verslag.docx", LocalOCRMode::automatic);
  ASSERT_EQ(r.pages.size(), 2U);
  // The document's own text is page 1, so its first picture becomes page 2. The joined text marks
  // it with "Deel", where a PDF has "Pagina".
  EXPECT_EQ(r.pages[1].page, 2);
  EXPECT_EQ(r.pages[1].source, LocalPageSource::ocr);
  EXPECT_TRUE(r.pages[1].text.starts_with("[Tekst in afbeelding 1]\n"));
  EXPECT_NE(r.pages[1].text.find("482,50"), std::string::npos);
  EXPECT_NE(r.text.find("--- Deel 2 ---"), std::string::npos);
  EXPECT_EQ(r.warnings.back(),
            "Tekst in 1 afbeelding(en) in het document is lokaal met tekstherkenning (OCR) gelezen; grafieken, "
            "schema's en foto's zijn niet visueel beoordeeld.");
}

}  // namespace
}  // namespace corvane::documents
