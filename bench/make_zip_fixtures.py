#!/usr/bin/env python3
"""Writes the inputs of the Zip file Manager's window benches.

  make_zip_fixtures.py extract ARCHIVE [ENTRIES]
      one archive of ENTRIES (default 70,000) small deflated text files,
      100 to a folder, for `orv-bench window zip-extract ARCHIVE DIR`.
  make_zip_fixtures.py search DIR [MATCHES] [ARCHIVES]
      ARCHIVES archives (default 20) below DIR holding MATCHES entries (default
      150,000) whose file name contains "report", and as many again that do not,
      in nested folders; then, for `orv-bench window zip-search LIST.zal report`:
          orv-bench zip catalogue DIR LIST.zal

Contents are a few bytes: the benches time the windows and the directory
reads, not inflation."""
import os
import random
import sys
import zipfile


def extract_fixture(archive, entries):
    rng = random.Random(70)
    words = "alpha beta gamma delta entry folder archive window".split()
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        for i in range(entries):
            text = " ".join(rng.choice(words) for _ in range(rng.randrange(5, 40)))
            z.writestr("d%03d/file%06d.txt" % (i // 100, i), text)


def search_fixture(root, matches, archives):
    rng = random.Random(150)
    per = (matches + archives - 1) // archives
    left = matches
    for a in range(archives):
        folder = os.path.join(root, "set%02d" % (a % 5), "part%02d" % a)
        os.makedirs(folder, exist_ok=True)
        mine = min(per, left)
        left -= mine
        with zipfile.ZipFile(os.path.join(folder, "archive%02d.zip" % a), "w", zipfile.ZIP_STORED) as z:
            for i in range(mine):
                z.writestr("q%d/sub%03d/Report_%06d.txt" % (i % 4, i % 250, i), b"r%d" % rng.randrange(99))
                z.writestr("q%d/sub%03d/notes_%06d.log" % (i % 4, i % 250, i), b"n")


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in ("extract", "search"):
        sys.exit(__doc__)
    if sys.argv[1] == "extract":
        extract_fixture(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 70000)
    else:
        search_fixture(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 150000,
                       int(sys.argv[4]) if len(sys.argv) > 4 else 20)


if __name__ == "__main__":
    main()
