#!/bin/bash
# Dragging 1,000 marked entries of the 100,000-member archive
# (WORK_DIR/many.lzh, made as bench/run makes it) out of the kiri window
# onto a drop target, beside one `kiri-lha e` of the same 1,000 members,
# measured in the same run. The drag is a real one (XDND on an X server of
# its own, the pointer driven with XTest); the target asks for the data at
# the drop only and measures from the drop to holding every file.
# Target: drop to files <= 1.5x kiri-lha e. Medians of three pairs.
# Usage: bench/dnd.sh BUILD_DIR WORK_DIR
# Figures are ratios against the peer; nothing here is a pass/fail test.
set -eu
build=${1:?usage: dnd.sh BUILD_DIR WORK_DIR}
work=${2:?usage: dnd.sh BUILD_DIR WORK_DIR}
build=$(cd "$build" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
lha=$build/bin/kiri-lha
for need in "$lha" "$build/bin/kiri" "$build/bin/viewers_DropTarget"; do
  [ -x "$need" ] || { echo "dnd.sh: $need is not built" >&2; exit 2; }
done
command -v xdotool >/dev/null || { echo "dnd.sh: xdotool is not installed" >&2; exit 2; }
mkdir -p "$work"
work=$(cd "$work" && pwd)

if [ "${KIRI_DND_INNER:-}" != 1 ]; then
  . "$(dirname "$0")/many-archive.sh"
  many_archive "$work" >/dev/null
  KIRI_DND_INNER=1 exec "$root/tests/e2e/run-under-x" bash "$0" "$build" "$work"
fi

many=$work/many.lzh
scratch=$(mktemp -d)
kiri_pid="" target_pid=""
cleanup() {
  [ -n "$target_pid" ] && kill "$target_pid" 2>/dev/null || true
  [ -n "$kiri_pid" ] && kill "$kiri_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT INT TERM
mkdir -p "$scratch/config" "$scratch/run" "$scratch/tmp" "$scratch/data"
chmod 700 "$scratch/run"
export XDG_CONFIG_HOME=$scratch/config XDG_RUNTIME_DIR=$scratch/run XDG_DATA_HOME=$scratch/data
export TMPDIR=$scratch/tmp

window_of() { # a title pattern: waits for the window, prints its id
  local id=""
  for _ in $(seq 600); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "dnd.sh: no window $1" >&2; return 1
}
geometry_of() { # prints "X Y WIDTH HEIGHT"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b <= 0) b = 0.0001; printf "%.2f", a / b }'; }
now_ns() { date +%s%N; }

"$build/bin/kiri" "$many" 2>"$scratch/kiri.err" &
kiri_pid=$!
kiri=$(window_of 'many\.lzh')
xdotool windowmove --sync "$kiri" 500 40
sleep 0.5
read -r kx ky kw kh < <(geometry_of "$kiri")
"$build/bin/viewers_DropTarget" dnd-bench-target "$scratch/record" --no-peek &
target_pid=$!
target=$(window_of dnd-bench-target)
xdotool windowmove --sync "$target" 40 600
sleep 0.5
read -r tx ty tw th < <(geometry_of "$target")

# The first 1,000 entries: a click in the list, Home, then Shift+Down.
lx=$((kx + kw * 3 / 10)) ly=$((ky + kh * 4 / 10))
xdotool windowactivate --sync "$kiri"
xdotool mousemove "$lx" "$ly" click 1
xdotool key Home
xdotool key --delay 0 --repeat 999 shift+Down
sleep 2

drag() {
  xdotool mousemove "$lx" "$ly"; sleep 0.3
  xdotool mousedown 1; sleep 0.2
  local i
  for i in $(seq 1 12); do
    xdotool mousemove $((lx + (tx + tw / 2 - lx) * i / 12)) $((ly + (ty + th / 2 - ly) * i / 12))
    sleep 0.05
  done
  sleep 0.4
  rm -f "$scratch/record"
  xdotool mouseup 1
  for _ in $(seq 1200); do [ -s "$scratch/record" ] && break; sleep 0.05; done
  [ -s "$scratch/record" ] || { echo "dnd.sh: the target got nothing" >&2; return 1; }
  tail -n 1 "$scratch/record"
}

ours=() peer=()
for round in 1 2 3; do
  read -r state there seconds < <(drag)
  [ "$state $there" = "all there" ] || { echo "dnd.sh: files missing after the drop" >&2; exit 1; }
  ours+=("$seconds")
  # The same members, from the drag's own directory.
  dir=$(ls -d "$TMPDIR"/LH_TMP*/.drag* | sort -V | tail -n 1)
  (cd "$dir" && find . -type f | sed 's,^\./,,') >"$scratch/names"
  count=$(wc -l <"$scratch/names")
  rm -rf "$scratch/peer"; mkdir "$scratch/peer"
  mapfile -t names <"$scratch/names"
  start=$(now_ns)
  "$lha" e -x1 -p "$many" "$scratch/peer/" "${names[@]}" >/dev/null
  end=$(now_ns)
  peer+=("$(awk -v a="$start" -v b="$end" 'BEGIN{ printf "%.4f", (b - a) / 1e9 }')")
  echo "round $round: $count files, drop to files ${ours[-1]} s, kiri-lha e ${peer[-1]} s" >&2
done
o=$(printf '%s\n' "${ours[@]}" | median)
p=$(printf '%s\n' "${peer[@]}" | median)
echo "drag out of 1,000 entries of 100,000: drop to files ${o} s, kiri-lha e ${p} s, ratio $(ratio "$o" "$p") (target <= 1.5)"
