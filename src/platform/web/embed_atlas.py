#!/usr/bin/env python3
"""Writes a baked font atlas record as the site's atlas file, its texel rows filtered (see atlas_file.h).

A record ends with the atlas's width and height (int32), its texels (a byte each, rows top first) and a 4-byte
checksum. Each texel row after the first is stored as its difference from the row above (mod 256): a distance field
changes little from row to row, so gzip packs the file some 20 % tighter. platform::restore_atlas_file() undoes it.

Before that, texels far from every outline are clamped to CLAMP: text is drawn with a smooth step whose edges stay
inside 0.11 .. 0.84 (threshold 0.46 or 0.49, half-width at most 0.35: Renderer::text), i.e. bytes 28 .. 214, so a
texel beyond that band draws as it did, and the long runs of equal values pack some 2.5 KB tighter. The record's
checksum is written again for the clamped texels.
"""
import os
import struct
import sys
import zlib

CLAMP = (26, 217)


def main():
    src, out = sys.argv[1:3]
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
    clamped = bytearray(rec)
    lo, hi = CLAMP
    for i in range(at, at + w * h):
        clamped[i] = min(max(clamped[i], lo), hi)
    # The record's checksum (CRC-32 of everything before it) covers the texels as the game will see them.
    struct.pack_into('<I', clamped, len(clamped) - 4, zlib.crc32(bytes(clamped[:-4])))
    rec = bytes(clamped)
    filtered = bytearray(rec)
    for i in range(at + w, at + w * h):
        filtered[i] = (rec[i] - rec[i - w]) & 0xFF
    with open(out + '.part', 'wb') as f:
        f.write(struct.pack('<II', at, w))
        f.write(filtered)
    os.replace(out + '.part', out)


if __name__ == '__main__':
    main()
