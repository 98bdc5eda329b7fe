#!/usr/bin/env python3
"""Writes the C++ source of platform::site_font_made_from() and platform::site_font_sha256(): the size and checksum,
and the SHA-256, of the font file the site sends.

The program keeps only this of the font (its bytes come from the site after the first picture): the first atlas is
taken under this name, and fetched bytes are used only when their SHA-256 is this one (the digest whose first twelve
digits the file's name carries).
usage: font_stamp.py FONT OUT.cpp
"""
import hashlib
import os
import sys
import zlib


def main():
    src, out = sys.argv[1:3]
    data = open(src, 'rb').read()
    # As render::Font::bytes_made_from() names them (engine::prefs_checksum is CRC-32).
    made_from = '%d crc%d' % (len(data), zlib.crc32(data))
    with open(out + '.part', 'w') as f:
        f.write('// Generated from %s at build time.\n#include "platform/web/embedded_font.h"\n\n'
                'std::string_view platform::site_font_made_from() { return "%s"; }\n'
                'std::string_view platform::site_font_sha256() { return "%s"; }\n'
                % (os.path.basename(src), made_from, hashlib.sha256(data).hexdigest()))
    os.replace(out + '.part', out)


if __name__ == '__main__':
    main()
