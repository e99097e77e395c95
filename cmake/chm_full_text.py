#!/usr/bin/env python3
"""Writes the full-text index of a help project in its staging folder, for a
project whose [OPTIONS] ask for one ("Full-text search=Yes"): the objects
$FIftiMain, #TOPICS, #URLTBL and #URLSTR, in the layout of the compiled help
format, which the project then lists among its [FILES] in place of the option.

chmcmd's own index takes only the letters a to z and the digits as word
characters, so that it holds no word of a Russian page. Here a word is a run
of letters and digits of any script, in lower case with "ё" as "е", stored as
UTF-8 (code page 65001); the help window splits a search the same way.

    chm_full_text.py STAGE PROJECT.hhp"""
import html.parser
import re
import struct
import sys

NODE_SIZE = 4096
HEADER_SIZE = 0x400
MAX_WORD = 99
DOC_ROOT, CODE_ROOT, LOC_ROOT = 1, 1, 4
URLTBL_PER_BLOCK = 341
INDEX_OBJECTS = ["$FIftiMain", "#TOPICS", "#URLTBL", "#URLSTR"]
WORD = re.compile(r"[^\W_]+")


def words_of(text):
    return [w.lower().replace("ё", "е") for w in WORD.findall(text)]


class PageWords(html.parser.HTMLParser):
    """The words of a page's title and of its body, in order."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.title, self.body = [], []
        self.where = None
        self.skip = 0

    def handle_starttag(self, tag, attrs):
        if tag == "title":
            self.where = self.title
        elif tag == "body":
            self.where = self.body
        elif tag in ("script", "style"):
            self.skip += 1

    def handle_endtag(self, tag):
        if tag == "title":
            self.where = None
        elif tag in ("script", "style"):
            self.skip = max(self.skip - 1, 0)

    def handle_data(self, data):
        if self.where is not None and not self.skip:
            self.where.extend(words_of(data))


def encint(value):
    """7-bit groups, the lowest first, the high bit on all but the last."""
    out = bytearray()
    while True:
        group = value & 0x7F
        value >>= 7
        out.append(group | (0x80 if value else 0))
        if not value:
            return bytes(out)


class Bits:
    def __init__(self):
        self.out = bytearray()
        self.bits = []

    def scale_root(self, value, root):
        """Scale 2: ones for each bit beyond the root, a zero, the bits below the top one."""
        needed = value.bit_length()
        prefix = max(0, needed - root)
        low = max(needed - 1, root)
        self.bits += [1] * prefix + [0]
        self.bits += [(value >> i) & 1 for i in reversed(range(low))]

    def end_page(self):
        while len(self.bits) % 8:
            self.bits.append(0)
        for i in range(0, len(self.bits), 8):
            self.out.append(int("".join(map(str, self.bits[i:i + 8])), 2))
        self.bits = []


def shared_prefix(a, b):
    n = 0
    while n < min(len(a), len(b), 255) and a[n] == b[n]:
        n += 1
    return n


def pack_nodes(entries, header, entry_bytes):
    """Entries (word, data) into nodes; each node's bytes and its last word."""
    nodes, current, last, used = [], [], b"", header
    for word, data in entries:
        shared = shared_prefix(last, word) if current else 0
        raw = bytes([len(word) - shared + 1, shared]) + word[shared:] + entry_bytes(data)
        if current and used + len(raw) > NODE_SIZE:
            nodes.append((current, last))
            current, used = [], header
            raw = bytes([len(word) + 1, 0]) + word + entry_bytes(data)
        current.append(raw)
        used += len(raw)
        last = word
    if current:
        nodes.append((current, last))
    return nodes


def index_main(pages, lcid):
    # word -> in title -> page -> places
    found = {}
    for number, (title, body) in enumerate(pages):
        for in_title, words in ((1, title), (0, body)):
            for place, word in enumerate(words):
                raw = word.encode("utf-8")
                if len(raw) <= MAX_WORD:
                    found.setdefault((raw, in_title), {}).setdefault(number, []).append(place)
    # The title's entry of a word before its body's, as chmcmd orders them.
    keys = sorted(found, key=lambda k: (k[0], -k[1]))
    out = bytearray(HEADER_SIZE)
    entries = []
    for raw, in_title in keys:
        bits, previous = Bits(), 0
        for number, places in sorted(found[(raw, in_title)].items()):
            bits.scale_root(number - previous, DOC_ROOT)
            previous = number
            bits.scale_root(len(places), CODE_ROOT)
            last = 0
            for place in places:
                bits.scale_root(place - last, LOC_ROOT)
                last = place
            bits.end_page()
        entries.append((raw, (in_title, len(found[(raw, in_title)]), len(out), len(bits.out))))
        out += bits.out

    def leaf_entry(data):
        in_title, count, offset, size = data
        return bytes([in_title]) + encint(count) + struct.pack("<IH", offset, 0) + encint(size)

    leaves = pack_nodes(entries, 8, leaf_entry)
    starts = [len(out) + i * NODE_SIZE for i in range(len(leaves))]
    for i, (raw_entries, _) in enumerate(leaves):
        body = b"".join(raw_entries)
        following = starts[i + 1] if i + 1 < len(leaves) else 0
        out += struct.pack("<IHH", following, 0, NODE_SIZE - 8 - len(body)) + body
        out += bytes(NODE_SIZE - 8 - len(body))
    # Index nodes name each node below by its last word, up to one root.
    level, depth = [(starts[i], last) for i, (_, last) in enumerate(leaves)], 1
    while len(level) > 1:
        nodes = pack_nodes([(last, start) for start, last in level], 2, lambda start: struct.pack("<IH", start, 0))
        upper = []
        for raw_entries, last in nodes:
            body = b"".join(raw_entries)
            upper.append((len(out), last))
            out += struct.pack("<H", NODE_SIZE - 2 - len(body)) + body + bytes(NODE_SIZE - 2 - len(body))
        level, depth = upper, depth + 1
    root = level[0][0] if level else len(out)
    if not level:
        out += struct.pack("<IHH", 0, 0, NODE_SIZE - 8) + bytes(NODE_SIZE - 8)
    all_words = [w for t, b in pages for w in t + b]
    unique = {raw for raw, _ in keys}
    struct.pack_into("<4sIIIIIHIBBBBBB", out, 0, b"\x00\x00\x28\x00", len(pages), root, 0, len(leaves), root,
                     depth, 7, 2, DOC_ROOT, 2, CODE_ROOT, 2, LOC_ROOT)
    struct.pack_into("<IIIIIIIIIIIII", out, 0x2E, NODE_SIZE, 0, 1, 5, max((len(w) for w in unique), default=0),
                     len(all_words), len(unique), sum(len(w.encode("utf-8")) for w in all_words), 0,
                     sum(len(w) for w in unique), 0, 0, max(len(pages) - 1, 0))
    struct.pack_into("<II", out, 0x7A, 65001, lcid)
    return bytes(out)


def topic_tables(names):
    """#TOPICS, #URLTBL and #URLSTR: page number to table entry to file name."""
    topics, table, strings = bytearray(), bytearray(), bytearray(1)
    for number, name in enumerate(names):
        if number and number % URLTBL_PER_BLOCK == 0:
            table += bytes(NODE_SIZE - len(table) % NODE_SIZE)
        topics += struct.pack("<IIII", 0, 0, len(table), 6)
        table += struct.pack("<III", 0, number, len(strings))
        strings += struct.pack("<II", 0, 0) + name.encode("utf-8") + b"\0"
    return bytes(topics), bytes(table), bytes(strings)


def main(stage, project):
    path = stage + "/" + project
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    section, files, lcid, kept, files_end = None, [], 0x409, [], None
    for line in lines:
        stripped = line.strip()
        if stripped.startswith("["):
            section = stripped.upper()
        elif section == "[OPTIONS]" and stripped.lower().startswith("full-text search"):
            continue
        elif section == "[OPTIONS]" and stripped.lower().startswith("language="):
            lcid = int(stripped.split("=", 1)[1].split()[0], 16)
        elif section == "[FILES]" and stripped:
            files.append(stripped)
        kept.append(line)
        if section == "[FILES]":
            files_end = len(kept)
    pages = [name for name in files if re.search(r"\.html?$", name, re.I)]
    words = []
    for name in pages:
        parser = PageWords()
        with open(stage + "/" + name, encoding="utf-8") as f:
            parser.feed(f.read())
        words.append((parser.title, parser.body))
    objects = [index_main(words, lcid)] + list(topic_tables(pages))
    for name, data in zip(INDEX_OBJECTS, objects):
        with open(stage + "/" + name, "wb") as f:
            f.write(data)
    if files_end is None:
        kept.append("[FILES]")
        files_end = len(kept)
    kept[files_end:files_end] = INDEX_OBJECTS
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(kept) + "\n")


if __name__ == "__main__":
    try:
        main(sys.argv[1], sys.argv[2])
    except (OSError, ValueError, IndexError, UnicodeDecodeError, struct.error) as e:
        sys.exit("chm_full_text: %s: %s" % (sys.argv[2], e))
