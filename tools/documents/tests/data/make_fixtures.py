#!/usr/bin/python3
# Regenerates the writer-made fixtures of this folder (see README.md). Needs
# python3-docx, python3-openpyxl, python3-pil, pandoc, img2pdf, poppler-utils
# and LibreOffice (writer, calc, impress) from Debian.
import datetime
import os
import shutil
import subprocess
import tempfile

import docx
import openpyxl
from docx.shared import Inches
from PIL import Image, ImageDraw, ImageFont

here = os.path.dirname(os.path.abspath(__file__))
work = tempfile.mkdtemp(prefix="corvane-fixtures-")


def run(*args):
    subprocess.run(args, check=True, cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def soffice(fmt, src):
    profile = "file://" + os.path.join(work, "profile")
    run("soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", fmt, "--outdir", work, src)


def font(size):
    return ImageFont.truetype("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", size)


# A picture holding text, for recognition.
img = Image.new("RGB", (900, 260), "white")
d = ImageDraw.Draw(img)
d.text((30, 40), "Factuur 2024-117", fill="black", font=font(56))
d.text((30, 140), "Totaal te betalen: 482,50 euro", fill="black", font=font(44))
img.save(os.path.join(work, "tekst.png"))
shutil.copy(os.path.join(work, "tekst.png"), os.path.join(here, "tekst.png"))

# Word, by python-docx.
doc = docx.Document()
doc.add_heading("Jaarverslag", level=1)
doc.add_paragraph("Dit is de inleiding van het verslag.")
doc.add_heading("Resultaten", level=2)
doc.add_paragraph("Eerste punt", style="List Bullet")
doc.add_paragraph("Tweede punt", style="List Bullet")
doc.add_paragraph("Stap een", style="List Number")
doc.add_paragraph("Stap twee", style="List Number")
table = doc.add_table(rows=3, cols=2)
for r, (a, b) in enumerate([("Naam", "Bedrag"), ("Huur", "1200"), ("Energie", "310")]):
    table.cell(r, 0).text = a
    table.cell(r, 1).text = b
doc.add_picture(os.path.join(work, "tekst.png"), width=Inches(4))
doc.inline_shapes[0]._inline.docPr.set("descr", "Factuur met totaalbedrag")
doc.add_paragraph("Slotwoord.")
doc.save(os.path.join(here, "verslag.docx"))

# Workbook, by openpyxl: shared strings, a date, booleans, an empty header.
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Uitgaven"
ws.append(["Datum", "Post", "Bedrag", None, "Betaald"])
ws.append([datetime.date(2024, 3, 15), "Huur", 1200, None, True])
ws.append([datetime.date(2024, 4, 1), "Energie", 310.25, None, False])
ws.append([datetime.datetime(2024, 4, 2, 13, 30), "Water \"koud\"", 42, None, True])
ws2 = wb.create_sheet("Notities")
ws2["B2"] = "Alleen een cel"
wb.save(os.path.join(here, "uitgaven.xlsx"))

# A presentation, an RTF and an OpenDocument text by pandoc.
with open(os.path.join(work, "dia.md"), "w") as f:
    f.write("# Plan\n\nOnze aanpak voor dit jaar.\n\n1. Meten\n2. Verbeteren\n\n# Cijfers\n\n"
            "| Kwartaal | Omzet |\n|---|---|\n| Q1 | 10 |\n| Q2 | 12 |\n\n::: notes\nNiet vergeten te bedanken.\n:::\n")
run("pandoc", "dia.md", "-o", os.path.join(here, "plan.pptx"))
with open(os.path.join(work, "brief.md"), "w") as f:
    f.write("# Brief\n\nBeste Jan,\n\nHierbij de offerte van **1.250 euro**. Café open.\n\n- eerste\n- tweede\n")
run("pandoc", "-s", "brief.md", "-o", os.path.join(here, "brief.rtf"))
run("pandoc", "brief.md", "-o", os.path.join(here, "brief.odt"))

# LibreOffice: spreadsheet and presentation in OpenDocument, legacy binaries.
shutil.copy(os.path.join(here, "uitgaven.xlsx"), work)
soffice("ods", "uitgaven.xlsx")
shutil.copy(os.path.join(work, "uitgaven.ods"), here)
soffice("xls", "uitgaven.xlsx")
shutil.copy(os.path.join(work, "uitgaven.xls"), here)
shutil.copy(os.path.join(here, "plan.pptx"), work)
soffice("odp", "plan.pptx")
shutil.copy(os.path.join(work, "plan.odp"), here)
shutil.copy(os.path.join(here, "verslag.docx"), work)
soffice("doc", "verslag.docx")
shutil.copy(os.path.join(work, "verslag.doc"), here)

# PDFs: text (LibreOffice from the Word file), scanned (img2pdf of a page
# rendered by pdftoppm) and mixed (a short caption beside a picture).
soffice("pdf", "verslag.docx")
shutil.copy(os.path.join(work, "verslag.pdf"), os.path.join(here, "tekst.pdf"))
with open(os.path.join(work, "lang.md"), "w") as f:
    f.write("# Offerte\n\n" + ("De werkzaamheden omvatten het schilderen van de gevel, het vervangen van de "
            "dakgoot en het herstellen van het voegwerk aan de achterzijde van de woning. ") * 3 + "\n")
run("pandoc", "lang.md", "-o", "lang.odt")
soffice("pdf", "lang.odt")
shutil.copy(os.path.join(work, "lang.pdf"), os.path.join(here, "offerte.pdf"))
run("pdftoppm", "-r", "150", "-png", "-singlefile", "lang.pdf", "pagina")
run("img2pdf", "pagina.png", "-o", os.path.join(here, "scan.pdf"))
mixed = docx.Document()
mixed.add_paragraph("Bijlage A: de meterstand van de woning op de dag van oplevering.")
mixed.add_picture(os.path.join(work, "tekst.png"), width=Inches(5))
mixed.save(os.path.join(work, "gemengd.docx"))
soffice("pdf", "gemengd.docx")
shutil.copy(os.path.join(work, "gemengd.pdf"), here)
# A PDF that opens only with its password ("geheim").
with open(os.path.join(work, "geheim.txt"), "w") as f:
    f.write("Geheime offerte\n\nDeze tekst staat achter een wachtwoord.\n")
soffice('pdf:writer_pdf_Export:{"EncryptFile":{"type":"boolean","value":"true"},'
        '"DocumentOpenPassword":{"type":"string","value":"geheim"}}', "geheim.txt")
shutil.copy(os.path.join(work, "geheim.pdf"), os.path.join(here, "beveiligd.pdf"))

shutil.rmtree(work)

# A phone-style photo: the picture stored turned a quarter, with the EXIF
# orientation 6 saying it must be turned clockwise to be shown upright.
turned = Image.open(os.path.join(here, "tekst.png")).convert("RGB").rotate(90, expand=True)
exif = Image.Exif()
exif[0x0112] = 6
turned.save(os.path.join(here, "gedraaid.jpg"), quality=90, exif=exif)
