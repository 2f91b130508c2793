#!/usr/bin/env python3
"""Generates a home full of junk for `orv-bench junk`: thumbnails, a Chrome and a
Firefox profile with caches, application caches, and in its temporary folder
files untouched for three days, ITEMS files in all (default 100000), spread over
nested folders. Run the bench with HOME and the XDG folders
pointed into it:

    bench/make_junk_home.py /tmp/junkhome 100000
    HOME=/tmp/junkhome XDG_CACHE_HOME=/tmp/junkhome/.cache XDG_CONFIG_HOME=/tmp/junkhome/.config \\
    XDG_DATA_HOME=/tmp/junkhome/.local/share TMPDIR=/tmp/junkhome/tmp ORV_SYSTEM_TEMP=/tmp/junkhome/var-tmp \\
    ORV_CRASH_DIR=/tmp/junkhome/var-crash ORV_SYSTEM_LOG=/tmp/junkhome/var-log build/bench/orv-bench junk >/dev/null
"""
import os
import sys
import time


def fill(folder, count, per_folder=200, size=700, age=0):
    data = b"j" * size
    when = time.time() - age
    for i in range(count):
        sub = os.path.join(folder, "%02x" % (i // per_folder % 256), "d%d" % (i // (per_folder * 256)))
        if i % per_folder == 0:
            os.makedirs(sub, exist_ok=True)
        name = os.path.join(sub, "f%06d" % i)
        with open(name, "wb") as f:
            f.write(data)
        if age:
            os.utime(name, (when, when))


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: make_junk_home.py HOME [ITEMS]")
    home = sys.argv[1]
    items = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    for sub in ("tmp", "var-tmp", "var-crash", "var-log", ".local/share", ".config/google-chrome/Default",
                ".mozilla/firefox/abcd.default-release"):
        os.makedirs(os.path.join(home, sub), exist_ok=True)
    with open(os.path.join(home, ".config/google-chrome/Default/Preferences"), "w") as f:
        f.write("{}")
    with open(os.path.join(home, ".mozilla/firefox/profiles.ini"), "w") as f:
        f.write("[Profile0]\nName=default-release\nIsRelative=1\nPath=abcd.default-release\nDefault=1\n")
    quarter = items // 4
    fill(os.path.join(home, ".cache/thumbnails/normal"), quarter, per_folder=quarter or 1)
    fill(os.path.join(home, ".cache/google-chrome/Default/Cache/Cache_Data"), quarter)
    fill(os.path.join(home, ".cache/mozilla/firefox/abcd.default-release/cache2/entries"), quarter)
    temp = items // 20
    fill(os.path.join(home, "tmp/build-cache"), temp, age=3 * 86400)
    fill(os.path.join(home, ".cache/pip/http"), items - 3 * quarter - temp)


if __name__ == "__main__":
    main()
