/*
 * Turns chunks of input samples into output samples at another rate. Calls to process append to a
 * shared buffer, and emitReady computes outputs while their filter reach is filled, then drops
 * input that is no longer needed. The position keeps its fraction between calls, so chunk borders
 * leave no seam. A final flush yields the tail.
 */
#include "voice/protocol/resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace corvane::voice {

// From 48000 to 24000 the step is 2, the cutoff 0.95 * 0.5 = 0.475 and the half length ceil(32 /
// 0.475) = 68. A lower cutoff needs a longer filter for the same number of zero crossings.
Resampler::Resampler(int inputRate, int outputRate)
    : inputRate_(std::max(1, inputRate)),
      outputRate_(std::max(1, outputRate)),
      step_(static_cast<double>(inputRate_) / outputRate_),
      cutoff_(0.95 * std::min(1.0, static_cast<double>(outputRate_) / inputRate_)),
      halfTaps_(static_cast<int>(std::ceil(32.0 / cutoff_))),
      // Leading silence of half a filter, so the first output is the first input.
      buffer_(static_cast<std::size_t>(halfTaps_), 0.0f),
      position_(halfTaps_) {}

double Resampler::sample(double position) const {
  const auto center = static_cast<long>(std::floor(position));
  double sum = 0;
  for (long i = center - halfTaps_ + 1; i <= center + halfTaps_; ++i) {
    if (i < 0 || i >= static_cast<long>(buffer_.size())) continue;
    const double x = position - static_cast<double>(i);
    const double arg = std::numbers::pi * cutoff_ * x;
    // At x = 0 the quotient would be 0 / 0; its limit is 1.
    const double sinc = std::abs(x) < 1e-12 ? 1.0 : std::sin(arg) / arg;
    const double w = (x + halfTaps_) / (2.0 * halfTaps_);
    const double window = 0.42 - 0.5 * std::cos(2 * std::numbers::pi * w) + 0.08 * std::cos(4 * std::numbers::pi * w);
    sum += buffer_[static_cast<std::size_t>(i)] * cutoff_ * sinc * window;
  }
  return sum;
}

void Resampler::emitReady(std::vector<std::int16_t>& out, bool draining) {
  const double limit = static_cast<double>(buffer_.size()) - (draining ? 0.0 : halfTaps_);
  while (position_ < limit) {
    const double value = std::clamp(sample(position_), -32768.0, 32767.0);
    out.push_back(static_cast<std::int16_t>(std::lround(value)));
    position_ += step_;
  }
  // Keep what the next outputs still reach.
  const long keepFrom = static_cast<long>(std::floor(position_)) - halfTaps_;
  if (keepFrom > 0) {
    const auto drop = std::min(static_cast<std::size_t>(keepFrom), buffer_.size());
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(drop));
    // The position moves back by exactly the samples erased, so it still points at the same input.
    position_ -= static_cast<double>(drop);
  }
}

std::vector<std::int16_t> Resampler::process(const std::int16_t* samples, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) buffer_.push_back(static_cast<float>(samples[i]));
  std::vector<std::int16_t> out;
  emitReady(out, false);
  return out;
}

std::vector<std::int16_t> Resampler::flush() {
  std::vector<std::int16_t> out;
  // Half a filter of silence lets outputs up to the last real sample be computed; the same number
  // of samples is cut off again below.
  buffer_.insert(buffer_.end(), static_cast<std::size_t>(halfTaps_), 0.0f);
  emitReady(out, false);
  const std::size_t size = buffer_.size() - static_cast<std::size_t>(halfTaps_);
  buffer_.resize(size);
  return out;
}

}  // namespace corvane::voice
