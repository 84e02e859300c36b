// Arbitrary bytes as a workbook handed to the office suite. Preparing it
// (a page setup for every worksheet without one) never fails: any input
// comes back as a workbook or unchanged, and preparing the result again
// must still not fail.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "corvane/office/renderers/office_process.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace OfficeProcess = corvane::office::OfficeProcess;
  const std::string_view workbook(reinterpret_cast<const char*>(data), size);
  const std::string prepared = OfficeProcess::prepareWorkbookForPDF(workbook);
  (void)OfficeProcess::prepareWorkbookForPDF(prepared);
  return 0;
}
