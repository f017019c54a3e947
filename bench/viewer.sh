#!/bin/bash
# The text viewer beside its peers, measured in the same run:
#   - view: in the window on a 100,000-member LZH archive (WORK_DIR/many.lzh,
#     made as bench/run makes it) with its list read, from the view button
#     pressed on one marked member to the viewer's text painted, against the
#     viewer opened on the same, already extracted file as the window opens
#     it, each right after the view; the ratio is the median of 20 such pairs;
#   - a 16 MiB Shift-JIS text (WORK_DIR/sjis-16m.txt): the viewer opened on it
#     (read, decoded, shown and painted, caption set) against Qt's text widget
#     alone taking the same decoded text; a search for the line the text ends
#     with, against QStringView::indexOf over the decoded text; peak memory
#     of a run that only opens the file, against the file's size.
# Targets: view <= 1.5x; open <= 1.5x; find next <= 2x; peak < 16x the file.
# Usage: bench/viewer.sh BUILD_DIR WORK_DIR
# Figures are ratios against the peers; nothing here is a pass/fail test.
set -eu
build=${1:?usage: viewer.sh BUILD_DIR WORK_DIR}
work=${2:?usage: viewer.sh BUILD_DIR WORK_DIR}
build=$(cd "$build" && pwd)
lha=$build/bin/kiri-lha
bench=$build/bin/viewer-bench
for need in "$lha" "$bench"; do
  [ -x "$need" ] || { echo "viewer.sh: $need is not built" >&2; exit 2; }
done
mkdir -p "$work"
work=$(cd "$work" && pwd)
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

. "$(dirname "$0")/many-archive.sh"
many=$(many_archive "$work")

# Just under 16 MiB of Japanese lines in code page 932 with CR LF, whole
# lines only, ending with a line found nowhere else.
marker="終わりの目印"
text=$work/sjis-16m.txt
if [ ! -f "$text" ]; then
  echo "building $text ..." >&2
  tail_line=$(printf '%s\r\n' "$marker" | iconv -f UTF-8 -t CP932 | wc -c)
  awk 'BEGIN { for (i = 0; i < 320000; i++)
         printf "%07d 行目 いろはにほへと ちりぬるを わかよたれそ つねならむ 漢字かな交じり文\r\n", i }' |
    iconv -f UTF-8 -t CP932 | head -c $((16 * 1024 * 1024 - tail_line)) | LC_ALL=C sed '$d' > "$text.part"
  printf '%s' "$marker" | iconv -f UTF-8 -t CP932 >> "$text.part"
  mv "$text.part" "$text"
fi

ratio() { awk -v a="$1" -v b="$2" 'BEGIN{ if (b <= 0) b = 0.000001; printf "%.2f", a / b }'; }
min() { awk -v a="$1" -v b="$2" 'BEGIN{ print (a == "" || b < a) ? b : a }'; }

# Best of three runs of every phase: run_best ARGS...
declare -A best=()
view_ratios=()
run_best() {
  local out
  for _ in 1 2 3; do
    out=$(mktemp)
    "$bench" "$@" >"$out" 2>"$work/viewer-last.err" \
      || { cat "$work/viewer-last.err" >&2; rm -f "$out"; exit 1; }
    while read -r phase s; do
      case $phase in
        rows|chars) best[$phase]=$s; continue;;
        view-ratio) view_ratios+=("$s"); continue;;
      esac
      best[$phase]=$(min "${best[$phase]:-}" "$s")
    done <"$out"
    rm -f "$out"
  done
}
run_best "$many"
run_best --text "$text" "$marker"

peak_k=0
for _ in 1 2 3; do
  tf=$(mktemp)
  /usr/bin/time -f '%M' -o "$tf" "$bench" --text "$text" "$marker" --open-only \
    >/dev/null 2>"$work/viewer-last.err" || { cat "$work/viewer-last.err" >&2; rm -f "$tf"; exit 1; }
  k=$(tail -n 1 "$tf"); [ "$k" -gt "$peak_k" ] && peak_k=$k
  rm -f "$tf"
done
size=$(stat -c %s "$text")

echo "# Text viewer: a member of a ${best[rows]}-member LZH archive from the window, and a"
echo "#   $size-byte Shift-JIS text (${best[chars]} characters), beside the peers"
printf '%-44s %10s %10s %7s %7s\n' phase ours_s peer_s ratio target
row() { printf '%-44s %10s %10s %7s %7s\n' "$1" "$2" "$3" "$(ratio "$2" "$3")" "$4"; }
# The view's ratio is the median of its runs' median ratios of view and peer
# measured one after the other; the times beside it are the best medians.
view_ratio=$(printf "%s\n" "${view_ratios[@]}" | sort -g | sed -n 2p | awk "{ printf \"%.2f\", \$1 }")
printf '%-44s %10s %10s %7s %7s\n' "view command to text painted" "${best[view]}" \
  "${best[view-peer]}" "$view_ratio" 1.50
row "  (first view after the list)" "${best[view-first]}" "${best[view-peer]}" -
row "16 MiB text: open to painted, caption set" "${best[open]}" "${best[open-peer]}" 1.50
row "  (of it decoding the file's bytes)" "${best[decode]}" "${best[open-peer]}" -
row "16 MiB text: find next of its last line" "${best[find-next]}" "${best[find-peer]}" 2.00
row "  (first find, the text taken from the view)" "${best[find-first]}" "${best[find-peer]}" -
printf '%-44s %10s %10s %7s %7s\n' "peak MiB (open only / file size)" \
  "$(awk -v k="$peak_k" 'BEGIN{ printf "%.1f", k / 1024 }')" \
  "$(awk -v b="$size" 'BEGIN{ printf "%.1f", b / 1048576 }')" \
  "$(ratio "$((peak_k * 1024))" "$size")" "<16"
echo "(view peer: the viewer opened on the extracted copy; open peer: QPlainTextEdit taking the"
echo " decoded text; find peer: QStringView::indexOf over the decoded text)"
