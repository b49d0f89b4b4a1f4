#!/usr/bin/env python3
"""Writes the seed inputs of the font and picture fuzzers: a small TrueType
font with the tables that the loader reads, and a few small PNG files."""
import pathlib
import struct
import zlib

HERE = pathlib.Path(__file__).resolve().parent / "corpus"


def font(symbol=False):
    glyphs = 4
    head = struct.pack(">IIIIHHqqhhhhHHhhh", 0x10000, 0x10000, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                       -50, -200, 1000, 900, 0, 8, 2, 0, 0)
    hhea = struct.pack(">IhhhHhhhhhhhhhhhH", 0x10000, 800, -200, 0, 1000, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, glyphs)
    maxp = struct.pack(">IH", 0x5000, glyphs)
    hmtx = b"".join(struct.pack(">Hh", 500 + 100 * g, 0) for g in range(glyphs))
    # Format 4: 'A'..'C' -> glyphs 1..3 through a delta, and the final 0xFFFF segment.
    ends, starts, deltas, ranges = [0x43, 0xFFFF], [0x41, 0xFFFF], [(1 - 0x41) & 0xFFFF, 1], [0, 0]
    seg2 = len(ends) * 2
    body = struct.pack(">HHHH", seg2, 4, 1, 0) + struct.pack(">" + "H" * 2, *ends) + b"\0\0" + \
        struct.pack(">HH", *starts) + struct.pack(">HH", *deltas) + struct.pack(">HH", *ranges)
    sub4 = struct.pack(">HHH", 4, 6 + len(body), 0) + body
    mac = struct.pack(">HHH", 0, 262, 0) + bytes([0] * 65 + [1, 2, 3] + [0] * 188)
    cmap = struct.pack(">HH", 0, 2) + struct.pack(">HHI", 3, 0 if symbol else 1, 20) + \
        struct.pack(">HHI", 1, 0, 20 + len(sub4)) + sub4 + mac
    names = [(3, 1, 0x409, 4, "Seed Regular".encode("utf-16-be")), (3, 1, 0x409, 6, "SeedRegular".encode("utf-16-be"))]
    strings, records = b"", b""
    for platform, encoding, language, name_id, text in names:
        records += struct.pack(">HHHHHH", platform, encoding, language, name_id, len(text), len(strings))
        strings += text
    name = struct.pack(">HHH", 0, len(names), 6 + len(records)) + records + strings
    post = struct.pack(">IIhhIIIII", 0x30000, 0xFFF40000, -100, 50, 0, 0, 0, 0, 0)
    os2 = struct.pack(">HhH", 2, 500, 400) + b"\0" * 80 + struct.pack(">hh", 500, 700) + b"\0" * 6
    tables = {b"OS/2": os2, b"cmap": cmap, b"head": head, b"hhea": hhea, b"hmtx": hmtx, b"maxp": maxp,
              b"name": name, b"post": post}
    offset = 12 + 16 * len(tables)
    directory, data = b"", b""
    for tag, table in sorted(tables.items()):
        directory += struct.pack(">4sIII", tag, 0, offset + len(data), len(table))
        data += table + b"\0" * (-len(table) % 4)
    return struct.pack(">IHHHH", 0x10000, len(tables), 128, 3, 0) + directory + data


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def png(color_type, depth, rows, interlace=0, extra=b""):
    width = len(rows[0]) * 8 // depth // {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[color_type]
    header = struct.pack(">IIBBBBB", width, len(rows), depth, color_type, 0, 0, interlace)
    raw = b"".join(b"\0" + row for row in rows)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra + chunk(b"IDAT", zlib.compress(raw)) + \
        chunk(b"IEND", b"")


def main():
    (HERE / "true_type_font/seed.ttf").write_bytes(font())
    (HERE / "true_type_font/symbol.ttf").write_bytes(font(symbol=True))
    (HERE / "png_image/grey.png").write_bytes(png(0, 8, [bytes(range(8)), bytes(range(8, 16))]))
    palette = chunk(b"PLTE", bytes(range(12))) + chunk(b"tRNS", bytes([255, 0, 255]))
    (HERE / "png_image/palette.png").write_bytes(png(3, 8, [bytes([0, 1, 2, 3])] * 3, extra=palette))
    (HERE / "png_image/rgba16.png").write_bytes(png(6, 16, [bytes(range(16))] * 2))
    (HERE / "png_image/interlaced.png").write_bytes(png(2, 8, [bytes(range(24))] * 8, interlace=1))


if __name__ == "__main__":
    main()
