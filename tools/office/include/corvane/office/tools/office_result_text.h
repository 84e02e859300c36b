#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::office {

// The kind of an office file the tools write.
enum class OfficeFileFormat { docx, pptx, pdf, xlsx };

// The Dutch texts an office tool returns after saving a file.
class OfficeResultText {
 public:
  // The closing note: what the model should still check about the file.
  static std::string resultNote(OfficeFileFormat format);
  // "Opgeslagen in de lokale werkmap: <path> (<n> bytes). <note> <closing note>"
  static std::string created(std::string_view path, std::size_t bytes, std::string_view note,
                             OfficeFileFormat format);
  // "Bijgewerkt: <path> (<n> bytes); de vorige versie staat in de prullenbak. ..."
  static std::string replaced(std::string_view path, std::size_t bytes, std::string_view note,
                              OfficeFileFormat format);
};

}  // namespace corvane::office
