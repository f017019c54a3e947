# Sourced by the window and viewer benches: WORK/many.lzh, 100,000 small
# members in 100 directories, made with kiri-lha ($lha) once and kept.
# Usage: many_archive WORK_DIR   (prints the archive's path)
many_archive() {
  local many=$1/many.lzh tree=$1/many
  if [ ! -f "$many" ]; then
    echo "building $many ..." >&2
    rm -rf "$tree"; mkdir -p "$tree"
    ( cd "$tree" && for d in $(seq 0 99); do mkdir "d$d"; for f in $(seq 0 999); do echo "$d $f" > "d$d/f$f.txt"; done; done )
    ( cd "$tree" && "$lha" a -r2 -x1 "$many" >/dev/null )
    rm -rf "$tree"
  fi
  echo "$many"
}
