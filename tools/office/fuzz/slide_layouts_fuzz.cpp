// Arbitrary bytes as a presentation whose layouts are listed for the model.
// Listing never throws: a package that cannot be read or has no layouts
// gives nothing, anything else a catalogue in its fixed form.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "corvane/office/renderers/slide_renderer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view presentation(reinterpret_cast<const char*>(data), size);
  const auto catalogue = corvane::office::layoutCatalogue(presentation);
  if (catalogue && !catalogue->starts_with("Lay-outs (python-pptx prs.slide_layouts[index]): 0: ")) {
    std::fprintf(stderr, "slide_layouts_fuzz: catalogue in an unexpected form: %.200s\n", catalogue->c_str());
    std::abort();
  }
  return 0;
}
