"""Prints a workbook file as JSON, read by openpyxl: for the tests to compare
what another reader makes of the files the workbook layer writes."""
import json
import sys

import openpyxl


def color(c):
    if c is None or c.type != "rgb" or not isinstance(c.rgb, str):
        return None
    return c.rgb[-6:].upper()


def side(s):
    return s.style if s is not None and s.style else None


def dump(path):
    book = openpyxl.load_workbook(path)
    sheets = []
    for sheet in book.worksheets:
        cells = {}
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is None and not cell.has_style:
                    continue
                fill = cell.fill.fgColor if cell.fill is not None and cell.fill.fill_type == "solid" else None
                cells[cell.coordinate] = {
                    "value": cell.value,
                    "type": cell.data_type,
                    "bold": bool(cell.font.b),
                    "font": cell.font.name,
                    "size": cell.font.sz,
                    "color": color(cell.font.color),
                    "fill": color(fill),
                    "border": [side(cell.border.left), side(cell.border.right), side(cell.border.top),
                               side(cell.border.bottom)],
                    "horizontal": cell.alignment.horizontal,
                    "vertical": cell.alignment.vertical,
                    "wrap": bool(cell.alignment.wrap_text),
                    "hidden": bool(cell.protection.hidden),
                    "format": cell.number_format,
                }
        widths = {k: v.width for k, v in sheet.column_dimensions.items() if v.customWidth}
        heights = {str(k): v.height for k, v in sheet.row_dimensions.items() if v.customHeight}
        setup = sheet.page_setup
        fit = sheet.sheet_properties.pageSetUpPr
        sheets.append({
            "name": sheet.title,
            "print": {
                "orientation": setup.orientation,
                "paper": int(setup.paperSize) if setup.paperSize is not None else None,
                "fit": bool(fit is not None and fit.fitToPage),
                # An absent count is the file format's default, 1.
                "fit_width": int(setup.fitToWidth) if setup.fitToWidth is not None else 1,
                "fit_height": int(setup.fitToHeight) if setup.fitToHeight is not None else 1,
                "title_rows": sheet.print_title_rows,
                "order": setup.pageOrder,
            },
            "cells": cells,
            "merges": sorted(str(r) for r in sheet.merged_cells.ranges),
            "widths": widths,
            "heights": heights,
            "max_row": sheet.max_row,
            "max_column": sheet.max_column,
        })
    print(json.dumps({"active": book.active.title, "sheets": sheets}, ensure_ascii=False, default=str))


if __name__ == "__main__":
    dump(sys.argv[1])
