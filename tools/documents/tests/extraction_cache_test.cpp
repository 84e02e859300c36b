#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>

#include "corvane/core/cancellation.h"
#include "corvane/core/clock.h"
#include "corvane/documents/document_extraction_cache.h"

namespace corvane::documents {
namespace {

using namespace std::chrono_literals;

LocalDocumentResult resultNamed(std::string name) {
  LocalDocumentResult r;
  r.fileName = std::move(name);
  r.text = "tekst";
  return r;
}

// A read operation held at a gate until the test opens it.
struct GatedRead {
  std::atomic<int> runs{0};
  std::atomic<bool> sawStop{false};
  std::mutex mutex;
  std::condition_variable_any opened;
  bool open = false;
  bool fail = false;

  DocumentExtractionCache::ReadOperation operation(std::string name = "a.pdf") {
    return [this, name](const DocumentExtractionCache::ProgressCallback& report, std::stop_token stop) {
      ++runs;
      std::unique_lock lock(mutex);
      opened.wait(lock, stop, [&] { return open; });
      if (stop.stop_requested()) {
        sawStop = true;
        throw core::CancelledError();
      }
      lock.unlock();
      report(LocalDocumentProgress{ProgressStage::ocr, 1, 2, 0.5});
      if (fail) throw LocalDocumentError("kapot", LocalDocumentErrorCode::unreadable);
      return resultNamed(name);
    };
  }
  void release() {
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    opened.notify_all();
  }
};

DocumentExtractionCache::ReadOperation immediate(std::atomic<int>& runs, std::string name = "a.pdf") {
  return [&runs, name](const DocumentExtractionCache::ProgressCallback&, std::stop_token) {
    ++runs;
    return resultNamed(name);
  };
}

void waitFor(const std::function<bool()>& condition) {
  while (!condition()) std::this_thread::sleep_for(1ms);
}

TEST(ExtractionCache, ConcurrentReadersShareOneExtraction) {
  DocumentExtractionCache cache;
  GatedRead gate;
  constexpr int kReaders = 8;
  std::atomic<int> progressCalls{0};
  std::vector<LocalDocumentResult> results(kReaders);
  std::vector<std::thread> readers;
  for (int i = 0; i < kReaders; ++i)
    readers.emplace_back([&, i] {
      results[static_cast<std::size_t>(i)] = cache.value(
          "k", [&](const LocalDocumentProgress& p) { progressCalls += p.page == 1 ? 1 : 0; }, gate.operation());
    });
  waitFor([&] { return cache.waiting("k") == kReaders; });
  gate.release();
  for (auto& t : readers) t.join();
  EXPECT_EQ(gate.runs.load(), 1);
  EXPECT_EQ(progressCalls.load(), kReaders);
  for (const auto& r : results) EXPECT_EQ(r, resultNamed("a.pdf"));
  // Later readers get the result at once, without a read or progress.
  std::atomic<int> runs{0};
  bool called = false;
  EXPECT_EQ(cache.value("k", [&](const LocalDocumentProgress&) { called = true; }, immediate(runs)).fileName, "a.pdf");
  EXPECT_EQ(runs.load(), 0);
  EXPECT_FALSE(called);
}

TEST(ExtractionCache, TheCallerHearsAReportMadeAtOnce) {
  // A quick extraction reports before the call that started it has come
  // to wait; the report must still reach that call.
  DocumentExtractionCache cache;
  for (int i = 0; i < 3000; ++i) {
    std::atomic<int> heard{0};
    const auto reportAtOnce = [](const DocumentExtractionCache::ProgressCallback& report, std::stop_token) {
      report(LocalDocumentProgress{});
      return resultNamed("a.rtf");
    };
    const auto result = cache.value("key" + std::to_string(i), [&](const LocalDocumentProgress&) { ++heard; },
                                    reportAtOnce, {});
    EXPECT_EQ(result.fileName, "a.rtf");
    ASSERT_EQ(heard.load(), 1) << "extraction " << i;
  }
}

TEST(ExtractionCache, ResultsExpireAfterThirtyMinutes) {
  core::ManualClock clock;
  DocumentExtractionCache cache(&clock);
  std::atomic<int> runs{0};
  cache.value("k", {}, immediate(runs));
  clock.advance(1800s);
  cache.value("k", {}, immediate(runs));
  EXPECT_EQ(runs.load(), 1);  // exactly 1800 s old still counts
  clock.advance(1s);
  cache.value("k", {}, immediate(runs));
  EXPECT_EQ(runs.load(), 2);
}

TEST(ExtractionCache, FailuresAreNeverKept) {
  DocumentExtractionCache cache;
  GatedRead gate;
  gate.fail = true;
  gate.release();
  EXPECT_THROW(cache.value("k", {}, gate.operation()), LocalDocumentError);
  waitFor([&] { return cache.entryCount() == 0; });
  std::atomic<int> runs{0};
  cache.value("k", {}, immediate(runs));
  EXPECT_EQ(runs.load(), 1);
}

TEST(ExtractionCache, KeepsAtMostEightFinished) {
  DocumentExtractionCache cache;
  std::atomic<int> runs{0};
  for (int i = 0; i < 9; ++i) cache.value("k" + std::to_string(i), {}, immediate(runs));
  EXPECT_EQ(cache.entryCount(), 8u);
  cache.value("k0", {}, immediate(runs));  // the oldest went: read again
  EXPECT_EQ(runs.load(), 10);
}

TEST(ExtractionCache, RunningExtractionsAreNeverEvicted) {
  DocumentExtractionCache cache;
  GatedRead gate;
  std::vector<std::thread> readers;
  for (int i = 0; i < 9; ++i)
    readers.emplace_back([&, i] { cache.value("k" + std::to_string(i), {}, gate.operation()); });
  waitFor([&] { return gate.runs.load() == 9; });
  EXPECT_EQ(cache.entryCount(), 9u);
  gate.release();
  for (auto& t : readers) t.join();
}

TEST(ExtractionCache, LastWaiterCancelledStopsTheExtraction) {
  DocumentExtractionCache cache;
  GatedRead gate;
  std::stop_source stop;
  std::atomic<bool> cancelled{false};
  std::thread reader([&] {
    try {
      cache.value("k", {}, gate.operation(), stop.get_token());
    } catch (const core::CancelledError&) {
      cancelled = true;
    }
  });
  waitFor([&] { return cache.waiting("k") == 1; });
  stop.request_stop();
  reader.join();
  EXPECT_TRUE(cancelled.load());
  waitFor([&] { return gate.sawStop.load(); });
  // The cancelled extraction ended with an error, so it is not kept.
  waitFor([&] { return cache.entryCount() == 0; });
}

TEST(ExtractionCache, OneOfTwoWaitersCancelled) {
  DocumentExtractionCache cache;
  GatedRead gate;
  std::stop_source stop;
  std::atomic<bool> cancelled{false};
  LocalDocumentResult kept;
  std::thread first([&] {
    try {
      cache.value("k", {}, gate.operation(), stop.get_token());
    } catch (const core::CancelledError&) {
      cancelled = true;
    }
  });
  std::thread second([&] { kept = cache.value("k", {}, gate.operation()); });
  waitFor([&] { return cache.waiting("k") == 2; });
  stop.request_stop();
  first.join();
  EXPECT_TRUE(cancelled.load());
  EXPECT_EQ(cache.waiting("k"), 1u);
  gate.release();
  second.join();
  EXPECT_FALSE(gate.sawStop.load());
  EXPECT_EQ(kept.fileName, "a.pdf");
  EXPECT_EQ(gate.runs.load(), 1);
}

TEST(ExtractionCache, CancelledBeforeTheCallChangesNothing) {
  DocumentExtractionCache cache;
  std::stop_source stop;
  stop.request_stop();
  std::atomic<int> runs{0};
  EXPECT_THROW(cache.value("k", {}, immediate(runs), stop.get_token()), core::CancelledError);
  EXPECT_EQ(cache.entryCount(), 0u);
  EXPECT_EQ(runs.load(), 0);
}

TEST(ExtractionCache, RemoveAllDuringAnExtraction) {
  DocumentExtractionCache cache;
  GatedRead gate;
  LocalDocumentResult got;
  std::thread reader([&] { got = cache.value("k", {}, gate.operation()); });
  waitFor([&] { return cache.waiting("k") == 1; });
  cache.removeAll();
  gate.release();
  reader.join();
  EXPECT_EQ(got.fileName, "a.pdf");
  std::atomic<int> runs{0};
  cache.value("k", {}, immediate(runs));
  EXPECT_EQ(runs.load(), 1);
}

}  // namespace
}  // namespace corvane::documents
