#!/usr/bin/env bash
# Builds the Debian package from a finished build (default: build/) and checks it
# as a person would meet it, without installing anything on this system: the
# package is unpacked into a scratch root, its desktop entry, AppStream data,
# icons and manual page are validated, and the programs run from there.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build}")
fail() {
  echo "check-package: $*" >&2
  exit 1
}
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[[ -n $version ]] || fail "no package version in $build/CPackConfig.cmake"
rm -f "$build/packages/verlane_${version}_amd64.deb"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$build/packages/verlane_${version}_amd64.deb
[[ -f $deb ]] || fail "cpack made no $deb"

# The libraries the programs link, as dpkg-shlibdeps found them.
depends=$(dpkg-deb --field "$deb" Depends)
for needed in libc6 libqt6widgets6 libssl3 zlib1g qt6-qpa-plugins; do
  [[ $depends == *"$needed"* ]] || fail "Depends lacks $needed: $depends"
done

scratch=$(mktemp -d)
window=""
cleanup() {
  [[ -n $window ]] && kill "$window" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
dpkg -x "$deb" "$scratch/root"
usr=$scratch/root/usr
for f in bin/verlane bin/orvhelper bin/verlane-cli share/man/man1/verlane-cli.1 share/verlane/help/index.html \
  share/icons/hicolor/scalable/apps/org.verlane.Verlane.svg; do
  [[ -s $usr/$f ]] || fail "the package lacks $f"
done
for size in 16 22 24 32 48 64 128 256 512; do
  [[ -s $usr/share/icons/hicolor/${size}x$size/apps/org.verlane.Verlane.png ]] || fail "no ${size}x$size icon"
done
desktop-file-validate "$usr/share/applications/org.verlane.Verlane.desktop"
grep -qx 'MimeType=inode/directory;' "$usr/share/applications/org.verlane.Verlane.desktop" ||
  fail "the desktop entry is not offered for folders"
appstreamcli validate --no-net "$usr/share/metainfo/org.verlane.Verlane.metainfo.xml" >/dev/null
man -l "$usr/share/man/man1/verlane-cli.1" >/dev/null 2>&1 || fail "the manual page does not format"

# A private home: nothing here touches the real one.
export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/.local/share XDG_CONFIG_HOME=$scratch/home/.config \
  XDG_CACHE_HOME=$scratch/home/.cache XDG_RUNTIME_DIR=$scratch/run TMPDIR=$scratch/tmp \
  ORV_DATA_ROOT=$scratch/data ORV_REGISTRY_DIR=$scratch/registry ORV_SYSTEM_TEMP=$scratch/systemp \
  ORV_CRASH_DIR=$scratch/crash ORV_SYSTEM_LOG=$scratch/log QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME/old" "$XDG_RUNTIME_DIR" "$TMPDIR" "$ORV_DATA_ROOT" "$ORV_SYSTEM_TEMP" "$ORV_CRASH_DIR" "$ORV_SYSTEM_LOG"
chmod 700 "$XDG_RUNTIME_DIR"

[[ $("$usr/bin/verlane" --version) == "Verlane $version" ]] || fail "verlane --version"
[[ $("$usr/bin/verlane-cli" --version) == "verlane-cli $version" ]] || fail "verlane-cli --version"
# The deep scan's file types are a shipped file: found relative to the unpacked program.
echo x >"$HOME/old/notes.bak"
touch -d "3 days ago" "$HOME/old/notes.bak" # the deep scan leaves recent files alone
junk=$("$usr/bin/verlane-cli" junk --deep </dev/null 2>/dev/null)
[[ $junk == *"$HOME/old/notes.bak"* ]] || fail "verlane-cli did not find its shipped files"

# The window starts on a folder and installs its data files from share/verlane.
"$usr/bin/verlane" "$HOME" 2>"$scratch/window.err" &
window=$!
for _ in $(seq 600); do
  [[ -s $ORV_DATA_ROOT/ORV10/System/files.include ]] && break
  kill -0 "$window" 2>/dev/null || fail "the window ended at start: $(cat "$scratch/window.err")"
  sleep 0.1
done
[[ -s $ORV_DATA_ROOT/ORV10/System/files.include ]] || fail "the window did not find its shipped files"
kill -0 "$window" 2>/dev/null || fail "the window ended at start: $(cat "$scratch/window.err")"
echo "check-package: $(basename "$deb") unpacked and started"
