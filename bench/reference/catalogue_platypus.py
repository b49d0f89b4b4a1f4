#!/usr/bin/env python3
"""The example's price list set by ReportLab's platypus, for comparison.

Reads the shop database (categories and their products), and sets a heading
and a LongTable with a repeated header row for each category, A4 with 20 mm
margins, 9 pt Helvetica rows at the column widths 25, 45, 80 and 20 mm and a
footer "page n of m" -- the layout of the example's Pdf IFS.

usage: catalogue_platypus.py SHOP.DB OUT.PDF
"""
import sqlite3
import sys

from reportlab.lib.pagesizes import A4
from reportlab.lib.styles import ParagraphStyle
from reportlab.lib.units import mm
from reportlab.platypus import LongTable, Paragraph, SimpleDocTemplate, TableStyle
from reportlab.pdfgen import canvas


class NumberedCanvas(canvas.Canvas):
    """Writes "page n of m" once the page count is known."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self._saved = []

    def showPage(self):
        self._saved.append(dict(self.__dict__))
        self._startPage()

    def save(self):
        count = len(self._saved)
        for state in self._saved:
            self.__dict__.update(state)
            self.setFont("Helvetica", 8)
            self.drawString(20 * mm, 12 * mm, "page %d of %d" % (self._pageNumber, count))
            super().showPage()
        super().save()


def main():
    database, output = sys.argv[1], sys.argv[2]
    connection = sqlite3.connect(database)
    heading = ParagraphStyle("heading", fontName="Helvetica-Bold", fontSize=14, leading=18, spaceBefore=8)
    cell = ParagraphStyle("cell", fontName="Helvetica", fontSize=9, leading=11)
    style = TableStyle([("FONT", (0, 0), (-1, 0), "Helvetica-Bold", 9), ("FONT", (0, 1), (-1, -1), "Helvetica", 9),
                        ("VALIGN", (0, 0), (-1, -1), "TOP"), ("LEFTPADDING", (0, 0), (-1, -1), 0)])
    story = [Paragraph("Preisliste", ParagraphStyle("title", fontName="Helvetica-Bold", fontSize=18, leading=24))]
    categories = connection.execute("SELECT Id, Name FROM Category ORDER BY Name").fetchall()
    for category_id, name in categories:
        story.append(Paragraph(name, heading))
        rows = [["Sku", "Name", "Description", "Price"]]
        for sku, product, description, price, stock in connection.execute(
                "SELECT Sku, Name, Description, Price, Stock FROM Product WHERE CategoryId = ? ORDER BY Name",
                (category_id,)):
            label = ("%.2f" % price).replace(".", ",")
            rows.append([sku + (" (ausverkauft)" if stock == 0 else ""), product, Paragraph(description or "", cell),
                         label])
        story.append(LongTable(rows, colWidths=[25 * mm, 45 * mm, 80 * mm, 20 * mm], repeatRows=1, style=style))
    document = SimpleDocTemplate(output, pagesize=A4, leftMargin=20 * mm, rightMargin=20 * mm, topMargin=20 * mm,
                                 bottomMargin=20 * mm)
    document.build(story, canvasmaker=NumberedCanvas)


if __name__ == "__main__":
    main()
