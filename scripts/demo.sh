#!/bin/sh
# Build Tarnwick, create a small demo system in ./demo and start node 1 on
# it, on this terminal.
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARN_TESTS=OFF
cmake --build build -j"$(nproc)"
ROOT="$(pwd)"
mkdir -p demo/node1
if [ ! -f demo/node1/TARN.DAT ]; then
  sed -e 's|^SerialPort = .*|SerialPort = "tcp:127.0.0.1:2323"|' config/TARN.DAT.sample > demo/node1/TARN.DAT
fi
cd demo/node1
exec "$ROOT/build/src/node/tarn" "$@"
