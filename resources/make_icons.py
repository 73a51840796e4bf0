#!/usr/bin/env python3
"""Draws the 16x16 pictures of the group tree (ImageListTree 0, 1, 2, 7, 18),
of its toolbar (ilSort 0-6) and of the list toolbars (app/tool) as PNG files,
with no library beyond the standard one. Run it in this folder; its output is
committed beside it.
"""
import math
import os
import struct
import zlib

SIZE = 16
SUB = 4  # samples per pixel side


def rgb(h):
    return tuple(int(h[i:i + 2], 16) for i in (1, 3, 5))


def inside_polygon(x, y, pts):
    c = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            c = not c
        j = i
    return c


def seg_dist(x, y, a, b):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = 0 if dx == dy == 0 else max(0, min(1, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def poly(pts, color):
    return lambda x, y: color if inside_polygon(x, y, pts) else None


def line(pts, color, width=1.0):
    segs = list(zip(pts, pts[1:]))
    return lambda x, y: color if any(seg_dist(x, y, a, b) <= width / 2 for a, b in segs) else None


def outline(pts, color, width=1.0):
    return line(pts + [pts[0]], color, width)


def disc(cx, cy, r, color):
    return lambda x, y: color if math.hypot(x - cx, y - cy) <= r else None


def arc(cx, cy, r, a0, a1, color, width):
    def f(x, y):
        ang = math.degrees(math.atan2(y - cy, x - cx)) % 360
        on = (a0 <= ang <= a1) if a0 <= a1 else (ang >= a0 or ang <= a1)
        return color if on and abs(math.hypot(x - cx, y - cy) - r) <= width / 2 else None
    return f


def render(layers):
    rows = []
    for py in range(SIZE):
        row = bytearray([0])
        for px in range(SIZE):
            acc = [0, 0, 0, 0]
            for sy in range(SUB):
                for sx in range(SUB):
                    x = px + (sx + 0.5) / SUB
                    y = py + (sy + 0.5) / SUB
                    col = None
                    for layer in layers:
                        c = layer(x, y)
                        if c is not None:
                            col = c
                    if col is not None:
                        acc[0] += col[0]
                        acc[1] += col[1]
                        acc[2] += col[2]
                        acc[3] += 1
            n = acc[3]
            if n:
                row += bytes([acc[0] // n, acc[1] // n, acc[2] // n, 255 * n // (SUB * SUB)])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return b"".join(rows)


def png(pixels):
    def chunk(kind, data):
        c = kind + data
        return struct.pack(">I", len(data)) + c + struct.pack(">I", zlib.crc32(c) & 0xFFFFFFFF)
    head = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b"")


def folder(fill, stroke):
    body = [(1, 4.5), (6, 4.5), (7.5, 6), (15, 6), (15, 14), (1, 14)]
    return [poly(body, rgb(fill)), outline(body, rgb(stroke)), line([(1, 7), (15, 7)], rgb(stroke), 0.8)]


def open_folder(back, fill, stroke):
    rear = [(1, 3), (6, 3), (7.5, 4.5), (14, 4.5), (14, 7), (1, 7)]
    front = [(1, 14), (3.5, 7.5), (15.5, 7.5), (13, 14)]
    return [poly(rear, rgb(back)), outline(rear, rgb(stroke)), poly(front, rgb(fill)), outline(front, rgb(stroke))]


YELLOW = ("#f3d27a", "#a07a1c")
GREEN = rgb("#2a8a2a")
BLUE = rgb("#3f8fd2")
DARK_BLUE = rgb("#1f5a8f")

RED = rgb("#c0282d")
GREY = rgb("#6b7a8f")
PAGE = [(2.5, 1.5), (9.5, 1.5), (12.5, 4.5), (12.5, 14.5), (2.5, 14.5)]


def page():
    return [poly(PAGE, rgb("#ffffff")), outline(PAGE, GREY), line([(9.5, 1.5), (9.5, 4.5), (12.5, 4.5)], GREY, 0.8)]


def plus(cx, cy, color):
    return [line([(cx, cy - 3.5), (cx, cy + 3.5)], color, 2), line([(cx - 3.5, cy), (cx + 3.5, cy)], color, 2)]


def cross(color, a=3.0, b=13.0, width=2.6):
    return [line([(a, a), (b, b)], color, width), line([(b, a), (a, b)], color, width)]


def pencil():
    return [poly([(8, 14.5), (9, 11.5), (14, 6.5), (16, 8.5), (11, 13.5)], rgb("#4a78b5"))]


def refresh():
    return [arc(8, 8.5, 5, 300, 250, GREEN, 2), poly([(13.5, 1.5), (13.5, 6.5), (8.5, 6.5)], GREEN)]


def gear():
    teeth = []
    for i in range(16):
        a = math.radians(i * 22.5 + 11.25)
        r = 7.2 if i % 2 == 0 else 5.2
        teeth.append((8 + r * math.cos(a), 8 + r * math.sin(a)))
    return [poly(teeth, rgb("#7d8a99")), outline(teeth, rgb("#4b5563"), 0.7), disc(8, 8, 2.3, rgb("#ffffff"))]


def box(fill):
    sq = [(2.5, 2.5), (13.5, 2.5), (13.5, 13.5), (2.5, 13.5)]
    return [poly(sq, rgb(fill)), outline(sq, GREY, 1.2)]


PICTURES = {
    "groups/tree/0.png": folder("#7da7d9", "#2f5d8a") + [disc(11.5, 10.5, 2.3, rgb("#ffffff")),
                                                 arc(11.5, 10.5, 2.3, 0, 360, rgb("#2f5d8a"), 0.9)],
    "groups/tree/1.png": folder(*YELLOW),
    "groups/tree/2.png": open_folder("#e8c060", "#fbe6a2", "#a07a1c"),
    "groups/tree/7.png": [poly([(2, 2), (14, 2), (14, 14), (2, 14)], rgb("#8fb5e0")),
                   outline([(2, 2), (14, 2), (14, 14), (2, 14)], rgb("#2f5d8a")),
                   line([(5, 6), (11, 6)], rgb("#ffffff"), 1.3), line([(5, 8.5), (11, 8.5)], rgb("#ffffff"), 1.3),
                   line([(5, 11), (9, 11)], rgb("#ffffff"), 1.3)],
    "groups/tree/18.png": [poly([(3, 1.5), (10, 1.5), (13, 4.5), (13, 14.5), (3, 14.5)], rgb("#ffffff")),
                    outline([(3, 1.5), (10, 1.5), (13, 4.5), (13, 14.5), (3, 14.5)], rgb("#6b7a8f")),
                    line([(5, 7), (11, 7)], rgb("#6b7a8f")), line([(5, 9.5), (11, 9.5)], rgb("#6b7a8f")),
                    line([(5, 12), (9, 12)], rgb("#6b7a8f"))],
    "groups/sort/0.png": folder(*YELLOW) + [line([(11, 7), (11, 14)], GREEN, 2), line([(7.5, 10.5), (14.5, 10.5)], GREEN, 2)],
    "groups/sort/1.png": folder(*YELLOW) + [line([(3, 8), (3, 12), (6, 12)], rgb("#555555")),
                                    line([(11, 7), (11, 14)], GREEN, 2), line([(7.5, 10.5), (14.5, 10.5)], GREEN, 2)],
    "groups/sort/2.png": folder(*YELLOW) + [line([(8, 7.5), (14, 13.5)], rgb("#c0282d"), 2),
                                    line([(14, 7.5), (8, 13.5)], rgb("#c0282d"), 2)],
    "groups/sort/3.png": folder(*YELLOW) + pencil(),
    "groups/sort/4.png": [poly([(8, 14.5), (2.5, 9), (6, 9), (6, 1.5), (10, 1.5), (10, 9), (13.5, 9)], BLUE),
                   outline([(8, 14.5), (2.5, 9), (6, 9), (6, 1.5), (10, 1.5), (10, 9), (13.5, 9)], DARK_BLUE, 0.8)],
    "groups/sort/5.png": [poly([(8, 1.5), (13.5, 7), (10, 7), (10, 14.5), (6, 14.5), (6, 7), (2.5, 7)], BLUE),
                   outline([(8, 1.5), (13.5, 7), (10, 7), (10, 14.5), (6, 14.5), (6, 7), (2.5, 7)], DARK_BLUE, 0.8)],
    "groups/sort/6.png": refresh(),
    "app/tool/add.png": page() + plus(11.5, 11, GREEN),
    "app/tool/edit.png": page() + pencil(),
    "app/tool/delete.png": cross(RED),
    "app/tool/refresh.png": refresh(),
    "app/tool/search.png": [disc(6.5, 6.5, 4.2, rgb("#d8ecfb")), arc(6.5, 6.5, 4.2, 0, 360, DARK_BLUE, 1.6),
                            line([(9.8, 9.8), (14.5, 14.5)], rgb("#5b4a3a"), 2.6)],
    "app/tool/settings.png": gear(),
    "app/tool/export.png": page() + [poly([(6, 9), (10.5, 9), (10.5, 6.5), (15.5, 10.5), (10.5, 14.5), (10.5, 12),
                                           (6, 12)], BLUE)],
    "app/tool/exit.png": [arc(8, 9, 5.5, 300, 240, RED, 2), line([(8, 1.5), (8, 8)], RED, 2)],
    "app/tool/attach.png": [line([(10.5, 11), (10.5, 4)], GREY, 1.3), arc(8.5, 4, 2, 180, 360, GREY, 1.3),
                            line([(6.5, 4), (6.5, 12)], GREY, 1.3), arc(8.75, 12, 2.25, 0, 180, GREY, 1.3),
                            line([(11, 12), (11, 13)], GREY, 1.3)] + plus(12.5, 4.5, GREEN),
    "app/tool/open.png": open_folder("#e8c060", "#fbe6a2", "#a07a1c"),
    "app/tool/saveas.png": [poly([(2, 2), (12.5, 2), (14, 3.5), (14, 14), (2, 14)], rgb("#3f6fb5")),
                            poly([(5, 2), (10.5, 2), (10.5, 6), (5, 6)], rgb("#d9dee6")),
                            line([(9, 2.8), (9, 5.2)], rgb("#3f6fb5"), 1.2),
                            poly([(4, 8.5), (12, 8.5), (12, 14), (4, 14)], rgb("#ffffff")),
                            line([(5.5, 10.5), (10.5, 10.5)], GREY, 0.8), line([(5.5, 12.3), (10.5, 12.3)], GREY, 0.8)],
    "app/tool/selectall.png": box("#ffffff") + [line([(4.5, 8), (7, 10.8), (11.8, 4.8)], GREEN, 2)],
    "app/tool/clear.png": box("#ffffff"),
    "app/tool/overview.png": [line([(2, 14.5), (14.5, 14.5)], GREY, 1.2),
                              poly([(3, 9), (5.5, 9), (5.5, 14), (3, 14)], BLUE),
                              poly([(7, 4), (9.5, 4), (9.5, 14), (7, 14)], GREEN),
                              poly([(11, 7), (13.5, 7), (13.5, 14), (11, 14)], RED)],
}

if __name__ == "__main__":
    for name, layers in PICTURES.items():
        os.makedirs(os.path.dirname(name), exist_ok=True)
        with open(name, "wb") as f:
            f.write(png(render(layers)))
