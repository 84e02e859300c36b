#!/bin/bash
# Peak memory of reading a 20,000-row workbook (12 columns, shared strings,
# about 2.9 MB) as a whole process: corvane-extract beside openpyxl's
# read-only reader (python3-openpyxl) walking every row. Goal: at most 2x.
#   tools/documents/bench/xlsx_memory.sh build/main/tools/documents/corvane-extract
set -euo pipefail
extract=${1:?usage: xlsx_memory.sh <path to corvane-extract>}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$work/bench.xlsx" <<'PY'
import random, sys, zipfile
random.seed(1)
rows, cols = 20000, 12
words = ["begroting", "planning", "afspraak", "leerling", "docent", "school", "rooster", "cijfer", "toets", "project"]
strings, index = [], {}
def shared(text):
    if text not in index:
        index[text] = len(strings)
        strings.append(text)
    return index[text]
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
parts = ['<worksheet %s><dimension ref="A1:L%d"/><sheetData>' % (ns, rows)]
for r in range(1, rows + 1):
    cells = []
    for c in range(cols):
        ref = chr(65 + c) + str(r)
        if c % 3 == 0:
            cells.append('<c r="%s" t="s"><v>%d</v></c>' % (ref, shared("%s %d" % (random.choice(words), random.randint(0, 5000)))))
        else:
            cells.append('<c r="%s"><v>%r</v></c>' % (ref, random.random() * 1000))
    parts.append('<row r="%d">%s</row>' % (r, "".join(cells)))
parts.append("</sheetData></worksheet>")
sst = '<sst %s count="%d" uniqueCount="%d">' % (ns, len(strings), len(strings)) + "".join("<si><t>%s</t></si>" % t for t in strings) + "</sst>"
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
    z.writestr("_rels/.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % rel)
    z.writestr("xl/workbook.xml", '<workbook %s xmlns:r="%s"><sheets><sheet name="Blad1" sheetId="1" r:id="rId1"/></sheets></workbook>' % (ns, rel))
    z.writestr("xl/_rels/workbook.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="%s/sharedStrings" Target="sharedStrings.xml"/></Relationships>' % (rel, rel))
    z.writestr("xl/worksheets/sheet1.xml", "".join(parts))
    z.writestr("xl/sharedStrings.xml", sst)
PY
cat > "$work/peer.py" <<'PY'
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1], read_only=True, data_only=True)
print(sum(1 for sheet in book.worksheets for _ in sheet.iter_rows(values_only=True)))
PY
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }
best() { local low=""; for _ in 1 2 3; do local k; k=$(peak "$@"); if [ -z "$low" ] || [ "$k" -lt "$low" ]; then low=$k; fi; done; echo "$low"; }
ours=$(best "$extract" "$work/bench.xlsx")
peer=$(best /usr/bin/python3 "$work/peer.py" "$work/bench.xlsx")
awk -v o="$ours" -v p="$peer" 'BEGIN { printf "XLSX extraction peak memory: ours %.1f MB  openpyxl (read-only) %.1f MB  ratio %.2fx (goal: at most 2x)\n", o/1024, p/1024, o/p }'
