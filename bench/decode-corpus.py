#!/usr/bin/env python3
"""Decodes a corpus of pictures of the kinds the field's libraries test with
and compares each with ImageMagick's reading of it.

    bench/decode-corpus.py VESPERA_BENCH [FOLDER]

Makes the corpus in FOLDER (a new temporary folder when none is given):
PNG files of every colour type, bit depth, tRNS chunk and interlace,
written here sample by sample; BMP files of every depth, RLE4 and RLE8 (some
streams leaving pixels out: an early end, a delta jump, runs past a row's
end), OS/2 (one with a short palette of 3-byte entries) and bit-field
headers, and OS/2 2.x headers of 16, 24, 40 and 64 bytes (palette, run
lengths and 24 bits); TIFF files in strips and tiles, chunky and planar, 1
to 16 bits a sample, grey, palette, RGB, CMYK, CIELab, with alpha and
in every compression ImageMagick writes, alpha of every kind written here
sample by sample (grey and alpha of 8 and 16 bits, associated and
unassociated; palette and alpha; RGB and alpha, associated and
unassociated; RGB with a fourth sample that no ExtraSamples tag names),
IEEE floating-point samples of 16, 32 and 64 bits from 0 to 1, and damaged
G3 and G4 fax files (a code word broken in the middle of the strip); JPEG
files baseline, progressive, grey and CMYK; GIF files. Each file is decoded
by the program (the `resize` command of VESPERA_BENCH at the file's own
size in mode 0, which copies the pixels) and by ImageMagick's `convert`
(its first frame laid over white, 8 bits a sample), and the line for each
file says whether the program decoded it and the PSNR between the two. An
OS/2 2.x file is compared with ImageMagick's reading of the same picture
with a Windows header (ImageMagick reads the short headers' fields from the
palette). A damaged file has no reference: the right outcome is a refusal.
The last lines count the files decoded, refused, decoded below 35 dB, and
damaged files decoded.

Needs ImageMagick's convert and identify and Python 3 (no other modules).
"""

import os
import struct
import subprocess
import sys
import tempfile
import zlib

WIDTH, HEIGHT = 61, 43
THRESHOLD_DB = 35.0


# --- PNG, sample by sample -------------------------------------------------

def png_chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def sample(x, y, channel, depth):
    return ((x * 61 + y * 127 + channel * 29) * 977) % (1 << depth)


def pack_row(values, depth):
    if depth == 16:
        return b"".join(struct.pack(">H", v) for v in values)
    out, acc, bits = bytearray(), 0, 0
    for v in values:
        acc, bits = acc << depth | v, bits + depth
        if bits == 8:
            out.append(acc)
            acc, bits = 0, 0
    if bits:
        out.append(acc << (8 - bits))
    return bytes(out)


ADAM7 = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]


def write_png(path, colour_type, depth, trns, interlaced):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    pixel = lambda x, y: [sample(x, y, c, depth) for c in range(channels)]
    raw = bytearray()
    passes = ADAM7 if interlaced else [(0, 0, 1, 1)]
    for x0, y0, dx, dy in passes:
        xs = range(x0, WIDTH, dx)
        if not xs:
            continue
        for y in range(y0, HEIGHT, dy):
            raw += b"\0" + pack_row([v for x in xs for v in pixel(x, y)], depth)
    data = b"\x89PNG\r\n\x1a\n"
    data += png_chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, depth, colour_type, 0, 0, int(interlaced)))
    if colour_type == 3:
        entries = 1 << depth
        data += png_chunk(b"PLTE", bytes(v for i in range(entries)
                                         for v in (i * 37 % 256, i * 91 % 256, 255 - i * 13 % 256)))
        if trns:
            data += png_chunk(b"tRNS", bytes(i * 53 % 256 for i in range(entries // 2 + 1)))
    elif trns:
        data += png_chunk(b"tRNS", b"".join(struct.pack(">H", v) for v in pixel(2, 1)))
    data += png_chunk(b"IDAT", zlib.compress(bytes(raw)))
    data += png_chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def make_pngs(folder):
    kinds = [(0, [1, 2, 4, 8, 16], True), (2, [8, 16], True), (3, [1, 2, 4, 8], True),
             (4, [8, 16], False), (6, [8, 16], False)]
    for colour_type, depths, may_trns in kinds:
        for depth in depths:
            for trns in ([False, True] if may_trns else [False]):
                for interlaced in (False, True):
                    name = "png_c%d_%d%s%s.png" % (colour_type, depth, "_trns" if trns else "",
                                                   "_adam7" if interlaced else "")
                    write_png(os.path.join(folder, name), colour_type, depth, trns, interlaced)


# --- Palette BMPs byte by byte: RLE streams that leave pixels out, OS/2 --

def bmp_file(bits, compression, palette, body, os2=False):
    """A whole palette BMP: `palette` of (r, g, b) entries, 3 bytes each in
    an OS/2 1.x core header, 4 in a Windows info header."""
    if os2:
        entries = b"".join(bytes((b, g, r)) for r, g, b in palette)
        info = struct.pack("<IHHHH", 12, WIDTH, HEIGHT, 1, bits)
    else:
        entries = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
        info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, bits, compression, len(body), 2835, 2835,
                           len(palette), 0)
    offset = 14 + len(info) + len(entries)
    return struct.pack("<2sIHHI", b"BM", offset + len(body), 0, 0, offset) + info + entries + bytes(body)


def rle_palette(bits):
    # Index 0 is far from the others, so a pixel the stream leaves out (index
    # 0) counts in the PSNR when a reader shows it otherwise.
    return [(200, 30, 160)] + [(i * 16 % 256, i * 40 % 256, 255 - i * 15 % 256) for i in range(1, 1 << bits)]


def rle_index(x, y, bits):
    return 1 + (x // 3 + y // 2) % ((1 << bits) - 1)


def rle_runs(bits, y, x0, x1, overrun=0):
    """Encoded runs of row y from x0 to x1, the last one `overrun` pixels
    longer than the row holds."""
    out, x = bytearray(), x0
    while x < x1:
        index, run = rle_index(x, y, bits), 1
        while x + run < x1 and run < 255 - overrun and rle_index(x + run, y, bits) == index:
            run += 1
        extra = overrun if x + run == x1 else 0
        out += bytes((run + extra, index if bits == 8 else index << 4 | index))
        x += run
    return out


def write_rle_bmps(folder):
    """RLE8 and RLE4 files whose streams leave pixels out: an end of bitmap
    halfway up, a delta jump across part of three rows, runs past a row's
    end (cut there)."""
    for bits, compression in ((8, 1), (4, 2)):
        early = bytearray()
        for y in range(HEIGHT // 2):
            early += rle_runs(bits, y, 0, WIDTH) + b"\0\0"
        # Padding after the end of bitmap, as writers that fill whole words
        # leave it: ImageMagick reads two bytes past a stream that ends early.
        early += b"\0\1\0\0"
        delta, y = bytearray(), 0
        jump_row, jump_x, dx, dy = 10, 20, 7, 3
        while y < HEIGHT:
            if y == jump_row:
                delta += rle_runs(bits, y, 0, jump_x) + bytes((0, 2, dx, dy))
                y += dy
                delta += rle_runs(bits, y, jump_x + dx, WIDTH) + b"\0\0"
            else:
                delta += rle_runs(bits, y, 0, WIDTH) + b"\0\0"
            y += 1
        delta += b"\0\1"
        overrun = bytearray()
        for y in range(HEIGHT):
            overrun += rle_runs(bits, y, 0, WIDTH, 9 if y % 5 == 0 else 0) + b"\0\0"
        overrun += b"\0\1"
        for name, body in (("early_end", early), ("delta", delta), ("row_overrun", overrun)):
            with open(os.path.join(folder, "bmp_rle%d_%s.bmp" % (bits, name)), "wb") as f:
                f.write(bmp_file(bits, compression, rle_palette(bits), body))


def write_rle4_bmp(path):
    """A whole RLE4 stream (ImageMagick does not write RLE4)."""
    palette = b"".join(bytes((i * 16 % 256, i * 40 % 256, 255 - i * 15, 0)) for i in range(16))
    body = bytearray()
    for y in range(HEIGHT):
        row = [(x // 3 + y // 2) % 16 for x in range(WIDTH)]
        x = 0
        while x < WIDTH:
            run = 1
            while x + run < WIDTH and run < 255 and row[x + run] == row[x]:
                run += 1
            body += bytes((run, row[x] << 4 | row[x]))
            x += run
        body += b"\0\0"
    body += b"\0\1"
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(body), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 4, 2, len(body), 2835, 2835, 16, 0)
    with open(path, "wb") as f:
        f.write(header + info + palette + bytes(body))


def write_os2_short_palette_bmp(path):
    """An OS/2 1.x 8-bit file whose palette of 3-byte entries is 40 long: its
    length follows from where the pixels start."""
    entries = 40
    palette = [(255 - i * 6, i * 5 % 256, i * 97 % 256) for i in range(entries)]
    stride = (WIDTH + 3) // 4 * 4
    body = bytearray()
    for y in range(HEIGHT):
        row = bytes((x // 2 + y * 3) % entries for x in range(WIDTH))
        body += row + bytes(stride - WIDTH)
    with open(path, "wb") as f:
        f.write(bmp_file(8, 0, palette, body, os2=True))


# Files whose reference is another file's reading, and damaged files, which
# must be refused.
REFERENCES = {}
DAMAGED = set()


def os2v2_info_header(size, bits, compression, image_bytes, colours):
    """An OS/2 2.x info header cut to `size` bytes (16 to 64): Windows' 40
    bytes, then units, reserved, recording, rendering, two sizes, colour
    encoding and identifier (values that change nothing in the pixels)."""
    full = struct.pack("<IiiHHIIiiIIHHHHIIII", size, WIDTH, HEIGHT, 1, bits, compression, image_bytes, 2835, 2835,
                       colours, 0, 0, 0, 0, 3, 10, 20, 0, 0xC0FFEE)
    return full[:size]


def write_os2v2_bmps(folder):
    """The same pictures after OS/2 2.x info headers of several lengths and
    after a Windows one: 8-bit uncompressed, RLE8, 4-bit, 24-bit."""
    def picture(bits, compression):
        if bits == 24:
            stride = (WIDTH * 3 + 3) // 4 * 4
            body = bytearray()
            for y in range(HEIGHT):
                row = bytearray()
                for x in range(WIDTH):
                    row += bytes((x * 4 % 256, y * 6 % 256, (x * y) % 256))
                body += row + bytes(stride - len(row))
            return [], bytes(body)
        palette = rle_palette(bits)
        if compression:
            body = bytearray()
            for y in range(HEIGHT):
                body += rle_runs(bits, y, 0, WIDTH) + b"\0\0"
            return palette, bytes(body + b"\0\1")
        stride = (WIDTH * bits + 31) // 32 * 4
        body = bytearray()
        for y in range(HEIGHT):
            row = bytearray(stride)
            for x in range(WIDTH):
                bit = x * bits
                row[bit // 8] |= rle_index(x, y, bits) << (8 - bits - bit % 8)
            body += row
        return palette, bytes(body)

    kinds = [("pal8", 8, 0, (16, 24, 40, 64)), ("rle8", 8, 1, (24, 64)), ("pal4", 4, 0, (16, 64)),
             ("rgb24", 24, 0, (16, 64))]
    for kind, bits, compression, sizes in kinds:
        palette, body = picture(bits, compression)
        windows = "bmp_os2v2_%s_windows.bmp" % kind
        with open(os.path.join(folder, windows), "wb") as f:
            f.write(bmp_file(bits, compression, palette, body))
        entries = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
        for size in sizes:
            info = os2v2_info_header(size, bits, compression, len(body), len(palette))
            offset = 14 + len(info) + len(entries)
            name = "bmp_os2v2_%s_%d.bmp" % (kind, size)
            with open(os.path.join(folder, name), "wb") as f:
                f.write(struct.pack("<2sIHHI", b"BM", offset + len(body), 0, 0, offset) + info + entries + body)
            REFERENCES[name] = windows


# --- TIFFs sample by sample: alpha of every kind, floating point -----------

def tiff_file(bits, photometric, samples, data, extra=None, sample_format=1, colormap=None):
    """A little-endian TIFF of one uncompressed strip: `samples` samples of
    `bits` bits a pixel, chunky, `data` the strip's bytes; `extra` the
    ExtraSamples values (None: no such tag)."""
    entries = [(256, 4, [WIDTH]), (257, 4, [HEIGHT]), (258, 3, [bits] * samples), (259, 3, [1]),
               (262, 3, [photometric]), (273, 4, [0]), (277, 3, [samples]), (278, 4, [HEIGHT]),
               (279, 4, [len(data)]), (282, 5, [72, 1]), (283, 5, [72, 1]), (284, 3, [1]), (296, 3, [2])]
    if colormap is not None:
        entries.append((320, 3, colormap))
    if extra is not None:
        entries.append((338, 3, extra))
    if sample_format != 1:
        entries.append((339, 3, [sample_format] * samples))
    entries.sort()
    data_at = 8
    ifd_at = data_at + len(data) + len(data) % 2
    values_at = ifd_at + 2 + 12 * len(entries) + 4
    ifd, values = bytearray(struct.pack("<H", len(entries))), bytearray()
    for tag, kind, items in entries:
        if tag == 273:
            items = [data_at]
        packed = b"".join(struct.pack("<H" if kind == 3 else "<I", v) for v in items)
        count = len(items) // 2 if kind == 5 else len(items)
        if len(packed) <= 4:
            ifd += struct.pack("<HHI", tag, kind, count) + packed + bytes(4 - len(packed))
        else:
            ifd += struct.pack("<HHII", tag, kind, count, values_at + len(values))
            values += packed + bytes(len(packed) % 2)
    ifd += struct.pack("<I", 0)
    return b"II*\0" + struct.pack("<I", ifd_at) + data + bytes(len(data) % 2) + bytes(ifd) + bytes(values)


def alpha_at(x, y, depth):
    """From clear on the left to opaque on the right, with clear and opaque
    columns at the edges."""
    top = (1 << depth) - 1
    return min(top, max(0, (x - 4) * top // (WIDTH - 9)))


def colour_samples(x, y, channels, depth):
    return [sample(x, y, c, depth) for c in range(channels)]


def pack_samples(values, depth):
    return b"".join(struct.pack("<H", v) if depth == 16 else bytes((v,)) for v in values)


def write_alpha_tiffs(folder):
    """Grey and alpha, palette and alpha, RGB and alpha; associated alpha
    has its colours multiplied by it, as the ExtraSamples value 1 says."""
    kinds = [("grey_alpha8_unassociated", 1, 1, 8, [2]), ("grey_alpha8_associated", 1, 1, 8, [1]),
             ("grey_alpha16_unassociated", 1, 1, 16, [2]), ("grey_alpha16_associated", 1, 1, 16, [1]),
             ("rgba8_unassociated", 2, 3, 8, [2]), ("rgba8_associated", 2, 3, 8, [1]),
             ("rgba16_associated", 2, 3, 16, [1]), ("rgb_four_samples_untagged", 2, 3, 8, None)]
    for name, photometric, channels, depth, extra in kinds:
        top = (1 << depth) - 1
        data = bytearray()
        for y in range(HEIGHT):
            for x in range(WIDTH):
                a = alpha_at(x, y, depth)
                colour = colour_samples(x, y, channels, depth)
                if extra == [1]:
                    colour = [(c * a + top // 2) // top for c in colour]
                data += pack_samples(colour + [a], depth)
        with open(os.path.join(folder, "tif_alpha_%s.tif" % name), "wb") as f:
            f.write(tiff_file(depth, photometric, channels + 1, bytes(data), extra))
    # Palette indices and unassociated alpha.
    colormap = [(i * 37 % 256) * 257 for i in range(256)] + [(i * 91 % 256) * 257 for i in range(256)] + \
               [(255 - i * 13 % 256) * 257 for i in range(256)]
    data = bytearray()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            data += bytes((sample(x, y, 0, 8), alpha_at(x, y, 8)))
    with open(os.path.join(folder, "tif_alpha_palette8_unassociated.tif"), "wb") as f:
        f.write(tiff_file(8, 3, 2, bytes(data), [2], colormap=colormap))


def write_float_tiffs(folder):
    """IEEE floating-point samples of 16, 32 and 64 bits from 0 to 1, RGB
    and grey."""
    formats = {16: "<e", 32: "<f", 64: "<d"}
    for depth, channels, photometric in ((16, 3, 2), (32, 3, 2), (64, 3, 2), (32, 1, 1)):
        data = bytearray()
        for y in range(HEIGHT):
            for x in range(WIDTH):
                for v in colour_samples(x, y, channels, 8):
                    data += struct.pack(formats[depth], v / 255.0)
        name = "tif_float%d_%s.tif" % (depth, "rgb" if channels == 3 else "grey")
        with open(os.path.join(folder, name), "wb") as f:
            f.write(tiff_file(depth, photometric, channels, bytes(data), sample_format=3))


def strips_of(tiff):
    """The (offset, length) of each strip of a little- or big-endian TIFF's
    first directory."""
    order = "<" if tiff[:2] == b"II" else ">"
    ifd = struct.unpack(order + "I", tiff[4:8])[0]
    count = struct.unpack(order + "H", tiff[ifd:ifd + 2])[0]
    fields = {}
    for i in range(count):
        tag, kind, n, value = struct.unpack(order + "HHII", tiff[ifd + 2 + 12 * i:ifd + 14 + 12 * i])
        size = 2 if kind == 3 else 4
        if n * size <= 4:
            raw = tiff[ifd + 10 + 12 * i:ifd + 10 + 12 * i + n * size]
        else:
            raw = tiff[value:value + n * size]
        fields[tag] = list(struct.unpack(order + ("H" if kind == 3 else "I") * n, raw))
    return list(zip(fields[273], fields[279]))


def write_damaged_fax_tiffs(folder):
    """ImageMagick's G3 and G4 files with the byte in the middle of the first
    strip's codes set to 01: seven zero bits and a one, where libtiff's
    decoder meets a bad code word ("Bad code word at line 26"), which
    ImageMagick and libtiff's own tools report as an error."""
    for kind in ("g3", "g4"):
        source = os.path.join(folder, "tif_bilevel_%s.tif" % kind)
        if not os.path.exists(source):
            continue
        with open(source, "rb") as f:
            tiff = bytearray(f.read())
        offset, length = strips_of(bytes(tiff))[0]
        middle = offset + length // 2
        tiff[middle] = 0x01
        name = "tif_bilevel_%s_damaged.tif" % kind
        with open(os.path.join(folder, name), "wb") as f:
            f.write(tiff)
        DAMAGED.add(name)


# --- Files ImageMagick writes ----------------------------------------------

def convert(arguments):
    return subprocess.run(["convert"] + arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def make_with_imagemagick(folder):
    photo = os.path.join(folder, "source.png")
    convert(["-seed", "7", "-size", "%dx%d" % (WIDTH, HEIGHT), "plasma:fractal", "-depth", "16", photo])
    alpha = os.path.join(folder, "source_alpha.png")
    convert([photo, "(", "-size", "%dx%d" % (WIDTH, HEIGHT), "gradient:white-black", ")", "-alpha", "off",
             "-compose", "copy_opacity", "-composite", alpha])
    files = {
        # BMP
        "bmp_24.bmp": [photo, "-depth", "8", "BMP3:{}"],
        "bmp_32_alpha.bmp": [alpha, "-depth", "8", "BMP:{}"],
        "bmp_565.bmp": [photo, "-depth", "8", "-define", "bmp:subtype=RGB565", "BMP:{}"],
        "bmp_555.bmp": [photo, "-depth", "8", "-define", "bmp:subtype=RGB555", "BMP:{}"],
        "bmp_pal8.bmp": [photo, "-colors", "200", "-type", "Palette", "BMP3:{}"],
        "bmp_pal4.bmp": [photo, "-colors", "16", "-type", "Palette", "-depth", "4", "BMP3:{}"],
        "bmp_pal1.bmp": [photo, "-monochrome", "BMP3:{}"],
        "bmp_rle8.bmp": [photo, "-colors", "200", "-type", "Palette", "-compress", "RLE", "BMP3:{}"],
        "bmp_os2_pal8.bmp": [photo, "-colors", "100", "-type", "Palette", "BMP2:{}"],
        "bmp_os2_24.bmp": [photo, "-depth", "8", "-type", "TrueColor", "BMP2:{}"],
        "bmp_topdown.bmp": [photo, "-depth", "8", "-flip", "-define", "bmp:top-down=true", "BMP3:{}"],
        # TIFF
        "tif_rgb8.tif": [photo, "-depth", "8", "{}"],
        "tif_rgb8_lzw_predictor.tif": [photo, "-depth", "8", "-compress", "lzw", "-define", "tiff:predictor=2",
                                       "{}"],
        "tif_rgb8_zip.tif": [photo, "-depth", "8", "-compress", "zip", "{}"],
        "tif_rgb8_packbits.tif": [photo, "-depth", "8", "-compress", "rle", "{}"],
        "tif_rgb8_jpeg.tif": [photo, "-depth", "8", "-compress", "jpeg", "-quality", "95", "{}"],
        "tif_rgb16.tif": [photo, "-depth", "16", "{}"],
        "tif_rgb16_planar.tif": [photo, "-depth", "16", "-interlace", "plane", "{}"],
        "tif_rgb8_tiled.tif": [photo, "-depth", "8", "-define", "tiff:tile-geometry=16x16", "{}"],
        "tif_rgb16_tiled_planar.tif": [photo, "-depth", "16", "-interlace", "plane", "-define",
                                       "tiff:tile-geometry=16x16", "{}"],
        "tif_rgb12.tif": [photo, "-depth", "12", "{}"],
        "tif_rgb12_planar_tiled.tif": [photo, "-depth", "12", "-interlace", "plane", "-define",
                                       "tiff:tile-geometry=16x16", "{}"],
        "tif_rgb10_lzw.tif": [photo, "-depth", "10", "-compress", "lzw", "{}"],
        "tif_grey12.tif": [photo, "-colorspace", "gray", "-depth", "12", "{}"],
        "tif_grey8.tif": [photo, "-colorspace", "gray", "-depth", "8", "{}"],
        "tif_grey16.tif": [photo, "-colorspace", "gray", "-depth", "16", "{}"],
        "tif_grey4.tif": [photo, "-colorspace", "gray", "-depth", "4", "{}"],
        "tif_bilevel_g4.tif": [photo, "-monochrome", "-compress", "group4", "{}"],
        "tif_bilevel_g3.tif": [photo, "-monochrome", "-compress", "fax", "{}"],
        "tif_miniswhite.tif": [photo, "-colorspace", "gray", "-depth", "8", "-define",
                               "tiff:photometric=min-is-white", "{}"],
        "tif_palette8.tif": [photo, "-colors", "200", "-type", "Palette", "{}"],
        "tif_palette4.tif": [photo, "-colors", "16", "-type", "Palette", "-depth", "4", "{}"],
        "tif_cmyk8.tif": [photo, "-depth", "8", "-colorspace", "CMYK", "{}"],
        "tif_cmyk16.tif": [photo, "-depth", "16", "-colorspace", "CMYK", "{}"],
        "tif_lab8.tif": [photo, "-depth", "8", "-colorspace", "Lab", "{}"],
        "tif_lab16.tif": [photo, "-depth", "16", "-colorspace", "Lab", "{}"],
        "tif_rgba8.tif": [alpha, "-depth", "8", "{}"],
        "tif_rgba8_associated.tif": [alpha, "-depth", "8", "-define", "tiff:alpha=associated", "{}"],
        "tif_rgba16.tif": [alpha, "-depth", "16", "{}"],
        "tif_ycbcr_jpeg.tif": [photo, "-depth", "8", "-compress", "jpeg", "-define", "tiff:photometric=ycbcr",
                               "{}"],
        "tif_float32.tif": [photo, "-define", "quantum:format=floating-point", "-depth", "32", "{}"],
        "tif_bigendian.tif": [photo, "-depth", "16", "-endian", "MSB", "{}"],
        # JPEG
        "jpg_baseline.jpg": [photo, "-quality", "90", "{}"],
        "jpg_progressive.jpg": [photo, "-quality", "90", "-interlace", "JPEG", "{}"],
        "jpg_grey.jpg": [photo, "-colorspace", "gray", "-quality", "90", "{}"],
        "jpg_444.jpg": [photo, "-quality", "95", "-sampling-factor", "1x1", "{}"],
        "jpg_422.jpg": [photo, "-quality", "95", "-sampling-factor", "2x1", "{}"],
        "jpg_cmyk.jpg": [photo, "-colorspace", "CMYK", "-quality", "95", "{}"],
        "jpg_restart.jpg": [photo, "-quality", "90", "-define", "jpeg:restart-interval=1", "{}"],
        # GIF
        "gif_plain.gif": [photo, "{}"],
        "gif_interlaced.gif": [photo, "-interlace", "GIF", "{}"],
        "gif_transparent.gif": [alpha, "-channel", "A", "-threshold", "50%", "+channel", "{}"],
        # PNG by ImageMagick, with gamma and background chunks
        "png_im_rgb16.png": [photo, "-depth", "16", "PNG48:{}"],
        "png_im_rgba8.png": [alpha, "-depth", "8", "PNG32:{}"],
        "png_im_pal.png": [photo, "-colors", "64", "PNG8:{}"],
    }
    for name, arguments in files.items():
        path = os.path.join(folder, name)
        convert([a.replace("{}", path) for a in arguments])


# --- Measuring -------------------------------------------------------------

def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        start = at
        while not data[at:at + 1].isspace():
            at += 1
        fields.append(data[start:at])
    if fields[0] != b"P6" or fields[3] != b"255":
        return None
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[at + 1:at + 1 + 3 * width * height]


def psnr(a, b):
    if a is None or b is None or a[:2] != b[:2]:
        return 0.0
    squares = sum((p - q) * (p - q) for p, q in zip(a[2], b[2]))
    if squares == 0:
        return 99.0
    import math
    return 10.0 * math.log10(255.0 * 255.0 * len(a[2]) / squares)


def reference_of(path, work):
    """ImageMagick's reading of `path` laid over white as a PPM, or None."""
    reference = os.path.join(work, "reference.ppm")
    if not convert([path + "[0]", "-background", "white", "-alpha", "remove", "-alpha", "off", "-colorspace",
                    "sRGB", "-depth", "8", "PPM:" + reference]):
        return None
    return read_ppm(reference)


def measure(bench, folder):
    work = os.path.join(folder, "out")
    os.makedirs(work, exist_ok=True)
    decoded = refused = below = damaged_decoded = 0
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if not os.path.isfile(path) or name.startswith("source"):
            continue
        damaged = name in DAMAGED
        reference_path = os.path.join(folder, REFERENCES.get(name, name))
        size = subprocess.run(["identify", "-format", "%w %h", reference_path + "[0]"], capture_output=True,
                              text=True)
        if damaged:
            width, height = str(WIDTH), str(HEIGHT)  # no reference: the file must be refused
            reference = None
        else:
            if size.returncode != 0:
                continue  # not a picture ImageMagick reads: no reference
            width, height = size.stdout.split()
            reference = reference_of(reference_path, work)
            if reference is None:
                continue
        ours = os.path.join(work, "ours.ppm")
        if os.path.exists(ours):
            os.remove(ours)
        run = subprocess.run([bench, "resize", path, ours, width, height, "0"], stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
        if run.returncode != 0 or not os.path.exists(ours):
            refused += 1
            print("%-42s refused%s" % (name, "  (damaged: right)" if damaged else ""))
            continue
        decoded += 1
        if damaged:
            damaged_decoded += 1
            print("%-42s decoded  damaged: should be refused" % name)
            continue
        db = psnr(read_ppm(ours), reference)
        if db < THRESHOLD_DB:
            below += 1
        print("%-42s decoded %6.2f dB%s" % (name, db, "  below %g dB" % THRESHOLD_DB if db < THRESHOLD_DB else ""))
    print("files=%d decoded=%d refused=%d below_%gdB=%d damaged_decoded=%d" %
          (decoded + refused, decoded, refused, THRESHOLD_DB, below, damaged_decoded))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    bench = os.path.abspath(sys.argv[1])
    folder = sys.argv[2] if len(sys.argv) == 3 else tempfile.mkdtemp(prefix="decode-corpus-")
    os.makedirs(folder, exist_ok=True)
    make_pngs(folder)
    write_rle4_bmp(os.path.join(folder, "bmp_rle4.bmp"))
    write_rle_bmps(folder)
    write_os2_short_palette_bmp(os.path.join(folder, "bmp_os2_pal8_short.bmp"))
    write_os2v2_bmps(folder)
    write_alpha_tiffs(folder)
    write_float_tiffs(folder)
    make_with_imagemagick(folder)
    write_damaged_fax_tiffs(folder)
    print("corpus: %s" % folder)
    measure(bench, folder)


if __name__ == "__main__":
    main()
