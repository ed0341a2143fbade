# Installs what is missing; sourced by run.sh (`orvel_setup run`) and test.sh (`orvel_setup test`).

# Building the interface and the shell, and drawing the window's texts (Korean, the languages' flags).
APT_RUN=(
  build-essential cmake pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev nlohmann-json3-dev nodejs npm
  fonts-noto-color-emoji fonts-nanum
)
# A virtual display: the tests' windows, and run.sh's where there is no display.
APT_VIRTUAL_DISPLAY=(xvfb xauth)
# What the suites add: GoogleTest, the window tests' driver and screenshots, Chromium for the end-to-end files.
APT_TEST=(libgtest-dev googletest python3 x11-utils xdotool imagemagick webkit2gtk-driver chromium)

orvel_setup() { # run | test
  local wanted_packages=("${APT_RUN[@]}")
  if [ "${1:-run}" = test ]; then
    wanted_packages+=("${APT_VIRTUAL_DISPLAY[@]}" "${APT_TEST[@]}")
  elif [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    wanted_packages+=("${APT_VIRTUAL_DISPLAY[@]}")
  fi
  local missing=()
  # One query for the whole list: a dpkg run per package costs seconds at every start.
  local -A installed=()
  local name status
  while read -r name status; do
    [ "${status:0:2}" = "ii" ] && installed[${name%%:*}]=1
  done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${wanted_packages[@]}" 2>/dev/null || true)
  for p in "${wanted_packages[@]}"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
  done
  # Node comes from the machine when it already has one.
  if command -v node >/dev/null 2>&1; then
    missing=("${missing[@]/nodejs}"); missing=("${missing[@]/npm}")
  fi
  local wanted=()
  for p in "${missing[@]}"; do [ -n "$p" ] && wanted+=("$p"); done
  if [ ${#wanted[@]} -gt 0 ]; then
    echo "installing system packages (apt-get; the first time takes minutes): ${wanted[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq || return 1
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${wanted[@]}" >/dev/null || return 1
  fi
  if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    echo "installing the interface's npm packages (npm ci; the first time takes minutes)…"
    EXPO_OFFLINE=1 EXPO_NO_TELEMETRY=1 npm ci --no-audit --no-fund || return 1
  fi
  mkdir -p "${XDG_CACHE_HOME:-$HOME/.cache}"
}
