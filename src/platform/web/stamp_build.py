#!/usr/bin/env python3
"""Gives both halves of the split wasm the identity of their split: a custom section "snackstack.build" holding the
first 16 bytes of the SHA-256 of the two modules as wasm-split wrote them.

The page joins the deferred module only when its section equals the first module's: a module of another build (or
another split of the same build) served under the deferred module's name is refused, never joined.
usage: stamp_build.py FIRST.wasm DEFERRED.wasm
"""
import hashlib
import sys

SECTION = b'snackstack.build'


def leb128(n):
    out = bytearray()
    while True:
        byte = n & 0x7f
        n >>= 7
        out.append(byte | (0x80 if n else 0))
        if not n:
            return bytes(out)


def custom_section(name, payload):
    body = leb128(len(name)) + name + payload
    return b'\x00' + leb128(len(body)) + body


def main():
    paths = sys.argv[1:3]
    if len(paths) != 2:
        sys.exit(__doc__)
    modules = [open(p, 'rb').read() for p in paths]
    for p, m in zip(paths, modules):
        if m[:4] != b'\x00asm':
            sys.exit('stamp_build: %s is not a wasm module' % p)
        if SECTION in m:
            sys.exit('stamp_build: %s is stamped already' % p)
    identity = hashlib.sha256(modules[0] + modules[1]).digest()[:16]
    for p, m in zip(paths, modules):
        with open(p, 'wb') as f:
            f.write(m + custom_section(SECTION, identity))


if __name__ == '__main__':
    main()
