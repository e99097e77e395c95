#!/usr/bin/env python3
"""Zeroes the two build times that chmcmd writes into a compiled help file
(the ITSF header's and the #SYSTEM file's entry 10), so that one source gives
one file: chmlib and HTML Help read neither."""
import struct
import sys


def encint(data, pos):
    value = 0
    while True:
        byte = data[pos]
        pos += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, pos


def find_entry(data, name):
    dir_offset, = struct.unpack_from("<Q", data, 0x48)
    content_offset, = struct.unpack_from("<Q", data, 0x58)
    if data[dir_offset:dir_offset + 4] != b"ITSP":
        raise ValueError("no ITSP directory")
    header_len, _, chunk_size = struct.unpack_from("<III", data, dir_offset + 8)
    chunks, = struct.unpack_from("<I", data, dir_offset + 0x2C)
    for n in range(chunks):
        chunk = dir_offset + header_len + n * chunk_size
        if data[chunk:chunk + 4] != b"PMGL":
            continue
        free, = struct.unpack_from("<I", data, chunk + 4)
        pos, end = chunk + 0x14, chunk + chunk_size - free
        while pos < end:
            length, pos = encint(data, pos)
            entry = data[pos:pos + length].decode("utf-8")
            pos += length
            section, pos = encint(data, pos)
            offset, pos = encint(data, pos)
            size, pos = encint(data, pos)
            if entry == name and section == 0:
                return content_offset + offset, size
    raise ValueError(name + " not found")


def main(path):
    with open(path, "rb") as f:
        data = bytearray(f.read())
    if data[0:4] != b"ITSF":
        raise ValueError("not a compiled help file")
    data[0x10:0x14] = bytes(4)
    start, size = find_entry(data, "/#SYSTEM")
    pos, end = start + 4, start + size
    while pos + 4 <= end:
        code, length = struct.unpack_from("<HH", data, pos)
        if code == 10 and length >= 4:
            data[pos + 4:pos + 8] = bytes(4)
        pos += 4 + length
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    try:
        main(sys.argv[1])
    except (OSError, ValueError, struct.error, IndexError, UnicodeDecodeError) as e:
        sys.exit("chm_clear_time: %s: %s" % (sys.argv[1], e))
