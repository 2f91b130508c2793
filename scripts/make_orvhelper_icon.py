#!/usr/bin/env python3
"""Draws the companion's 16x16 warning icon and writes it as a Windows .ico with
two images: one with a 256-colour palette and one with 32-bit colour and alpha."""
import struct
import sys

SIZE = 16


def coverage(x, y):
    """0..1 coverage of a warning triangle with a '!' cut out; supersampled."""
    total = 0
    n = 4
    for sy in range(n):
        for sx in range(n):
            px = x + (sx + 0.5) / n
            py = y + (sy + 0.5) / n
            # Triangle: apex (8, 1), base from (0.5, 15) to (15.5, 15).
            if 1 <= py <= 15:
                half = (py - 1) / 14 * 7.5
                if abs(px - 8) <= half:
                    total += 1
    return total / (n * n)


def mark(x, y):
    """True where the exclamation mark is drawn."""
    return (x in (7, 8)) and (5 <= y <= 10 or 12 <= y <= 13)


def pixels():
    out = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            a = coverage(x, y)
            if a == 0:
                row.append((0, 0, 0, 0))
            elif mark(x, y):
                row.append((40, 30, 20, 255))
            else:
                # Amber fading to a deeper orange towards the base.
                r, g, b = 250, int(190 - 5 * y), 30
                row.append((r, g, b, int(round(a * 255))))
        out.append(row)
    return out


def and_mask(px, transparent):
    rows = []
    stride = 4  # 16 bits padded to 32
    for y in reversed(range(SIZE)):
        bits = 0
        for x in range(SIZE):
            if transparent(px[y][x]):
                bits |= 1 << (31 - x)
        rows.append(struct.pack(">I", bits)[:stride])
    return b"".join(rows)


def bmp_header(bpp, colours):
    return struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, bpp, 0, 0, 0, 0, colours, 0)


def image_32(px):
    data = bytearray()
    for y in reversed(range(SIZE)):
        for x in range(SIZE):
            r, g, b, a = px[y][x]
            data += bytes((b, g, r, a))
    return bmp_header(32, 0) + bytes(data) + and_mask(px, lambda p: p[3] == 0)


def image_8(px):
    palette = [(0, 0, 0)]
    index = {}
    rows = []
    for y in reversed(range(SIZE)):
        row = bytearray()
        for x in range(SIZE):
            r, g, b, a = px[y][x]
            if a < 128:
                row.append(0)
                continue
            key = (r, g, b)
            if key not in index:
                index[key] = len(palette)
                palette.append(key)
            row.append(index[key])
        rows.append(bytes(row))
    assert len(palette) <= 256
    pal = b"".join(bytes((b, g, r, 0)) for (r, g, b) in palette) + b"\0" * 4 * (256 - len(palette))
    return bmp_header(8, 256) + pal + b"".join(rows) + and_mask(px, lambda p: p[3] < 128)


def main(path):
    px = pixels()
    images = [(image_8(px), 8, 0), (image_32(px), 32, 0)]
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    body = b""
    for data, bpp, colours in images:
        entries += struct.pack("<BBBBHHII", SIZE, SIZE, colours, 0, 1, bpp, len(data), offset + len(body))
        body += data
    with open(path, "wb") as f:
        f.write(header + entries + body)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "resources/icons/orvhelper.ico")
