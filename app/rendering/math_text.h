#pragma once

#include <string>
#include <string_view>

#include "chatmodel/math_segment.h"

namespace corvane::rendering {

// A formula as readable plain text ("\frac{a}{b}" reads "a/b"); plain text
// comes back unchanged. For read-aloud and the quiz texts.
std::string readableText(const chatmodel::MathSegment& segment);

// The text with every formula replaced by its readable text, delimiters
// dropped; everything else, Markdown included, stays as it is.
std::string plainText(std::string_view text);

}  // namespace corvane::rendering
