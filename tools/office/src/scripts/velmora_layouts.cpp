// The Python helper module every office script can import. It is written
// into the run's temporary folder, which is on the script's module path.

namespace corvane::office {

// Carries the Python source of the toc helper as one raw string constant, so the module text is
// compiled into the program. A const pointer at namespace scope has internal linkage by default;
// this extern declaration ahead of the definition makes it visible to other translation units.
extern const char* const kVelmoraLayoutsModule;

const char* const kVelmoraLayoutsModule = R"py("""Helpers for office scripts.

toc(doc, heading="Inhoudsopgave", levels="1-3")
    Adds the heading and a real Word table-of-contents field after it. Word
    fills the field in when the document is opened (the document asks Word to
    update its fields); page numbers typed by hand would go stale.
"""

from docx.oxml import OxmlElement
from docx.oxml.ns import qn


def _field_char(kind):
    element = OxmlElement("w:fldChar")
    element.set(qn("w:fldCharType"), kind)
    if kind == "begin":
        element.set(qn("w:dirty"), "true")
    return element


def toc(doc, heading="Inhoudsopgave", levels="1-3"):
    """Adds `heading` and a table-of-contents field for heading levels `levels`."""
    if heading:
        doc.add_heading(heading, level=1)
    paragraph = doc.add_paragraph()
    run = paragraph.add_run()
    instruction = OxmlElement("w:instrText")
    instruction.set(qn("xml:space"), "preserve")
    instruction.text = 'TOC \\o "%s" \\h \\z \\u' % levels
    placeholder = OxmlElement("w:t")
    placeholder.text = "Werk dit veld bij om de inhoudsopgave te vullen."
    for element in (_field_char("begin"), instruction, _field_char("separate"), placeholder, _field_char("end")):
        run._r.append(element)
    settings = doc.settings.element
    update = settings.find(qn("w:updateFields"))
    if update is None:
        update = OxmlElement("w:updateFields")
        settings.append(update)
    update.set(qn("w:val"), "true")
    return paragraph
)py";

}  // namespace corvane::office
