#!/bin/bash
# The ZIP module beside Info-ZIP unzip, measured in the same run:
#   - listing a 100,000-member archive: kiri-unzip -lv against unzip -l;
#   - 1,000 of its members extracted one command each, through one process
#     that binds the module as the application does (one session, which
#     keeps the archive open between the commands), against one unzip run
#     extracting the same 1,000;
#   - one named member of it, a command of its own (kiri-unzip -xv -o -j)
#     against unzip -o -j of that member: processor and wall time per run,
#     the mean of 20;
#   - the whole archive into an empty directory (kiri-unzip x -o) against
#     unzip -o and bsdtar -xf, each right after its directory was emptied;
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

# Processor and wall milliseconds of one run, the mean of 20 runs in a row:
# prints "CPU_MS WALL_MS".
per_run() {
  local tf; tf=$(mktemp)
  /usr/bin/time -f '%U %S %e' -o "$tf" bash -c 'for _ in $(seq 20); do "$@" >/dev/null 2>&1 || exit 1; done' bash "$@" ||
    { rm -f "$tf"; return 1; }
  awk '{ printf "%.1f %.1f\n", ($1 + $2) * 1000 / 20, $3 * 1000 / 20 }' "$tf"; rm -f "$tf"
}
one=$(awk 'NR == 500' "$names")
rm -rf "$dir/out-peer" "$dir/out-ours"; mkdir -p "$dir/out-peer" "$dir/out-ours"
read -r pc pw < <(per_run unzip -o -j -q "$archive" "$one" -d "$dir/out-peer")
read -r oc ow < <(per_run "$tool" -xv -o -j "$archive" "$dir/out-ours/" "$one")
echo
printf '%-34s %9s %9s %7s %9s %9s %7s %7s\n' task peer_cpu ours_cpu ratio peer_wall ours_wall ratio limit
printf '%-34s %9s %9s %7s %9s %9s %7s %7s\n' "one member, ms (unzip / -xv -o -j)" "$pc" "$oc" \
  "$(ratio "$oc" "$pc")" "$pw" "$ow" "$(ratio "$ow" "$pw")" 1.00
cmp -s "$dir/out-peer/${one##*/}" "$dir/out-ours/${one##*/}" ||
  { echo "zip-bench: the member differs from unzip's" >&2; exit 1; }

# Best of three into an emptied directory: prints "SECONDS CPU_SECONDS".
into_empty() {
  local target=$1; shift
  local best_s="" best_c="" tf s c
  for _ in 1 2 3; do
    rm -rf "$target"; mkdir -p "$target"
    tf=$(mktemp)
    /usr/bin/time -f '%e %U %S' -o "$tf" "$@" >/dev/null 2>"$dir/last.err" ||
      { cat "$dir/last.err" >&2; rm -f "$tf"; return 1; }
    read -r s c < <(awk '{ printf "%s %.2f\n", $1, $2 + $3 }' "$tf"); rm -f "$tf"
    if [ -z "$best_s" ] || awk -v a="$s" -v b="$best_s" 'BEGIN{exit !(a<b)}'; then best_s=$s; best_c=$c; fi
  done
  echo "$best_s $best_c"
}
echo
echo "# The whole archive into an empty directory on $(stat -f -c %T "$dir") (seconds, best of 3)"
printf '%-10s %9s %9s %9s %9s\n' tool wall_s cpu_s ours/wall ours/cpu
read -r os oc < <(into_empty "$dir/out-ours" "$tool" x -o "$archive" "$dir/out-ours/")
for peer in unzip bsdtar; do
  case $peer in
    unzip) read -r ps pc < <(into_empty "$dir/out-peer" unzip -o -q "$archive" -d "$dir/out-peer") ;;
    bsdtar) read -r ps pc < <(into_empty "$dir/out-peer" bsdtar -xf "$archive" -C "$dir/out-peer") ;;
  esac
  printf '%-10s %9s %9s %9s %9s\n' "$peer" "$ps" "$pc" "$(ratio "$os" "$ps")" "$(ratio "$oc" "$pc")"
done
printf '%-10s %9s %9s\n' kiri-unzip "$os" "$oc"
rm -rf "$dir/out-peer" "$dir/out-ours"
