#!/bin/sh
# Build Tarnwick, make the demo system in ./demo with tarnsetup (the first
# time, when it also asks for the sysop's name and password if it runs on
# a terminal; later runs rebuild it from demo/system.toml and keep its
# users, messages and logs), and run node 1 on this terminal under the
# node loop.
# Node 1 answers telnet callers on 127.0.0.1:2323.  An argument goes to
# the first run of the node: L for a local logon.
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
exec sh scripts/node-loop.sh demo/node1 "$@"
