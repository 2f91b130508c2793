#!/usr/bin/env bash
# Makes the peers' archives of one small tree: OUT/src holds the files, OUT/LABEL.zip
# each peer's archive of them (only LABEL's when given). The zip component's tests run
# it themselves on Linux; for the Windows build under Wine, which cannot run the peers,
# ctest runs it natively first. An archive whose peer is missing is left out and the
# test reading it says so.
set -u
out=${1:?usage: peer_archives.sh OUT [LABEL]}
only=${2:-}
rm -rf "$out"
mkdir -p "$out/src/docs" "$out/src/emptydir"
src=$out/src
text() { seq -f "line %g of some text that repeats $2" 1000000 | head -c "$1"; }
text 5000 1 >"$src/readme.txt"
text $((700 * 1024)) 2 >"$src/docs/big.log"
head -c $((150 * 1024)) /dev/urandom >"$src/docs/noise.bin"
: >"$src/docs/empty.txt"
printf 'unicode name' >"$src/docs/café €.txt"

python_zip="import zipfile,os,sys
with zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED) as z:
  for d,_,fs in os.walk('.'):
    for f in fs: z.write(os.path.join(d,f), os.path.relpath(os.path.join(d,f)))"
python_zip64="import zipfile,os,sys
with zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_STORED) as z:
  for d,_,fs in os.walk('.'):
    for f in fs:
      p=os.path.join(d,f)
      with open(p,'rb') as i, z.open(os.path.relpath(p),'w',force_zip64=True) as o: o.write(i.read())"

make() { # LABEL TOOL COMMAND...
  local label=$1 tool=$2
  shift 2
  [[ -z $only || $only == "$label" ]] || return 0
  command -v "$tool" >/dev/null || { echo "peer_archives: $label left out: $tool is not installed"; return; }
  (cd "$src" && "$@") >/dev/null 2>&1 || echo "peer_archives: $label failed: $*"
}
make infozip zip zip -r -q "$out/infozip.zip" .
make infozip_stored zip zip -r -q -0 "$out/infozip_stored.zip" .
make infozip_encrypted zip zip -r -q -P s3cret "$out/infozip_encrypted.zip" .
make infozip_stream zip zip -r -q -fd "$out/infozip_stream.zip" .
make sevenzip 7z 7z a -tzip "$out/sevenzip.zip" .
make sevenzip_aes 7z 7z a -tzip -mem=AES256 -ps3cret "$out/sevenzip_aes.zip" .
make sevenzip_zipcrypto 7z 7z a -tzip -mem=ZipCrypto -ps3cret "$out/sevenzip_zipcrypto.zip" .
make python python3 python3 -c "$python_zip" "$out/python.zip"
make python_zip64 python3 python3 -c "$python_zip64" "$out/python_zip64.zip"
make split zip zip -r -q -s 64k "$out/split.zip" .
make piped zip sh -c "cat docs/big.log | zip -q - - | cat >'$out/piped.zip'"
exit 0
