#!/usr/bin/env python3
"""Writes a test tree for `orv-bench duplicates`: DIR/top/sub/file, two levels
below DIR so the scan's default depth of 3 covers it. Of the files:
  ~55% unique names and contents,
  ~25% copies of a file under the same name in other folders (2 or 3 copies),
  ~12% camera-style names (IMG_0001.JPG ...) shared by files of other sizes,
   ~5% same name and size but other contents,
   ~3% same contents under another name (found by jdupes only).
Sizes are log-normal (median about 8 KB with the default MU of 9.0, at most
4 MB); MU 8.0 keeps a tree of 1,000,000 files near 11 GB instead of 29 GB.
usage: make_dup_tree.py DIR [FILES] [SEED] [MU]"""
import os
import random
import sys


def main():
    root = sys.argv[1]
    total = int(sys.argv[2]) if len(sys.argv) > 2 else 110000
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    mu = float(sys.argv[4]) if len(sys.argv) > 4 else 9.0
    folders = [os.path.join(root, "t%02d" % t, "s%02d" % s) for t in range(40) for s in range(25)]
    for f in folders:
        os.makedirs(f, exist_ok=True)

    def size():
        return max(1, min(4 << 20, int(rng.lognormvariate(mu, 1.6))))

    def put(folder, name, data):
        with open(os.path.join(folder, name), "wb") as fh:
            fh.write(data)

    written = 0
    serial = 0
    while written < total:
        serial += 1
        kind = rng.random()
        folder = rng.choice(folders)
        if kind < 0.55:
            put(folder, "doc%06d.dat" % serial, rng.randbytes(size()))
            written += 1
        elif kind < 0.80:
            data = rng.randbytes(size())
            name = "copy%06d.bin" % serial
            for f in rng.sample(folders, rng.choice((2, 2, 3))):
                put(f, name, data)
                written += 1
        elif kind < 0.92:
            put(folder, "IMG_%04d.JPG" % rng.randrange(3000), rng.randbytes(size()))
            written += 1
        elif kind < 0.97:
            n = size()
            name = "same%06d.rec" % serial
            for f in rng.sample(folders, 2):
                put(f, name, rng.randbytes(n))
                written += 1
        else:
            data = rng.randbytes(size())
            put(folder, "a%06d.txt" % serial, data)
            put(rng.choice(folders), "b%06d.txt" % serial, data)
            written += 2
    print("%d files in %s" % (written, root))


if __name__ == "__main__":
    main()
