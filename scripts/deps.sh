#!/bin/sh
# Install what building and testing Tarnwick needs, on Debian, as root.
# Only the packages that are missing are installed.
set -e
PACKAGES="build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  libtomlplusplus-dev libsodium-dev libtelnet-dev libncurses-dev
  libarchive-dev libssh-dev libwebsockets-dev lrzsz zssh
  python3 python3-pyte tmux telnet openssh-client
  chromium python3-websocket fonts-dejavu-core openssl procps crashmail socat clang libclang-rt-14-dev"
missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
fi
# The web terminal's browser side (xterm.js) from the npm registry, at the
# versions src/frontend/web/package-lock.json pins; tarnd is built with it.
web="$(dirname "$0")/../src/frontend/web"
if [ ! -f "$web/node_modules/@xterm/xterm/lib/xterm.js" ]; then
  command -v npm > /dev/null || DEBIAN_FRONTEND=noninteractive apt-get install -y -qq npm
  (cd "$web" && npm ci --no-audit --no-fund --ignore-scripts)
fi
