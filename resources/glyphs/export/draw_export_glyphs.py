#!/usr/bin/env python3
"""Draws the glyphs of the export, statistics and report buttons.

Each glyph is drawn on a canvas four times its size and averaged down, so the
edges come out smooth without an imaging library. Run it from this folder to
redraw the PNG files:  python3 draw_export_glyphs.py
"""
import struct
import zlib

SCALE = 4


class Canvas:
    def __init__(self, size):
        self.size = size
        self.n = size * SCALE
        self.px = [[(0, 0, 0, 0)] * self.n for _ in range(self.n)]

    def _put(self, x, y, color):
        if 0 <= x < self.n and 0 <= y < self.n:
            self.px[y][x] = color

    def rect(self, x0, y0, x1, y1, color):
        """Fills the rectangle given in glyph pixels (floats allowed)."""
        for y in range(int(y0 * SCALE), int(y1 * SCALE)):
            for x in range(int(x0 * SCALE), int(x1 * SCALE)):
                self._put(x, y, color)

    def frame(self, x0, y0, x1, y1, width, color):
        self.rect(x0, y0, x1, y0 + width, color)
        self.rect(x0, y1 - width, x1, y1, color)
        self.rect(x0, y0, x0 + width, y1, color)
        self.rect(x1 - width, y0, x1, y1, color)

    def polygon(self, points, color):
        pts = [(x * SCALE, y * SCALE) for x, y in points]
        ys = [p[1] for p in pts]
        for y in range(int(min(ys)), int(max(ys)) + 1):
            cy = y + 0.5
            xs = []
            for i in range(len(pts)):
                (xa, ya), (xb, yb) = pts[i], pts[(i + 1) % len(pts)]
                if (ya <= cy < yb) or (yb <= cy < ya):
                    xs.append(xa + (cy - ya) * (xb - xa) / (yb - ya))
            xs.sort()
            for i in range(0, len(xs) - 1, 2):
                for x in range(int(round(xs[i])), int(round(xs[i + 1]))):
                    self._put(x, y, color)

    def disc(self, cx, cy, r, color):
        for y in range(int((cy - r) * SCALE), int((cy + r) * SCALE) + 1):
            for x in range(int((cx - r) * SCALE), int((cx + r) * SCALE) + 1):
                dx, dy = (x + 0.5) / SCALE - cx, (y + 0.5) / SCALE - cy
                if dx * dx + dy * dy <= r * r:
                    self._put(x, y, color)

    def line(self, x0, y0, x1, y1, width, color):
        dx, dy = x1 - x0, y1 - y0
        length = (dx * dx + dy * dy) ** 0.5
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.polygon([(x0 + nx, y0 + ny), (x1 + nx, y1 + ny), (x1 - nx, y1 - ny), (x0 - nx, y0 - ny)], color)

    def png(self, path):
        rows = []
        for y in range(self.size):
            row = bytearray([0])
            for x in range(self.size):
                acc = [0, 0, 0, 0]
                for sy in range(SCALE):
                    for sx in range(SCALE):
                        r, g, b, a = self.px[y * SCALE + sy][x * SCALE + sx]
                        acc[0] += r * a
                        acc[1] += g * a
                        acc[2] += b * a
                        acc[3] += a
                alpha = acc[3] / (SCALE * SCALE)
                if acc[3]:
                    row += bytes([round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(alpha)])
                else:
                    row += bytes([0, 0, 0, 0])
            rows.append(bytes(row))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        header = struct.pack(">IIBBBBB", self.size, self.size, 8, 6, 0, 0, 0)
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                      chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


WHITE = (255, 255, 255, 255)
GREEN = (33, 115, 70, 255)
LIGHT_GREEN = (200, 230, 210, 255)
GRID = (150, 180, 160, 255)
RED = (220, 40, 40, 255)
BLUE = (40, 90, 170, 255)
LIGHT_BLUE = (205, 220, 245, 255)
ORANGE = (240, 140, 20, 255)
GREY = (110, 110, 110, 255)
DARK = (60, 60, 60, 255)


def sheet(c, x0, y0, x1, y1):
    """A spreadsheet: green frame, header band and a grid of cells."""
    c.rect(x0, y0, x1, y1, WHITE)
    c.rect(x0, y0, x1, y0 + 5, LIGHT_GREEN)
    step_y = (y1 - y0 - 5) / 4
    for i in range(1, 4):
        c.rect(x0, y0 + 5 + i * step_y - 0.5, x1, y0 + 5 + i * step_y + 0.5, GRID)
    step_x = (x1 - x0) / 3
    for i in range(1, 3):
        c.rect(x0 + i * step_x - 0.5, y0, x0 + i * step_x + 0.5, y1, GRID)
    c.frame(x0, y0, x1, y1, 1.5, GREEN)


def document(c, x0, y0, x1, y1):
    """A text file: folded corner and lines of fields split by dots."""
    fold = 7
    c.polygon([(x0, y0), (x1 - fold, y0), (x1, y0 + fold), (x1, y1), (x0, y1)], BLUE)
    c.polygon([(x0 + 1.5, y0 + 1.5), (x1 - fold - 0.6, y0 + 1.5), (x1 - 1.5, y0 + fold + 0.6), (x1 - 1.5, y1 - 1.5),
               (x0 + 1.5, y1 - 1.5)], WHITE)
    c.polygon([(x1 - fold, y0), (x1, y0 + fold), (x1 - fold, y0 + fold)], LIGHT_BLUE)
    for i, y in enumerate(range(int(y0) + 10, int(y1) - 3, 4)):
        c.rect(x0 + 4, y, x0 + 9, y + 1.6, BLUE)
        c.rect(x0 + 10.4, y + 0.3, x0 + 11.6, y + 1.3, DARK)
        c.rect(x0 + 13, y, x1 - 4 - (i % 2) * 3, y + 1.6, BLUE)


def badge(c, cx, cy, color):
    c.disc(cx, cy, 7, WHITE)
    c.disc(cx, cy, 6, color)


def excel_list():
    c = Canvas(32)
    sheet(c, 3, 3, 29, 29)
    return c


def excel_exceeded():
    c = Canvas(32)
    sheet(c, 2, 2, 26, 26)
    badge(c, 24, 24, RED)
    c.polygon([(24, 19.5), (28, 25), (25.5, 25), (25.5, 28), (22.5, 28), (22.5, 25), (20, 25)], WHITE)
    return c


def excel_compare():
    c = Canvas(32)
    sheet(c, 2, 2, 19, 22)
    sheet(c, 13, 10, 30, 30)
    c.line(6, 27, 10, 27, 2, ORANGE)
    c.polygon([(10, 24), (13, 27), (10, 30)], ORANGE)
    c.line(26, 5, 22, 5, 2, ORANGE)
    c.polygon([(22, 2), (19, 5), (22, 8)], ORANGE)
    return c


def csv_file():
    c = Canvas(32)
    document(c, 5, 2, 27, 30)
    return c


def csv_skip():
    c = Canvas(32)
    document(c, 3, 1, 24, 28)
    badge(c, 24, 24, RED)
    c.rect(20, 23, 28, 25.2, WHITE)
    return c


def statistics():
    c = Canvas(32)
    c.rect(4, 4, 5.5, 28, GREY)
    c.rect(4, 26.5, 29, 28, GREY)
    c.rect(8, 17, 12, 26.5, BLUE)
    c.rect(14, 9, 18, 26.5, GREEN)
    c.rect(20, 13, 24, 26.5, ORANGE)
    c.line(8, 14, 15, 6, 1.5, RED)
    c.line(15, 6, 20, 10, 1.5, RED)
    c.line(20, 10, 28, 3, 1.5, RED)
    return c


def report():
    c = Canvas(32)
    c.rect(5, 4, 27, 30, (150, 105, 60, 255))
    c.rect(7, 7, 25, 28, WHITE)
    c.rect(11, 2, 21, 7, GREY)
    c.rect(13, 3, 19, 5, (200, 200, 200, 255))
    for y in (11, 16, 21):
        c.line(9, y + 1, 10.5, y + 2.5, 1.4, GREEN)
        c.line(10.5, y + 2.5, 13, y - 0.5, 1.4, GREEN)
        c.rect(15, y, 23, y + 1.8, BLUE)
    return c


def calendar(range_mode):
    c = Canvas(24)
    c.rect(2, 4, 22, 22, WHITE)
    c.rect(2, 4, 22, 9, RED)
    c.frame(2, 4, 22, 22, 1.2, DARK)
    c.rect(6, 2, 7.5, 6.5, DARK)
    c.rect(16.5, 2, 18, 6.5, DARK)
    for row in range(3):
        for col in range(4):
            x, y = 4.5 + col * 4.3, 10.8 + row * 3.6
            c.rect(x, y, x + 2.4, y + 2.2, GRID)
    if range_mode:
        c.rect(8.4, 14, 20.5, 16.6, ORANGE)
        c.rect(4.2, 17.6, 12.8, 20.2, ORANGE)
    else:
        c.rect(12.9, 14, 15.7, 16.6, ORANGE)
    return c


if __name__ == "__main__":
    glyphs = {
        "export_list": excel_list(), "export_exceeded": excel_exceeded(), "export_compare": excel_compare(),
        "export_csv": csv_file(), "export_csv_skip": csv_skip(), "statistics": statistics(), "report": report(),
        "period": calendar(False), "dates": calendar(True),
    }
    for name, canvas in glyphs.items():
        canvas.png(name + ".png")
