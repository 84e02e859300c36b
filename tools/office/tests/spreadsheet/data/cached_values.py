# Prints the cached value of every non-empty cell of a workbook as opened by
# openpyxl, one "Sheet!A1<TAB>kind<TAB>value" line each, sorted. Formula
# cells report their cached result (data_only=True).
import sys
import openpyxl

wb = openpyxl.load_workbook(sys.argv[1], data_only=True)
out = []
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for c in row:
            v = c.value
            if v is None:
                continue
            kind = type(v).__name__
            out.append(f"{ws.title}!{c.coordinate}\t{kind}\t{v!r}")
print("\n".join(sorted(out)))
