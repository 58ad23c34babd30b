#!/bin/sh
# clang-tidy with the checks of .clang-tidy (the bug-prone patterns) over
# every source file of src/, on the compile commands of build-test/.  Exits
# non-zero on any finding.
set -e
cd "$(dirname "$0")/.."
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTARN_SANITIZE=ON -DTARN_TESTS=ON -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
run-clang-tidy -p build-test -j 8 -quiet -extra-arg=-Wno-unknown-warning-option "$PWD/src/"
