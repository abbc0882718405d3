#!/usr/bin/python3
"""Lays out the assets as the page downloads them (the data package that emscripten's file
packager builds from OUT): the same files as assets/, each read by the game as it reads the
original, in fewer bytes.

- JSON loses the whitespace between its tokens (lexically: strings and numbers stay byte for byte).
- The fonts keep the characters the game can draw: every one its content and its code write (the
  text of assets/**/*.json, and the string literals of the source directories given, with their
  \\u escapes) and, around those, whole blocks of Latin, Greek, Cyrillic, punctuation, currency,
  arrows, mathematical and other symbols. They lose the hinting, the glyph names and the tables
  the game's rasteriser (stb_truetype) never reads; outlines, metrics and the kerning (GPOS)
  stay. web/font_check.cpp (run by scripts/web-test) compares every kept character's distance
  field, metrics and kerning with the original's.
- Every other file is copied as it is.

Files in OUT that assets/ no longer has are removed. Beside OUT: OUT.chars, the characters the
content and the code write (hexadecimal, one a line), and OUT.stamp, written last.

    /usr/bin/python3 web/pack_assets.py ASSETS OUT [--scan DIR ...]
"""
import argparse
import json
import os
import re
import shutil
import sys

# Blocks kept whole in the fonts, beside every character the game itself writes.
KEPT_BLOCKS = [
    (0x0020, 0x007E),  # ASCII
    (0x00A0, 0x024F),  # Latin-1 Supplement, Latin Extended-A and -B
    (0x0370, 0x03FF),  # Greek
    (0x0400, 0x04FF),  # Cyrillic
    (0x2000, 0x206F),  # General Punctuation
    (0x2070, 0x209F),  # superscripts and subscripts
    (0x20A0, 0x20CF),  # currency
    (0x2100, 0x218F),  # letterlike symbols, number forms
    (0x2190, 0x21FF),  # arrows
    (0x2200, 0x22FF),  # mathematical operators
    (0x25A0, 0x25FF),  # geometric shapes
    (0x2600, 0x26FF),  # miscellaneous symbols
    (0x2700, 0x27BF),  # dingbats
    (0xFFFD, 0xFFFD),  # the replacement character, drawn for broken UTF-8
]
# What the rasteriser reads is cmap, head, hhea, hmtx, loca, glyf, maxp and GPOS (kerning; kern
# only where GPOS is missing). GDEF goes with GPOS.
DROPPED_TABLES = ['kern', 'GSUB', 'MATH', 'FFTM', 'gasp']


def minify_json(text):
    """The JSON text without whitespace outside its strings."""
    out = []
    i, n = 0, len(text)
    in_string = False
    while i < n:
        c = text[i]
        if in_string:
            out.append(c)
            if c == '\\':
                out.append(text[i + 1])
                i += 1
            elif c == '"':
                in_string = False
        elif c == '"':
            in_string = True
            out.append(c)
        elif c not in ' \t\r\n':
            out.append(c)
        i += 1
    return ''.join(out)


def json_strings(value, found):
    if isinstance(value, str):
        found.update(ord(c) for c in value)
    elif isinstance(value, dict):
        for k, v in value.items():
            found.update(ord(c) for c in k)
            json_strings(v, found)
    elif isinstance(value, list):
        for v in value:
            json_strings(v, found)


ESCAPE = re.compile(r'\\u([0-9a-fA-F]{4})|\\U([0-9a-fA-F]{8})')


def source_characters(directory, found):
    for root, _, files in os.walk(directory):
        for name in files:
            if not name.endswith(('.cpp', '.h', '.hpp', '.js', '.html')):
                continue
            with open(os.path.join(root, name), encoding='utf-8') as f:
                text = f.read()
            found.update(ord(c) for c in text if ord(c) >= 0x80)
            for m in ESCAPE.finditer(text):
                found.add(int(m.group(1) or m.group(2), 16))


def subset_font(source, target, codepoints):
    from fontTools import subset
    from fontTools.ttLib import TTFont
    options = subset.Options()
    options.hinting = False
    options.layout_features = ['kern']
    options.drop_tables += DROPPED_TABLES
    options.glyph_names = False
    options.notdef_outline = True
    options.recalc_bounds = False
    options.recalc_timestamp = False
    font = TTFont(source, recalcBBoxes=False, recalcTimestamp=False)
    subsetter = subset.Subsetter(options=options)
    subsetter.populate(unicodes=sorted(codepoints))
    subsetter.subset(font)
    font.save(target)


def write_if_changed(path, data):
    if os.path.exists(path):
        with open(path, 'rb') as f:
            if f.read() == data:
                return
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('assets')
    ap.add_argument('out')
    ap.add_argument('--scan', action='append', default=[], help='a source directory whose text the fonts keep')
    args = ap.parse_args()

    sources = []
    for root, dirs, files in os.walk(args.assets):
        dirs.sort()
        for name in sorted(files):
            sources.append(os.path.relpath(os.path.join(root, name), args.assets))

    codepoints = set()  # what the game's content and code write
    packed = {}
    for rel in sources:
        path = os.path.join(args.assets, rel)
        if rel.endswith('.json'):
            with open(path, encoding='utf-8') as f:
                text = f.read()
            json_strings(json.loads(text), codepoints)
            small = minify_json(text)
            if json.loads(small) != json.loads(text):
                sys.exit(f'pack_assets: {rel} reads differently without its whitespace')
            packed[rel] = small.encode('utf-8')
    for directory in args.scan:
        source_characters(directory, codepoints)
    written = sorted(cp for cp in codepoints if cp >= 0x20 and cp != 0x7F)
    for lo, hi in KEPT_BLOCKS:
        codepoints.update(range(lo, hi + 1))

    for rel in sources:
        path = os.path.join(args.assets, rel)
        target = os.path.join(args.out, rel)
        if rel in packed:
            write_if_changed(target, packed[rel])
        elif rel.endswith('.ttf'):
            os.makedirs(os.path.dirname(target), exist_ok=True)
            subset_font(path, target + '.part', codepoints)
            with open(target + '.part', 'rb') as f:
                data = f.read()
            os.remove(target + '.part')
            write_if_changed(target, data)
        else:
            with open(path, 'rb') as f:
                write_if_changed(target, f.read())

    wanted = set(sources)
    for root, dirs, files in os.walk(args.out, topdown=False):
        for name in files:
            rel = os.path.relpath(os.path.join(root, name), args.out)
            if rel not in wanted:
                os.remove(os.path.join(root, name))
        for name in dirs:
            d = os.path.join(root, name)
            if not os.listdir(d):
                os.rmdir(d)
    # For the check that each of them is in the packed fonts.
    write_if_changed(os.path.normpath(args.out) + '.chars', ''.join(f'{cp:X}\n' for cp in written).encode())
    with open(os.path.normpath(args.out) + '.stamp', 'w') as f:
        f.write(f'{len(sources)} files\n')


if __name__ == '__main__':
    main()
