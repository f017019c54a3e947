#!/bin/bash
# The main window beside `bsdtar -tvf` of the same archive, measured in the
# same run, on a 100,000-member LZH archive (WORK_DIR/many.lzh, made as
# bench/run makes it):
#   - on screen: the program itself (`kiri ARCHIVE`) on an X server of its
#     own with a window manager, from exec until its window on screen is the
#     one it settles to, the list's first rows drawn (bench/window-screen.sh,
#     screenshots polled by bin/window-probe), in turns with the peer;
#   - open: window-bench from the start of its main() to the contents list
#     filled, sorted by name and painted once, through the start-up path of
#     `kiri ARCHIVE` (the real window and door, offscreen platform); also
#     from the moment this script started the process, and its CPU seconds;
#   - re-sort: the sort command from OK in the sort dialog to the list
#     repainted, for each sort kind (the slowest is set against the target);
#   - peak memory of the program on screen and of the peer.
# Figures are medians of several runs. Targets: on screen <= 0.7x bsdtar
# -tvf; the slowest re-sort <= 0.1x.
# Usage: bench/window.sh BUILD_DIR WORK_DIR
# Figures are ratios against the peer; nothing here is a pass/fail test.
set -eu
build=${1:?usage: window.sh BUILD_DIR WORK_DIR}
work=${2:?usage: window.sh BUILD_DIR WORK_DIR}
build=$(cd "$build" && pwd)
lha=$build/bin/kiri-lha
bench=$build/bin/window-bench
for need in "$lha" "$bench"; do
  [ -x "$need" ] || { echo "window.sh: $need is not built" >&2; exit 2; }
done
mkdir -p "$work"
work=$(cd "$work" && pwd) # the tree is packed from inside it

. "$(dirname "$0")/many-archive.sh"
many=$(many_archive "$work")

rounds=${KIRI_WINDOW_ROUNDS:-7}
probe=$build/bin/window-probe
runx=$(cd "$(dirname "$0")/.." && pwd)/tests/e2e/run-under-x
bench_dir=$(cd "$(dirname "$0")" && pwd)

now_ns() { date +%s%N; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b <= 0) b = 0.0001; printf "%.2f", a / b }'; }
mib() { awk -v k="$1" 'BEGIN{ printf "%.1f", k / 1024 }'; }
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) exit 1; print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
max() { sort -g | tail -n 1; }

# On screen, in turns with the peer.
screen_out=$work/window-screen.out
if [ -x "$probe" ] && command -v Xvfb >/dev/null && command -v openbox >/dev/null; then
  "$runx" "$bench_dir/window-screen.sh" "$build" "$work" "$many" "$rounds" >"$screen_out" \
    2>"$work/window-last.err" || { cat "$work/window-last.err" >&2; exit 1; }
else
  echo "window.sh: no window-probe, Xvfb or openbox; the on-screen figure is left out" >&2
  : >"$screen_out"
fi
field() { awk -v p="$1" -v f="$2" '$1 == p { print $f }' "$screen_out"; }

# The window in one process, offscreen: every phase, then the peer.
declare -A runs=()
peer_runs="" rows=0
for _ in $(seq "$rounds"); do
  out=$(mktemp)
  QT_QPA_PLATFORM=offscreen "$bench" --started-ns "$(now_ns)" "$many" >"$out" 2>"$work/window-last.err" \
    || { cat "$work/window-last.err" >&2; rm -f "$out"; exit 1; }
  while read -r phase s; do
    if [ "$phase" = rows ]; then rows=$s; continue; fi
    runs[$phase]="${runs[$phase]:-} $s"
  done <"$out"
  rm -f "$out"
  start=$(now_ns)
  bsdtar -tvf "$many" >/dev/null
  end=$(now_ns)
  peer_runs="$peer_runs $(awk -v a="$start" -v b="$end" 'BEGIN{ printf "%.4f", (b - a) / 1e9 }')"
  # The peer's processor time, for the CPU figure.
  peer_cpu_runs="${peer_cpu_runs:-} $( { /usr/bin/time -f '%U %S' bsdtar -tvf "$many" >/dev/null; } 2>&1 | awk '{ printf "%.3f", $1 + $2 }')"
done
of() { tr ' ' '\n' | grep -v '^$' | median; }
declare -A best=()
for phase in "${!runs[@]}"; do best[$phase]=$(echo "${runs[$phase]}" | of); done
peer_s=$(echo "$peer_runs" | of)
peer_cpu=$(echo "$peer_cpu_runs" | of)

slowest_resort=""
for phase in "${!best[@]}"; do
  case $phase in resort-*)
    if [ -z "$slowest_resort" ] || awk -v a="${best[$phase]}" -v b="${best[$slowest_resort]}" 'BEGIN{exit !(a>b)}'; then
      slowest_resort=$phase
    fi;;
  esac
done

echo "# Main window on a $rows-member LZH archive ($(stat -c %s "$many") bytes), beside bsdtar -tvf"
echo "#   medians of $rounds runs; the peer in turns with ours"
printf '%-40s %9s %9s %7s %7s\n' phase ours_s peer_s ratio target
row() { printf '%-40s %9s %9s %7s %7s\n' "$1" "$2" "${4:-$peer_s}" "$(ratio "$2" "${4:-$peer_s}")" "$3"; }
if [ -s "$screen_out" ]; then
  screen_s=$(field screen 2 | median)
  screen_peer=$(field peer 2 | median)
  row "exec to rows on screen (X server)" "$screen_s" 0.70 "$screen_peer"
fi
row "open to painted list (in process)" "${best[open]}" -
row "open to painted list (whole process)" "${best[process]}" -
row "open to painted list, CPU seconds" "${best[open-cpu]}" - "$peer_cpu"
for phase in resort-extension resort-date-desc resort-directory resort-name-desc; do
  [ -n "${best[$phase]:-}" ] || continue
  target=-; [ "$phase" = "$slowest_resort" ] && target=0.10
  row "sort command: ${phase#resort-}" "${best[$phase]}" "$target"
done
if [ -s "$screen_out" ]; then
  ours_k=$(field screen 3 | max)
  peer_k=$(field peer 3 | max)
  printf '%-40s %9s %9s %7s %7s\n' "peak MiB (kiri on screen / bsdtar -tvf)" "$(mib "$ours_k")" \
    "$(mib "$peer_k")" "$(ratio "$ours_k" "$peer_k")" -
fi
echo "(before main(): ${best[before-main]}s of the whole-process figure is program loading)"
