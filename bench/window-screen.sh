#!/bin/bash
# Run by bench/window.sh on an X server of its own (tests/e2e/run-under-x):
# `kiri ARCHIVE` from exec until its window on screen is the one it settles
# to, the list's first rows drawn (bin/window-probe), beside `bsdtar -tvf
# ARCHIVE`, in turns. Each run of kiri has fresh settings of a returning user
# (sorted by name), a work directory and instance slots of its own, so that
# no other copy moves its window.
# Usage: window-screen.sh BUILD_DIR WORK_DIR ARCHIVE ROUNDS
# Prints "screen SECONDS PEAK_KIB" and "peer SECONDS PEAK_KIB" lines.
set -eu
build=$1 work=$2 archive=$3 rounds=$4
probe=$build/bin/window-probe
scratch=$(mktemp -d "$work/window-screen.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# A fresh home for one run of kiri: prints the directory.
fresh_home() {
  local home=$scratch/run
  rm -rf "$home"; mkdir -p "$home/config" "$home/run" "$home/tmp"
  chmod 700 "$home/run"
  XDG_CONFIG_HOME="$home/config" "$build/bin/window-bench" --write-settings
  echo "$home"
}
kiri() {
  local home=$1; shift
  env XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/run" TMPDIR="$home/tmp" \
    "$probe" "$@" -- "$build/bin/kiri" "$archive"
}
now_ns() { date +%s%N; }

reference=$scratch/settled.image
kiri "$(fresh_home)" settle "$reference"
for _ in $(seq "$rounds"); do
  echo "screen $(kiri "$(fresh_home)" time "$reference")"
  tf=$(mktemp)
  start=$(now_ns)
  /usr/bin/time -f '%M' -o "$tf" bsdtar -tvf "$archive" >/dev/null
  end=$(now_ns)
  echo "peer $(awk -v a="$start" -v b="$end" 'BEGIN{ printf "%.4f", (b - a) / 1e9 }') $(tail -n 1 "$tf")"
  rm -f "$tf"
done
