#!/usr/bin/env python3
"""Writes the data-source fixtures with independent writers.

  make_fixtures.py sqlite OUT.db     tables of the ODBC tests (Python's sqlite3)
  make_fixtures.py sql               the same tables as SQL for PostgreSQL (stdout)
  make_fixtures.py xlsx OUT.xlsx     workbook of the spreadsheet tests (openpyxl)
  make_fixtures.py xls OUT.xls       the same sheet as a BIFF workbook (xlwt)
  make_fixtures.py bench-text OUT N  a text file of N records
"""
import datetime
import sys

ITEMS = [("A%02d" % i, "Item %d" % i, i * 10) for i in range(1, 13)]
ITEMS[2] = ("A03", "M\u00fcller \u00c6r\u00f8", 30)  # non-ASCII text

STATEMENTS = [
    'CREATE TABLE items (code VARCHAR(20), name VARCHAR(60), qty INTEGER)',
    'CREATE TABLE "two words" (word VARCHAR(20))',
    'CREATE TABLE "it""s" (quoted VARCHAR(20))',
    'CREATE TABLE a_b (ab_col VARCHAR(20))',
    'CREATE TABLE axb (axb_col VARCHAR(20), other VARCHAR(20))',
    'CREATE TABLE empty_t (e_one VARCHAR(20), e_two VARCHAR(20))',
    'CREATE TABLE y (keep VARCHAR(20))',
    'CREATE TABLE crlf ("two\r\nlines" VARCHAR(20), plain VARCHAR(20))',
    'CREATE VIEW v_items AS SELECT code, qty FROM items WHERE qty > 100',
]


def inserts():
    out = []
    for code, name, qty in ITEMS:
        out.append("INSERT INTO items VALUES ('%s', '%s', %d)" % (code, name.replace("'", "''"), qty))
    out.append("INSERT INTO \"two words\" VALUES ('blank')")
    out.append("INSERT INTO \"it\"\"s\" VALUES ('quote')")
    out.append("INSERT INTO a_b VALUES ('ab')")
    out.append("INSERT INTO axb VALUES ('axb', 'x')")
    out.append("INSERT INTO y VALUES ('still here')")
    out.append("INSERT INTO crlf VALUES ('broken', 'kept')")
    return out


def sqlite(path):
    import sqlite3
    db = sqlite3.connect(path)
    for s in STATEMENTS + inserts():
        db.execute(s)
    db.commit()
    db.close()


def sql():
    sys.stdout.write(";\n".join(STATEMENTS + inserts()) + ";\n")


# The sheet: used range C3:F14, header row with an empty cell (sheet column 5)
# and a line break, numbers 12.5 / 3 / 0 and a date.
HEADER = ["Code", "Name\nLong", None, "Amount"]


def sheet_rows():
    rows = []
    for i in range(1, 12):
        rows.append(["R%02d" % i, "Row %d" % i, "x%d" % i, [12.5, 3, 0][i % 3] if i <= 3 else i * 1.25])
    return rows


def xlsx(path):
    import openpyxl
    from openpyxl.chart import BarChart, Reference
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Data"
    for j, h in enumerate(HEADER):
        if h is not None:
            ws.cell(row=3, column=3 + j, value=h)
    for i, row in enumerate(sheet_rows()):
        for j, v in enumerate(row):
            ws.cell(row=4 + i, column=3 + j, value=v)
    ws.cell(row=4, column=5, value=datetime.date(2024, 2, 29)).number_format = "yyyy-mm-dd"
    ws.cell(row=5, column=5, value=datetime.datetime(2024, 3, 1, 13, 45, 30)).number_format = "yyyy-mm-dd hh:mm:ss"
    ws.cell(row=6, column=5, value="=1+1")
    other = wb.create_sheet("Second")
    other["A1"] = "Only"
    other["A2"] = "one"
    chart = wb.create_chartsheet("Chart")
    bar = BarChart()
    bar.add_data(Reference(ws, min_col=6, min_row=3, max_row=14), titles_from_data=True)
    chart.add_chart(bar)
    wb.save(path)
    shared_strings_and_cached_value(path)


def shared_strings_and_cached_value(path):
    """openpyxl writes inline strings and formulas without their value, as
    it computes nothing. The way a spreadsheet application saves them: the
    strings of the sheet "Second" go to the shared string table, and the
    formula keeps its cached value."""
    import re
    import zipfile
    with zipfile.ZipFile(path) as z:
        parts = {n: z.read(n) for n in z.namelist()}
    sheet1 = parts["xl/worksheets/sheet1.xml"].decode()
    sheet1 = sheet1.replace("<f>1+1</f><v></v>", "<f>1+1</f><v>2</v>").replace("<f>1+1</f><v />", "<f>1+1</f><v>2</v>")
    parts["xl/worksheets/sheet1.xml"] = sheet1.encode()
    sheet2 = parts["xl/worksheets/sheet2.xml"].decode()
    strings = []

    def to_shared(m):
        strings.append(m.group(2))
        return '<c r="%s" t="s"><v>%d</v></c>' % (m.group(1), len(strings) - 1)

    sheet2 = re.sub(r'<c r="([A-Z]+[0-9]+)" t="inlineStr"><is><t>([^<]*)</t></is></c>', to_shared, sheet2)
    parts["xl/worksheets/sheet2.xml"] = sheet2.encode()
    sst = '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="%d" uniqueCount="%d">' % (
        len(strings), len(strings))
    sst += "".join('<si><r><t>%s</t></r><rPh sb="0" eb="1"><t>PHONETIC</t></rPh></si>' % t for t in strings) + "</sst>"
    parts["xl/sharedStrings.xml"] = sst.encode()
    rels = parts["xl/_rels/workbook.xml.rels"].decode()
    rels = rels.replace("</Relationships>", '<Relationship Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                        'relationships/sharedStrings" Target="sharedStrings.xml" Id="rId99"/></Relationships>')
    parts["xl/_rels/workbook.xml.rels"] = rels.encode()
    types = parts["[Content_Types].xml"].decode()
    types = types.replace("</Types>", '<Override PartName="/xl/sharedStrings.xml" ContentType="application/'
                          'vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/></Types>')
    parts["[Content_Types].xml"] = types.encode()
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            z.writestr(name, data)


def zip_bomb(path):
    """A workbook whose sheet part unpacks to far more than any label needs."""
    import zipfile
    head = '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
        z.writestr("xl/workbook.xml", '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
                   'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
                   '<sheet name="Bomb" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/'
                   'relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/'
                   '2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>')
        with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
            f.write(head.encode())
            block = b" " * (1 << 20)
            for _ in range(300):
                f.write(block)
            f.write(b"</sheetData></worksheet>")


def xls(path):
    import xlwt
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Data")
    for j, h in enumerate(HEADER):
        if h is not None:
            ws.write(2, 2 + j, h)
    dates = {(3, 4): (datetime.date(2024, 2, 29), xlwt.easyxf(num_format_str="YYYY-MM-DD")),
             (4, 4): (datetime.datetime(2024, 3, 1, 13, 45, 30), xlwt.easyxf(num_format_str="YYYY-MM-DD hh:mm:ss")),
             (5, 4): ("", None)}
    for i, row in enumerate(sheet_rows()):
        for j, v in enumerate(row):
            at = (3 + i, 2 + j)
            if at in dates:
                if dates[at][1] is not None:
                    ws.write(at[0], at[1], dates[at][0], dates[at][1])
            else:
                ws.write(at[0], at[1], v)
    # Formatted cells without values lie outside the used range; they also
    # take the workbook stream past the 4096 bytes below which the file keeps
    # it in its small-stream area.
    framed = xlwt.easyxf("borders: left thin")
    for r in range(20, 420):
        ws.write(r, 7, None, framed)
    other = wb.add_sheet("Second")
    other.write(0, 0, "Only")
    other.write(1, 0, "one")
    wb.save(path)


def bench_text(path, n):
    with open(path, "w", newline="") as f:
        f.write("code,name,qty,price\r\n")
        for i in range(n):
            f.write("C%07d,Name of item %d,%d,%d.%02d\r\n" % (i, i, i % 1000, i % 977, i % 100))


if __name__ == "__main__":
    kind = sys.argv[1]
    if kind == "sqlite":
        sqlite(sys.argv[2])
    elif kind == "sql":
        sql()
    elif kind == "xlsx":
        xlsx(sys.argv[2])
    elif kind == "zip-bomb":
        zip_bomb(sys.argv[2])
    elif kind == "xls":
        xls(sys.argv[2])
    elif kind == "bench-text":
        bench_text(sys.argv[2], int(sys.argv[3]))
    else:
        sys.exit("unknown fixture " + kind)
