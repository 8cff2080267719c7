#!/usr/bin/env python3
"""Turns a text pixel map (icon.txt) into a Windows .ico with 16-colour images.

Usage: make_icon.py icon.txt installer.ico [preview.ppm]
Each image is stored as a 4-bit BITMAPINFOHEADER bitmap (bottom-up, the colour
rows followed by the 1-bit transparency mask) after the ICONDIR table.
"""
import struct
import sys

# The 16 standard VGA colours, in palette order, as (red, green, blue).
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
TRANSPARENT = "."


def read_images(path):
    """Returns a list of (size, rows); rows are strings of size characters."""
    images = []
    with open(path, encoding="ascii") as source:
        for number, raw in enumerate(source, 1):
            line = raw.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if line.startswith("size "):
                images.append((int(line[5:]), []))
                continue
            if not images:
                sys.exit(f"{path}:{number}: pixels before the first 'size' line")
            size, rows = images[-1]
            if len(line) != size or any(c not in "0123456789abcdef" + TRANSPARENT for c in line):
                sys.exit(f"{path}:{number}: expected {size} characters of 0-9, a-f or '.'")
            rows.append(line)
    for size, rows in images:
        if len(rows) != size:
            sys.exit(f"{path}: the {size}x{size} image has {len(rows)} rows")
    if not images:
        sys.exit(f"{path}: no image")
    return images


def padded(row_bytes):
    return row_bytes + b"\0" * (-len(row_bytes) % 4)


def bitmap(size, rows):
    colour_rows = []
    mask_rows = []
    for line in reversed(rows):  # bitmaps are stored bottom-up
        indices = [0 if c == TRANSPARENT else int(c, 16) for c in line]
        colour = bytes((indices[i] << 4) | indices[i + 1] for i in range(0, size, 2))
        bits = 0
        mask = bytearray()
        for x, c in enumerate(line):
            bits = (bits << 1) | (1 if c == TRANSPARENT else 0)
            if x % 8 == 7:
                mask.append(bits)
                bits = 0
        colour_rows.append(padded(colour))
        mask_rows.append(padded(bytes(mask)))
    pixels = b"".join(colour_rows) + b"".join(mask_rows)
    # The height counts the colour rows and the mask rows together.
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(pixels), 0, 0, 16, 0)
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + pixels


def write_icon(images, path):
    bodies = [bitmap(size, rows) for size, rows in images]
    offset = 6 + 16 * len(images)
    table = struct.pack("<HHH", 0, 1, len(images))
    for (size, _), body in zip(images, bodies):
        table += struct.pack("<BBBBHHII", size % 256, size % 256, 16, 0, 1, 4, len(body), offset)
        offset += len(body)
    with open(path, "wb") as out:
        out.write(table + b"".join(bodies))


def write_preview(images, path):
    """The images side by side, transparent pixels grey, as a plain PPM."""
    width = sum(size for size, _ in images) + 4 * (len(images) - 1)
    height = max(size for size, _ in images)
    grey = (0xE0, 0xE0, 0xE0)
    canvas = [[grey] * width for _ in range(height)]
    left = 0
    for size, rows in images:
        for y, line in enumerate(rows):
            for x, c in enumerate(line):
                if c != TRANSPARENT:
                    canvas[y][left + x] = PALETTE[int(c, 16)]
        left += size + 4
    with open(path, "wb") as out:
        out.write(b"P6 %d %d 255\n" % (width, height))
        out.write(bytes(v for row in canvas for pixel in row for v in pixel))


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    images = read_images(sys.argv[1])
    write_icon(images, sys.argv[2])
    if len(sys.argv) == 4:
        write_preview(images, sys.argv[3])


if __name__ == "__main__":
    main()
