#pragma once

#include <cstdint>
#include <vector>

namespace corvane::voice {

// Converts mono 16-bit audio from one sample rate to another in a stream of
// chunks: a windowed-sinc interpolator (Blackman window, 32 zero crossings
// each side) whose low-pass sits just below the lower of the two Nyquist
// frequencies, so a down-conversion does not alias. Used where a device
// refuses the rate the conversation runs at. The output lags the input by
// the filter's half length; flush() gives the rest at the end.
class Resampler {
 public:
  Resampler(int inputRate, int outputRate);

  std::vector<std::int16_t> process(const std::int16_t* samples, std::size_t count);
  std::vector<std::int16_t> flush();

  int inputRate() const { return inputRate_; }
  int outputRate() const { return outputRate_; }

 private:
  void emitReady(std::vector<std::int16_t>& out, bool draining);
  double sample(double position) const;

  int inputRate_;
  int outputRate_;
  double step_;    // input samples per output sample
  double cutoff_;  // relative to the input rate's Nyquist frequency
  int halfTaps_;
  std::vector<float> buffer_;  // input samples from buffer index 0
  double position_;            // next output's position in buffer_
};

}  // namespace corvane::voice
