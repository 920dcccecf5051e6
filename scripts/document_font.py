#!/usr/bin/env python3
"""Prepares a font file (TrueType, OpenType or collection) for the module's PDF documents.

The PDF writer gives each glyph the text of the lowest code point the font maps to it, and
no text at all to a glyph only a substitution reaches. So that what a reader copies or
searches in a document is what it shows, the font is changed as below; outlines and
metrics stay as they are:

- a glyph the character map reaches from several code points keeps one of them: Kangxi and
  supplementary radicals and CJK compatibility ideographs give way to the unified ideograph
  of the same glyph, and other aliases give way to the CJK punctuation or full-width form
  they share a glyph with (the radical U+2F12 would otherwise stand for the ideograph U+529B
  in the text of a document);
- the ligature features (liga, clig, dlig, hlig) do nothing, so a word is set in the glyphs
  of its own letters ("ffi" stays three letters);
- the language forms (locl) do nothing: they swap a glyph for one no code point maps to
  (the Japanese face's own digits in Latin text, regional forms of ideographs, Serbian or
  Bulgarian letters), chosen by the reader's locale rather than by the document, whose
  language already picks its face;
- features named after the file names do nothing too (the build names "ccmp" for the Thai
  faces, whose small and narrow marks over a vowel and short letters no code point maps to;
  the marks then stack at full size).

Usage: document_font.py <input> <output> [feature ...]
"""
import struct
import sys

from fontTools.ttLib import TTCollection, TTFont
from fontTools.ttLib.tables.DefaultTable import DefaultTable

# Features that do nothing in the prepared font.
QUIET_FEATURES = {"liga", "clig", "dlig", "hlig", "locl"}

# The twelve ideographs of the compatibility block that are unified ideographs of their own.
UNIFIED_IN_COMPATIBILITY_BLOCK = {
    0xFA0E, 0xFA0F, 0xFA11, 0xFA13, 0xFA14, 0xFA1F, 0xFA21, 0xFA23, 0xFA24, 0xFA27, 0xFA28, 0xFA29}

# Aliases that lose to the other code point of their glyph outside the CJK blocks: the figure
# dash to the en dash, the turned-comma letter to the left single quotation mark.
LESSER_ALIASES = {0x2012, 0x02BB}


def is_radical(cp):
    return 0x2E80 <= cp <= 0x2EFF or 0x2F00 <= cp <= 0x2FDF


def is_compatibility_ideograph(cp):
    if 0xF900 <= cp <= 0xFAFF:
        return cp not in UNIFIED_IN_COMPATIBILITY_BLOCK
    return 0x2F800 <= cp <= 0x2FA1F


def is_cjk_text(cp):
    """A code point of the blocks Japanese and Chinese text is written in."""
    return (0x3000 <= cp <= 0x30FF  # CJK symbols and punctuation, kana
            or 0x3400 <= cp <= 0x4DBF or 0x4E00 <= cp <= 0x9FFF  # unified ideographs
            or cp in UNIFIED_IN_COMPATIBILITY_BLOCK
            or 0x20000 <= cp <= 0x2F7FF or 0x30000 <= cp <= 0x3134F
            or 0xFF01 <= cp <= 0xFF60 or 0xFFE0 <= cp <= 0xFFE6)  # full-width forms


def preference(cp):
    """Lower is kept first among the code points of one glyph."""
    if is_radical(cp) or is_compatibility_ideograph(cp):
        return 3
    if cp in LESSER_ALIASES:
        return 2
    if is_cjk_text(cp):
        return 0
    return 1


def dropped_code_points(mapping):
    """The code points to take out of a character map so that each glyph keeps one.

    Two unified ideographs drawn alike both stay (either may stand in a name), and so do
    aliases of which none is CJK text (the space and the no-break space): those are
    distinct characters another face of the document may need.
    """
    by_glyph = {}
    for cp, glyph in mapping.items():
        by_glyph.setdefault(glyph, []).append(cp)
    dropped = set()
    for cps in by_glyph.values():
        if len(cps) < 2:
            continue
        best = min(preference(cp) for cp in cps)
        for cp in cps:
            rank = preference(cp)
            if rank == 3 or (rank > best and (best == 0 or rank == 2)):
                dropped.add(cp)
        if len(dropped.intersection(cps)) == len(cps):
            dropped.discard(min(cps, key=lambda cp: (preference(cp), cp)))
    return dropped


def prepare_cmap(font):
    if "cmap" not in font:
        return 0
    cmap = font["cmap"]
    best = cmap.getBestCmap() or {}
    dropped = dropped_code_points(best)
    if not dropped:
        return 0
    for table in cmap.tables:
        if table.isUnicode():
            for cp in dropped:
                table.cmap.pop(cp, None)
    return len(dropped)


def prepare_features(font, quiet):
    """Empties the lookup lists of the quiet features in the GSUB table's own bytes (a large
    CJK table would take minutes to decompile and compile again)."""
    if "GSUB" not in font:
        return 0
    data = bytearray(font.reader["GSUB"]) if "GSUB" in font.reader.tables else None
    if data is None:
        return 0
    feature_list = struct.unpack_from(">H", data, 6)[0]
    if not feature_list:
        return 0
    count = 0
    (records,) = struct.unpack_from(">H", data, feature_list)
    for i in range(records):
        tag, offset = struct.unpack_from(">4sH", data, feature_list + 2 + 6 * i)
        if tag.decode("latin-1") in quiet:
            struct.pack_into(">H", data, feature_list + offset + 2, 0)
            count += 1
    if count:
        table = DefaultTable("GSUB")
        table.data = bytes(data)
        font["GSUB"] = table
    return count


def prepare(font, quiet=QUIET_FEATURES):
    changed = prepare_cmap(font), prepare_features(font, quiet)
    # Tables read only to learn the glyph order (the CFF outlines) are written back as they
    # were read rather than compiled again, which takes half a minute per CJK face.
    for tag in list(font.tables):
        if tag not in ("cmap", "GSUB"):
            font.tables.pop(tag)
    return changed


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    source, target = argv[1], argv[2]
    quiet = QUIET_FEATURES | set(argv[3:])
    with open(source, "rb") as f:
        collection = f.read(4) == b"ttcf"
    if collection:
        fonts = TTCollection(source, lazy=True)
        for font in fonts.fonts:
            prepare(font, quiet)
        fonts.save(target, shareTables=True)
    else:
        font = TTFont(source, lazy=True)
        prepare(font, quiet)
        font.save(target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
