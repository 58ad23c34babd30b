#!/bin/sh
# node-loop.sh NODEDIR [ARG] -- the batch procedure of one node.
#
# Runs the node program in NODEDIR again and again, and after every run
# does what its exit code asks:
#
#   0        the call ended: start again
#   1, 5, 6  daily event 1, 2 or 3 is due: run EVENT1.SH, EVENT2.SH or
#            EVENT3.SH of the node directory (tarnsetup writes them from
#            the description), then start again
#   2        a door or remote DOS in exit mode: run RUNDOOR.BAT through
#            sh, then start again (the node resumes the call from TARN.SYS)
#   3        fatal error (the reason is in TARN.ERR): wait, longer after
#            each failure in a row (2, 4, 8 ... up to 60 seconds), then
#            start again
#   4        the node was asked to stop: end the loop
#
# Any other status (the program crashed) is treated like 3, except that
# a node program that cannot be run at all (status 126 or 127) ends the
# loop.  ARG, if given, is passed to the first run only (L for a local
# logon, a speed for a caller already connected).  Each restart writes
# one line, with the date, time, node and exit code, to NODELOOP.LOG in the
# node directory and to standard error.
#
# Environment: TARN, the node program (default: the build's tarn beside
# this script, else tarn on PATH); TARN_BACKOFF, the first wait after a
# failure in seconds (default 2); TARN_BACKOFF_MAX (default 60).
set -u

usage() {
  echo "usage: $0 NODEDIR [ARG]" >&2
  exit 2
}
[ $# -ge 1 ] && [ $# -le 2 ] || usage
NODEDIR=$1
FIRST_ARG=${2:-}
# The node program is found before the cd below: this script's $0 and a
# TARN given as a relative path are relative to where the loop started.
HERE=$(cd "$(dirname "$0")" && pwd)
if [ -z "${TARN:-}" ]; then
  for t in "$HERE/../build/src/node/tarn" "$HERE/../build-test/src/node/tarn"; do
    if [ -x "$t" ]; then TARN=$t; break; fi
  done
  TARN=${TARN:-tarn}
fi
case $TARN in
  /*) ;;
  */*) TARN="$(pwd)/$TARN" ;;
esac
cd "$NODEDIR" 2>/dev/null || { echo "node-loop: cannot enter $NODEDIR" >&2; exit 2; }
NODEDIR=$(pwd)

BACKOFF_FIRST=${TARN_BACKOFF:-2}
BACKOFF_MAX=${TARN_BACKOFF_MAX:-60}

# The node number, for the log: NodeNumber of TARN.DAT.
NODE=$(sed -n 's/^NodeNumber[ 	]*=[ 	]*\([0-9][0-9]*\).*/\1/p' TARN.DAT 2>/dev/null | head -n 1)
NODE=${NODE:-?}

# Doors run RUNDOOR.BAT, whose first line calls CONVERT: the node
# directory's own converter is found first.
PATH="$NODEDIR:$PATH"
export PATH

log() {
  line="$(date '+%Y-%m-%d %H:%M:%S') node $NODE: $*"
  echo "$line" >> NODELOOP.LOG 2>/dev/null
  echo "node-loop: $line" >&2
}

# Run a script of the node directory through sh; say how it went.
run_script() {
  if [ -f "$1" ]; then
    sh "./$1"
    status=$?
    [ $status -eq 0 ] || log "$1 ended with status $status"
  else
    log "$1 is missing; nothing to run"
  fi
}

trap 'log "loop stopped by a signal"; exit 130' INT TERM HUP
trap '' QUIT

delay=$BACKOFF_FIRST
while :; do
  if [ -n "$FIRST_ARG" ]; then
    "$TARN" "$FIRST_ARG"
    code=$?
    FIRST_ARG=
  else
    "$TARN"
    code=$?
  fi
  case $code in
    0)
      delay=$BACKOFF_FIRST
      log "exit 0, the call ended; starting again"
      ;;
    1|5|6)
      delay=$BACKOFF_FIRST
      case $code in 1) n=1 ;; 5) n=2 ;; 6) n=3 ;; esac
      log "exit $code, daily event $n is due; running EVENT$n.SH, then starting again"
      run_script "EVENT$n.SH"
      ;;
    2)
      delay=$BACKOFF_FIRST
      log "exit 2, a door; running RUNDOOR.BAT, then starting again"
      if [ -f RUNDOOR.BAT ]; then
        # The node ends its lines with LF; one a sysop wrote may end them
        # in CR LF, as a batch file's do: drop the CRs,
        # and keep the terminal as the door's standard input.
        sh -c "$(tr -d '\r' < RUNDOOR.BAT)"
        status=$?
        [ $status -eq 0 ] || log "RUNDOOR.BAT ended with status $status"
      else
        log "RUNDOOR.BAT is missing; nothing to run"
      fi
      ;;
    4)
      log "exit 4, the node was asked to stop; the loop ends"
      exit 0
      ;;
    126|127)
      # The shell's "cannot execute" and "not found": no restart can help.
      log "cannot run the node program $TARN (status $code); the loop ends"
      exit 1
      ;;
    *)
      if [ $code -eq 3 ]; then
        why="exit 3, fatal error (see TARN.ERR)"
      else
        why="exit $code, the node program failed"
      fi
      log "$why; starting again in $delay seconds"
      sleep "$delay"
      delay=$((delay * 2))
      [ "$delay" -le "$BACKOFF_MAX" ] || delay=$BACKOFF_MAX
      ;;
  esac
done
