#!/usr/bin/env python3
"""Writes a tree of compressible text files for the name search, content search
and zip benches: DIR/dNN/sNN/file, FILES files (default 100,000) in 1,000 folders.
Names end in .txt (about half), .log, .c or .md; sizes are log-normal (median
about 4 KB, at most 1 MB) and the text is made of words, so it deflates to
about a third. About 1 file in 5,000 holds the word "Zanzibar" somewhere
(in any case), about 1 in 2,000 is UTF-16 with a byte-order mark, and about 1 in
1,000 has a NUL byte before later text.
usage: make_text_tree.py DIR [FILES] [SEED]"""
import os
import random
import sys

WORDS = ("the of and to in is that for it as was with be by on not he this are or his from at which but "
         "have an they you were her she there been one all we their has would when if so no will more "
         "file disk folder archive copy backup system window search clean space free data block entry "
         "order number value table record string buffer thread worker engine result message").split()


def main():
    root = sys.argv[1]
    total = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 7)
    folders = [os.path.join(root, "d%02d" % t, "s%02d" % s) for t in range(40) for s in range(25)]
    for f in folders:
        os.makedirs(f, exist_ok=True)
    # A pool of lines to cut files from, so that writing stays fast.
    lines = [" ".join(rng.choice(WORDS) for _ in range(rng.randrange(4, 16))) + "\n" for _ in range(20000)]
    pool = "".join(lines)
    extensions = (".txt", ".txt", ".txt", ".txt", ".log", ".c", ".md")
    for n in range(total):
        size = max(16, min(1 << 20, int(rng.lognormvariate(8.3, 1.2))))
        start = rng.randrange(0, len(pool) - size) if size < len(pool) else 0
        text = pool[start:start + size]
        if rng.random() < 1 / 5000:
            at = rng.randrange(len(text))
            text = text[:at] + rng.choice((" Zanzibar ", " ZANZIBAR ", " zanzibar ")) + text[at:]
        data = text.encode("ascii")
        r = rng.random()
        if r < 1 / 2000:
            data = b"\xff\xfe" + text.encode("utf-16-le")
        elif r < 1 / 2000 + 1 / 1000:
            data = data[:len(data) // 2] + b"\0" + data[len(data) // 2:]
        name = "f%06d%s" % (n, rng.choice(extensions))
        with open(os.path.join(rng.choice(folders), name), "wb") as fh:
            fh.write(data)
    print("%d files in %s" % (total, root))


if __name__ == "__main__":
    main()
