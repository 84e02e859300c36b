/*
 * Tests the rules that decide when microphone audio may be sent, the restart budget, the peak
 * level and the sample rate conversion. The guards take the time as an argument, so the tests pass
 * invented points from t() and never sleep. The echo cases are tables of steps played against one
 * guard; the resampler cases compare the output with a sine computed directly at the output rate.
 */
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "voice/protocol/audio_guards.h"
#include "voice/protocol/resampler.h"

namespace corvane::voice {
namespace {

// One hour after the clock's zero, so t(0) differs from a default AudioTime; the cast turns
// fractional seconds into the clock's own unit.
AudioTime t(double seconds) {
  return AudioTime{} + std::chrono::hours(1) + std::chrono::duration_cast<AudioTime::duration>(Seconds(seconds));
}

// One call on the guard or one check. `at` has no effect for turnEnd, where it only shows the
// place in the sequence.
struct EchoStep {
  enum Kind { play, turnEnd, interrupt, check } kind;
  double at;
  double duration = 0;  // play
  bool blocked = false; // check
};

struct EchoCase {
  const char* name;
  std::vector<EchoStep> steps;
};

class EchoGuardTest : public ::testing::TestWithParam<EchoCase> {};

TEST_P(EchoGuardTest, HoldsTheMicrophoneBackWhileAProtectedAnswerPlays) {
  NativeEchoGuard guard(t(0));
  for (const auto& step : GetParam().steps) {
    switch (step.kind) {
      case EchoStep::play: guard.notePlayback(t(step.at), Seconds(step.duration)); break;
      case EchoStep::turnEnd: guard.turnEnded(); break;
      case EchoStep::interrupt: guard.interrupted(t(step.at)); break;
      case EchoStep::check:
        EXPECT_EQ(guard.blocks(t(step.at)), step.blocked) << GetParam().name << " at " << step.at;
        break;
    }
  }
}

using S = EchoStep;
// The bounds follow from neighbouring checks. In the first case playback runs from 1 s to 21 s and
// still blocks at 21.2 but not at 21.3, so the tail lies between 0.2 and 0.3 s; after an
// interruption at 12 s the same bounds hold. A second answer is held back when it starts at 5 s
// and not at 9 s, and a turn without playback does not use up the first answer.
INSTANTIATE_TEST_SUITE_P(
    Cases, EchoGuardTest,
    ::testing::Values(
        EchoCase{"first_answer",
                 {{S::check, 0.5, 0, false}, {S::play, 1, 20}, {S::check, 1.0, 0, true}, {S::check, 21.2, 0, true},
                  {S::check, 21.3, 0, false}}},
        EchoCase{"later_answer_after_warmup",
                 {{S::play, 1, 2}, {S::turnEnd, 3}, {S::play, 30, 5}, {S::check, 31, 0, false}}},
        EchoCase{"second_answer_in_warmup",
                 {{S::play, 1, 2}, {S::turnEnd, 3}, {S::play, 5, 5}, {S::check, 6, 0, true}}},
        EchoCase{"second_answer_after_warmup",
                 {{S::play, 1, 2}, {S::turnEnd, 3}, {S::play, 9, 5}, {S::check, 10, 0, false}}},
        EchoCase{"silent_turn_keeps_first_answer_open",
                 {{S::turnEnd, 2}, {S::play, 30, 5}, {S::check, 31, 0, true}}},
        EchoCase{"interruption_releases_after_tail",
                 {{S::play, 1, 20}, {S::interrupt, 12}, {S::check, 12.2, 0, true}, {S::check, 12.3, 0, false}}}),
    [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

// Setting the value it already has leaves the epoch alone: on, on, off, on gives 0, 0, 1, 2.
TEST(CaptureGateTest, EpochMovesOnEveryChangeAfterTheFirstEnabling) {
  NativeGeminiCaptureGate gate(t(0));
  gate.setEnabled(true);
  EXPECT_EQ(gate.snapshot(t(0)).epoch, 0);
  gate.setEnabled(true);
  EXPECT_EQ(gate.snapshot(t(0)).epoch, 0);
  gate.setEnabled(false);
  EXPECT_EQ(gate.snapshot(t(0)).epoch, 1);
  gate.setEnabled(true);
  const auto snapshot = gate.snapshot(t(0));
  EXPECT_EQ(snapshot.epoch, 2);
  EXPECT_TRUE(snapshot.accepts());

  MicrophoneStream stream;
  // The second field is the epoch the chunk was captured in. Chunks of epochs 0 and 1 are dropped
  // at epoch 2, so sound from before a mute is not sent after it.
  EXPECT_TRUE(stream.accept({core::Bytes(10, 1), 0}, snapshot).empty());
  EXPECT_TRUE(stream.accept({core::Bytes(10, 1), 1}, snapshot).empty());
  EXPECT_EQ(stream.accept({core::Bytes(10, 1), 2}, snapshot).size(), 2u);  // silence, then the chunk
}

TEST(CaptureGateTest, PlaybackThroughTheGateBlocksCapture) {
  NativeGeminiCaptureGate gate(t(0));
  gate.setEnabled(true);
  gate.notePlayback(t(1), Seconds(2));
  EXPECT_FALSE(gate.snapshot(t(2)).accepts());
  EXPECT_TRUE(gate.snapshot(t(3.4)).accepts());
  gate.setEnabled(false);
  EXPECT_FALSE(gate.snapshot(t(4)).accepts());
}

TEST(AudioRestartPolicyTest, FiveRestartsWithinTenSecondsThenNoneUntilTheOldestIsOld) {
  NativeAudioRestartPolicy restarts;
  // The window slides: at 10 s the restart of 0 s is old enough to drop out, at 10.5 s those of 1,
  // 2, 3, 4 and 10 s fill the budget again, and at 11 s the one of 1 s drops out.
  const std::pair<double, bool> steps[] = {{0, true},  {1, true},    {2, true},  {3, true}, {4, true},
                                           {5, false}, {9.99, false}, {10, true}, {10.5, false}, {11, true}, {11.5, false}};
  for (const auto& [at, allowed] : steps) EXPECT_EQ(restarts.allow(t(at)), allowed) << at;
  // A refused restart is not counted: the next one after the window is allowed.
  EXPECT_TRUE(restarts.allow(t(12.5)));
}

TEST(PeakLevelTest, TheLargestSampleOverFullScale) {
  const auto pcm = [](std::initializer_list<std::int16_t> samples) {
    core::Bytes bytes;
    for (std::int16_t sample : samples) {
      const auto raw = static_cast<std::uint16_t>(sample);
      bytes.push_back(static_cast<std::uint8_t>(raw & 0xff));
      bytes.push_back(static_cast<std::uint8_t>(raw >> 8));
    }
    return bytes;
  };
  EXPECT_EQ(peakLevel({}), 0.0);
  EXPECT_EQ(peakLevel(pcm({0, 0})), 0.0);
  EXPECT_DOUBLE_EQ(peakLevel(pcm({100, -16384, 2000})), 16384.0 / 32767.0);
  EXPECT_EQ(peakLevel(pcm({-32768})), 1.0);  // the most negative sample is full scale, not more
  EXPECT_EQ(peakLevel(pcm({32767, 5})), 1.0);
  EXPECT_EQ(peakLevel(core::Bytes{0x10}), 0.0);  // half a sample counts as none
}

TEST(MicrophoneStreamTest, PreRollKeepsTheLatestAudioAndLeadsWithSilence) {
  NativeGeminiCaptureGate gate(t(0));
  MicrophoneStream stream;
  for (std::uint8_t i = 1; i <= 10; ++i) {
    EXPECT_TRUE(stream.accept({core::Bytes(6400, i), 0}, gate.snapshot(t(0))).empty());
  }
  // Ten chunks of 6400 bytes came in; seven are 44800 bytes, and the single chunk of 48001 bytes
  // below is already too large to keep.
  EXPECT_EQ(stream.preRollBytes(), 44800u);  // the latest seven chunks
  gate.setEnabled(true);
  const auto pieces = stream.accept({core::Bytes(100, 99), 0}, gate.snapshot(t(0)));
  // One piece of silence (19200 bytes, 0.6 s at 16 kHz), the kept chunks 4 to 10, and the new
  // chunk: 1 + 7 + 1 = 9.
  ASSERT_EQ(pieces.size(), 9u);
  EXPECT_EQ(pieces[0], core::Bytes(19200, 0));
  EXPECT_EQ(pieces[1], core::Bytes(6400, 4));
  EXPECT_EQ(pieces[7], core::Bytes(6400, 10));
  EXPECT_EQ(pieces[8], core::Bytes(100, 99));
  // The pre-roll was handed over once; from now on a chunk goes through alone.
  EXPECT_EQ(stream.accept({core::Bytes(5, 7), 0}, gate.snapshot(t(0))).size(), 1u);

  MicrophoneStream large;
  EXPECT_TRUE(large.accept({core::Bytes(48001, 1), 0}, NativeGeminiCaptureGate(t(0)).snapshot(t(0))).empty());
  EXPECT_EQ(large.preRollBytes(), 0u);
}

// ---- Resampler ---------------------------------------------------------------------

struct RateCase {
  int from;
  int to;
  double frequency;
};

class ResamplerTest : public ::testing::TestWithParam<RateCase> {};

// A sine of amplitude 0.5 full scale, converted in uneven chunks, matches the
// same sine sampled at the output rate to within 1e-3 of full scale (about
// 33 steps of 16 bits, -60 dB) once the filter has filled.
TEST_P(ResamplerTest, ReproducesAReferenceSine) {
  const auto& c = GetParam();
  const double amplitude = 0.5 * 32767;
  const int seconds = 1;
  std::vector<std::int16_t> input(static_cast<std::size_t>(c.from * seconds));
  for (std::size_t i = 0; i < input.size(); ++i) {
    input[i] = static_cast<std::int16_t>(
        std::lround(amplitude * std::sin(2 * std::numbers::pi * c.frequency * static_cast<double>(i) / c.from)));
  }
  Resampler resampler(c.from, c.to);
  std::vector<std::int16_t> output;
  std::size_t at = 0;
  // Chunk sizes run 137, 960, 643 and on, always from 1 to 1013, so a converter that lost its
  // state between calls would fail.
  for (std::size_t chunk = 137; at < input.size(); chunk = chunk * 7 % 1013 + 1) {
    const std::size_t count = std::min(chunk, input.size() - at);
    auto part = resampler.process(input.data() + at, count);
    output.insert(output.end(), part.begin(), part.end());
    at += count;
  }
  auto rest = resampler.flush();
  output.insert(output.end(), rest.begin(), rest.end());
  EXPECT_NEAR(static_cast<double>(output.size()), static_cast<double>(c.to * seconds), 2.0);

  double worst = 0;
  const std::size_t margin = static_cast<std::size_t>(c.to / 50);  // 20 ms at each end
  for (std::size_t j = margin; j + margin < output.size(); ++j) {
    // Output sample j is compared with the sine at time j / to, without an offset, so the
    // converter has to make up for its filter's delay.
    const double expected = amplitude * std::sin(2 * std::numbers::pi * c.frequency * static_cast<double>(j) / c.to);
    worst = std::max(worst, std::abs(output[j] - expected) / 32768.0);
  }
  EXPECT_LT(worst, 1e-3) << c.from << " -> " << c.to;
}

INSTANTIATE_TEST_SUITE_P(Rates, ResamplerTest,
                         ::testing::Values(RateCase{48000, 16000, 1000}, RateCase{44100, 16000, 440},
                                           RateCase{24000, 48000, 1000}, RateCase{24000, 44100, 3000},
                                           RateCase{16000, 16000, 1000}, RateCase{48000, 16000, 6000}));

// A tone above the output's Nyquist frequency is filtered out, not folded
// back into the speech band.
TEST(ResamplerTest, DownConversionDoesNotAlias) {
  std::vector<std::int16_t> input(48000);
  // Half the output rate is 8 kHz; without a filter, 12 kHz would show up at 16 - 12 = 4 kHz.
  for (std::size_t i = 0; i < input.size(); ++i) {
    input[i] = static_cast<std::int16_t>(std::lround(16000 * std::sin(2 * std::numbers::pi * 12000 * i / 48000.0)));
  }
  Resampler resampler(48000, 16000);
  const auto output = resampler.process(input.data(), input.size());
  double peak = 0;
  for (std::size_t j = 400; j + 400 < output.size(); ++j) peak = std::max(peak, std::abs(static_cast<double>(output[j])));
  EXPECT_LT(peak, 16000 * 0.01);  // below -40 dB
}

}  // namespace
}  // namespace corvane::voice
