#!/bin/bash
# LZH compression on one processor: per corpus group and method, kiri-lha's
# processor time (user + system) and wall time under `taskset -c CPU`, beside
# the peer's `lha` under the same, run by turns in the same loop (medians of
# REPEAT pairs); then the archive sizes: ours, the peer's and the yardstick
# (what kiri-lha wrote before the single-processor work, see below).
# usage: bench/single-cpu.sh [BUILD_DIR] [OUT_DIR] [GROUP...]
#   env: KIRI_CORPUS (default OUT_DIR/corpus), METHODS="5 7", REPEAT=3, CPU=0,
#        KIRI_YARDSTICK_LHA=path of an older kiri-lha to measure the yardstick
#        sizes in this run instead of printing the recorded ones
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${KIRI_BUILD_DIR:-$root/build}}
out=${2:-${KIRI_BENCH_DIR:-$root/bench/out}}
shift 2 || shift $# || true
corpus=${KIRI_CORPUS:-$out/corpus}
peer=/usr/bin/lha
cpu=${CPU:-0}
repeat=${REPEAT:-3}
read -r -a methods <<<"${METHODS:-5 7}"
groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(text bin mixed large small)
mkdir -p "$out"
build=$(cd "$build" && pwd)
out=$(cd "$out" && pwd)
lha=$build/bin/kiri-lha

# Sizes in bytes that kiri-lha (main at a80d289) wrote for `a -r2 -x1 -oM` of
# each group of the corpus that bench/run builds on the project's machine.
# They hold for that corpus only: on another machine the corpus's files
# differ, so set KIRI_YARDSTICK_LHA to measure them.
declare -A yard5=([text]=4350562 [bin]=6015919 [mixed]=13538948 [large]=10061649 [small]=9243174)
declare -A yard7=([text]=4094513 [bin]=5758088 [mixed]=13456026 [large]=7220940 [small]=9129812)

if [ ! -x "$peer" ]; then
  echo "# single-processor compression: no peer at $peer (scripts/setup-deps installs jlha-utils)"
  exit 0
fi
peer_name="jLHA (Java) via jlhafrontend, Debian jlha-utils $(dpkg-query -W -f '${Version}' jlha-utils 2>/dev/null || echo '?')"

# "CPU_SECONDS WALL_SECONDS" of one command pinned to the processor, run in DIR:
# pinned DIR COMMAND...
pinned() {
  local dir=$1 tf
  shift
  tf=$(mktemp)
  (cd "$dir" && /usr/bin/time -f '%U %S %e' -o "$tf" taskset -c "$cpu" "$@" >/dev/null 2>"$out/last.err") ||
    { cat "$out/last.err" >&2; rm -f "$tf"; return 1; }
  awk '{printf "%.2f %.2f\n", $1 + $2, $3}' "$tf"
  rm -f "$tf"
}
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b <= 0) b = 0.001; printf "%.2f", a / b }'; }

echo "# LZH compression on one processor (taskset -c $cpu), medians of $repeat runs by turns"
echo "#   peer: $peer = $peer_name"
echo "#   ours: kiri-lha a -r2 -x1 -oM ARC (the group's directory); peer: lha aoM ARC *"
echo "#   cpu_s: user + system seconds; ratio: ours / peer cpu_s (target <= 2.00)"
echo "#   sizes in bytes; vs_yard: ours / the yardstick (<= 1.0000: no larger than before)"
printf '%-6s %-6s %7s %7s %7s %7s %6s %10s %10s %10s %8s\n' \
  group method cpu_s wall_s peer_cpu peer_wl ratio size peer_size yardstick vs_yard
for g in "${groups[@]}"; do
  dir=$corpus/$g
  [ -d "$dir" ] || { echo "no group $g in $corpus" >&2; continue; }
  entries=()
  while IFS= read -r -d '' e; do entries+=("$(basename "$e")"); done < <(find "$dir" -mindepth 1 -maxdepth 1 -print0 | sort -z)
  for m in "${methods[@]}"; do
    ours=$out/single-$g-lh$m.lzh
    theirs=$out/single-$g-lh$m-peer.lzh
    cs=() ws=() pcs=() pws=()
    for _ in $(seq "$repeat"); do
      rm -f "$ours" "$theirs" "$theirs.bak"
      read -r c w < <(pinned "$dir" "$lha" a -r2 -x1 -o"$m" "$ours")
      cs+=("$c") ws+=("$w")
      read -r c w < <(pinned "$dir" "$peer" ao"$m" "$theirs" "${entries[@]}")
      pcs+=("$c") pws+=("$w")
    done
    c=$(printf '%s\n' "${cs[@]}" | median) w=$(printf '%s\n' "${ws[@]}" | median)
    pc=$(printf '%s\n' "${pcs[@]}" | median) pw=$(printf '%s\n' "${pws[@]}" | median)
    size=$(stat -c %s "$ours")
    peer_size=$(stat -c %s "$theirs")
    if [ -n "${KIRI_YARDSTICK_LHA:-}" ]; then
      yard=$out/single-$g-lh$m-yard.lzh
      rm -f "$yard"
      (cd "$dir" && "$KIRI_YARDSTICK_LHA" a -r2 -x1 -o"$m" "$yard" >/dev/null)
      ys=$(stat -c %s "$yard")
      rm -f "$yard"
    else
      case $m in 5) ys=${yard5[$g]:-0};; 7) ys=${yard7[$g]:-0};; *) ys=0;; esac
    fi
    vs=$(awk -v a="$size" -v b="$ys" 'BEGIN{ if (b > 0) printf "%.4f", a / b; else print "-" }')
    printf '%-6s %-6s %7s %7s %7s %7s %6s %10s %10s %10s %8s\n' \
      "$g" "-lh$m-" "$c" "$w" "$pc" "$pw" "$(ratio "$c" "$pc")" "$size" "$peer_size" "$ys" "$vs"
    rm -f "$ours" "$theirs" "$theirs.bak"
  done
done
