#!/bin/sh
# Build Tarnwick, make the demo system in ./demo with tarnsetup (the first
# time, when it also asks for the sysop's name and password if it runs on
# a terminal; later runs rebuild it from demo/system.toml and keep its
# users, messages and logs), and run the front end, tarnd, on this
# terminal: it answers telnet callers on 127.0.0.1:2323, SSH callers on
# 127.0.0.1:2222 and browsers on 127.0.0.1:8023, and gives each the lowest
# free node.  With the argument
# L, node 1 runs on this terminal under the node loop instead, for the
# sysop's local logon.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARN_TESTS=OFF
cmake --build build -j"$(nproc)"
SETUP=build/src/tools/tarnsetup/tarnsetup
if [ -f demo/system.toml ]; then
  "$SETUP" build demo
else
  "$SETUP" init demo
fi
TARN="$(pwd)/build/src/node/tarn"
export TARN
if [ "${1:-}" = L ] || [ "${1:-}" = l ]; then
  exec sh scripts/node-loop.sh demo/node1 "$@"
fi
# The callers' ways in, as [frontend] of demo/system.toml sets them (the
# sysop may have moved a port another program holds; tarnd names the key).
frontend() { sed -n "s/^$1 *= *\"\([^\"]*\)\".*/\1/p" demo/system.toml | head -n 1; }
telnet=$(frontend Telnet)
ssh=$(frontend Ssh)
web=$(frontend Web)
scheme=http
[ -n "$(frontend WebCertificate)" ] && scheme=https
ways=""
[ -n "$telnet" ] && ways="telnet ${telnet%:*} ${telnet##*:}"
[ -n "$ssh" ] && ways="${ways:+$ways, }ssh -p ${ssh##*:} guest@${ssh%:*}"
[ -n "$web" ] && ways="${ways:+$ways, }a browser at $scheme://$web/"
echo "Callers: $ways.  Watch a node: build/src/frontend/tarnmon demo 1"
echo "(Ctrl-] detaches).  Ctrl-C stops the board."
exec build/src/frontend/tarnd demo
