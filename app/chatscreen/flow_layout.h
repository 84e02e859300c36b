#pragma once

#include <vector>

namespace corvane::chatscreen {

struct FlowSize {
  double width = 0;
  double height = 0;
};

struct FlowPoint {
  double x = 0;
  double y = 0;
  friend bool operator==(const FlowPoint&, const FlowPoint&) = default;
};

struct FlowBounds {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

// The placement pass of the chip rows: each item's top-leading corner, in
// order. Items go left to right; an item that would end past the right edge
// starts a new row, unless it is the first of its row (then it overflows).
std::vector<FlowPoint> placeFlow(const FlowBounds& bounds, const std::vector<FlowSize>& items, double spacing);

// The height the rows need at `width` (the same row rule).
double flowHeight(double width, const std::vector<FlowSize>& items, double spacing);

}  // namespace corvane::chatscreen
