#pragma once

namespace corvane::rendering::fixture {

// A formula as MathJax draws it: a filled box of 6.179 by 2.072 ex.
inline const char* const kSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="6.179ex" height="2.072ex" viewBox="0 -833.9 2731 915.9">)"
    R"(<g stroke="currentColor" fill="currentColor"><rect x="0" y="-800" width="2731" height="900"/></g></svg>)";

}  // namespace corvane::rendering::fixture
