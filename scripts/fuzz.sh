#!/bin/sh
# fuzz.sh [SECONDS] -- build the libFuzzer targets of fuzz/ with clang,
# under AddressSanitizer and UndefinedBehaviorSanitizer, and run each for
# its share of SECONDS (default 60 in all).  Each target starts from its
# seed corpus in fuzz/corpus/NAME (never written to) and keeps what it
# finds in build-fuzz/corpus/NAME, so a longer run later goes on from
# there.  A crash, a sanitizer report or a broken check stops the script
# with the input saved as build-fuzz/crash-NAME-*; otherwise it prints the
# number of executions each target ran clean.
set -e
cd "$(dirname "$0")/.."
TOTAL=${1:-60}
TARGETS="records tarndat systemtoml screen telnet fidomsg msgcheck"
COUNT=$(echo $TARGETS | wc -w)
EACH=$((TOTAL / COUNT))
[ "$EACH" -ge 1 ] || EACH=1

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARN_FUZZ=ON -DTARN_TESTS=OFF >/dev/null
for t in $TARGETS; do
  cmake --build build-fuzz -j"$(nproc)" --target "fuzz_$t" >/dev/null
done

failed=0
for t in $TARGETS; do
  mkdir -p "build-fuzz/corpus/$t"
  log="build-fuzz/fuzz-$t.log"
  if "build-fuzz/fuzz/fuzz_$t" -max_total_time="$EACH" -print_final_stats=1 -artifact_prefix="build-fuzz/crash-$t-" \
       "build-fuzz/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "fuzz $t: $runs executions in ${EACH}s, clean"
  else
    echo "fuzz $t: FAILED, see $log and build-fuzz/crash-$t-*"
    grep -E "ERROR|runtime error|SUMMARY" "$log" | head -5
    failed=1
  fi
done
exit $failed
