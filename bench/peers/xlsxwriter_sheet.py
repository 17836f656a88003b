"""The voucher sheet written by Python's XlsxWriter: the same cells and formats
as the client's, constant-memory mode. Prints the seconds of writing."""
import sys
import time

import xlsxwriter


def main():
    lines, path = int(sys.argv[1]), sys.argv[2]
    accounts = [("1/10%d/%03d" % (n % 10, n), "دارایی‌های جاری - حساب‌های دریافتنی تجاری - مشتری شماره %d" % n)
                for n in range(300)]
    start = time.monotonic()
    book = xlsxwriter.Workbook(path, {"constant_memory": True, "use_zip64": True})
    sheet = book.add_worksheet()
    sheet.right_to_left()
    for col, px in enumerate((80, 160, 200, 200, 150, 150)):
        sheet.set_column_pixels(col, col, px)
    title = book.add_format({"font_size": 20, "font_color": "#C67878", "bold": True, "italic": True})
    debit = sum(1000000 + i * 13 for i in range(1, lines + 1) if i % 2)
    credit = sum(1000000 + i * 13 for i in range(1, lines + 1) if not i % 2)
    sheet.write_string(0, 0, "تاریخ سند:")
    sheet.write_string(0, 1, "پنج شنبه 4 فروردین ماه سال 1403")
    sheet.write_string(0, 2, "شماره سند: 12")
    sheet.write_string(0, 3, "شناسه سند: 77")
    sheet.write_string(1, 0, "توضیحات سند:")
    sheet.merge_range(1, 1, 1, 5, "سند فروش نقدی و نسیه ماه فروردین")
    sheet.write_string(2, 3, "تعداد ردیف")
    sheet.write_string(2, 4, "جمع بدهکار")
    sheet.write_string(2, 5, "جمع بستانکار")
    sheet.write_number(3, 3, lines)
    sheet.write_string(3, 4, "{:,}".format(debit))
    sheet.write_string(3, 5, "{:,}".format(credit))
    for col, text in enumerate(("ردیف", "کد حساب", "نام حساب", "توضیحات", "بدهکار", "بستانکار")):
        sheet.write_string(4, col, text, title)
    for i in range(1, lines + 1):
        row = i + 4
        code, name = accounts[i % 300]
        amount = 1000000 + i * 13
        sheet.write_number(row, 0, i)
        sheet.write_string(row, 1, code)
        sheet.write_string(row, 2, name)
        sheet.write_string(row, 3, "بابت فاکتور فروش شماره %d" % i)
        sheet.write_number(row, 4, amount if i % 2 else 0)
        sheet.write_number(row, 5, 0 if i % 2 else amount)
    book.close()
    print("%.3f 0" % (time.monotonic() - start))


main()
