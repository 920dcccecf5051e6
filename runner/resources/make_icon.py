#!/usr/bin/env python3
"""Writes zelmo_office.ico (the program's icon resource on Windows) from the shapes of
zelmo_office.svg: a rounded blue square, a white rounded outline and a white "Z".
Rasterised here with 4x4 supersampling; each size is stored as an embedded PNG."""
import math, struct, zlib, sys

BLUE = (0x26, 0xC4, 0xFF)

def inside_round_rect(x, y, x0, y0, w, h, r):
    cx = min(max(x, x0 + r), x0 + w - r)
    cy = min(max(y, y0 + r), y0 + h - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and x0 <= x <= x0 + w and y0 <= y <= y0 + h

def near_segment(x, y, a, b, half):
    (ax, ay), (bx, by) = a, b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    px, py = ax + t * dx, ay + t * dy
    return (x - px) ** 2 + (y - py) ** 2 <= half * half

def sample(x, y):
    """Colour (rgba) at a point of the 256 x 256 design."""
    if not inside_round_rect(x, y, 8, 8, 240, 240, 56):
        return (0, 0, 0, 0)
    outline = inside_round_rect(x, y, 34, 34, 188, 188, 50) and not inside_round_rect(x, y, 46, 46, 164, 164, 38)
    z = any(near_segment(x, y, a, b, 9) for a, b in [((84, 90), (172, 90)), ((172, 90), (84, 166)), ((84, 166), (172, 166))])
    if outline or z:
        return (255, 255, 255, 255)
    return BLUE + (255,)

def render(size):
    ss = 4
    rows = []
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(ss):
                for sx in range(ss):
                    x = (px + (sx + 0.5) / ss) * 256 / size
                    y = (py + (sy + 0.5) / ss) * 256 / size
                    r, g, b, a = sample(x, y)
                    acc[0] += r * a; acc[1] += g * a; acc[2] += b * a; acc[3] += a
            n = ss * ss
            alpha = acc[3] / n
            if acc[3]:
                row += bytes((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]), round(alpha)))
            else:
                row += bytes((0, 0, 0, 0))
        rows.append(bytes(row))
    raw = b"".join(rows)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))

def main(out):
    sizes = [16, 32, 48, 64, 256]
    images = [render(s) for s in sizes]
    header = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    entries = b""
    for s, img in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    with open(out, "wb") as f:
        f.write(header + entries + b"".join(images))
    with open(out.replace(".ico", "_256.png"), "wb") as f:
        f.write(images[-1])

if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "zelmo_office.ico")
