#!/usr/bin/env python3
"""The hostile files of bench/hostile_files.sh, made at run time.

  hostile_files.py jpeg OUT           progressive grey 18000 x 18000, 1,500 empty AC scans
  hostile_files.py grid TILE OUT N    a grid of N x N references to the one coded
                                      picture of TILE (a HEIC or AVIF of one item)
  hostile_files.py ini OUT ROOT       a Pivora.INI of 16 MB less 200 bytes: the
                                      program's section, then lines of a=1
"""
import struct
import sys


def jpeg(out):
    j = bytearray(b'\xff\xd8\xff\xdb\x00\x43\x00' + b'\x01' * 64)  # quantization table 0, all ones
    j += b'\xff\xc2\x00\x0b\x08' + struct.pack('>HH', 18000, 18000) + b'\x01\x01\x11\x00'
    # DC and AC table 0: one code of one bit, for 0 (no difference; end of block).
    j += b'\xff\xc4' + struct.pack('>H', 2 + 2 * 18)
    for table in (0x00, 0x10):
        j += bytes([table, 1]) + b'\x00' * 15 + b'\x00'
    j += b'\xff\xda\x00\x08\x01\x01\x00\x00\x00\x00'  # the DC scan
    j += b'\xff\xda\x00\x08\x01\x01\x00\x01\x3f\x00' * 1500  # AC scans without data
    j += b'\xff\xd9'
    open(out, 'wb').write(j)


def boxes(b, start, end):
    at = start
    while at + 8 <= end:
        size, kind = struct.unpack_from('>I4s', b, at)
        head = 8
        if size == 1:
            size, head = struct.unpack_from('>Q', b, at + 8)[0], 16
        if size < head or at + size > end:
            sys.exit('a box runs past its parent')
        yield kind.decode('latin-1'), at, at + head, at + size
        at += size


def child(b, start, end, kind):
    for k, at, body, stop in boxes(b, start, end):
        if k == kind:
            return at, body, stop
    sys.exit('no ' + kind + ' box')


def uint(b, at, n):
    return int.from_bytes(b[at:at + n], 'big')


def box(kind, body, version=None, flags=0):
    head = b'' if version is None else struct.pack('>I', version << 24 | flags)
    return struct.pack('>I', 8 + len(head) + len(body)) + kind.encode() + head + body


class Tile:
    """The primary item of a one-picture file: its type, coded bytes,
    properties and their associations."""

    def __init__(self, f):
        _, mb, me = child(f, 0, len(f), 'meta')
        mb += 4
        _, b, _ = child(f, mb, me, 'pitm')
        self.id = uint(f, b + 4, 2)
        self.read_type(f, *child(f, mb, me, 'iinf')[1:])
        self.read_data(f, *child(f, mb, me, 'iloc')[1:])
        _, pb, pe = child(f, mb, me, 'iprp')
        _, b, e = child(f, pb, pe, 'ipco')
        self.properties = [f[at:stop] for _, at, _, stop in boxes(f, b, e)]
        self.read_associations(f, child(f, pb, pe, 'ipma')[1])
        for p in self.properties:
            if p[4:8] == b'ispe':
                self.width, self.height = struct.unpack_from('>II', p, 12)

    def read_type(self, f, b, e):
        count = 2 if f[b] == 0 else 4
        for _, _, body, _ in boxes(f, b + 4 + count, e):
            if uint(f, body + 4, 2) == self.id:
                self.type = f[body + 8:body + 12]

    def read_data(self, f, b, e):
        version, p = f[b], b + 6
        offset_size, length_size, base_size = f[b + 4] >> 4, f[b + 4] & 15, f[b + 5] >> 4
        index_size = f[b + 5] & 15 if version else 0
        id_size = 4 if version == 2 else 2
        for _ in range(uint(f, p, id_size)):
            p += id_size
            item = uint(f, p, id_size)
            p += id_size + (2 if version else 0) + 2
            base = uint(f, p, base_size)
            p += base_size
            extents = uint(f, p, 2)
            p += 2
            for _ in range(extents):
                p += index_size
                offset, length = uint(f, p, offset_size), uint(f, p + offset_size, length_size)
                p += offset_size + length_size
                if item == self.id:
                    self.data = f[base + offset:base + offset + length]

    def read_associations(self, f, b):
        version, wide, p = f[b], f[b + 3] & 1, b + 8
        for _ in range(uint(f, b + 4, 4)):
            id_size = 4 if version else 2
            item, count = uint(f, p, id_size), f[p + id_size]
            p += id_size + 1
            step = 2 if wide else 1
            mine = [uint(f, p + i * step, step) for i in range(count)]
            p += count * step
            if item == self.id:
                # one byte each here: the essential bit and a 7-bit index
                self.associations = bytes((a >> 8 & 0x80) | (a & 0x7f) for a in mine) if wide else bytes(mine)


def grid(tile_path, out, n):
    tile = Tile(open(tile_path, 'rb').read())
    parts, top = n * n, n * n + 1
    width, height = n * tile.width, n * tile.height
    own = struct.pack('>BBBBII', 0, 1, n - 1, n - 1, width, height)
    iinf = struct.pack('>H', top) + b''.join(
        box('infe', struct.pack('>HH', i, 0) + (b'grid' if i == top else tile.type) + b'\0', 2, 0 if i == top else 1)
        for i in range(1, top + 1))  # the parts hidden
    iref = box('dimg', struct.pack('>HH', top, parts) + b''.join(struct.pack('>H', i) for i in range(1, top)))
    ipco = b''.join(tile.properties) + box('ispe', struct.pack('>II', width, height), 0)
    ipma = struct.pack('>I', top) + b''.join(
        struct.pack('>HB', i, 1) + bytes([len(tile.properties) + 1]) if i == top else
        struct.pack('>HB', i, len(tile.associations)) + tile.associations for i in range(1, top + 1))

    def meta(data_at):  # iloc version 1: the parts in mdat, the grid's own data in idat
        iloc = struct.pack('>BBH', 0x44, 0x00, top) + b''.join(
            struct.pack('>HHHHII', i, 1, 0, 1, 0, len(own)) if i == top else
            struct.pack('>HHHHII', i, 0, 0, 1, data_at, len(tile.data)) for i in range(1, top + 1))
        body = (box('hdlr', b'\0' * 4 + b'pict' + b'\0' * 13, 0) + box('pitm', struct.pack('>H', top), 0) +
                box('iloc', iloc, 1) + box('iinf', iinf, 0) + box('iref', iref, 0) +
                box('iprp', box('ipco', ipco) + box('ipma', ipma, 0)) + box('idat', own))
        return box('meta', body, 0)

    brand = b'avif' if tile.type == b'av01' else b'heic'
    ftyp = box('ftyp', brand + b'\0\0\0\0mif1' + brand)
    data_at = len(ftyp) + len(meta(0)) + 8
    open(out, 'wb').write(ftyp + meta(data_at) + box('mdat', tile.data))


def ini(out, root):
    head = '[Pivora]\nRootDirectory=%s\nDelayTime=0\n' % root
    lines = ((16 << 20) - 200 - len(head)) // 4
    open(out, 'w').write(head + 'a=1\n' * lines)


if __name__ == '__main__':
    what = sys.argv[1] if len(sys.argv) > 1 else ''
    if what == 'jpeg' and len(sys.argv) == 3:
        jpeg(sys.argv[2])
    elif what == 'grid' and len(sys.argv) == 5:
        grid(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    elif what == 'ini' and len(sys.argv) == 4:
        ini(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)
