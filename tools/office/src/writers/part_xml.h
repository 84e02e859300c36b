#pragma once

// Pieces of XML the document and presentation writers share.

#include <algorithm>
#include <cstdint>
#include <string>

#include "corvane/office/writers/pptx_writer.h"

namespace corvane::office::detail {

// A whole number as an attribute's text.
inline std::string n(std::int64_t v) { return std::to_string(v); }

// A shape's position and size (inches) as DrawingML's transform.
inline std::string xfrm(double x, double y, double w, double h) {
  return "<a:xfrm><a:off x=\"" + n(emu(x)) + "\" y=\"" + n(emu(y)) + "\"/><a:ext cx=\"" + n(emu(std::max(w, 0.0))) +
         "\" cy=\"" + n(emu(std::max(h, 0.0))) + "\"/></a:xfrm>";
}

}  // namespace corvane::office::detail
