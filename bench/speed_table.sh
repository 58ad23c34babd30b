#!/bin/sh
# The speed table: every benchmark of the speed work run in turn on a
# Release build, and one Markdown table of what each measures beside its
# reference from the same run and their ratio, with the load average at
# the start and at the end of the runs.
#
# Where a benchmark runs a program (netxchg, msgview, tarn), it also runs
# against the programs of an older revision, BEFORE (e2c8d63, the tree
# before the speed work, unless set; BEFORE= for none), built from `git
# archive` in a temporary directory: that is the "before" column.  The
# import and msgview benchmarks run both programs in one run; the Python
# benchmarks are this tree's, run beside that revision's own end-to-end
# helpers (tests/e2e), which know its programs.  The benchmarks that link
# the node's code cannot build against an older tree; their row says where
# their before figures are.
#
#   sh bench/speed_table.sh
#   BEFORE=<rev> BUILD=<dir> JOBS=<n> sh bench/speed_table.sh
#
# TARN_BENCH_LOG_MB (the caller log's size, 20) and ZMODEM_ROUNDS (5) pass
# on to their benchmarks.  Progress goes to stderr and the table to stdout;
# each benchmark's own output stays in $BUILD/speed_table/.  It is no test:
# ctest and scripts/test.sh never run it.
set -e
cd "$(dirname "$0")/.."
ROOT=$PWD
BEFORE=${BEFORE-e2c8d63}
BUILD=${BUILD:-build-bench}
JOBS=${JOBS:-6}
ROUNDS=${ZMODEM_ROUNDS:-5}
PY=/usr/bin/python3 # Debian's, which has pyte
[ -x "$PY" ] || PY=python3

say() { echo "speed_table: $*" >&2; }

sh scripts/deps.sh >&2
mkdir -p "$BUILD"
BUILD=$(cd "$BUILD" && pwd)
LOGS=$BUILD/speed_table
rm -rf "$LOGS"
mkdir -p "$LOGS"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/tarn-speed-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 130' INT TERM
mkdir "$tmp/scratch"

NOW=$(git rev-parse --short HEAD)
git diff --quiet HEAD 2> /dev/null || NOW="$NOW with changes"

say "building $NOW (Release) in $BUILD"
cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DTARN_TESTS=OFF -DTARN_BENCH=ON > "$LOGS/build.out" 2>&1
cmake --build "$BUILD" -j"$JOBS" >> "$LOGS/build.out" 2>&1 || {
  say "the build failed; see $LOGS/build.out"
  exit 1
}

OLD=""
if [ -n "$BEFORE" ]; then
  OLD=$tmp/before
  BEFORE=$(git rev-parse --short "$BEFORE^{commit}")
  say "building $BEFORE (Release) in $OLD"
  mkdir "$OLD"
  git archive "$BEFORE" | tar -x -C "$OLD"
  for f in bench/logon/logon_memory_bench.py bench/zmodem_transfer_bench.py; do
    mkdir -p "$OLD/$(dirname $f)"
    cp "$f" "$OLD/$f"
  done
  cmake -S "$OLD" -B "$OLD/build" -DCMAKE_BUILD_TYPE=Release -DTARN_TESTS=OFF -DTARN_BENCH=OFF \
    > "$LOGS/build-before.out" 2>&1
  cmake --build "$OLD/build" -j"$JOBS" --target tarn tarnsetup netxchg msgview >> "$LOGS/build-before.out" 2>&1 || {
    say "the build of $BEFORE failed; see $LOGS/build-before.out"
    exit 1
  }
fi

# run NAME COMMAND...: one benchmark in the scratch directory, its output
# in $LOGS/NAME.out.  A failure leaves its row saying so.
run() {
  name=$1
  shift
  say "running $name"
  (cd "$tmp/scratch" && "$@") > "$LOGS/$name.out" 2>&1 || say "$name failed; see $LOGS/$name.out"
}

LOAD_START=$(cut -d' ' -f1-3 /proc/loadavg)
B=$BUILD/bench
run telnet "$B/telnet_bench" --benchmark_color=false
run chat "$B/chat_bench" --benchmark_color=false
run userlist "$B/userlist_bench" --benchmark_color=false
run callerlog "$B/callerlog_view_bench" --benchmark_color=false
run msgindex "$B/msgindex_walk_bench"
run password "$B/password_bench" --benchmark_color=false
# The older programs run beside the newer (the older netxchg in the same
# benchmark run), so that both see the same load.
if [ -n "$OLD" ]; then
  run netxchg env TARN_NETXCHG_BEFORE="$OLD/build/src/tools/netxchg/netxchg" \
    "$B/msgbase_netxchg/netxchg_bench" --benchmark_color=false
else
  run netxchg "$B/msgbase_netxchg/netxchg_bench" --benchmark_color=false
fi
if [ -n "$OLD" ]; then
  run msgview env TARN_MSGVIEW_BEFORE="$OLD/build/src/tools/msgbase/msgview" "$B/msgview/msgview_bench"
else
  run msgview "$B/msgview/msgview_bench"
fi
run logon env TARN_BUILD_DIR="$BUILD" "$PY" "$ROOT/bench/logon/logon_memory_bench.py"
[ -z "$OLD" ] || run logon-before env TARN_BUILD_DIR="$OLD/build" "$PY" "$OLD/bench/logon/logon_memory_bench.py"
run zmodem env TARN_BUILD_DIR="$BUILD" "$PY" "$ROOT/bench/zmodem_transfer_bench.py" "$ROUNDS"
[ -z "$OLD" ] || run zmodem-before env TARN_BUILD_DIR="$OLD/build" "$PY" "$OLD/bench/zmodem_transfer_bench.py" "$ROUNDS"
LOAD_END=$(cut -d' ' -f1-3 /proc/loadavg)

# line_of NAME PATTERN [NEXT]: the last line of NAME's output that matches
# PATTERN (an awk expression), or with NEXT the line after it, the console
# report's colour codes cut.
line_of() {
  [ -f "$LOGS/$1.out" ] || return 0
  awk -v pattern="$2" -v next_one="${3:-0}" '{ gsub(/\033\[[0-9;]*m/, "") }
    take { last = $0; take = 0 }
    $0 ~ pattern { if (next_one) take = 1; else last = $0 }
    END { print last }' "$LOGS/$1.out"
}

# numbers: the numbers of the line on stdin, in order ("p99" and ".NDX"
# are words, "+19.7" and "3999/s;" numbers).
numbers() {
  awk '{
    for (i = 1; i <= NF; i++) {
      t = $i
      sub(/^[(+]+/, "", t)
      sub(/(\/s)?[,;:)]*$/, "", t)
      if (t ~ /^[0-9]+(\.[0-9]+)?$/) printf "%s ", t
    }
  }'
}

# figures NAME PATTERN [NEXT]: the numbers of that line.
figures() { line_of "$@" | numbers; }

# zmodem_medians NAME: the median reference and node rates of its rounds.
zmodem_medians() {
  [ -f "$LOGS/$1.out" ] || return 0
  awk '/^round / { print $4 " " $9 }' "$LOGS/$1.out" > "$tmp/rounds"
  [ -s "$tmp/rounds" ] || return 0
  n=$(wc -l < "$tmp/rounds")
  m=$((n / 2 + 1))
  echo "$(cut -d' ' -f1 "$tmp/rounds" | sort -n | sed -n "${m}p") $(cut -d' ' -f2 "$tmp/rounds" | sort -n | sed -n "${m}p")"
}

FAILED="failed; see $LOGS"
LINKED="(before: see the closing note)"
# before CELL: the before column's cell of a row that runs a program.
before() {
  if [ -z "$OLD" ]; then
    echo "(BEFORE not set)"
  elif [ -n "$1" ]; then
    echo "$1"
  else
    echo "$FAILED"
  fi
}
# arrow BEFORE NOW: a ratio before and now.
arrow() {
  if [ -n "$OLD" ] && [ -n "$1" ]; then echo "$1 → $2"; else echo "$2"; fi
}
row() { echo "| $1 | $2 | $3 | $4 | $5 |"; }

echo "Tarnwick $NOW against ${BEFORE:-no older revision}, $(nproc) cores; load average at the start $LOAD_START"
echo
row "Measure" "Before${BEFORE:+ ($BEFORE)}" "Tarnwick" "Reference, same run" "Ratio"
row "---" "---" "---" "---" "---"

for answer in "C at the first More prompt" "Y at every More prompt"; do
  set -- $(figures telnet "bulletin, $answer")
  if [ $# -ge 6 ]; then
    row "1 MiB bulletin to a telnet caller, $answer" "$LINKED" "$2 ms" \
      "one send per line $5 ms; written whole $3 ms" "$6 (per line), $4 (whole)"
  else
    row "1 MiB bulletin to a telnet caller, $answer" "$LINKED" "$FAILED/telnet.out" "" ""
  fi
done

set -- $(figures telnet "bulletin, local console on")
if [ $# -ge 4 ]; then
  row "1 MiB bulletin with the sysop's local console on (curses on a pty)" "$LINKED" "$2 ms" \
    "the console off $3 ms" "$4"
else
  row "1 MiB bulletin with the sysop's local console on" "$LINKED" "$FAILED/telnet.out" "" ""
fi

set -- $(figures chat "a key to 31 nodes")
if [ $# -ge 7 ]; then
  row "a chat key to the 31 other nodes of a channel" "$LINKED" "p50 $2 µs, p99 $3 µs" \
    "a plain relay: p50 $4 µs, p99 $5 µs" "$6 (p50), $7 (p99)"
else
  row "a chat key to the 31 other nodes of a channel" "$LINKED" "$FAILED/chat.out" "" ""
fi

set -- $(figures userlist "^US of")
if [ $# -ge 4 ]; then
  row "\`US\` over $1 users" "$LINKED" "$2 ms" "a Python lister $3 ms" "$4"
else
  row "\`US\` over 100000 users" "$LINKED" "$FAILED/userlist.out" "" ""
fi

for what in view search; do
  set -- $(figures callerlog "^caller log $what")
  label="caller log view, whole" ref="tac \\| sed"
  [ $what = view ] || label="caller log search" ref="tac \\| grep"
  if [ $# -ge 4 ]; then
    row "$label ($1 MiB log)" "$LINKED" "$2 ms" "\`$ref\` $3 ms" "$4"
  else
    row "$label" "$LINKED" "$FAILED/callerlog.out" "" ""
  fi
done

set -- $(figures msgindex "^walk of")
if [ $# -ge 5 ]; then
  row "walk of a $1-entry message index (mail to the caller)" "$LINKED" "$2 ms" \
    "a sequential read of the .NDX $4 ms" "$5"
else
  row "walk of a message index" "$LINKED" "$FAILED/msgindex.out" "" ""
fi
set -- $(figures msgindex "^thread of")
if [ $# -ge 6 ]; then
  row "thread of message $1 over $2 messages" "$LINKED" "$3 ms" \
    "a sequential read of the .NDX and .DAT $5 ms" "$6"
else
  row "thread of a message" "$LINKED" "$FAILED/msgindex.out" "" ""
fi

set -- $(figures netxchg "^the same import by")
old_rate=${1:+$1/s}
old_ratio=$2
set -- $(figures netxchg "^after each import the background remover")
remover=${1:+ (then its remover $1 ms)}
set -- $(figures netxchg "^deleting the same")
delete=${2:+; deleting the files one by one $2/s}
set -- $(figures netxchg "^import of")
if [ $# -ge 4 ]; then
  row "\`netxchg /I\` of $1 .MSG files after a sync" "$(before "$old_rate")" "$2/s$remover" "crashmail $3/s$delete" \
    "$(arrow "$old_ratio" "$4")"
else
  row "\`netxchg /I\` of 10000 .MSG files after a sync" "$(before "$old_rate")" "$FAILED/netxchg.out" "" ""
fi

for walk in "/C:the check" "list:the listing of every header" "/B:the rebuild of a sound base" \
  "/P:the pack" "/P /R:the pack, numbering anew"; do
  op=${walk%%:*}
  label="msgview $op, ${walk#*:}"
  case $op in
    /P*) ref="copy of the .NDX and .DAT, synced" ;;
    *) ref="sequential read of the .NDX and .DAT" ;;
  esac
  set -- $(figures msgview "^msgview $op +over " next)
  old_ms=""
  old_ratio=""
  if [ $# -ge 2 ] && line_of msgview "^msgview $op +over " next | grep -q "the same by"; then
    old_ms="$1 ms"
    old_ratio=$2
  fi
  set -- $(figures msgview "^msgview $op +over ")
  if [ $# -ge 4 ]; then
    row "$label, over $1 messages" "$(before "$old_ms")" "$2 ms" "a $ref $3 ms" "$(arrow "$old_ratio" "$4")"
  else
    row "$label" "$(before "$old_ms")" "$FAILED/msgview.out" "" ""
  fi
done

set -- $(figures logon-before "^peak memory")
old_peak=${1:+$1 MiB}
old_ratio=$3
set -- $(figures logon "^peak memory")
if [ $# -ge 3 ]; then
  row "peak memory of tarn in a call" "$(before "$old_peak")" "$1 MiB" "the same node waiting: $2 MiB" \
    "$(arrow "$old_ratio" "$3")"
else
  row "peak memory of tarn in a call" "$(before "$old_peak")" "$FAILED/logon.out" "" ""
fi

set -- $(figures password "^password check")
if [ $# -ge 7 ]; then
  row "one password check" "$LINKED" "$1 ms, +$2 MiB" "the older cost: $4 ms, +$5 MiB" \
    "$6 (time), $7 (memory)"
else
  row "one password check" "$LINKED" "$FAILED/password.out" "" ""
fi

set -- $(zmodem_medians zmodem-before)
old_rate=${2:+$2 MiB/s}
set -- $(figures zmodem-before "^median ratio")
old_ratio=$1
set -- $(zmodem_medians zmodem) $(figures zmodem "^median ratio")
if [ $# -ge 3 ]; then
  row "ZMODEM download of 10 MiB over telnet (median of $ROUNDS rounds)" "$(before "$old_rate")" "$2 MiB/s" \
    "sz piped into rz $1 MiB/s" "$(arrow "$old_ratio" "$3")"
else
  row "ZMODEM download of 10 MiB over telnet" "$(before "$old_rate")" "$FAILED/zmodem.out" "" ""
fi

echo
echo "Load average at the end $LOAD_END.  Each benchmark's own output: $LOGS/."
