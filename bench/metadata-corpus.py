#!/usr/bin/env python3
"""Saves a corpus of pictures that carry metadata, whole or damaged, in every
output format and counts the metadata blocks each saved file keeps.

    bench/metadata-corpus.py VESPERA_BENCH [FOLDER]

When FOLDER holds pictures (.jpg .jpeg .tif .tiff .png .gif, in any case),
those are the corpus, and nothing is written there. Otherwise the corpus is
made in FOLDER (a new temporary folder when none is given): a
photograph-like picture of 640x480 written by ImageMagick at 200 dpi as
JPEG, TIFF and PNG, each tagged by exiftool with EXIF (Make, Model,
DateTimeOriginal), IPTC (Keywords, Caption-Abstract), XMP (dc:title,
xmp:Rating) and an RGB ICC profile (written here: sRGB's primaries, a gamma
2.2 curve); a GIF tagged with XMP and the profile; a plain ImageMagick TIFF
that holds nothing but what its writer states; and damaged copies made from
those bytes. JPEG: 16 stray
bytes after the APP13 segment, 1 stray byte after the EXIF APP1 segment, an
Adobe APP14 segment whose length field is one byte short, EXIF whose TIFF
header is not one, the IPTC resource's length running past its segment,
the ICC profile's header stating a wrong length, XMP whose rdf:RDF element
is misnamed so that the packet is not well-formed XML. PNG: EXIF whose TIFF
header is not one, the IPTC zTXt chunk's and the iCCP chunk's deflate data
broken (their CRCs right), the misnamed rdf:RDF element. TIFF: the EXIF
IFD's offset, the IPTC tag's length and the ICC tag's length past the
file's end, the misnamed rdf:RDF element.

Each file is saved as JPEG, TIFF, PNG and GIF by the `save` command of
VESPERA_BENCH (Resize and Save: half the source's size, mode 4, quality 90,
150 dpi) into a new temporary folder. exiftool reads the sources and the
outputs, and what it reads in a source says which blocks the source holds:

  EXIF  a tag of IFD0, the EXIF IFD, the GPS IFD or the interoperability IFD
        that is not one a writer states about the file itself (its layout,
        resolution, Software, ModifyDate, colour space, EXIF version, an
        Orientation of 1 ...): a plain ImageMagick TIFF holds no EXIF. The
        thumbnail's IFD does not count.
  IPTC  an IPTC dataset other than the record versions.
  XMP   an XMP property other than the toolkit's name and the eight fields
        a save rewrites (the pixel dimensions, tiff:ImageWidth and
        ImageLength, the resolution and its unit, tiff:Software).
  ICC   an ICC profile.

A block counts for an output when the source holds it and the output's
format can hold it: JPEG, TIFF and PNG hold all four, GIF only XMP and the
ICC profile (EXIF or IPTC that a GIF source carries does not count). It is
kept when every one of the source's tags counted above is in the output
with the same value (EXIF tags in the same IFD), and for the ICC profile
when the output's profile is the source's byte for byte. A save that fails
keeps nothing. For XMP the line also says when the packet itself (exiftool
-b -XMP) is the source's byte for byte once the eight rewritten fields are
taken out of both.

One line per source and output names the blocks held and those kept (and,
for EXIF kept in part, how many of its tags); the last lines count the
saves and the failed ones, the blocks held and kept per kind and in all,
the EXIF tags held and kept, and the XMP packets kept byte for byte.

Needs exiftool, ImageMagick's convert and identify, and Python 3 (no other
modules).
"""

import base64
import concurrent.futures
import json
import os
import re
import struct
import subprocess
import sys
import tempfile
import zlib

WIDTH, HEIGHT = 640, 480
SOURCE_DPI = 200
OUTPUT_DPI = "150"
OUTPUTS = ("jpg", "tif", "png", "gif")
BLOCKS = ("exif", "iptc", "xmp", "icc")
CAN_HOLD = {"jpg": set(BLOCKS), "tif": set(BLOCKS), "png": set(BLOCKS), "gif": {"xmp", "icc"}}
PICTURES = {".jpg": "jpg", ".jpeg": "jpg", ".tif": "tif", ".tiff": "tif", ".png": "png", ".gif": "gif"}


# --- An RGB ICC profile, byte by byte ----------------------------------------

def s15fixed16(*values):
    return b"".join(struct.pack(">i", round(v * 65536)) for v in values)


def icc_profile():
    """A version 2.1 display profile as colour tools write them: sRGB's
    primaries adapted to D50, one gamma 2.2 curve shared by the channels."""
    def xyz(x, y, z):
        return b"XYZ " + bytes(4) + s15fixed16(x, y, z)

    name = b"Corpus RGB (sRGB primaries, gamma 2.2)\0"
    description = (b"desc" + bytes(4) + struct.pack(">I", len(name)) + name + struct.pack(">II", 0, 0) +
                   struct.pack(">HB", 0, 0) + bytes(67))
    curve = b"curv" + bytes(4) + struct.pack(">IH", 1, 0x0233)
    tags = [(b"desc", description), (b"cprt", b"text" + bytes(4) + b"No copyright, use freely\0"),
            (b"wtpt", xyz(0.9642, 1.0, 0.8249)), (b"rXYZ", xyz(0.4361, 0.2225, 0.0139)),
            (b"gXYZ", xyz(0.3851, 0.7169, 0.0971)), (b"bXYZ", xyz(0.1431, 0.0606, 0.7141)),
            (b"rTRC", curve), (b"gTRC", curve), (b"bTRC", curve)]
    data_at = 128 + 4 + 12 * len(tags)
    table, data, placed = bytearray(struct.pack(">I", len(tags))), bytearray(), {}
    for signature, body in tags:
        if body not in placed:
            placed[body] = data_at + len(data)
            data += body + bytes(-len(body) % 4)
        table += signature + struct.pack(">II", placed[body], len(body))
    size = data_at + len(data)
    header = (struct.pack(">I4sI4s4s4s6H4s4sI4s4sQI", size, b"", 0x02100000, b"mntr", b"RGB ", b"XYZ ",
                          2023, 5, 14, 10, 21, 33, b"acsp", b"APPL", 0, b"", b"", 0, 0) +
              s15fixed16(0.9642, 1.0, 0.8249) + bytes(48))
    return header + bytes(table) + bytes(data)


# --- The tagged files, by ImageMagick and exiftool ---------------------------

def run(arguments):
    return subprocess.run(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0


def tag(path, arguments):
    run(["exiftool", "-q", "-q", "-m", "-overwrite_original"] + arguments + [path])


def make_tagged(folder, work):
    profile = os.path.join(work, "rgb.icc")
    with open(profile, "wb") as f:
        f.write(icc_profile())
    photo = os.path.join(work, "photo.png")
    run(["convert", "-seed", "7", "-size", "%dx%d" % (WIDTH, HEIGHT), "plasma:fractal", "-blur", "0x1", "-depth", "8",
         photo])
    density = ["-density", str(SOURCE_DPI), "-units", "PixelsPerInch"]
    run(["convert", photo] + density + ["-quality", "90", os.path.join(folder, "jpg_tagged.jpg")])
    run(["convert", photo] + density + ["-compress", "none", os.path.join(folder, "tif_tagged.tif")])
    run(["convert", photo] + density + [os.path.join(folder, "png_tagged.png")])
    run(["convert", photo, "-colors", "256", os.path.join(folder, "gif_tagged.gif")])
    run(["convert", photo] + density + ["-compress", "none", os.path.join(folder, "tif_plain.tif")])
    xmp = ["-XMP-dc:Title=Harbour at dusk", "-XMP-xmp:Rating=4", "-ICC_Profile<=" + profile]
    for name in ("jpg_tagged.jpg", "tif_tagged.tif", "png_tagged.png"):
        tag(os.path.join(folder, name),
            ["-EXIF:Make=Testmaker", "-EXIF:Model=TestCam X1", "-EXIF:DateTimeOriginal=2023:05:14 10:21:33",
             "-IPTC:Keywords=harbour", "-IPTC:Keywords=dusk", "-IPTC:Caption-Abstract=Boats in the harbour"] + xmp)
    tag(os.path.join(folder, "gif_tagged.gif"), xmp)


# --- Damaged copies, byte by byte --------------------------------------------

def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def jpeg_segments(data):
    """(marker, start, end) of each segment before the scan, from its 0xFF to
    the end of its body."""
    segments, at = [], 2
    while at + 4 <= len(data) and data[at] == 0xFF and data[at + 1] != 0xDA:
        end = at + 2 + struct.unpack(">H", data[at + 2:at + 4])[0]
        segments.append((data[at + 1], at, end))
        at = end
    return segments


def jpeg_segment(data, marker, identifier):
    for m, start, end in jpeg_segments(data):
        if m == marker and data[start + 4:start + 4 + len(identifier)] == identifier:
            return start, end
    raise ValueError("no such segment")


def misnamed_rdf(data):
    """The opening rdf:RDF tag misnamed: its closing tag no longer matches."""
    return data.replace(b"<rdf:RDF", b"<rdf:RDX", 1)


def make_damaged_jpegs(folder):
    data = read(os.path.join(folder, "jpg_tagged.jpg"))
    _, app13_end = jpeg_segment(data, 0xED, b"Photoshop 3.0\0")
    write(folder, "jpg_stray16_after_app13.jpg", data[:app13_end] + bytes(range(1, 17)) + data[app13_end:])
    exif_at, exif_end = jpeg_segment(data, 0xE1, b"Exif\0\0")
    write(folder, "jpg_stray1_after_exif.jpg", data[:exif_end] + b"\x07" + data[exif_end:])
    frame = next(start for marker, start, _ in jpeg_segments(data)
                 if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC))
    # The length field says 13 for a body of 12 bytes: the transform byte is
    # left over, a stray byte before the frame header.
    adobe = b"\xFF\xEE" + struct.pack(">H", 13) + b"Adobe" + struct.pack(">HHHB", 100, 0, 0, 1)
    write(folder, "jpg_adobe_app14_short.jpg", data[:frame] + adobe + data[frame:])

    header = exif_at + 10
    write(folder, "jpg_exif_not_tiff.jpg", data[:header] + b"XX" + data[header + 2:])

    # The IPTC resource (8BIM 0x0404) states a length far past its segment.
    start, end = jpeg_segment(data, 0xED, b"Photoshop 3.0\0")
    resource = data.index(b"8BIM\x04\x04", start, end)
    name_length = data[resource + 6]
    size_at = resource + 6 + name_length + 1 + (name_length + 1) % 2
    write(folder, "jpg_iptc_broken.jpg", data[:size_at] + struct.pack(">I", 0x00FFFFF0) + data[size_at + 4:])

    # The profile's header, after the identifier and the chunk's number and
    # count, states 256 bytes more than the profile has.
    start, end = jpeg_segment(data, 0xE2, b"ICC_PROFILE\0")
    size_at = start + 4 + 14
    size = struct.unpack(">I", data[size_at:size_at + 4])[0]
    write(folder, "jpg_icc_size_wrong.jpg", data[:size_at] + struct.pack(">I", size + 256) + data[size_at + 4:])

    start, end = jpeg_segment(data, 0xE1, b"http://ns.adobe.com/xap/1.0/\0")
    write(folder, "jpg_xmp_broken.jpg", data[:start] + misnamed_rdf(data[start:end]) + data[end:])


def png_chunks(data):
    chunks, at = [], 8
    while at + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks.append([kind, data[at + 8:at + 8 + length]])
        at += 12 + length
    return chunks


def png_file(chunks):
    out = bytearray(b"\x89PNG\r\n\x1a\n")
    for kind, body in chunks:
        out += struct.pack(">I", len(body)) + kind + body
        out += struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    return bytes(out)


def broken_deflate(body, after):
    """The chunk body with the first byte of the deflate data after the zlib
    header made a reserved block type: no inflater reads past it."""
    at = after + 2
    return body[:at] + b"\xFF" + body[at + 1:]


def make_damaged_pngs(folder):
    chunks = png_chunks(read(os.path.join(folder, "png_tagged.png")))

    def variant(name, change):
        copy = [[kind, body] for kind, body in chunks]
        for chunk in copy:
            chunk[1] = change(chunk[0], chunk[1])
        write(folder, name, png_file(copy))

    variant("png_exif_not_tiff.png", lambda kind, body: b"XX" + body[2:] if kind == b"eXIf" else body)
    iptc = b"Raw profile type iptc\0"
    variant("png_iptc_broken.png", lambda kind, body:
            broken_deflate(body, len(iptc) + 1) if kind == b"zTXt" and body.startswith(iptc) else body)
    variant("png_icc_broken.png", lambda kind, body:
            broken_deflate(body, body.index(b"\0") + 2) if kind == b"iCCP" else body)
    variant("png_xmp_broken.png", lambda kind, body:
            misnamed_rdf(body) if kind == b"iTXt" and body.startswith(b"XML:com.adobe.xmp\0") else body)


TIFF_TYPE_BYTES = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 6: 1, 7: 1, 8: 2, 9: 4, 10: 8, 11: 4, 12: 8, 13: 4}


def tiff_entry(data, wanted):
    """(where the entry is, type, count, value or offset) of an IFD0 tag."""
    order = "<" if data[:2] == b"II" else ">"
    ifd = struct.unpack(order + "I", data[4:8])[0]
    for i in range(struct.unpack(order + "H", data[ifd:ifd + 2])[0]):
        at = ifd + 2 + 12 * i
        tag, kind, count, value = struct.unpack(order + "HHII", data[at:at + 12])
        if tag == wanted:
            return order, at, kind, count, value
    raise ValueError("no tag %d" % wanted)


def make_damaged_tiffs(folder):
    data = read(os.path.join(folder, "tif_tagged.tif"))

    order, at, _, _, _ = tiff_entry(data, 34665)
    write(folder, "tif_exif_ifd_past_end.tif", data[:at + 8] + struct.pack(order + "I", len(data) + 4096) +
          data[at + 12:])
    for tag, name in ((33723, "tif_iptc_past_end.tif"), (34675, "tif_icc_past_end.tif")):
        order, at, kind, _, offset = tiff_entry(data, tag)
        count = (len(data) - offset) // TIFF_TYPE_BYTES[kind] + 64
        write(folder, name, data[:at + 4] + struct.pack(order + "I", count) + data[at + 8:])
    order, at, _, count, offset = tiff_entry(data, 700)
    write(folder, "tif_xmp_broken.tif", data[:offset] + misnamed_rdf(data[offset:offset + count]) +
          data[offset + count:])


def make_corpus(folder):
    with tempfile.TemporaryDirectory(prefix="metadata-corpus-") as work:
        make_tagged(folder, work)
    make_damaged_jpegs(folder)
    make_damaged_pngs(folder)
    make_damaged_tiffs(folder)


# --- Reading the blocks with exiftool ----------------------------------------

# Tags a writer states about the file it writes, whatever the source said.
WRITER_EXIF = {
    "SubfileType", "OldSubfileType", "ImageWidth", "ImageHeight", "BitsPerSample", "Compression",
    "PhotometricInterpretation", "Thresholding", "CellWidth", "CellLength", "FillOrder", "StripOffsets",
    "SamplesPerPixel", "RowsPerStrip", "StripByteCounts", "MinSampleValue", "MaxSampleValue", "XResolution",
    "YResolution", "PlanarConfiguration", "XPosition", "YPosition", "GrayResponseUnit", "GrayResponseCurve",
    "ResolutionUnit", "PageNumber", "TransferFunction", "Software", "ModifyDate", "HostComputer", "Predictor",
    "WhitePoint", "PrimaryChromaticities", "ColorMap", "HalftoneHints", "TileWidth", "TileLength", "TileOffsets",
    "TileByteCounts", "SubIFD", "InkSet", "ExtraSamples", "SampleFormat", "SMinSampleValue", "SMaxSampleValue",
    "JPEGTables", "JPEGProc", "ThumbnailOffset", "ThumbnailLength", "YCbCrCoefficients", "YCbCrSubSampling",
    "YCbCrPositioning", "ReferenceBlackWhite", "ExifImageWidth", "ExifImageHeight", "ExifVersion",
    "FlashpixVersion", "ColorSpace", "ComponentsConfiguration", "InteropIndex", "InteropVersion",
    "RelatedImageWidth", "RelatedImageHeight", "Padding", "OffsetSchema",
}
EXIF_IFDS = {"IFD0", "ExifIFD", "GPS", "InteropIFD"}
IPTC_VERSIONS = {"ApplicationRecordVersion", "EnvelopeRecordVersion"}
# The XMP fields a save sets to the file it writes, by namespace and name.
REWRITTEN_XMP = {
    "http://ns.adobe.com/exif/1.0/": ("PixelXDimension", "PixelYDimension"),
    "http://ns.adobe.com/tiff/1.0/": ("ImageWidth", "ImageLength", "XResolution", "YResolution", "ResolutionUnit",
                                      "Software"),
}
# The same by the names exiftool gives them, and the toolkit's name.
REWRITTEN_XMP_TAGS = {"XMP-exif:PixelXDimension", "XMP-exif:PixelYDimension", "XMP-tiff:ImageWidth",
                      "XMP-tiff:ImageHeight", "XMP-tiff:XResolution", "XMP-tiff:YResolution",
                      "XMP-tiff:ResolutionUnit", "XMP-tiff:Software", "XMP-x:XMPToolkit"}


def read_metadata(paths):
    """exiftool's reading of each file, in one run: {path: {"Group0:Group1:Tag":
    value}}, the XMP packet and the ICC profile among them (binary values as
    "base64:" text)."""
    if not paths:
        return {}
    listing = subprocess.run(["exiftool", "-j", "-a", "-G0:1", "-n", "-b", "-All", "-XMP", "-ICC_Profile",
                              "-charset", "filename=utf8", "-@", "-"],
                             input="\n".join(paths).encode("utf-8", "surrogateescape"),
                             capture_output=True).stdout
    try:
        files = json.loads(listing.decode("utf-8", "surrogateescape") or "[]")
    except ValueError:
        files = []
    return {entry.get("SourceFile"): entry for entry in files}


def as_bytes(value):
    if value is None:
        return None
    if isinstance(value, str) and value.startswith("base64:"):
        return base64.b64decode(value[7:])
    return str(value).encode("utf-8")


def exif_tags(tags):
    found = {}
    for key, value in tags.items():
        parts = key.split(":")
        if len(parts) != 3 or parts[0] != "EXIF" or parts[1] not in EXIF_IFDS or parts[2] in WRITER_EXIF:
            continue
        if parts[2] == "Orientation" and value == 1:
            continue
        found[key] = value
    return found


def iptc_tags(tags):
    """The IPTC datasets by name. A file may hold a second copy of its records
    (a TIFF's in Photoshop's resources beside its IPTC tag, a PNG's in a
    "Raw profile type 8bim" chunk beside "Raw profile type iptc"), which
    exiftool lists as IPTC2: the copy it lists first, the one readers take,
    counts."""
    copies = {}
    for key, value in tags.items():
        parts = key.split(":")
        if parts[0] == "IPTC" and parts[-1] not in IPTC_VERSIONS:
            copies.setdefault(parts[1], {})["IPTC:" + parts[-1]] = value
    return next(iter(copies.values()), {})


def xmp_tags(tags):
    return {key: value for key, value in tags.items()
            if key.startswith("XMP:") and key.count(":") == 2 and key.split(":", 1)[1] not in REWRITTEN_XMP_TAGS}


def icc_tags(tags):
    profile = tags.get("ICC_Profile:ICC_Profile")
    if profile is None and any(key.startswith("ICC_Profile:") for key in tags):
        profile = "unread"
    return {"ICC_Profile:ICC_Profile": profile} if profile is not None else {}


BLOCK_TAGS = {"exif": exif_tags, "iptc": iptc_tags, "xmp": xmp_tags, "icc": icc_tags}


def without_rewritten_fields(packet):
    """The packet with the fields a save rewrites taken out, as attributes
    of a description or as elements."""
    for uri, names in REWRITTEN_XMP.items():
        declared = rb"xmlns:([\w.-]+)\s*=\s*[\"']" + re.escape(uri.encode()) + rb"[\"']"
        for prefix in set(re.findall(declared, packet)):
            for name in names:
                field = re.escape(prefix + b":" + name.encode())
                packet = re.sub(rb"\s+" + field + rb"\s*=\s*(\"[^\"]*\"|'[^']*')", b"", packet)
                packet = re.sub(rb"\s*<" + field + rb"(\s[^>]*)?>[^<]*</" + field + rb"\s*>", b"", packet)
                packet = re.sub(rb"\s*<" + field + rb"(\s[^>]*)?/>", b"", packet)
    return packet


def same_xmp_packet(source, output):
    a, b = as_bytes(source.get("XMP:XMP")), as_bytes(output.get("XMP:XMP"))
    return a is not None and b is not None and without_rewritten_fields(a) == without_rewritten_fields(b)


# --- Saving and measuring ----------------------------------------------------

def source_size(path, tags):
    size = str(tags.get("Composite:ImageSize", "")).split()
    if len(size) != 2:
        size = subprocess.run(["identify", "-format", "%w %h", path + "[0]"], capture_output=True,
                              text=True).stdout.split()
    try:
        return int(float(size[0])), int(float(size[1]))
    except (IndexError, ValueError):
        return 2, 2


def save(bench, source, output, width, height):
    if os.path.exists(output):
        os.remove(output)
    arguments = [bench, "save", source, output, str(max(1, width // 2)), str(max(1, height // 2)), "4", "90",
                 OUTPUT_DPI]
    return run(arguments) and os.path.exists(output) and os.path.getsize(output) > 0


def pictures_in(folder):
    return sorted(name for name in os.listdir(folder)
                  if os.path.isfile(os.path.join(folder, name)) and os.path.splitext(name)[1].lower() in PICTURES)


def save_all(bench, sources, source_tags, outputs_folder):
    """Saves every source in every output format, several at a time; returns
    {(source, format): output} of the saves that succeeded."""
    jobs = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for number, source in enumerate(sources):
            width, height = source_size(source, source_tags.get(source, {}))
            stem = os.path.splitext(os.path.basename(source))[0]
            for kind in OUTPUTS:
                output = os.path.join(outputs_folder, "%03d_%s.%s" % (number, stem, kind))
                jobs[(source, kind)] = (output, pool.submit(save, bench, source, output, width, height))
    return {key: output for key, (output, job) in jobs.items() if job.result()}


class Totals:
    def __init__(self):
        self.held = {block: 0 for block in BLOCKS}
        self.kept = {block: 0 for block in BLOCKS}
        self.exif_tags_held = self.exif_tags_kept = 0
        self.xmp_packets = self.xmp_packets_same = 0
        self.saves = self.failed = 0


def compare(source_format, kind, tags, out, saved, totals):
    """The line of one source and output: the blocks held, those kept, and
    notes; adds them to the totals."""
    held, kept, notes = [], [], []
    for block in BLOCKS:
        if block not in CAN_HOLD[source_format] or block not in CAN_HOLD[kind]:
            continue
        wanted = BLOCK_TAGS[block](tags)
        if not wanted:
            continue
        found = BLOCK_TAGS[block](out)
        same = [key for key, value in wanted.items() if value != "unread" and found.get(key) == value]
        held.append(block)
        totals.held[block] += 1
        if len(same) == len(wanted):
            kept.append(block)
            totals.kept[block] += 1
        if block == "exif":
            totals.exif_tags_held += len(wanted)
            totals.exif_tags_kept += len(same)
            if 0 < len(same) < len(wanted):
                notes.append("exif %d of %d tags" % (len(same), len(wanted)))
        if block == "xmp":
            totals.xmp_packets += 1
            if saved and same_xmp_packet(tags, out):
                totals.xmp_packets_same += 1
                notes.append("xmp packet same")
    lost = [block for block in held if block not in kept]
    if not saved:
        notes.insert(0, "SAVE FAILED")
    elif lost:
        notes.insert(0, "LOST " + ",".join(lost))
    return "held %-18s kept %-18s  %s" % (",".join(held) or "-", ",".join(kept) or "-", "; ".join(notes))


def measure(bench, folder, names):
    outputs_folder = tempfile.mkdtemp(prefix="metadata-corpus-out-")
    print("outputs: %s" % outputs_folder)
    sources = [os.path.join(folder, name) for name in names]
    source_tags = read_metadata(sources)
    saved = save_all(bench, sources, source_tags, outputs_folder)
    output_tags = read_metadata(sorted(saved.values()))
    totals = Totals()
    for name, source in zip(names, sources):
        source_format = PICTURES[os.path.splitext(name)[1].lower()]
        for kind in OUTPUTS:
            output = saved.get((source, kind))
            totals.saves += 1
            totals.failed += output is None
            line = compare(source_format, kind, source_tags.get(source, {}), output_tags.get(output, {}),
                           output is not None, totals)
            print(("%-30s -> %-3s  %s" % (name, kind, line)).rstrip())
    print("sources=%d saves=%d failed=%d" % (len(names), totals.saves, totals.failed))
    for block in BLOCKS:
        print("%-4s held=%d kept=%d" % (block, totals.held[block], totals.kept[block]))
    print("all  held=%d kept=%d" % (sum(totals.held.values()), sum(totals.kept.values())))
    print("exif_tags held=%d kept=%d" % (totals.exif_tags_held, totals.exif_tags_kept))
    print("xmp_packet_same=%d of %d" % (totals.xmp_packets_same, totals.xmp_packets))


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    bench = os.path.abspath(sys.argv[1])
    folder = sys.argv[2] if len(sys.argv) == 3 else tempfile.mkdtemp(prefix="metadata-corpus-")
    os.makedirs(folder, exist_ok=True)
    names = pictures_in(folder)
    if not names:
        make_corpus(folder)
        names = pictures_in(folder)
    print("corpus: %s (%d files)" % (folder, len(names)))
    measure(bench, os.path.abspath(folder), names)


if __name__ == "__main__":
    main()
