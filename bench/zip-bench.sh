#!/bin/bash
# The ZIP module beside Info-ZIP unzip, measured in the same run:
#   - listing a 100,000-member archive: kiri-unzip -lv against unzip -l;
#   - 1,000 of its members extracted one command each, through one process
#     that binds the module as the application does (one session, which
#     keeps the archive open between the commands), against one unzip run
#     extracting the same 1,000;
#   - peak memory of each, against 64 MiB plus the listing text.
# Usage: bench/zip-bench.sh BUILD_DIR WORKDIR
# Figures are ratios against the peer; nothing here is a pass/fail test.
set -eu
build=${1:?usage: zip-bench.sh BUILD_DIR WORKDIR}
work=${2:?usage: zip-bench.sh BUILD_DIR WORKDIR}
root=$(cd "$(dirname "$0")/.." && pwd)
tool=$build/bin/kiri-unzip
module=$build/lib/libkiri-unzip.so
dir=$work/zip-bench
mkdir -p "$dir"
for need in "$tool" "$module"; do
  [ -e "$need" ] || { echo "zip-bench: $need is not built" >&2; exit 2; }
done
command -v unzip >/dev/null || { echo "zip-bench: unzip is not installed" >&2; exit 2; }

# 100 directories of 1,000 small files, one archive, made once.
archive=$dir/members-100000.zip
if [ ! -f "$archive" ]; then
  echo "building $archive ..." >&2
  rm -rf "$dir/tree"; mkdir -p "$dir/tree"
  for d in $(seq -w 0 99); do
    mkdir "$dir/tree/dir$d"
    seq "$((10#$d * 1000 + 1))" "$((10#$d * 1000 + 1000))" \
      | awk '{ printf "member %d of the bench archive\n", $1 }' \
      | (cd "$dir/tree/dir$d" && split -l 1 -a 3 -d - file)
  done
  (cd "$dir/tree" && zip -q -r "$archive.tmp" .) && mv "$archive.tmp" "$archive"
  rm -rf "$dir/tree"
fi
# Every 100th member: 1,000 names.
names=$dir/names-1000.txt
"$tool" -lv "$archive" | awk -F'^' 'NR > 2 && NF > 1 && $2 !~ /\/$/ { n++; if (n % 100 == 0) print $2 }' > "$names"

bench=$dir/zip-extract-bench
if [ ! -x "$bench" ] || [ "$root/bench/zip-extract-bench.cpp" -nt "$bench" ]; then
  c++ -O2 -std=c++20 -I"$root/src/unzip/include" "$root/bench/zip-extract-bench.cpp" -o "$bench" -ldl
fi

# seconds and peak KiB of one command: prints "SECONDS KIB"
measure() {
  local tf; tf=$(mktemp)
  /usr/bin/time -f '%e %M' -o "$tf" "$@" >/dev/null 2>"$dir/last.err" || { cat "$dir/last.err" >&2; rm -f "$tf"; return 1; }
  cat "$tf"; rm -f "$tf"
}
# best time of five runs, highest peak: prints "SECONDS KIB"
best() {
  local best_s="" best_k=0 s k
  for _ in 1 2 3 4 5; do
    read -r s k < <(measure "$@")
    if [ -z "$best_s" ] || awk -v a="$s" -v b="$best_s" 'BEGIN{exit !(a<b)}'; then best_s=$s; fi
    [ "$k" -gt "$best_k" ] && best_k=$k
  done
  echo "$best_s $best_k"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b <= 0) b = 0.01; printf "%.2f", a / b }'; }
mib() { awk -v k="$1" 'BEGIN{ printf "%.1f", k / 1024 }'; }

listing_bytes=$("$tool" -lv "$archive" | wc -c)
limit_kib=$(( 64 * 1024 + listing_bytes / 1024 ))
members=$(unzip -Z1 "$archive" | wc -l)

echo "# ZIP: $members members, $(stat -c %s "$archive") bytes; listing text $listing_bytes bytes"
printf '%-34s %9s %9s %7s %7s %9s %9s %9s\n' task peer_s ours_s ratio limit peerMiB oursMiB limitMiB

read -r ps pk < <(best unzip -l "$archive")
read -r os ok < <(best "$tool" -lv "$archive")
printf '%-34s %9s %9s %7s %7s %9s %9s %9s\n' "list (unzip -l / kiri-unzip -lv)" "$ps" "$os" \
  "$(ratio "$os" "$ps")" 1.00 "$(mib "$pk")" "$(mib "$ok")" "$(mib "$limit_kib")"

rm -rf "$dir/out-peer" "$dir/out-ours"; mkdir -p "$dir/out-peer" "$dir/out-ours"
mapfile -t name_list < "$names"
read -r ps pk < <(best unzip -o -j -q "$archive" "${name_list[@]}" -d "$dir/out-peer")
read -r os ok < <(best "$bench" "$module" "$archive" "$dir/out-ours" "$names")
printf '%-34s %9s %9s %7s %7s %9s %9s %9s\n' "1,000 extractions (1 run / 1,000)" "$ps" "$os" \
  "$(ratio "$os" "$ps")" 2.00 "$(mib "$pk")" "$(mib "$ok")" "$(mib "$limit_kib")"
if ! diff -r "$dir/out-peer" "$dir/out-ours" >/dev/null; then
  echo "zip-bench: the extracted files differ from unzip's" >&2
  exit 1
fi
