# Opens a workbook in a private headless LibreOffice (its own profile folder,
# removed afterwards), recalculates every formula with calculateAll() and
# prints each formula cell of the first sheet as "A1<TAB>kind<TAB>value",
# kind one of number, string, error (the value then is LibreOffice's error
# number). The time calculateAll() took goes to stderr as
# "calculateAll<TAB>seconds". With --time-only nothing else is printed.
import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.connection import NoConnectException


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def main(path, time_only=False):
    profile = tempfile.mkdtemp(prefix="lo-profile-")
    pipe = "corvane" + str(os.getpid())
    office = subprocess.Popen(
        ["soffice", "--headless", "--invisible", "--norestore", "--nologo", "--nodefault",
         "-env:UserInstallation=" + uno.systemPathToFileUrl(profile),
         "--accept=pipe,name=" + pipe + ";urp;"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        ctx = None
        for _ in range(600):
            try:
                ctx = resolver.resolve("uno:pipe,name=" + pipe + ";urp;StarOffice.ComponentContext")
                break
            except NoConnectException:
                if office.poll() is not None:
                    raise SystemExit("LibreOffice ended before it accepted a connection")
                time.sleep(0.1)
        if ctx is None:
            raise SystemExit("LibreOffice did not accept a connection")
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(os.path.abspath(path)), "_blank", 0,
                                           (prop("Hidden", True),))
        started = time.monotonic()
        doc.calculateAll()
        elapsed = time.monotonic() - started
        if time_only:
            print(f"{elapsed:.6f}")
            doc.close(True)
            desktop.terminate()
            return
        sheet = doc.Sheets.getByIndex(0)
        cursor = sheet.createCursor()
        cursor.gotoEndOfUsedArea(False)
        last_row = cursor.RangeAddress.EndRow
        last_col = cursor.RangeAddress.EndColumn
        from com.sun.star.table.CellContentType import FORMULA
        lines = []
        for r in range(last_row + 1):
            for c in range(last_col + 1):
                cell = sheet.getCellByPosition(c, r)
                if cell.Type != FORMULA:
                    continue
                name = cell.AbsoluteName.split(".")[-1].replace("$", "")
                if cell.getError() != 0:
                    lines.append(f"{name}\terror\t{cell.getError()}")
                elif cell.FormulaResultType2 == 2:
                    lines.append(f"{name}\tstring\t{cell.getString()}")
                else:
                    lines.append(f"{name}\tnumber\t{cell.getValue()!r}")
        print("\n".join(lines))
        print(f"calculateAll\t{elapsed:.6f}", file=sys.stderr)
        doc.close(True)
        try:
            desktop.terminate()
        except Exception:
            pass
    finally:
        try:
            office.wait(timeout=20)
        except subprocess.TimeoutExpired:
            office.kill()
            office.wait()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    args = [a for a in sys.argv[1:] if a != "--time-only"]
    main(args[0], time_only="--time-only" in sys.argv[1:])
