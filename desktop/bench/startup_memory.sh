#!/usr/bin/env bash
# Start-up and memory of the shell against WebKitGTK's own MiniBrowser and Chromium in app mode, both
# opening the same dist from one loopback static server, each start on a fresh profile and the three
# interleaved in every round. Prints the medians and the ratios of the shell over each of them.
# Usage: desktop/bench/startup_memory.sh [desktop/build/orvel] [dist] [runs]
# Runs on the current display, or on a private Xvfb when there is none. With ORVEL_BENCH_SHOTS set
# to a folder, the screen at each timed moment of every start is kept there.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
SHELL_BIN=$(realpath "${1:-$ROOT/desktop/build/orvel}")
DIST=$(realpath "${2:-$ROOT/dist}")
RUNS=${3:-5}
MINIBROWSER=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
CHROMIUM=${ORVEL_BENCH_CHROMIUM:-/usr/bin/chromium}
SETTLE=${ORVEL_BENCH_SETTLE:-6}   # seconds after the start before memory is read
TIMEOUT=${ORVEL_BENCH_TIMEOUT:-15000}   # ms to wait for each stage of a start

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi
export NO_AT_BRIDGE=1 GDK_BACKEND=x11
[ -x "$MINIBROWSER" ] || { echo "MiniBrowser not found at $MINIBROWSER (package libwebkit2gtk-4.1-0)"; exit 1; }
[ -x "$CHROMIUM" ] || { echo "Chromium not found at $CHROMIUM (package chromium)"; exit 1; }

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

# One start: fresh profile, time to the first red pixel, to the gate's icon and to the drawn
# interface, then memory.
measure() { # name round command...
  local name=$1 round=$2; shift 2
  local home="$WORK/home-$name-$round"
  mkdir -p "$home/data" "$home/cache" "$home/config" "$home/run"; chmod 700 "$home/run"
  local shots=
  if [ -n "${ORVEL_BENCH_SHOTS:-}" ]; then shots="$ORVEL_BENCH_SHOTS/$round-$name"; mkdir -p "$shots"; fi
  local args=("$@")
  # Chromium's profile lives in the start's fresh home too.
  [ "$name" = chromium ] && args+=("--user-data-dir=$home/chromium" "--app=$URL")
  local out
  out=$(HOME="$home" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" \
        XDG_RUNTIME_DIR="$home/run" FIRSTPAINT_SHOTS="$shots" "$WORK/firstpaint" 640 500 "$TIMEOUT" "${args[@]}") || true
  local pid red icon changed
  pid=$(sed -n 's/^pid=//p' <<<"$out"); red=$(sed -n 's/^red_ms=//p' <<<"$out")
  icon=$(sed -n 's/^icon_ms=//p' <<<"$out"); changed=$(sed -n 's/^changed_ms=//p' <<<"$out")
  local icon_cpu changed_cpu
  icon_cpu=$(sed -n 's/^icon_cpu_ms=//p' <<<"$out"); changed_cpu=$(sed -n 's/^changed_cpu_ms=//p' <<<"$out")
  if [ "$name" = minibrowser ]; then
    # The same page area as the shell's 1280x800 client area: MiniBrowser opens at 1024x768 with a
    # toolbar of about 48 px, and the web process's memory grows with the page area.
    local w
    w=$(xdotool search --onlyvisible --class MiniBrowser 2>/dev/null | head -1 || true)
    [ -n "$w" ] && xdotool windowsize "$w" 1280 848
  fi
  sleep "$SETTLE"
  local mem
  mem=$(tree_memory "$pid")
  kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true
  sleep 0.5
  echo "$name ${red:--1} ${icon:--1} ${changed:--1} $mem ${icon_cpu:--1} ${changed_cpu:--1}"
}

median() { sort -n | awk '{a[NR]=$1} END {print !NR ? -1 : (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

: >"$WORK/runs"
URL="http://127.0.0.1:$PORT/"
# App mode on a fresh profile at the shell's window size; --test-type hides the infobar about the
# unsupported flag, and the rest keeps it from reaching for hosts this machine cannot reach.
CHROMIUM_ARGS=(--test-type --no-sandbox --no-first-run --no-default-browser-check --disable-background-networking
  --disable-component-update --disable-sync --disable-quic --password-store=basic
  --window-position=0,0 --window-size=1280,800)
echo "name red_ms icon_ms interface_ms rss_kB pss_kB processes icon_cpu_ms interface_cpu_ms"
: >"$WORK/runs"
for r in $(seq "$RUNS"); do
  measure orvel "$r" "$SHELL_BIN" | tee -a "$WORK/runs"
  measure minibrowser "$r" "$MINIBROWSER" "$URL" | tee -a "$WORK/runs"
  measure chromium "$r" "$CHROMIUM" "${CHROMIUM_ARGS[@]}" | tee -a "$WORK/runs"
done

# A stage not seen in a start (-1) leaves that start out of the stage's median.
col() { awk -v n="$1" -v c="$2" '$1 == n && $c >= 0 {print $c}' "$WORK/runs" | median; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf (a > 0 && b > 0 ? "%.2fx" : "n/a"), a / b}'; }
printf '\n%-36s %11s %13s %11s %10s %10s\n' "median of $RUNS rounds" orvel MiniBrowser Chromium "/MiniBr." "/Chromium"
row() { # label column unit
  local a b c
  a=$(col orvel "$2"); b=$(col minibrowser "$2"); c=$(col chromium "$2")
  printf '%-36s %9s%s %11s%s %9s%s %10s %10s\n' "$1" "$a" "$3" "$b" "$3" "$c" "$3" "$(ratio "$a" "$b")" "$(ratio "$a" "$c")"
}
row "start to first red paint" 2 " ms"
row "start to gate icon drawn" 3 " ms"
row "start to interface drawn" 4 " ms"
row "CPU time to gate icon, all proc." 8 " ms"
row "CPU time to interface, all proc." 9 " ms"
row "resident memory (RSS), all processes" 5 " kB"
row "proportional memory (PSS), all proc." 6 " kB"
echo "(targets: gate icon at most 0.8x Chromium, interface at most 0.95x Chromium, PSS at most 1.0x"
echo " MiniBrowser; RSS counts the pages shared between processes once per process; -1: not seen in time;"
echo " the CPU times change little with the machine's load, the wall-clock times a lot)"
