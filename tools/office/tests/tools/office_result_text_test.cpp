/*
 * Checks the exact Dutch sentences that report a saved or replaced file. The note for a format
 * says what is still to be checked, and the messages for new and replaced files end with that same
 * note after the path, the size in bytes and the caller's own summary. A change of wording
 * therefore shows up in both tests.
 */
#include "corvane/office/tools/office_result_text.h"

#include <gtest/gtest.h>

namespace corvane::office {
namespace {

// A std::string and not a bare literal, so that the expected messages below can be joined to it
// with +.
const std::string visualCheck =
    "De visuele pagina-/dia-opmaak is nog niet bekeken; doe dat met render_local_document.";

struct NoteCase {
  OfficeFileFormat format;
  std::string note;
};

class ResultNoteTest : public ::testing::TestWithParam<NoteCase> {};

TEST_P(ResultNoteTest, NamesWhatIsLeftToCheck) {
  EXPECT_EQ(OfficeResultText::resultNote(GetParam().format), GetParam().note);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ResultNoteTest,
    ::testing::Values(NoteCase{OfficeFileFormat::docx, visualCheck},
                      NoteCase{OfficeFileFormat::pptx, visualCheck},
                      NoteCase{OfficeFileFormat::pdf, visualCheck},
                      NoteCase{OfficeFileFormat::xlsx,
                               "Formuleresultaten zijn ingevuld waar mogelijk; Excel rekent alle "
                               "formules opnieuw bij het openen."}));

// The summary is passed in with its own full stop; the messages add just the spaces around it.
TEST(OfficeResultText, NewAndReplacedFilesSayWhereAndHowMuch) {
  EXPECT_EQ(OfficeResultText::created("/rapport.pdf", 1234, "Structuur in orde.",
                                      OfficeFileFormat::pdf),
            "Opgeslagen in de lokale werkmap: /rapport.pdf (1234 bytes). Structuur in orde. " +
                visualCheck);
  EXPECT_EQ(OfficeResultText::replaced("/a.docx", 7, "Ok.", OfficeFileFormat::docx),
            "Bijgewerkt: /a.docx (7 bytes); de vorige versie staat in de prullenbak. Ok. " +
                visualCheck);
}

}  // namespace
}  // namespace corvane::office
