#!/bin/bash
# The archive operations beside one kiri-lha run doing the same work
# (bench/operations-bench.cpp): extracting 1,000 marked members of a
# 100,000-member archive one run each, and packing 5,000 small files one
# run each, on a tmpfs (/dev/shm: the work per file) and on the disk (the
# flushes as well, made together at the end of each pack command).
# With KIRI_CORPUS set, the corpus's 5,000 small files are packed as well
# (PackFiles -x1 against kiri-lha a -x1), on the tmpfs and on the disk.
# Usage: bench/operations.sh BUILD_DIR [DISK_DIR]
# Figures are ratios against the tool; nothing here is a pass/fail test.
set -eu
build=$(cd "${1:?usage: operations.sh BUILD_DIR [DISK_DIR]}" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
disk=${2:-$root/bench/out}
bench=$build/bin/operations-bench
for need in "$bench" "$build/bin/kiri-lha"; do
  [ -x "$need" ] || { echo "operations.sh: $need is not built" >&2; exit 2; }
done
echo "# archive operations, one library run per member or file, against one kiri-lha run"
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  shm=$(mktemp -d /dev/shm/kiri-ops.XXXXXX)
  trap 'rm -rf "$shm"' EXIT
  echo "## tmpfs ($shm)"
  small=()
  if [ -n "${KIRI_CORPUS:-}" ] && [ -d "$KIRI_CORPUS/small" ]; then
    cp -r "$KIRI_CORPUS/small" "$shm/small"
    small=(--small-files "$shm/small")
  fi
  "$bench" --work "$shm" --lha "$build/bin/kiri-lha" "${small[@]}"
fi
mkdir -p "$disk"
echo "## disk ($disk)"
small=()
if [ -n "${KIRI_CORPUS:-}" ] && [ -d "$KIRI_CORPUS/small" ]; then
  rm -rf "$disk/small"
  cp -r "$KIRI_CORPUS/small" "$disk/small"
  small=(--small-files "$disk/small")
fi
"$bench" --work "$disk" --lha "$build/bin/kiri-lha" "${small[@]}"
rm -rf "$disk/small"
