#!/usr/bin/env python3
"""Writes a baked font atlas record as the site's atlas file, laid out for gzip (see atlas_file.h).

A record is a key of three lines, the metrics (three floats), the glyph count and the glyphs (a code point and 40 bytes
each), the kerning's scale, its pair count and the pairs (6 bytes each), the atlas's width and height (int32), its
texels (a byte each, rows top first) and a 4-byte checksum.

Texels far from every outline are clamped to CLAMP first: text is drawn with a smooth step whose edges stay inside
0.11 .. 0.84 (threshold 0.46 or 0.49, half-width at most 0.35: Renderer::text), i.e. bytes 28 .. 214, so a texel beyond
that band draws as it did, and the long runs of equal values pack tighter. The record's checksum is written again for
the clamped texels. Then each texel is stored as its difference (mod 256) from a guess made from its left, upper and
upper-left neighbours (left + upper - upper-left, held to CLAMP; CLAMP[0] outside the atlas): a distance field is
close to a plane between outlines, so the differences are mostly small. The glyph and kerning tables are stored a
field byte at a time (every entry's first byte, then every entry's second...), so like bytes sit together.
platform::restore_atlas_file() undoes both.

The letters the first picture shows are in FIRST: the texels of the atlas's other letters (the rarer marks) are left
out of this file (held to CLAMP[0], the record's checksum written for that) and written to a second file that the
page fetches after its first frame: for each letter's box its place and size (uint16 x, y, w, h) and then every box's
texels row by row, after the whole record's checksum and the box count. The first file's header lists those letters.
platform::complete_atlas() puts them back.
usage: embed_atlas.py RECORD FIRST_FILE REST_FILE
"""
import os
import struct
import sys
import zlib

CLAMP = (26, 217)
GLYPH_BYTES = 44  # code point + Font::Glyph
KERN_BYTES = 6    # two code points (uint16) + font units (int16)
FIRST = set(map(ord, 'abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,:;!?\'"&+-()/%'))


def planes(data, at, stride, count):
    region = data[at:at + stride * count]
    data[at:at + stride * count] = bytes(region[i * stride + j] for j in range(stride) for i in range(count))


def main():
    src, out, rest_out = sys.argv[1:4]
    rec = open(src, 'rb').read()
    # The texels: the (width, height) pair just before width * height bytes and the checksum.
    fits = []
    for w in (2 ** k for k in range(4, 13)):
        for h in (2 ** k for k in range(0, 13)):
            at = len(rec) - 4 - w * h
            if at >= 8 and struct.unpack_from('<ii', rec, at - 8) == (w, h):
                fits.append((w, h, at))
    if len(fits) != 1:
        sys.exit('embed_atlas: %s does not end in one atlas of texels (%d candidates)' % (src, len(fits)))
    w, h, at = fits[0]
    # The tables, after the key's three lines and the metrics; they must end where the atlas's size starts.
    key_end = 0
    for _ in range(3):
        key_end = rec.index(b'\n', key_end) + 1
    glyphs_at = key_end + 16
    glyphs = struct.unpack_from('<I', rec, glyphs_at - 4)[0]
    kern_at = glyphs_at + GLYPH_BYTES * glyphs + 8
    pairs = struct.unpack_from('<I', rec, kern_at - 4)[0]
    if kern_at + KERN_BYTES * pairs != at - 8:
        sys.exit('embed_atlas: the tables of %s do not end where its texels start' % src)

    clamped = bytearray(rec)
    lo, hi = CLAMP
    for i in range(at, at + w * h):
        clamped[i] = min(max(clamped[i], lo), hi)
    # The record's checksum (CRC-32 of everything before it) covers the texels as the game will see them.
    whole_crc = zlib.crc32(bytes(clamped[:-4]))
    # The later letters' boxes, in atlas texels (their texture coordinates are whole texels over the atlas's size).
    later, boxes = [], []
    for i in range(glyphs):
        cp = struct.unpack_from('<I', rec, glyphs_at + GLYPH_BYTES * i)[0]
        u0, v0, u1, v1 = struct.unpack_from('<4f', rec, glyphs_at + GLYPH_BYTES * i + 4 + 16)
        if cp in FIRST:
            continue
        later.append(cp)
        if u1 > u0:
            boxes.append((round(u0 * w), round(v0 * h), round((u1 - u0) * w), round((v1 - v0) * h)))
    rest = bytearray(struct.pack('<II', whole_crc, len(boxes)))
    for box in boxes:
        rest += struct.pack('<4H', *box)
    for x, y, bw, bh in boxes:
        for r in range(y, y + bh):
            row = at + r * w + x
            rest += clamped[row:row + bw]
            clamped[row:row + bw] = bytes([lo]) * bw
    struct.pack_into('<I', clamped, len(clamped) - 4, zlib.crc32(bytes(clamped[:-4])))
    t = bytes(clamped[at:at + w * h])
    out_bytes = bytearray(clamped)
    for y in range(h):
        for x in range(w):
            i = y * w + x
            a = t[i - 1] if x else lo
            b = t[i - w] if y else lo
            c = t[i - w - 1] if x and y else lo
            guess = min(max(a + b - c, lo), hi)
            out_bytes[at + i] = (t[i] - guess) & 0xFF
    planes(out_bytes, glyphs_at, GLYPH_BYTES, glyphs)
    planes(out_bytes, kern_at, KERN_BYTES, pairs)
    with open(out + '.part', 'wb') as f:
        f.write(struct.pack('<11I', at, w, lo, hi, glyphs_at, GLYPH_BYTES, glyphs, kern_at, KERN_BYTES, pairs, len(later)))
        f.write(struct.pack('<%dI' % len(later), *later))
        f.write(out_bytes)
    with open(rest_out + '.part', 'wb') as f:
        f.write(rest)
    os.replace(out + '.part', out)
    os.replace(rest_out + '.part', rest_out)


if __name__ == '__main__':
    main()
