#!/usr/bin/env bash
# Start-up and memory of the shell against WebKitGTK's own MiniBrowser opening the same dist from a
# loopback static server. Prints the figures and the ratios (the shell over MiniBrowser).
# Usage: desktop/bench/startup_memory.sh [desktop/build/orvel] [dist] [runs]
# Runs on the current display, or on a private Xvfb when there is none.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
SHELL_BIN=$(realpath "${1:-$ROOT/desktop/build/orvel}")
DIST=$(realpath "${2:-$ROOT/dist}")
RUNS=${3:-3}
MINIBROWSER=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
SETTLE=${ORVEL_BENCH_SETTLE:-6}   # seconds after the start before memory is read

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi
export NO_AT_BRIDGE=1 GDK_BACKEND=x11
[ -x "$MINIBROWSER" ] || { echo "MiniBrowser not found at $MINIBROWSER (package libwebkit2gtk-4.1-0)"; exit 1; }

WORK=$(mktemp -d)
trap 'kill "${SERVER:-}" 2>/dev/null || true; rm -rf "$WORK"' EXIT
cc -O2 -o "$WORK/firstpaint" "$HERE/firstpaint.c" -lX11

PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
python3 -m http.server "$PORT" --bind 127.0.0.1 --directory "$DIST" >/dev/null 2>&1 &
SERVER=$!
python3 - "$PORT" <<'PY'
import socket, sys, time
for _ in range(100):
    try:
        socket.create_connection(("127.0.0.1", int(sys.argv[1])), timeout=0.2).close()
        break
    except OSError:
        time.sleep(0.05)
PY

# The process and every descendant: resident set (kB) and proportional set (kB, shared pages split).
tree_memory() {
  local pids=($1) i=0
  while [ $i -lt ${#pids[@]} ]; do
    for c in $(cat /proc/"${pids[$i]}"/task/*/children 2>/dev/null); do pids+=("$c"); done
    i=$((i + 1))
  done
  local rss=0 pss=0 p v
  for p in "${pids[@]}"; do
    v=$(awk '/^VmRSS:/ {print $2}' /proc/"$p"/status 2>/dev/null || echo 0); rss=$((rss + ${v:-0}))
    v=$(awk '/^Pss:/ {print $2}' /proc/"$p"/smaps_rollup 2>/dev/null || echo 0); pss=$((pss + ${v:-0}))
  done
  echo "$rss $pss ${#pids[@]}"
}

# One start: fresh profile, time to the first red pixel and to the drawn interface, then memory.
measure() { # name command...
  local name=$1; shift
  local home="$WORK/home-$name-$RANDOM"
  mkdir -p "$home/data" "$home/cache" "$home/config" "$home/run"; chmod 700 "$home/run"
  local out
  out=$(XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" \
        XDG_RUNTIME_DIR="$home/run" "$WORK/firstpaint" 640 500 15000 "$@")
  local pid red changed
  pid=$(sed -n 's/^pid=//p' <<<"$out"); red=$(sed -n 's/^red_ms=//p' <<<"$out")
  changed=$(sed -n 's/^changed_ms=//p' <<<"$out")
  if [ "$name" = minibrowser ]; then
    # The same page area as the shell's 1280x800 client area: MiniBrowser opens at 1024x768 with a
    # toolbar of about 48 px, and the web process's memory grows with the page area.
    local w
    w=$(xdotool search --onlyvisible --class MiniBrowser | head -1)
    [ -n "$w" ] && xdotool windowsize "$w" 1280 848
  fi
  sleep "$SETTLE"
  local mem
  mem=$(tree_memory "$pid")
  kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
  sleep 0.5
  echo "$name $red $changed $mem"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

: >"$WORK/runs"
for r in $(seq "$RUNS"); do
  measure orvel "$SHELL_BIN" | tee -a "$WORK/runs"
  measure minibrowser "$MINIBROWSER" "http://127.0.0.1:$PORT/" | tee -a "$WORK/runs"
done

col() { awk -v n="$1" -v c="$2" '$1 == n {print $c}' "$WORK/runs" | median; }
printf '\n%-34s %12s %12s %8s\n' "median of $RUNS runs" orvel MiniBrowser ratio
row() { # label column unit
  local a b
  a=$(col orvel "$2"); b=$(col minibrowser "$2")
  printf '%-34s %10s%s %10s%s %8s\n' "$1" "$a" "$3" "$b" "$3" "$(awk -v a="$a" -v b="$b" 'BEGIN {printf (b > 0 ? "%.2fx" : "n/a"), a / b}')"
}
row "start to first red paint" 2 " ms"
row "start to interface drawn" 3 " ms"
row "resident memory, all processes" 4 " kB"
row "proportional memory, all processes" 5 " kB"
echo "(targets: the first red paint and the memory at most 1.0x; -1 means not seen within 15 s)"
