/*
 * Places chips in rows that wrap at the right edge. The height is measured by running the same
 * placement, so both follow one row rule.
 */
#include "chatscreen/flow_layout.h"

#include <algorithm>

namespace corvane::chatscreen {

std::vector<FlowPoint> placeFlow(const FlowBounds& bounds, const std::vector<FlowSize>& items, double spacing) {
  std::vector<FlowPoint> placed;
  placed.reserve(items.size());
  const double minX = bounds.x;
  const double maxX = bounds.x + bounds.width;
  double x = minX;
  double y = bounds.y;
  double rowHeight = 0;
  for (const FlowSize& item : items) {
    // With width 100 and spacing 10, items of 40 and 50 share a row, since 50 + 50 just reaches
    // the edge; a third item starts a new one.
    if (x > minX && x + item.width > maxX) {
      x = minX;
      y += rowHeight + spacing;
      rowHeight = 0;
    }
    placed.push_back({x, y});
    x += item.width + spacing;
    rowHeight = std::max(rowHeight, item.height);
  }
  return placed;
}

double flowHeight(double width, const std::vector<FlowSize>& items, double spacing) {
  if (items.empty()) return 0;
  const auto placed = placeFlow({0, 0, width, 0}, items, spacing);
  double bottom = 0;
  // The tallest item need not be the last, so every bottom edge is compared.
  for (std::size_t i = 0; i < items.size(); ++i) bottom = std::max(bottom, placed[i].y + items[i].height);
  return bottom;
}

}  // namespace corvane::chatscreen
