#!/usr/bin/env python3
"""Prepares a font file (TrueType, OpenType or collection) for the module's PDF documents.

The prepared font is a modified font and takes a family name of its own: "Noto" becomes
"Zelmo" in its family, full, unique and PostScript names ("Zelmo Sans", "Zelmo Sans Thai",
"Zelmo Sans CJK JP", ...). The font database then never takes a system face of the original
name in its place, and the Open Font License's wish that a modified font not carry the
original's name is kept; the copyright and licence entries stay as they are.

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
  the marks then stack at full size);
- with --thai, SARA AM reads back as SARA AM: the shaper always sets it as NIKHAHIT and
  SARA AA, whose glyphs would give the text those two characters. In the prepared face the
  pair that stands for SARA AM is set in glyphs of its own: the SARA AA in a copy that only
  SARA AM maps to, the NIKHAHIT in the original glyph, which keeps its mark positions and
  loses its code point (a NIKHAHIT typed on its own is a copy without mark positions). The
  glyphs drawn are the same as before.

Usage: document_font.py <input> <output> [--thai] [feature ...]
"""
import copy
import struct
import sys

from fontTools.otlLib import builder as otl
from fontTools.ttLib.tables import otTables as ot

from fontTools.ttLib import TTCollection, TTFont
from fontTools.ttLib.tables.DefaultTable import DefaultTable

# The name entries that name the font (family, subfamily, unique id, full name, PostScript
# name, typographic and WWS family and subfamily, compatible full name, variations prefix).
NAMING_IDS = {1, 2, 3, 4, 6, 16, 17, 18, 20, 21, 22, 25}
ORIGINAL_NAME, OWN_NAME = "Noto", "Zelmo"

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


def rename(font):
    """Gives the font its own name in every entry that names it, in every language."""
    count = 0
    for record in font["name"].names:
        if record.nameID not in NAMING_IDS:
            continue
        text = record.toUnicode()
        if ORIGINAL_NAME in text:
            record.string = text.replace(ORIGINAL_NAME, OWN_NAME)
            count += 1
    return count


def copy_glyph(font, name, copy_name, glyph_class):
    """Adds a glyph drawn and spaced as `name`, of the given GDEF class, to a TrueType font."""
    order = font.getGlyphOrder()
    font.setGlyphOrder(order + [copy_name])
    font["glyf"].glyphOrder = font.getGlyphOrder()
    font["glyf"].glyphs[copy_name] = copy.deepcopy(font["glyf"][name])
    font["hmtx"].metrics[copy_name] = font["hmtx"].metrics[name]
    classes = font["GDEF"].table.GlyphClassDef.classDefs
    classes[copy_name] = glyph_class
    attach = font["GDEF"].table.MarkAttachClassDef
    if attach and name in attach.classDefs:
        attach.classDefs[copy_name] = attach.classDefs[name]


def add_lookup(gsub, lookup_type, subtable, flag=0, mark_set=None):
    lookup = ot.Lookup()
    lookup.LookupType = lookup_type
    lookup.LookupFlag = flag
    lookup.SubTable = [subtable]
    lookup.SubTableCount = 1
    if mark_set is not None:
        lookup.MarkFilteringSet = mark_set
    gsub.LookupList.Lookup.append(lookup)
    gsub.LookupList.LookupCount = len(gsub.LookupList.Lookup)
    return len(gsub.LookupList.Lookup) - 1


def chain_rule(font, backtrack, input_glyphs, lookahead, lookup_index):
    """A chained context of one input glyph each of whose places is a set of glyphs."""
    glyph_ids = font.getReverseGlyphMap()
    rule = ot.ChainContextSubst()
    rule.Format = 3
    rule.BacktrackCoverage = [otl.buildCoverage(g, glyph_ids) for g in backtrack]
    rule.BacktrackGlyphCount = len(backtrack)
    rule.InputCoverage = [otl.buildCoverage(input_glyphs, glyph_ids)]
    rule.InputGlyphCount = 1
    rule.LookAheadCoverage = [otl.buildCoverage(g, glyph_ids) for g in lookahead]
    rule.LookAheadGlyphCount = len(lookahead)
    record = ot.SubstLookupRecord()
    record.SequenceIndex = 0
    record.LookupListIndex = lookup_index
    rule.SubstLookupRecord = [record]
    rule.SubstCount = 1
    return rule


def prepare_sara_am(font):
    """Sets the NIKHAHIT and SARA AA that the shaper makes of SARA AM in glyphs that give the
    text SARA AM: the SARA AA in a copy mapped from U+0E33 alone, the NIKHAHIT in the original
    glyph (mark positions kept) with no code point; U+0E4D maps to a copy of it."""
    cmap = font.getBestCmap()
    nikhahit, sara_aa = cmap[0x0E4D], cmap[0x0E32]
    lone_nikhahit, am_sara_aa = nikhahit + ".alone", sara_aa + ".am"
    copy_glyph(font, nikhahit, lone_nikhahit, 3)
    copy_glyph(font, sara_aa, am_sara_aa, 1)
    for table in font["cmap"].tables:
        if table.isUnicode():
            table.cmap[0x0E4D] = lone_nikhahit
            table.cmap[0x0E33] = am_sara_aa

    # The marks between the NIKHAHIT and the SARA AA (the shaper moves tone marks after the
    # NIKHAHIT) are skipped: a mark filtering set of the NIKHAHIT alone.
    gdef = font["GDEF"].table
    if gdef.MarkGlyphSetsDef is None:
        gdef.Version = 0x00010002
        gdef.MarkGlyphSetsDef = ot.MarkGlyphSetsDef()
        gdef.MarkGlyphSetsDef.MarkSetTableFormat = 1
        gdef.MarkGlyphSetsDef.Coverage = []
    sets = gdef.MarkGlyphSetsDef
    sets.Coverage.append(otl.buildCoverage([lone_nikhahit], font.getReverseGlyphMap()))
    sets.MarkSetCount = len(sets.Coverage)
    mark_set = len(sets.Coverage) - 1

    gsub = font["GSUB"].table
    to_original = add_lookup(gsub, 1, otl.buildSingleSubstSubtable({lone_nikhahit: nikhahit}))
    to_am = add_lookup(gsub, 1, otl.buildSingleSubstSubtable({sara_aa: am_sara_aa}))
    skip = 0x0010  # UseMarkFilteringSet
    first = add_lookup(gsub, 6, chain_rule(font, [[lone_nikhahit]], [sara_aa], [], to_am), skip, mark_set)
    second = add_lookup(gsub, 6, chain_rule(font, [], [lone_nikhahit], [[am_sara_aa]], to_original), skip, mark_set)

    # Under a feature every shaper applies and no application turns off, in every script and
    # language the table lists.
    feature = ot.FeatureRecord()
    feature.FeatureTag = "rlig"
    feature.Feature = ot.Feature()
    feature.Feature.FeatureParams = None
    feature.Feature.LookupListIndex = [first, second]
    feature.Feature.LookupCount = 2
    records = gsub.FeatureList.FeatureRecord
    records.append(feature)
    gsub.FeatureList.FeatureCount = len(records)
    index = len(records) - 1
    for script in gsub.ScriptList.ScriptRecord:
        systems = [script.Script.DefaultLangSys] + [r.LangSys for r in script.Script.LangSysRecord]
        for system in systems:
            if system is not None:
                system.FeatureIndex.append(index)
                system.FeatureCount = len(system.FeatureIndex)


def quiet_decompiled_features(font, quiet):
    for record in font["GSUB"].table.FeatureList.FeatureRecord:
        if record.FeatureTag in quiet:
            record.Feature.LookupListIndex = []
            record.Feature.LookupCount = 0


def prepare(font, quiet=QUIET_FEATURES, thai=False):
    if thai:
        # A small face, compiled again as a whole: glyphs are added.
        prepare_cmap(font)
        quiet_decompiled_features(font, quiet)
        prepare_sara_am(font)
        rename(font)
        font.tables.pop("DSIG", None)
        return
    prepare_cmap(font), prepare_features(font, quiet), rename(font)
    # Tables read only to learn the glyph order (the CFF outlines) are written back as they
    # were read rather than compiled again, which takes half a minute per CJK face.
    for tag in list(font.tables):
        if tag not in ("cmap", "GSUB", "name"):
            font.tables.pop(tag)


def main(argv):
    if len(argv) < 3:
        sys.stderr.write(__doc__)
        return 2
    source, target = argv[1], argv[2]
    thai = "--thai" in argv[3:]
    quiet = QUIET_FEATURES | {a for a in argv[3:] if a != "--thai"}
    with open(source, "rb") as f:
        collection = f.read(4) == b"ttcf"
    if collection:
        fonts = TTCollection(source, lazy=True)
        for font in fonts.fonts:
            prepare(font, quiet)
        fonts.save(target, shareTables=True)
    else:
        font = TTFont(source, lazy=not thai)
        prepare(font, quiet, thai)
        font.save(target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
