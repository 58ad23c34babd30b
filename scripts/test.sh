#!/bin/sh
# Build Tarnwick under AddressSanitizer and UndefinedBehaviorSanitizer and
# run every test: the unit tests and the end-to-end tests that call the
# real programs, then a minute of the fuzz targets (built with clang).
set -e
cd "$(dirname "$0")/.."
sh scripts/deps.sh
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTARN_SANITIZE=ON -DTARN_TESTS=ON
cmake --build build-test -j"$(nproc)"
(cd build-test && ctest --output-on-failure -j"$(nproc)")
# The fuzz targets, about a minute in all (scripts/fuzz.sh runs them
# longer when given more seconds).
sh scripts/fuzz.sh 60
