"""The voucher's bordered line table drawn by ReportLab with the same font:
A4, 20-point margins, the header block on every page, five columns of 70, 100,
100, 70 and 70 points from the right, rows of 8-point text. ReportLab neither
shapes nor reorders Persian, so it draws less than the client does; it is the
peer for pages per second. Prints the seconds of drawing and the pages."""
import sys
import time

from reportlab.lib.pagesizes import A4
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas


def main():
    lines, path, font = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    pdfmetrics.registerFont(TTFont("Vazirmatn", font))
    accounts = [("1/10%d/%03d" % (n % 10, n), "دارایی‌های جاری - حساب‌های دریافتنی تجاری - مشتری شماره %d" % n)
                for n in range(300)]
    widths = (70, 100, 100, 70, 70)
    width, height = A4
    margin = 20
    start = time.monotonic()
    c = canvas.Canvas(path, pagesize=A4)
    pages = 0

    def cell_rows(texts, size, pad_x, pad_y, top):
        # Wrapped lines per cell, as the client wraps a cell's text to its width.
        wrapped = []
        for text, w in zip(texts, widths):
            words, out, current = text.split(" "), [], ""
            for word in words:
                trial = (current + " " + word).strip()
                if pdfmetrics.stringWidth(trial, "Vazirmatn", size) <= w - 2 * pad_x or not current:
                    current = trial
                else:
                    out.append(current)
                    current = word
            out.append(current)
            wrapped.append(out)
        leading = size * 1.55
        row_h = max(len(w) for w in wrapped) * leading + 2 * pad_y
        return wrapped, row_h, leading

    def draw_row(texts, size, pad_x, pad_y, y):
        wrapped, row_h, leading = cell_rows(texts, size, pad_x, pad_y, y)
        right = width - margin
        c.setFont("Vazirmatn", size)
        c.setLineWidth(0.5)
        for w, cell in zip(widths, wrapped):
            left = right - w
            c.rect(left, y - row_h, w, row_h)
            for k, text in enumerate(cell):
                c.drawRightString(right - pad_x, y - pad_y - (k + 1) * leading + size * 0.4, text)
            right = left
        return y - row_h

    def header():
        nonlocal pages
        pages += 1
        y = height - margin
        c.setFont("Vazirmatn", 14)
        c.drawRightString(width - margin, y - 14, "چاپ سند حسابداری")
        y -= 14 * 1.55 + 16
        c.setFont("Vazirmatn", 12)
        c.drawRightString(width - margin, y - 12, "تاریخ سند: 1403/01/04")
        y -= 12 * 1.55 + 16
        c.drawRightString(width - margin, y - 12, "توضیحات: سند فروش نقدی و نسیه ماه فروردین")
        y -= 12 * 1.55 + 24
        return draw_row(("کد حساب", "نام حساب", "شرح", "بدهکار", "بستانکار"), 12, 8, 8, y)

    y = header()
    debit = credit = 0
    for i in range(1, lines + 1):
        code, name = accounts[i % 300]
        amount = 1000000 + i * 13
        texts = (code, name, "بابت فاکتور فروش شماره %d" % i,
                 "{:,}".format(amount if i % 2 else 0), "{:,}".format(0 if i % 2 else amount))
        _, row_h, _ = cell_rows(texts, 8, 4, 2, y)
        if y - row_h < margin:
            c.showPage()
            y = header()
        y = draw_row(texts, 8, 4, 2, y)
        debit += amount if i % 2 else 0
        credit += 0 if i % 2 else amount
    c.setFont("Vazirmatn", 12)
    c.drawString(margin, y - 24, "جمع بدهکار: {:,}    جمع بستانکار: {:,}".format(debit, credit))
    c.showPage()
    c.save()
    print("%.3f %d" % (time.monotonic() - start, pages))


main()
