#!/usr/bin/env bash
# Builds what the window needs (only where its inputs changed), starts the stand-in server with the demo's kept
# state, and opens the window. `./run.sh --fresh` starts the demo from its seed again.
set -euo pipefail
cd "$(dirname "$0")"

FRESH=0
for arg in "$@"; do
  case "$arg" in
    --fresh) FRESH=1 ;;
    -h | --help)
      echo "usage: ./run.sh [--fresh]   (--fresh: forget the demo's data and start from its seed)"
      exit 0
      ;;
    *)
      echo "run.sh: unknown option '$arg' (./run.sh --help)" >&2
      exit 2
      ;;
  esac
done

# Each long step says what it does: a first run on a fresh machine takes minutes.
say() { echo "run.sh: $*"; }

source scripts/setup.sh
say "checking the system and npm packages…"
orvel_setup run

DEMO_PORT="${ORVEL_DEMO_PORT:-8787}"
export ORVEL_OFFICIAL_SERVER="${ORVEL_OFFICIAL_SERVER:-http://127.0.0.1:${DEMO_PORT}}"
export ORVEL_SSO_LOGIN_URL="${ORVEL_SSO_LOGIN_URL:-http://127.0.0.1:${DEMO_PORT}/sso/login}"
export ORVEL_PUBLIC_WEB="${ORVEL_PUBLIC_WEB:-http://127.0.0.1:${DEMO_PORT}/web}"
export ORVEL_DOWNLOAD_HOST="${ORVEL_DOWNLOAD_HOST:-http://127.0.0.1:${DEMO_PORT}/download}"

# The demo's server-side data lives with the user's data, so closing the window loses nothing.
DEMO_DATA="${XDG_DATA_HOME:-$HOME/.local/share}/orvel-demo"
mkdir -p "$DEMO_DATA"
chmod 700 "$DEMO_DATA"
STATE="$DEMO_DATA/standin-state.json"
if [ "$FRESH" -eq 1 ] && [ -e "$STATE" ]; then
  rm -f "$STATE"
  echo "demo: starting again from its seed"
fi

# The stand-in starts while the builds check their inputs, from one bundled file: compiling its sources at each
# start takes seconds.
STANDIN_JS=node_modules/.cache/orvel-demo/standin.mjs
if [ ! -f "$STANDIN_JS" ] ||
  [ -n "$(find testing/standin package-lock.json -newer "$STANDIN_JS" -name '*.ts' ! -name '*.test.ts' -print -quit)" ] ||
  [ package-lock.json -nt "$STANDIN_JS" ]; then
  mkdir -p "$(dirname "$STANDIN_JS")"
  say "bundling the stand-in server…"
  node_modules/.bin/esbuild testing/standin/main.ts --bundle --platform=node --format=esm --log-level=warning \
    --outfile="$STANDIN_JS"
fi
STANDIN_LOG="$DEMO_DATA/standin.log"
say "starting the stand-in server on port $DEMO_PORT (in the background)…"
node "$STANDIN_JS" --port "$DEMO_PORT" --seed demo --state "$STATE" >"$STANDIN_LOG" 2>&1 &
STANDIN=$!
stop_standin() {
  kill -TERM "$STANDIN" 2>/dev/null || return 0
  # It writes the demo's state and ends at once; one that hangs is not waited for long.
  (sleep 2 && kill -KILL "$STANDIN" 2>/dev/null) &
  local watchdog=$!
  wait "$STANDIN" 2>/dev/null || true
  kill "$watchdog" 2>/dev/null || true
}
trap stop_standin EXIT

# The interface: rebuilt when a source or a setting changed since the last build. The bundler's cache is kept
# when the last build had these settings (they are compiled in, and the cache does not know them).
SETTINGS=""
for name in ORVEL_OFFICIAL_SERVER ORVEL_SSO_LOGIN_URL ORVEL_PUBLIC_WEB ORVEL_DOWNLOAD_HOST ORVEL_SUPPORT_EMAIL \
  ORVEL_ANDROID_PACKAGE ORVEL_ANDROID_CERT_SHA256 ORVEL_APPLE_APP_ID; do
  SETTINGS+="$name=${!name:-}"$'\n'
done
STAMP=dist/.orvel-demo-build
web_build_needed() {
  [ -f dist/index.html ] && [ -f "$STAMP" ] || return 0
  [ "$(cat "$STAMP")" == "$(printf "%s" "$SETTINGS")" ] || return 0
  local newer
  newer=$(find app components queries session lib stores i18n assets public scripts/build-web.mjs package.json package-lock.json \
    app.json tsconfig.json -type f -newer "$STAMP" ! -path '*/__tests__/*' ! -name '*.test.ts' ! -name '*.test.tsx' \
    -print -quit 2>/dev/null)
  [ -n "$newer" ]
}
if web_build_needed; then
  keep=0
  [ -f "$STAMP" ] && [ "$(cat "$STAMP")" == "$(printf "%s" "$SETTINGS")" ] && keep=1
  say "building the interface (the first bundle takes a few minutes)…"
  ORVEL_KEEP_BUNDLER_CACHE=$keep npm run --silent build:web
  printf '%s' "$SETTINGS" >"$STAMP"
fi

# The shell only (its tests and benchmarks are not built here), and only when a source of it or an interface
# file (folders included, so that an added or removed file counts) is newer than the executable.
shell_build_needed() {
  [ -x desktop/build/orvel ] && [ -f desktop/build/CMakeCache.txt ] || return 0
  [ -n "$(find desktop/CMakeLists.txt desktop/src desktop/tools desktop/icons dist -newer desktop/build/orvel -print -quit)" ]
}
if shell_build_needed; then
  say "building the shell (C++; the first build takes a few minutes)…"
  [ -f desktop/build/CMakeCache.txt ] || cmake -S desktop -B desktop/build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build desktop/build --target orvel -j"$(nproc)" | { grep -v -E '^\[ *[0-9]+%\] Built target' || true; }
fi

# Wait for the stand-in's greeting (or its failure) before the window asks it anything.
grep -q 'listening at' "$STANDIN_LOG" || say "waiting for the stand-in server…"
for _ in $(seq 1 600); do
  grep -q 'listening at' "$STANDIN_LOG" && break
  if ! kill -0 "$STANDIN" 2>/dev/null; then
    cat "$STANDIN_LOG" >&2
    # Only a state file that cannot be read calls for starting again (a busy port does not).
    grep -q 'is unusable' "$STANDIN_LOG" && echo "run.sh: ./run.sh --fresh starts the demo from its seed" >&2
    exit 1
  fi
  sleep 0.05
done
cat "$STANDIN_LOG"
say "opening the window"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "no display found: opening the window on a virtual one (xvfb-run)"
  xvfb-run -a -s "-screen 0 1600x1000x24" desktop/build/orvel
else
  desktop/build/orvel
fi
