#!/bin/bash
# The main window beside `kiri-lha l`, measured in the same run, on a
# 100,000-member LZH archive (WORK_DIR/many.lzh, made as bench/run makes it):
#   - open: window-bench from the start of its main() to the contents list
#     filled, sorted by name and painted once, through the start-up path of
#     `kiri ARCHIVE` (the real window and door, offscreen platform); also
#     from the moment this script started the process;
#   - re-sort: the sort command from OK in the sort dialog to the list
#     repainted, for each sort kind (the slowest is set against the target);
#   - peak memory of both programs; the CPU seconds of the open beside the
#     peer's, which a busy machine disturbs less than the wall clock.
# Targets: open <= 2x kiri-lha l and < 300 MiB; re-sort <= 0.3x kiri-lha l.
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

now_ns() { date +%s%N; }
# wall seconds (nanosecond clock), peak KiB and CPU seconds of one command:
# prints "SECONDS KIB CPU_SECONDS"
measure() {
  local tf start end; tf=$(mktemp)
  start=$(now_ns)
  /usr/bin/time -f '%M %U %S' -o "$tf" "$@" >/dev/null 2>"$work/window-last.err" \
    || { cat "$work/window-last.err" >&2; rm -f "$tf"; return 1; }
  end=$(now_ns)
  tail -n 1 "$tf" | awk -v a="$start" -v b="$end" '{ printf "%.4f %s %.2f\n", (b - a) / 1e9, $1, $2 + $3 }'
  rm -f "$tf"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b <= 0) b = 0.0001; printf "%.2f", a / b }'; }
mib() { awk -v k="$1" 'BEGIN{ printf "%.1f", k / 1024 }'; }
min() { awk -v a="$1" -v b="$2" 'BEGIN{ print (a == "" || b < a) ? b : a }'; }

# The peer: best of three.
peer_s="" peer_k=0 peer_cpu=""
for _ in 1 2 3; do
  read -r s k c < <(measure "$lha" l "$many")
  peer_s=$(min "$peer_s" "$s"); [ "$k" -gt "$peer_k" ] && peer_k=$k
  peer_cpu=$(min "$peer_cpu" "$c")
done

# The window: best of three of every phase, highest peak.
declare -A best=()
ours_k=0 rows=0
for _ in 1 2 3; do
  out=$(mktemp)
  tf=$(mktemp)
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} /usr/bin/time -f '%M' -o "$tf" \
    "$bench" --started-ns "$(now_ns)" "$many" >"$out" 2>"$work/window-last.err" \
    || { cat "$work/window-last.err" >&2; rm -f "$out" "$tf"; exit 1; }
  k=$(tail -n 1 "$tf"); [ "$k" -gt "$ours_k" ] && ours_k=$k
  while read -r phase s; do
    if [ "$phase" = rows ]; then rows=$s; continue; fi
    best[$phase]=$(min "${best[$phase]:-}" "$s")
  done <"$out"
  rm -f "$out" "$tf"
done
slowest_resort=""
for phase in "${!best[@]}"; do
  case $phase in resort-*)
    if [ -z "$slowest_resort" ] || awk -v a="${best[$phase]}" -v b="${best[$slowest_resort]}" 'BEGIN{exit !(a>b)}'; then
      slowest_resort=$phase
    fi;;
  esac
done

echo "# Main window on a $rows-member LZH archive ($(stat -c %s "$many") bytes), beside kiri-lha l"
printf '%-36s %9s %9s %7s %7s\n' phase ours_s peer_s ratio target
row() { printf '%-36s %9s %9s %7s %7s\n' "$1" "$2" "${4:-$peer_s}" "$(ratio "$2" "${4:-$peer_s}")" "$3"; }
row "open to painted list (in process)" "${best[open]}" 2.00
row "open to painted list (whole process)" "${best[process]}" 2.00
row "open to painted list, CPU seconds" "${best[open-cpu]}" - "$peer_cpu"
for phase in resort-extension resort-date-desc resort-directory resort-name-desc; do
  [ -n "${best[$phase]:-}" ] || continue
  target=-; [ "$phase" = "$slowest_resort" ] && target=0.30
  row "sort command: ${phase#resort-}" "${best[$phase]}" "$target"
done
printf '%-36s %9s %9s %7s %7s\n' "peak MiB (window run / kiri-lha l)" "$(mib "$ours_k")" "$(mib "$peer_k")" \
  "$(ratio "$ours_k" "$peer_k")" "<300MiB"
echo "(before main(): ${best[before-main]}s of the whole-process figure is program loading)"
