#pragma once

namespace corvane::app {

// The operations behind one busy flag of a model (its saving, loading or
// busy): the flag is on from the first one's start to the last one's end,
// also when they overlap, so the first to end does not say the others are
// done. GUI thread only.
class InFlight {
 public:
  // Counts an operation in; true when the flag went on with it.
  bool begin() noexcept { return count_++ == 0; }
  // Counts an operation out; true when the flag went off with it. An end
  // without a begin changes nothing.
  bool end() noexcept { return count_ > 0 && --count_ == 0; }
  bool active() const noexcept { return count_ > 0; }

 private:
  int count_ = 0;
};

}  // namespace corvane::app
