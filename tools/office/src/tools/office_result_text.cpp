#include "corvane/office/tools/office_result_text.h"

namespace corvane::office {

std::string OfficeResultText::resultNote(OfficeFileFormat format) {
  switch (format) {
    case OfficeFileFormat::xlsx:
      return "Formuleresultaten zijn ingevuld waar mogelijk; Excel rekent alle formules opnieuw "
             "bij het openen.";
    case OfficeFileFormat::docx:
    case OfficeFileFormat::pptx:
    case OfficeFileFormat::pdf:
      // A new PDF is composed by our own writer and has not been looked at
      // either, so it gets the same advice as the other page formats.
      break;
  }
  return "De visuele pagina-/dia-opmaak is nog niet bekeken; doe dat met render_local_document.";
}

std::string OfficeResultText::created(std::string_view path, std::size_t bytes,
                                      std::string_view note, OfficeFileFormat format) {
  return "Opgeslagen in de lokale werkmap: " + std::string(path) + " (" + std::to_string(bytes) +
         " bytes). " + std::string(note) + " " + resultNote(format);
}

std::string OfficeResultText::replaced(std::string_view path, std::size_t bytes,
                                       std::string_view note, OfficeFileFormat format) {
  return "Bijgewerkt: " + std::string(path) + " (" + std::to_string(bytes) +
         " bytes); de vorige versie staat in de prullenbak. " + std::string(note) + " " +
         resultNote(format);
}

}  // namespace corvane::office
