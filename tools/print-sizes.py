#!/usr/bin/env python3
"""Prints, for every PDF of a folder, how large its words come out on paper:
the smallest and the most common word height in points as `pdftotext -bbox`
measures it (the height of a word's box, about the font size the printout
shows), the page count and the paper, so that a change to a template's page
set-up can be judged by the number the reader gets.

    tools/print-sizes.py FOLDER_OR_PDF...

Needs pdftotext (Debian's poppler-utils).
"""
import collections
import glob
import os
import re
import subprocess
import sys

WORD = re.compile(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>')
PAGE = re.compile(r'<page width="([\d.]+)" height="([\d.]+)">')


def measure(pdf):
    html = subprocess.run(["pdftotext", "-bbox", pdf, "-"], check=True, capture_output=True, text=True).stdout
    pages = PAGE.findall(html)
    heights = collections.Counter()
    smallest = None
    for x0, y0, x1, y1, text in WORD.findall(html):
        h = round(float(y1) - float(y0), 1)
        heights[h] += 1
        if smallest is None or h < smallest[0]:
            smallest = (h, text)
    return pages, heights, smallest


def paper(pages):
    if not pages:
        return "-"
    w, h = (float(v) for v in pages[0])
    names = {(595, 842): "A4", (842, 1191): "A3"}
    short, long_ = sorted((round(w), round(h)))
    name = names.get((short, long_), f"{w:.0f}x{h:.0f}pt")
    return name + (" landscape" if w > h else " portrait")


def main(args):
    pdfs = []
    for arg in args or ["."]:
        pdfs += sorted(glob.glob(os.path.join(arg, "*.pdf"))) if os.path.isdir(arg) else [arg]
    print(f"{'file':36} {'pages':>5} {'paper':18} {'smallest':>8} {'common':>7}  smallest word")
    for pdf in pdfs:
        pages, heights, smallest = measure(pdf)
        common = heights.most_common(1)[0][0] if heights else 0
        word = smallest[1] if smallest else ""
        low = smallest[0] if smallest else 0
        print(f"{os.path.basename(pdf):36} {len(pages):5} {paper(pages):18} {low:8.1f} {common:7.1f}  {word}")


if __name__ == "__main__":
    main(sys.argv[1:])
