#pragma once

#include <cairo.h>

#include "corvane/office/writers/chart_data.h"

namespace corvane::office::renderers {

// The chart as bars (or a line for line charts) under its title, scaled to
// the largest value: enough for a reader to see what the chart shows.
void drawChart(cairo_t* cr, const ChartData& chart, double x, double y, double width, double height);

}  // namespace corvane::office::renderers
