/*
 * Checks the way from device buffers to a sealed recording. A converter turns frames of varied
 * rates, channel counts and sample types into 16 kHz mono 16-bit samples, and a sink batches such
 * samples into an encrypted file up to a byte limit. The sink tests feed buffers, call finish(),
 * then compare its total with the reported results or with the file read back under the same
 * format.
 */
#include "corvane/recording/capture_pipeline.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "corvane/recording/local_recording_store.h"
#include "corvane/testing/temp_dir.h"

namespace corvane::recording {
namespace {

core::SymmetricKey captureKey() { return *core::SymmetricKey::fromBytes(core::Bytes(32, 0x11)); }
EncryptedAudioFormat captureFormat() { return EncryptedAudioFormat{captureKey(), "rec-capture1", "audio.wav"}; }

// Interleaved float frames of a sine on every channel.
std::vector<float> sine(int rate, int channels, double hz, std::size_t frames, std::size_t offset = 0) {
  std::vector<float> out(frames * static_cast<std::size_t>(channels));
  for (std::size_t f = 0; f < frames; ++f) {
    // The offset counts frames already produced, so consecutive buffers continue one wave without
    // a phase jump. The amplitude 0.5 gives an RMS of 0.5 / sqrt(2), about 0.354.
    const float v = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(f + offset) / rate));
    for (int c = 0; c < channels; ++c) out[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = v;
  }
  return out;
}

// Covers samples from up to but not including to, scaled to full scale 1.0. The range must be
// non-empty and lie inside s, as nothing here checks it.
double rms(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += (s[i] / 32768.0) * (s[i] / 32768.0);
  return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(CaptureConverter, DownMixesAndResamplesToSixteenKilohertzWithoutAliasing) {
  struct Case {
    int rate;
    int channels;
    double hz;
    double expectedRms;  // of the output, far from the edges
  };
  const Case cases[] = {
      {48000, 2, 440, 0.5 / std::sqrt(2.0)},    // in band: kept
      {44100, 1, 1000, 0.5 / std::sqrt(2.0)},
      {48000, 2, 12000, 0.0},                   // above 8 kHz: removed, not folded back
      {8000, 1, 440, 0.5 / std::sqrt(2.0)},     // up-sampling
  };
  for (const Case& c : cases) {
    CaptureConverter converter({c.rate, c.channels, SampleType::float32});
    std::vector<std::int16_t> out;
    // Buffers of 4096 frames, as a device gives them: one stream.
    for (std::size_t done = 0; done < static_cast<std::size_t>(c.rate); done += 4096) {
      const auto frames = sine(c.rate, c.channels, c.hz, 4096, done);
      const auto piece = converter.convert(frames.data(), 4096);
      out.insert(out.end(), piece.begin(), piece.end());
    }
    const auto tail = converter.drain();
    out.insert(out.end(), tail.begin(), tail.end());
    // The loop feeds whole buffers, so the input is rounded up: 48000 / 4096 gives 12 buffers,
    // 49152 frames, and 16384 samples at 16 kHz.
    const double expectedSamples = 16000.0 * std::ceil(c.rate / 4096.0) * 4096 / c.rate;
    EXPECT_NEAR(static_cast<double>(out.size()), expectedSamples, 2) << c.rate << " " << c.hz;
    // The window leaves out both ends, where the resampler's filter sees the stream start and
    // stop.
    EXPECT_NEAR(rms(out, 2000, 14000), c.expectedRms, 0.02) << c.rate << " " << c.hz;
  }
}

TEST(CaptureConverter, OppositeChannelsCancelAndCaptureFormatPassesThrough) {
  CaptureConverter stereo({16000, 2, SampleType::int16});
  std::vector<std::int16_t> frames;
  for (int i = 0; i < 1000; ++i) {
    frames.push_back(1000);
    frames.push_back(-1000);
  }
  const auto out = stereo.convert(frames.data(), 1000);
  // Each pair averages to (1000 - 1000) / 2 = 0. The first 100 outputs are left to the filter's
  // start.
  for (std::size_t i = 100; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;

  CaptureConverter same({16000, 1, SampleType::int16});
  const std::vector<std::int16_t> mono = {1, -2, 3, 32767, -32768};
  // Equality without drain() means matching input is neither delayed nor rescaled, even at both
  // ends of the 16-bit range.
  EXPECT_EQ(same.convert(mono.data(), mono.size()), mono);
}

// The callback fills results under the mutex, while the tests read them without it. That holds
// only after finish(), once no more reports arrive.
struct SinkFixture : ::testing::Test {
  testing::TempDir dir;
  std::vector<std::pair<std::uint64_t, std::optional<WriteFailure>>> results;
  std::mutex mutex;

  // The callback captures the fixture, so the sink must be destroyed first, as a local of the test
  // body is.
  std::unique_ptr<CaptureSink> sink(std::uint64_t maxBytes) {
    auto s =
        std::make_unique<CaptureSink>(EncryptedAudioWriter::create(dir / "audio.wav", captureFormat(), 16000), maxBytes);
    s->onAppended = [this](std::uint64_t written, std::optional<WriteFailure> failure) {
      std::lock_guard lock(mutex);
      results.emplace_back(written, failure);
    };
    return s;
  }

  // The samples die when feed returns, so append must not keep the pointer.
  static void feed(CaptureSink& s, std::size_t samples) {
    std::vector<std::int16_t> pcm(samples, 100);
    s.append({{16000, 1, SampleType::int16}, pcm.data(), pcm.size()});
  }
};

TEST_F(SinkFixture, WritesInBatchesOfASecondAndTheRestAtFinish) {
  auto s = sink(recordingMaxBytes(16000));
  for (int i = 0; i < 10; ++i) feed(*s, 4096);  // 81920 bytes
  EXPECT_EQ(s->finish(), 81920u);
  ASSERT_GE(results.size(), 2u);
  // A second is 16000 samples of 2 bytes, 32000 bytes, and written is a running total. The last
  // report is left out because finish() may flush less than a second.
  for (std::size_t i = 0; i + 1 < results.size(); ++i) EXPECT_GE(results[i].first, 32000u * (i + 1));
  EXPECT_EQ(results.back().first, 81920u);
  EXPECT_EQ(EncryptedAudioReader::read(dir / "audio.wav", captureFormat()).pcm.size(), 81920u);
}

TEST_F(SinkFixture, TheLimitIsWrittenExactlyAndReportedOnce) {
  auto s = sink(40001);  // odd: cut to whole samples
  // Offers 163840 bytes; the fifth buffer crosses the limit at 40960, and the later ones must add
  // neither data nor a second report.
  for (int i = 0; i < 20; ++i) feed(*s, 4096);
  EXPECT_EQ(s->finish(), 40000u);
  std::size_t limits = 0;
  for (const auto& [written, failure] : results) limits += failure == WriteFailure::limit;
  EXPECT_EQ(limits, 1u);
  EXPECT_EQ(results.back().second, WriteFailure::limit);
  EXPECT_EQ(EncryptedAudioReader::read(dir / "audio.wav", captureFormat()).pcm.size(), 40000u);
}

TEST_F(SinkFixture, PausedBuffersAreDroppedWithoutLevels) {
  auto s = sink(recordingMaxBytes(16000));
  int levels = 0;
  // A plain counter read right after feed: the level has to be reported before append returns.
  s->onLevel = [&](double) { ++levels; };
  s->setPaused(true);
  for (int i = 0; i < 10; ++i) feed(*s, 4096);
  EXPECT_EQ(levels, 0);
  s->setPaused(false);
  feed(*s, 4096);
  EXPECT_EQ(levels, 1);
  EXPECT_EQ(s->finish(), 8192u);
}

}  // namespace
}  // namespace corvane::recording
