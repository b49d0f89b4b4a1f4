#!/usr/bin/python3
"""Makes src/pdf/fonts/font_widths_extra.inc: widths of the glyphs that the
single-byte code pages of the markup reach and that the standard faces'
own width tables (font_data.inc) lack, such as the letters of Central
European, Baltic, Cyrillic and Greek pages and the box-drawing characters
of the DOS pages.

Each width is measured here from the outline font of the same metrics in
Debian's fonts-urw-base35 package: the character's glyph through the font's
character map, its advance from the horizontal metrics, in 1/1000 em. The
font's notice is kept in the output. Glyph names and their characters are
those of font_data.inc. Run it with the system's Python 3.
"""
import codecs
import pathlib
import re
import struct
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
DATA = ROOT / "src/pdf/fonts/font_data.inc"
OUT = ROOT / "src/pdf/fonts/font_widths_extra.inc"
FONTS = pathlib.Path("/usr/share/fonts/opentype/urw-base35")

# The twelve Latin standard faces, in the order of font_data.inc.
FACES = ["NimbusSans-Regular", "NimbusSans-Bold", "NimbusSans-Italic", "NimbusSans-BoldItalic",
         "NimbusRoman-Regular", "NimbusRoman-Bold", "NimbusRoman-Italic", "NimbusRoman-BoldItalic",
         "NimbusMonoPS-Regular", "NimbusMonoPS-Bold", "NimbusMonoPS-Italic", "NimbusMonoPS-BoldItalic"]

PAGES = (["cp437", "cp737", "cp775", "cp850", "cp852", "cp855", "cp857", "cp858", "cp862", "cp866", "cp874"]
         + [f"cp{n}" for n in range(1250, 1259)] + ["koi8_r", "koi8_u"]
         + [f"iso8859_{n}" for n in range(1, 17) if n != 12])


class Font:
    """The few tables of an OpenType file that give a character's advance."""

    def __init__(self, path):
        self.data = path.read_bytes()
        count = struct.unpack_from(">H", self.data, 4)[0]
        self.tables = {}
        for i in range(count):
            tag, _, offset, length = struct.unpack_from(">4sIII", self.data, 12 + 16 * i)
            self.tables[tag.decode("latin-1")] = (offset, length)
        self.units = struct.unpack_from(">H", self.data, self.tables["head"][0] + 18)[0]
        metrics = struct.unpack_from(">H", self.data, self.tables["hhea"][0] + 34)[0]
        hmtx = self.tables["hmtx"][0]
        self.advances = [struct.unpack_from(">H", self.data, hmtx + 4 * i)[0] for i in range(metrics)]
        self.glyph_of = self.character_map()

    def character_map(self):
        base = self.tables["cmap"][0]
        count = struct.unpack_from(">H", self.data, base + 2)[0]
        for i in range(count):
            platform, encoding, offset = struct.unpack_from(">HHI", self.data, base + 4 + 8 * i)
            at = base + offset
            if (platform, encoding) in ((3, 1), (0, 3)) and struct.unpack_from(">H", self.data, at)[0] == 4:
                return self.format4(at)
        raise SystemExit("no Unicode character map")

    def format4(self, at):
        segments = struct.unpack_from(">H", self.data, at + 6)[0] // 2
        ends = struct.unpack_from(f">{segments}H", self.data, at + 14)
        starts = struct.unpack_from(f">{segments}H", self.data, at + 16 + 2 * segments)
        deltas = struct.unpack_from(f">{segments}h", self.data, at + 16 + 4 * segments)
        range_at = at + 16 + 6 * segments
        ranges = struct.unpack_from(f">{segments}H", self.data, range_at)
        glyphs = {}
        for s in range(segments):
            for c in range(starts[s], ends[s] + 1):
                if c == 0xFFFF:
                    continue
                if ranges[s] == 0:
                    glyph = (c + deltas[s]) & 0xFFFF
                else:
                    place = range_at + 2 * s + ranges[s] + 2 * (c - starts[s])
                    glyph = struct.unpack_from(">H", self.data, place)[0]
                    glyph = (glyph + deltas[s]) & 0xFFFF if glyph else 0
                if glyph:
                    glyphs[c] = glyph
        return glyphs

    def width(self, character):
        glyph = self.glyph_of.get(character)
        if glyph is None:
            return None
        advance = self.advances[min(glyph, len(self.advances) - 1)]
        return round(advance * 1000 / self.units)

    def notice(self):
        base = self.tables["name"][0]
        count, strings = struct.unpack_from(">HH", self.data, base + 2)
        for i in range(count):
            platform, _, _, name_id, length, offset = struct.unpack_from(">6H", self.data, base + 6 + 12 * i)
            if name_id == 0 and platform == 3:
                start = base + strings + offset
                return self.data[start:start + length].decode("utf-16-be")
        return ""


def page_characters():
    characters = set()
    for page in PAGES:
        decoder = codecs.getdecoder(page)
        for byte in range(0x80, 0x100):
            try:
                text = decoder(bytes([byte]))[0]
            except UnicodeDecodeError:
                continue
            characters.update(ord(c) for c in text)
    return characters


def main():
    data = DATA.read_text()
    glyphs = re.findall(r'\{"([^"]+)", "([0-9A-F]{4})"\}', data.split("kEncodingNames")[0])
    known = [set(re.findall(r'\{"([^"]+)", \d+\}', block))
             for block in re.split(r"constexpr GlyphWidth kWidths\d+\[\] = ", data)[1:13]]
    wanted = page_characters()
    names = sorted({(name, int(code, 16)) for name, code in glyphs if int(code, 16) in wanted})
    fonts = [Font(FONTS / (face + ".otf")) for face in FACES]
    out = ["// Generated by scripts/make_extra_widths.py; do not edit.\n//\n"]
    out.append("// Advances measured from the outline fonts of the same metrics: " + fonts[0].notice() + "\n\n")
    total = 0
    for index, font in enumerate(fonts):
        extra = [(name, font.width(code)) for name, code in names if name not in known[index]]
        extra = [(name, width) for name, width in extra if width]
        total += len(extra)
        out.append(f"constexpr GlyphWidth kExtraWidths{index}[] = {{\n")
        out += [f'    {{"{name}", {width}}},\n' for name, width in extra]
        out.append("};\n")
    out.append("\nconstexpr std::span<const GlyphWidth> kExtraFaceWidths[12] = {\n")
    out += [f"    kExtraWidths{index},\n" for index in range(len(FACES))]
    out.append("};\n")
    OUT.write_text("".join(out))
    print(f"{OUT.relative_to(ROOT)}: {total} widths")


if __name__ == "__main__":
    sys.exit(main())
