#!/usr/bin/env python3
"""Generates the engine's fixed tables as C++ source under engine/base/.

Run once by hand when a source changes; the output is checked in:

    python3 tools/gen_tables/gen_tables.py \
        --gb18030 ../shared/data/encoding/index-gb18030-2005.txt \
        --opencc /usr/share/opencc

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
"""
import argparse
import codecs
import math
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.normpath(os.path.join(HERE, '..', '..', 'engine', 'base'))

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


def write(name, text):
    with open(os.path.join(OUT, name), 'w', encoding='utf-8') as f:
        f.write(text)
    print('wrote', name)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--gb18030', required=True)
    ap.add_argument('--opencc', default='/usr/share/opencc')
    args = ap.parse_args()

    table, encode, fixed = build_gbk(args.gb18030)
    write('gbk_tables.cpp', HEADER % (
        'Source: WHATWG index-gb18030 (2005 mapping), reconciled with code page 936 '
        '(%d pairs moved back to private use).' % fixed) +
        '#include "engine/base/encoding_tables.h"\n\n'
        'const char16_t gvm_gbk_decode_table[GVM_GBK_DECODE_COUNT] = {\n' +
        fmt_list(table, lambda v: '0x%04X' % v, 12) + '\n};\n\n'
        'const uint16_t gvm_gbk_encode_table[GVM_GBK_ENCODE_COUNT] = {\n' +
        fmt_list(encode, lambda v: '0x%04X' % v, 12) + '\n};\n')

    st = build_pairs(dump_opencc(os.path.join(args.opencc, 'STCharacters.ocd2')))
    ts = build_pairs(dump_opencc(os.path.join(args.opencc, 'TSCharacters.ocd2')))
    pair = lambda p: '{0x%04X, 0x%04X}' % p
    write('chinese_variant_tables.cpp', HEADER % (
        'Source: Debian OpenCC character dictionaries STCharacters and TSCharacters.') +
        '#include "engine/base/encoding_tables.h"\n\n'
        'const gvm_char_pair gvm_simplified_to_traditional_table[GVM_S2T_COUNT] = {\n' +
        fmt_list(st, pair, 6) + '\n};\n\n'
        'const gvm_char_pair gvm_traditional_to_simplified_table[GVM_T2S_COUNT] = {\n' +
        fmt_list(ts, pair, 6) + '\n};\n')
    print('pairs: simplified->traditional %d, traditional->simplified %d' % (len(st), len(ts)))

    sines = [floor_exact(1024 * math.sin(math.radians(d))) for d in range(91)]
    tangents = [floor_exact(1024 * math.tan(math.radians(d))) for d in range(90)]
    lat = build_latitude_factors()
    write('geo_tables.cpp', HEADER % (
        'Sine and tangent x 1024 per degree; WGS 84 metres per map unit x 2^17 per half degree.') +
        '#include "engine/base/geo_tables.h"\n\n'
        'const int32_t gvm_geo_sine_table[GVM_GEO_SINE_COUNT] = {\n' +
        fmt_list(sines, str, 12) + '\n};\n\n'
        'const int32_t gvm_geo_tangent_table[GVM_GEO_TANGENT_COUNT] = {\n' +
        fmt_list(tangents, str, 12) + '\n};\n\n'
        'const gvm_latitude_factor gvm_geo_latitude_table[GVM_GEO_LATITUDE_COUNT] = {\n' +
        fmt_list(lat, lambda p: '{%d, %d}' % p, 8) + '\n};\n')


if __name__ == '__main__':
    main()
