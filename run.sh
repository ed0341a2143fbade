#!/usr/bin/env bash
# Builds the interface and the shell, starts the stand-in server with demo data, and opens the window.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/setup.sh
orvel_setup

DEMO_PORT="${ORVEL_DEMO_PORT:-8787}"
export ORVEL_OFFICIAL_SERVER="${ORVEL_OFFICIAL_SERVER:-http://127.0.0.1:${DEMO_PORT}}"
export ORVEL_SSO_LOGIN_URL="${ORVEL_SSO_LOGIN_URL:-http://127.0.0.1:${DEMO_PORT}/sso/login}"
export ORVEL_PUBLIC_WEB="${ORVEL_PUBLIC_WEB:-http://127.0.0.1:${DEMO_PORT}/web}"
export ORVEL_DOWNLOAD_HOST="${ORVEL_DOWNLOAD_HOST:-http://127.0.0.1:${DEMO_PORT}/download}"

npm run --silent build:web
cmake -S desktop -B desktop/build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build desktop/build -j"$(nproc)"

node --import tsx testing/standin/main.ts --port "$DEMO_PORT" --seed demo &
STANDIN=$!
trap 'kill $STANDIN 2>/dev/null || true' EXIT
sleep 1

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "no display found: opening the window on a virtual one (xvfb-run)"
  xvfb-run -a -s "-screen 0 1600x1000x24" desktop/build/orvel
else
  desktop/build/orvel
fi
