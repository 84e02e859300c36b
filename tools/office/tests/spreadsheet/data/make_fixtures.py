# Makes the workbook fixtures of the spreadsheet tests (run with
# /usr/bin/python3 from this folder; needs python3-openpyxl).
#
# editable.xlsx: written by openpyxl (shared strings, styles, a column
# width), then re-zipped with two additions openpyxl does not write: a
# cached value 99 on the formula Blad1!D1 that no evaluator can compute
# (an unknown function), and a calculation chain with its relationship and
# content type.
import io
import zipfile
import openpyxl
from openpyxl.styles import Font

wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Blad1"
ws.append(["Naam", "Aantal", "Prijs"])
ws.append(["appel", 3, 0.5])
ws.append(["peer", 4, 0.75])
ws["D1"] = "=FOO(A1)"
ws["D2"] = "=B2*C2"
ws["A1"].font = Font(bold=True)
ws.column_dimensions["A"].width = 12
ws.column_dimensions["B"].width = 10
ws2 = wb.create_sheet("Blad2")
ws2["A1"] = "=SUM(Blad1!B2:B3)"
ws2["B1"] = "tweede"
buf = io.BytesIO()
wb.save(buf)

src = zipfile.ZipFile(io.BytesIO(buf.getvalue()))
out = zipfile.ZipFile("editable.xlsx", "w", zipfile.ZIP_DEFLATED)
for item in src.infolist():
    data = src.read(item.filename)
    if item.filename == "xl/worksheets/sheet1.xml":
        data = data.replace(b"<f>FOO(A1)</f><v></v>", b"<f>FOO(A1)</f><v>99</v>")
        data = data.replace(b"<f>FOO(A1)</f><v/>", b"<f>FOO(A1)</f><v>99</v>")
        assert b"<v>99</v>" in data, data
    if item.filename == "xl/_rels/workbook.xml.rels":
        data = data.replace(
            b"</Relationships>",
            b'<Relationship Id="rId99" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
            b'relationships/calcChain" Target="calcChain.xml"/></Relationships>')
    if item.filename == "[Content_Types].xml":
        data = data.replace(
            b"</Types>",
            b'<Override PartName="/xl/calcChain.xml" ContentType="application/'
            b'vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/></Types>')
    out.writestr(item, data)
out.writestr("xl/calcChain.xml",
             '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
             '<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
             '<c r="D2" i="1"/></calcChain>')
out.close()

# reading.xlsx: a title row above the headers, dates in a date format, a
# formula without a cached value (openpyxl writes none), a blank header, a
# second sheet. reading.ods is LibreOffice's conversion of it:
#   soffice --headless -env:UserInstallation=file:///tmp/lo-fixtures \
#     --convert-to ods reading.xlsx
# (LibreOffice computes the formula and stores dates as date values), and
# reading_lo.xlsx is LibreOffice's conversion of reading.ods back to xlsx
# (shared strings, cached formula results):
#   soffice --headless ... --convert-to xlsx --outdir /tmp/out reading.ods
# reading.csv is written by hand: a byte order mark, CR LF line ends,
# semicolons, a quoted field with the delimiter, a line break and doubled
# quotes, a blank line and an empty quoted field.
import datetime
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Overzicht"
ws["A1"] = "Verkoop 2024"
ws.append(["Datum", "Product", "Aantal", "Prijs", None, "Totaal"])
ws.append([datetime.date(2024, 3, 15), "appel", 3, 0.5, "x", "=C3*D3"])
ws.append([datetime.date(1900, 3, 1), "peer", 4, 0.75, None, "=C4*D4"])
ws.append([])
ws.append([datetime.date(2023, 1, 2), "kiwi", "1.234", "12,5%", None, "=FOO(1)"])
ws2 = wb.create_sheet("Blad2")
ws2["B2"] = "alleen"
wb.save("reading.xlsx")
