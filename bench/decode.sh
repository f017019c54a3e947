#!/bin/bash
# Expansion speed of our LZH decoders beside liblhasa's and bsdtar's, over
# archives of the benchmark corpus written by jlha (an independent encoder)
# and, when it is built, by kiri-lha: one archive per group and method.
# Usage: bench/decode.sh [GROUP...]   (groups: text bin mixed large small)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KIRI_BUILD_DIR:-$root/build}
out=${KIRI_BENCH_DIR:-$root/bench/out}
corpus=$out/corpus
groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(text bin mixed large small)
cmake --build "$build" --target lzh-decode-bench kiri-lha >/dev/null
if [ ! -f "$corpus/MANIFEST.sha256" ]; then
  echo "building the corpus in $corpus ..." >&2
  bash "$root/bench/make-corpus.sh" "$corpus" >&2
fi
archives=()
for g in "${groups[@]}"; do
  for m in 5 6 7; do
    arc=$out/decode-jlha-$g-lh$m.lzh
    if [ ! -f "$arc" ] && command -v jlha >/dev/null; then
      (cd "$corpus/$g" && jlha "ao${m}q" "$arc" * >/dev/null)
    fi
    [ -f "$arc" ] && archives+=("$arc")
    arc=$out/decode-kiri-$g-lh$m.lzh
    if [ ! -f "$arc" ] && [ -x "$build/bin/kiri-lha" ]; then
      (cd "$corpus/$g" && "$build/bin/kiri-lha" a -r2 -x1 "-o$m" "$arc" >/dev/null)
    fi
    [ -f "$arc" ] && archives+=("$arc")
  done
done
"$build/bin/lzh-decode-bench" -n "${RUNS:-5}" "${archives[@]}"
