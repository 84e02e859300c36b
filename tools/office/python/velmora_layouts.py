"""Layout helpers for office scripts.

Word (python-docx):
  toc(doc, heading="Inhoudsopgave", levels="1-3")
      Adds a heading and a real table-of-contents field at the end of the
      document. Word fills in the entries and page numbers when the file
      is opened (the document asks it to update its fields); never type a
      table of contents with page numbers by hand.
  page_numbers(doc, prefix="Pagina ")
      Puts a centred page-number field in the footer of every section.
  page_break(doc)
      Starts a new page.

Excel (openpyxl):
  autofit_columns(sheet, minimum=8, maximum=60)
      Sets each column's width to fit its longest cell text.
"""

__all__ = ["toc", "page_numbers", "page_break", "autofit_columns"]


def _field(paragraph, instruction, placeholder):
    from docx.oxml import OxmlElement
    from docx.oxml.ns import qn

    def char(kind):
        run = paragraph.add_run()
        element = OxmlElement("w:fldChar")
        element.set(qn("w:fldCharType"), kind)
        if kind == "begin":
            element.set(qn("w:dirty"), "true")
        run._r.append(element)
        return run

    char("begin")
    run = paragraph.add_run()
    text = OxmlElement("w:instrText")
    text.set(qn("xml:space"), "preserve")
    text.text = " " + instruction + " "
    run._r.append(text)
    char("separate")
    paragraph.add_run(placeholder)
    char("end")


def _update_fields_on_open(doc):
    from docx.oxml import OxmlElement
    from docx.oxml.ns import qn

    settings = doc.settings.element
    existing = settings.find(qn("w:updateFields"))
    if existing is None:
        existing = OxmlElement("w:updateFields")
        settings.append(existing)
    existing.set(qn("w:val"), "true")


def toc(doc, heading="Inhoudsopgave", levels="1-3"):
    """Adds `heading` and a table-of-contents field over the heading levels."""
    if heading:
        doc.add_heading(heading, level=1)
    paragraph = doc.add_paragraph()
    _field(paragraph, 'TOC \\o "%s" \\h \\z \\u' % levels,
           "Klik met de rechtermuisknop en kies 'Veld bijwerken' om de inhoudsopgave te vullen.")
    _update_fields_on_open(doc)
    return paragraph


def page_numbers(doc, prefix="Pagina "):
    """A centred PAGE field in the footer of every section."""
    from docx.enum.text import WD_ALIGN_PARAGRAPH

    for section in doc.sections:
        footer = section.footer
        paragraph = footer.paragraphs[0] if footer.paragraphs else footer.add_paragraph()
        paragraph.alignment = WD_ALIGN_PARAGRAPH.CENTER
        if prefix:
            paragraph.add_run(prefix)
        _field(paragraph, "PAGE", "1")


def page_break(doc):
    """Starts a new page."""
    from docx.enum.text import WD_BREAK

    doc.add_paragraph().add_run().add_break(WD_BREAK.PAGE)


def autofit_columns(sheet, minimum=8, maximum=60):
    """Fits each column of an openpyxl sheet to its longest cell text."""
    from openpyxl.utils import get_column_letter

    widths = {}
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is None:
                continue
            longest = max(len(line) for line in str(cell.value).splitlines() or [""])
            widths[cell.column] = max(widths.get(cell.column, 0), longest)
    for column, width in widths.items():
        sheet.column_dimensions[get_column_letter(column)].width = max(minimum, min(maximum, width + 2))
