#!/usr/bin/python3
# Draws the launcher's game logo and game thumbnail (our own artwork, made from shapes), writes them
# as PNG files and as a C++ source that stores their bytes in the program.
# Usage: make_launcher_images.py <png folder> <c++ source>
import os
import struct
import sys
import zlib

# 5 x 7 glyphs of the letters the logo uses.
GLYPHS = {
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "V": ["10001", "10001", "10001", "10001", "01010", "01010", "00100"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "N": ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "2": ["01110", "10001", "00001", "00110", "01000", "10000", "11111"],
    " ": ["00000"] * 7,
}


def png(width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) +
            chunk(b"IEND", b""))


def text_mask(text, scale):
    width = len(text) * 6 * scale - scale
    lit = set()
    for i, ch in enumerate(text):
        for gy, row in enumerate(GLYPHS[ch]):
            for gx, bit in enumerate(row):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            lit.add((i * 6 * scale + gx * scale + dx, gy * scale + dy))
    return width, 7 * scale, lit


def logo():
    # 312 x 129 keeps the 520 : 215.37 shape the launcher shows it at.
    width, height = 312, 129
    text_w, text_h, lit = text_mask("TORVANE 2", 6)
    ox, oy = (width - text_w) // 2, (height - text_h) // 2

    def pixel(x, y):
        tx, ty = x - ox, y - oy
        if (tx, ty) in lit:
            shade = 255 - ty * 2
            return (shade, 200 + ty // 2, 90, 255)
        if (tx - 3, ty - 3) in lit:
            return (20, 12, 40, 200)
        return (0, 0, 0, 0)

    return png(width, height, pixel)


def thumbnail():
    size = 120

    def pixel(x, y):
        # A night sky over a hill, with a moon.
        if (x - 84) ** 2 + (y - 32) ** 2 < 14 ** 2:
            return (250, 240, 200, 255)
        if y > 80 + ((x - 60) ** 2) // 160:
            return (40, 110 + y // 4, 60, 255)
        return (30 + y // 3, 30 + y // 4, 90 + y, 255)

    return png(size, size, pixel)


def cpp_array(name, data):
    lines = []
    for i in range(0, len(data), 20):
        lines.append("    " + ", ".join(str(b) for b in data[i:i + 20]) + ",")
    return "const std::uint8_t %s[] = {\n%s\n};\n" % (name, "\n".join(lines))


def main():
    folder, source = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    images = {"tvn2_logo.png": logo(), "tvn2_thumb.png": thumbnail()}
    for name, data in images.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)
    text = ("// The game's logo and thumbnail as PNG bytes stored in the program; written by\n"
            "// assets/images/make_launcher_images.py.\n"
            "#include \"quorixui/launcher_menu.h\"\n\n"
            "namespace quorixui {\nnamespace {\n\n" + cpp_array("logo_png", images["tvn2_logo.png"]) + "\n" +
            cpp_array("thumbnail_png", images["tvn2_thumb.png"]) +
            "\n} // namespace\n\n"
            "std::span<const std::uint8_t> game_logo_png() { return logo_png; }\n"
            "std::span<const std::uint8_t> game_thumbnail_png() { return thumbnail_png; }\n\n"
            "} // namespace quorixui\n")
    os.makedirs(os.path.dirname(os.path.abspath(source)), exist_ok=True)
    with open(source, "w") as out:
        out.write(text)


if __name__ == "__main__":
    main()
