#!/usr/bin/env bash
# Installs, builds and runs every suite; ends with "N passed, N failed" (and ", N skipped" when a check could not
# run here: it is never counted as passed).
set -uo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
source scripts/setup.sh
source scripts/test-settings.sh
export NO_AT_BRIDGE=1

RESULTS=$(mktemp -d)
TOTAL_PASSED=0
TOTAL_FAILED=0
TOTAL_SKIPPED=0

skipped_text() { [ "$1" -gt 0 ] && echo ", $1 skipped"; }

record() { # name "passed failed [skipped]"
  local name=$1 p f s
  read -r p f s <<<"$2"
  s=${s:-0}
  echo "== $name: $p passed, $f failed$(skipped_text "$s")"
  TOTAL_PASSED=$((TOTAL_PASSED + p))
  TOTAL_FAILED=$((TOTAL_FAILED + f))
  TOTAL_SKIPPED=$((TOTAL_SKIPPED + s))
}

step() { # name command... ; a failing build step counts as one failure
  local name=$1; shift
  echo "== $name"
  if ! "$@"; then
    echo "== $name FAILED"
    record "$name" "0 1"
    return 1
  fi
}

finish() {
  echo "$TOTAL_PASSED passed, $TOTAL_FAILED failed$(skipped_text "$TOTAL_SKIPPED")"
  rm -rf "$RESULTS"
  [ "$TOTAL_FAILED" -eq 0 ] && [ "$TOTAL_PASSED" -gt 0 ]
  exit $?
}

if ! orvel_setup test; then
  record setup "0 1"
  finish
fi

# The interface, built with every outside host pointed at the stand-in.
step "interface build" npm run --silent build:web || finish

# The interface's types: a type error fails the run.
step "type check" npx tsc --noEmit -p . && record "type check" "1 0"

# Interface unit and contract suites.
npx vitest run --reporter=default --reporter=json --outputFile="$RESULTS/vitest.json"
record "interface unit" "$(node scripts/count-results.mjs "$RESULTS/vitest.json")"

# The shell, embedding the test build.
if step "shell build" bash -c 'cmake -S desktop -B desktop/build -DCMAKE_BUILD_TYPE=Release >/dev/null && cmake --build desktop/build -j"$(nproc)"'; then
  (cd desktop/build && ctest -L unit --output-on-failure --output-junit "$RESULTS/unit.xml")
  record "shell unit" "$(node scripts/count-results.mjs "$RESULTS/unit.xml")"
  # xvfb-run hands over the display once its server says it is ready; on a loaded machine the first client could
  # still be refused, so the window suite starts once the display answers (a minute at most).
  (cd desktop/build && xvfb-run -a -s "-screen 0 1600x1000x24" bash -c \
    'for _ in $(seq 300); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.2; done; exec ctest -L gui --output-on-failure --output-junit "$0"' \
    "$RESULTS/gui.xml")
  record "shell gui" "$(node scripts/count-results.mjs "$RESULTS/gui.xml")"
fi

# End-to-end suites in Chromium against the stand-in: the browser files side by side, each with its own servers on
# free ports, then the real-window files one at a time over a test shell built for each.
if ls e2e/*.e2e.ts >/dev/null 2>&1; then
  npx vitest run -c vitest.e2e.config.ts --reporter=default --reporter=json --outputFile="$RESULTS/e2e.json"
  record "end-to-end" "$(node scripts/count-results.mjs "$RESULTS/e2e.json")"
fi

finish
