#!/bin/bash
# Encoder figures per corpus group and method: archive size (one member per
# file, level-2 headers counted) and compression time against gzip -6 over
# the group's tar stream, both measured in this run; then the encoder's cost
# for a tiny member.
# usage: bench/compression.sh [CORPUS] [GROUP...]   (env: METHODS=57, REPEAT=3)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIRI_BUILD_DIR:-$root/build}
corpus=${1:-${KIRI_CORPUS:-$root/bench/out/corpus}}
shift || true
if [ ! -f "$corpus/MANIFEST.sha256" ]; then
  echo "building the corpus in $corpus ..." >&2
  bash "$root/bench/make-corpus.sh" "$corpus" >&2
fi
cmake --build "$build" --target lzh-encode-bench >/dev/null
echo "# $(nproc) cores; $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
[ -f "$corpus/SUMMARY.txt" ] && sed 's/^/# corpus: /' "$corpus/SUMMARY.txt"
"$build/bin/lzh-encode-bench" "$corpus" "$@" --methods "${METHODS:-567}" --repeat "${REPEAT:-3}"
# One tiny member per encoding, as an application's one-file add makes them.
echo "# tiny members (a text of about 32 bytes per encoding), microseconds each"
"$build/bin/lzh-encode-bench" --tiny 5000 --methods "${METHODS:-567}" --repeat "${REPEAT:-3}"
