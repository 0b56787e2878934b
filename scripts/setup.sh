#!/usr/bin/env bash
# Installs what the build and the tests need: Debian packages through apt-get,
# npm packages through `npm ci`. Quick when everything is already there.
# `setup.sh app` installs only what building and running the application
# needs, so a first run does not wait for the test tools.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev nlohmann-json3-dev libbrotli-dev
)
if [ "${1:-}" != app ]; then
  packages+=(
    libgtest-dev libgmock-dev
    xvfb openbox xdotool wmctrl xclip x11-utils imagemagick chromium
    xfce4-clipman trayer
    at-spi2-core gir1.2-atspi-2.0 python3-gi
    orca speech-dispatcher espeak-ng
  )
fi
# Node.js may come from elsewhere; Debian's is used only when there is none.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing Debian packages: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

stamp=node_modules/.quorlin-lock.sha256
want=$(sha256sum package-lock.json | cut -d' ' -f1)
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  echo "Installing npm packages"
  npm ci --no-audit --no-fund --loglevel=error
  echo "$want" > "$stamp"
fi
