"""Writes a small workbook with openpyxl, a producer other than the one the
templates come from, for the reader's test: python3 xlsx_make.py PATH"""
import sys

import openpyxl
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side

book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Шаблон"
sheet["A1"] = "Заголовок"
sheet["A1"].font = Font(name="Arial", size=12, bold=True, color="FF0000FF")
sheet["A1"].fill = PatternFill("solid", fgColor="FFFFFF00")
sheet["A1"].alignment = Alignment(horizontal="center", vertical="center", wrap_text=True)
thin = Side(style="thin")
sheet["B1"].border = Border(left=thin, right=thin, top=thin, bottom=Side(style="medium"))
sheet["A2"] = 12.5
sheet["B2"] = 7
sheet["C2"] = "=A2+B2"
sheet["A3"] = True
sheet.merge_cells("A4:C4")
sheet["A4"] = "Объединено"
sheet.column_dimensions["A"].width = 30
sheet.row_dimensions[2].height = 25
second = book.create_sheet("Второй")
second["B2"] = "второй лист"
book.active = 1
book.save(sys.argv[1])
