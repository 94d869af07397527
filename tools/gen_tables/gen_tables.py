#!/usr/bin/env python3
"""Generates the program's fixed tables as C++ source.

Run once by hand when a source changes; the output is checked in:

    python3 tools/gen_tables/gen_tables.py \
        --gb18030 ../shared/data/encoding/index-gb18030-2005.txt \
        --opencc /usr/share/opencc \
        --unihan /usr/share/unicode/Unihan_Readings.txt.bz2

`--only pinyin` (or gbk, variants, geo; comma-separated) writes just those
tables and needs just their sources.

Sources and rules:

* GBK decoding and encoding tables (gbk_tables.cpp): the WHATWG two-byte
  GB18030 index as it stood before the 2022 revision, reconciled with
  Windows code page 936.  Code page 936 gives every user-defined or
  unassigned pair a private-use code, 2149 codes U+E000..U+E864 in all:
  AAA1..AFFE from U+E000, F8A1..FEFE from U+E234, A140..A7A0 from U+E4C6
  (row by row), and the other unassigned pairs from U+E766 in code order.
  The index follows GB18030 instead for 83 pairs (the euro at A2E3, the
  ideographic space at A3A0, the radicals and CJK extension A characters
  of A8BC..A995 and FE50..FEA0); those pairs get their code page 936
  private-use code back.  Python's own cp936 codec, which decodes exactly
  the code page's assigned pairs, tells the two apart.  The column of
  trail byte 0x7F holds '?'.
* Simplified/traditional tables (chinese_variant_tables.cpp): Debian's
  OpenCC character dictionaries STCharacters.ocd2 and TSCharacters.ocd2
  (packages libopencc1.1 and opencc), dumped to text with
  `opencc_dict -f ocd2 -t text`.  Only pairs whose two sides both lie in
  U+4E00..U+9FA5 (the characters GBK encodes by the encoding table) are
  kept; of several candidates the first (OpenCC's preferred) one; pairs
  mapping a character to itself are dropped.
* Sine and tangent tables (geo_tables.cpp): floor(1024 x f(d degrees)),
  exact integers kept exact.
* Latitude factors (geo_tables.cpp): metres per map unit (1/3,600,000
  degree) times 2^17 along the parallel and the meridian of the WGS 84
  ellipsoid, per half degree 0..90, rounded to the nearest integer; the
  pole's parallel factor is 1.  The reference rows below are the values
  the rest of the system was tuned with; they take precedence where they
  differ by one unit from the computed value.
* Pinyin tables (hmi/toolkit/input/pinyin_tables.cpp): Unihan_Readings of Debian
  unicode-data.  Per BMP code the readings of kMandarin, then kTGHZ2013,
  then kXHC1983 (every reading of every location, in the order listed),
  duplicates dropped.  A reading becomes capital letters and a tone digit:
  macron 1, acute 2, caron 3, grave 4, none 5; u with diaeresis is V; e
  with circumflex is EH (the ASCII spelling of that final), so its four
  tones stay apart from plain E.  The syllable table holds the ASCII
  character itself at 32..126, empty texts at 0..31 and 127..255, then the
  syllables in byte order.  The reading table holds, per UTF-16 code,
  0x7FFF for none, the syllable index of a single reading, or minus the
  position of a reading list {n, n syllable indices}; position 0 holds an
  empty list so that no list sits at minus zero.  Codes 32..126 read as
  themselves.  The generated file carries the Unicode licence notice.
"""
import argparse
import bz2
import codecs
import math
import os
import subprocess
import sys
import tempfile
import unicodedata

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, '..', '..'))
OUT = os.path.join(ROOT, 'engine', 'base')

GBK_ROWS = 126
GBK_COLS = 191
PUA_FIRST, PUA_LAST = 0xE000, 0xE864


def read_gb18030_index(path):
    idx = {}
    with open(path, encoding='utf-8') as f:
        for line in f:
            if not line.strip() or line.startswith('#'):
                continue
            pointer, code = line.split()[:2]
            idx[int(pointer)] = int(code, 16)
    return idx


def cp936_user_defined_pua(lead, trail):
    """Private-use code of a pair in one of the three user-defined areas."""
    if 0xAA <= lead <= 0xAF and 0xA1 <= trail <= 0xFE:
        return 0xE000 + (lead - 0xAA) * 94 + (trail - 0xA1)
    if 0xF8 <= lead <= 0xFE and 0xA1 <= trail <= 0xFE:
        return 0xE234 + (lead - 0xF8) * 94 + (trail - 0xA1)
    if 0xA1 <= lead <= 0xA7 and 0x40 <= trail <= 0xA0 and trail != 0x7F:
        col = trail - 0x40 - (1 if trail > 0x7F else 0)
        return 0xE4C6 + (lead - 0xA1) * 96 + col
    return None


def cp936_assigned(lead, trail):
    try:
        return len(codecs.decode(bytes([lead, trail]), 'cp936')) == 1
    except UnicodeDecodeError:
        return False


def build_gbk(index_path):
    idx = read_gb18030_index(index_path)
    table = [0x3F] * (GBK_ROWS * GBK_COLS)
    fixups = []
    for lead in range(0x81, 0xFF):
        for trail in range(0x40, 0xFF):
            if trail == 0x7F:
                continue
            pointer = (lead - 0x81) * 190 + (trail - (0x40 if trail < 0x7F else 0x41))
            code = idx[pointer]
            is_pua = PUA_FIRST <= code <= PUA_LAST
            if not is_pua and not cp936_assigned(lead, trail):
                fixups.append((lead, trail))
            table[(lead - 0x81) * GBK_COLS + (trail - 0x40)] = code
    used = {c for c in table if PUA_FIRST <= c <= PUA_LAST}
    # User-defined areas first: their codes follow from the position.
    rest = []
    for lead, trail in fixups:
        pua = cp936_user_defined_pua(lead, trail)
        if pua is None:
            rest.append((lead, trail))
        else:
            table[(lead - 0x81) * GBK_COLS + (trail - 0x40)] = pua
            used.add(pua)
    free = sorted(set(range(PUA_FIRST, PUA_LAST + 1)) - used)
    if len(free) != len(rest):
        sys.exit('private-use reconciliation failed: %d codes for %d pairs' % (len(free), len(rest)))
    for (lead, trail), pua in zip(rest, free):
        if pua < 0xE766:
            sys.exit('unassigned pair %02X%02X would get a user-defined code' % (lead, trail))
        table[(lead - 0x81) * GBK_COLS + (trail - 0x40)] = pua
    pua_count = sum(1 for c in table if PUA_FIRST <= c <= PUA_LAST)
    assert pua_count == PUA_LAST - PUA_FIRST + 1, pua_count
    # Spot checks of the code page.
    def at(l, t):
        return table[(l - 0x81) * GBK_COLS + (t - 0x40)]
    assert at(0xB0, 0xA1) == 0x554A and at(0x81, 0x40) == 0x4E02
    assert at(0xAA, 0xA1) == 0xE000 and at(0xA2, 0xE3) == 0xE76C
    assert at(0xA3, 0xA0) == 0xE5E5 and at(0xFE, 0x50) == 0xE815

    encode = [None] * (0x9FA5 - 0x4E00 + 1)
    for i, code in enumerate(table):
        if 0x4E00 <= code <= 0x9FA5:
            lead, trail = 0x81 + i // GBK_COLS, 0x40 + i % GBK_COLS
            assert encode[code - 0x4E00] is None
            encode[code - 0x4E00] = (lead << 8) | trail
    assert all(e is not None for e in encode)
    return table, encode, len(fixups)


def dump_opencc(ocd2):
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, 'dict.txt')
        subprocess.run(['opencc_dict', '-i', ocd2, '-o', out, '-f', 'ocd2', '-t', 'text'], check=True)
        with open(out, encoding='utf-8') as f:
            return [line.rstrip('\n').split('\t') for line in f if line.strip()]


def build_pairs(rows):
    def in_range(s):
        return len(s) == 1 and 0x4E00 <= ord(s) <= 0x9FA5
    pairs = {}
    for key, values in rows:
        value = values.split(' ')[0]
        if in_range(key) and in_range(value) and key != value:
            pairs[ord(key)] = ord(value)
    return sorted(pairs.items())


def floor_exact(v):
    r = round(v)
    return r if abs(v - r) < 1e-9 else math.floor(v)


LATITUDE_REFERENCE = {0: (4053, 4026), 20: (3992, 4027), 40: (3810, 4031), 60: (3512, 4036),
                      80: (3108, 4043), 90: (2870, 4046), 100: (2610, 4050), 120: (2031, 4056),
                      180: (1, 4067)}


def build_latitude_factors():
    a = 6378137.0
    f = 1 / 298.257223563
    e2 = f * (2 - f)
    unit = math.pi / 648000000 * 131072
    rows = []
    for i in range(181):
        phi = math.radians(i / 2)
        s = math.sin(phi)
        w = 1 - e2 * s * s
        x = a / math.sqrt(w) * math.cos(phi) * unit
        y = a * (1 - e2) / w ** 1.5 * unit
        xi, yi = max(1, round(x)), round(y)
        if i in LATITUDE_REFERENCE:
            rx, ry = LATITUDE_REFERENCE[i]
            assert abs(rx - x) < 1.2 and ry == yi, (i, x, y)
            xi = rx
        rows.append((xi, yi))
    return rows


def fmt_list(values, fmt, per_line):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append('    ' + ', '.join(fmt(v) for v in values[i:i + per_line]) + ',')
    return '\n'.join(lines)


HEADER = '// Generated by tools/gen_tables/gen_tables.py; do not edit.\n// %s\n'


def write(name, text, folder=OUT):
    with open(os.path.join(folder, name), 'w', encoding='utf-8') as f:
        f.write(text)
    print('wrote', name)


PINYIN_FIELDS = ('kMandarin', 'kTGHZ2013', 'kXHC1983')
TONE_MARKS = {'\u0304': 1, '\u0301': 2, '\u030C': 3, '\u0300': 4}
UNICODE_COPYRIGHT = '/usr/share/doc/unicode-data/copyright'


def pinyin_syllable(reading):
    """'zhòng' -> 'ZHONG4', 'lüè' -> 'LVE4', 'ê̄' -> 'EH1', 'a' -> 'A5'."""
    tone, out = 5, ''
    for ch in unicodedata.normalize('NFD', reading):
        if ch in TONE_MARKS:
            tone = TONE_MARKS[ch]
        elif ch == '\u0308' and out.endswith('u'):
            out = out[:-1] + 'v'
        elif ch == '\u0302' and out.endswith('e'):
            out += 'h'
        elif 'a' <= ch <= 'z':
            out += ch
        else:
            sys.exit('unexpected letter %r in reading %r' % (ch, reading))
    return out.upper() + str(tone)


def field_readings(value):
    """kMandarin 'a b', kTGHZ2013 'loc:a loc:b', kXHC1983 'loc,loc:a,b*'."""
    result = []
    for token in value.split():
        for reading in token.split(':')[-1].split(','):
            reading = reading.strip('*')
            if reading:
                result.append(pinyin_syllable(reading))
    return result


def read_unihan(path):
    fields = {}
    header = []
    with bz2.open(path, 'rt', encoding='utf-8') as f:
        for line in f:
            if line.startswith('#'):
                # The file's own header up to its pointer to the documentation.
                if not header or not header[-1].startswith('For documentation'):
                    if line.strip() != '#':
                        header.append(line[1:].strip())
                continue
            if not line.strip():
                continue
            code, field, value = line.rstrip('\n').split('\t')
            c = int(code[2:], 16)
            if field in PINYIN_FIELDS and c < 0x10000:
                fields.setdefault(c, {})[field] = value
    readings = {}
    for c, by_field in fields.items():
        merged = []
        for field in PINYIN_FIELDS:
            for r in field_readings(by_field.get(field, '')):
                if r not in merged:
                    merged.append(r)
        readings[c] = merged
    return readings, header


def unicode_permission_notice():
    """The permission notice of the Unicode data files, as Debian ships it."""
    with open(UNICODE_COPYRIGHT, encoding='utf-8') as f:
        text = f.read()
    start = text.index('COPYRIGHT AND PERMISSION NOTICE')
    end = text.index('written authorization of the copyright holder.') + len('written authorization of the copyright holder.')
    return [line.rstrip() for line in text[start:end].split('\n')]


def gb2312_characters():
    chars = []
    for lead in range(0xB0, 0xF8):
        for trail in range(0xA1, 0xFF):
            try:
                chars.append(bytes([lead, trail]).decode('gb2312'))
            except UnicodeDecodeError:
                pass
    return chars


def build_pinyin(unihan_path):
    readings, header = read_unihan(unihan_path)
    syllables = sorted({r for rs in readings.values() for r in rs})
    texts = [chr(i) if 32 <= i <= 126 else '' for i in range(256)] + syllables
    index = {s: i for i, s in enumerate(texts) if i >= 256}
    table = [0x7FFF] * 65536
    for c in range(32, 127):
        table[c] = c
    lists = [0]
    for c in sorted(readings):
        rs = readings[c]
        if len(rs) == 1:
            table[c] = index[rs[0]]
        else:
            assert len(lists) < 0x8000
            table[c] = -len(lists)
            lists += [len(rs)] + [index[r] for r in rs]
    assert len(lists) < 0x8000 and len(texts) < 0x7FFF

    def of(ch):
        v = table[ord(ch)]
        if v >= 0:
            return [texts[v]]
        return [texts[i] for i in lists[-v + 1:-v + 1 + lists[-v]]]
    assert of('丁') == ['DING1', 'ZHENG1'], of('丁')
    assert of('重') == ['ZHONG4', 'CHONG2'], of('重')
    assert of('阿') == ['A1', 'E1', 'A5'], of('阿')
    assert all(table[ord(c)] != 0x7FFF for c in gb2312_characters())
    return texts, table, lists, len(readings), header


def write_pinyin(unihan_path):
    texts, table, lists, characters, header = build_pinyin(unihan_path)
    notice = ['Source: %s (Debian unicode-data), fields %s;' % (os.path.basename(unihan_path), ', '.join(PINYIN_FIELDS)),
              'converted to tone-digit syllables (modified from the original data).'] + header + [''] + \
        unicode_permission_notice()
    text = ('// Generated by tools/gen_tables/gen_tables.py; do not edit.\n' +
            ''.join(('// ' + line).rstrip() + '\n' for line in notice) +
            '#include "hmi/toolkit/input/pinyin_tables.h"\n\n'
            'const int32_t gvm_pinyin_syllable_count = %d;\n'
            'const int32_t gvm_pinyin_list_units = %d;\n\n' % (len(texts), len(lists)) +
            'const char* const gvm_pinyin_syllables[] = {\n' +
            fmt_list(texts, lambda t: '"%s"' % t.replace('\\', '\\\\').replace('"', '\\"'), 12) + '\n};\n\n'
            'const int16_t gvm_pinyin_readings[GVM_PINYIN_CODES] = {\n' +
            fmt_list(table, str, 16) + '\n};\n\n'
            'const uint16_t gvm_pinyin_reading_lists[] = {\n' +
            fmt_list(lists, str, 16) + '\n};\n')
    write('pinyin_tables.cpp', text, os.path.join(ROOT, 'hmi', 'toolkit'))
    print('pinyin: %d characters, %d syllables (%s .. %s), %d list units' % (
        characters, len(texts) - 256, texts[256], texts[-1], len(lists)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--gb18030')
    ap.add_argument('--opencc', default='/usr/share/opencc')
    ap.add_argument('--unihan', default='/usr/share/unicode/Unihan_Readings.txt.bz2')
    ap.add_argument('--only', default='gbk,variants,geo,pinyin')
    args = ap.parse_args()
    only = set(args.only.split(','))
    if 'gbk' in only:
        if not args.gb18030:
            sys.exit('--gb18030 is needed for the GBK tables')
        write_gbk(args.gb18030)
    if 'variants' in only:
        write_variants(args.opencc)
    if 'geo' in only:
        write_geo()
    if 'pinyin' in only:
        write_pinyin(args.unihan)


def write_gbk(gb18030):
    table, encode, fixed = build_gbk(gb18030)
    write('gbk_tables.cpp', HEADER % (
        'Source: WHATWG index-gb18030 (2005 mapping), reconciled with code page 936 '
        '(%d pairs moved back to private use).' % fixed) +
        '#include "engine/base/text/encoding_tables.h"\n\n'
        'const char16_t gvm_gbk_decode_table[GVM_GBK_DECODE_COUNT] = {\n' +
        fmt_list(table, lambda v: '0x%04X' % v, 12) + '\n};\n\n'
        'const uint16_t gvm_gbk_encode_table[GVM_GBK_ENCODE_COUNT] = {\n' +
        fmt_list(encode, lambda v: '0x%04X' % v, 12) + '\n};\n')


def write_variants(opencc):
    st = build_pairs(dump_opencc(os.path.join(opencc, 'STCharacters.ocd2')))
    ts = build_pairs(dump_opencc(os.path.join(opencc, 'TSCharacters.ocd2')))
    pair = lambda p: '{0x%04X, 0x%04X}' % p
    write('chinese_variant_tables.cpp', HEADER % (
        'Source: Debian OpenCC character dictionaries STCharacters and TSCharacters.') +
        '#include "engine/base/text/encoding_tables.h"\n\n'
        'const gvm_char_pair gvm_simplified_to_traditional_table[GVM_S2T_COUNT] = {\n' +
        fmt_list(st, pair, 6) + '\n};\n\n'
        'const gvm_char_pair gvm_traditional_to_simplified_table[GVM_T2S_COUNT] = {\n' +
        fmt_list(ts, pair, 6) + '\n};\n')
    print('pairs: simplified->traditional %d, traditional->simplified %d' % (len(st), len(ts)))


def write_geo():
    sines = [floor_exact(1024 * math.sin(math.radians(d))) for d in range(91)]
    tangents = [floor_exact(1024 * math.tan(math.radians(d))) for d in range(90)]
    lat = build_latitude_factors()
    write('geo_tables.cpp', HEADER % (
        'Sine and tangent x 1024 per degree; WGS 84 metres per map unit x 2^17 per half degree.') +
        '#include "engine/base/geometry/geo_tables.h"\n\n'
        'const int32_t gvm_geo_sine_table[GVM_GEO_SINE_COUNT] = {\n' +
        fmt_list(sines, str, 12) + '\n};\n\n'
        'const int32_t gvm_geo_tangent_table[GVM_GEO_TANGENT_COUNT] = {\n' +
        fmt_list(tangents, str, 12) + '\n};\n\n'
        'const gvm_latitude_factor gvm_geo_latitude_table[GVM_GEO_LATITUDE_COUNT] = {\n' +
        fmt_list(lat, lambda p: '{%d, %d}' % p, 8) + '\n};\n')


if __name__ == '__main__':
    main()
