#!/usr/bin/env bash
# The main job ends cleanly however it is stopped: started as
# `scripts/run --fast`, it is sent SIGINT or SIGTERM once its plants show
# their first status line; it must end with 130 or 143, every plant saved
# after a clean shutdown with its picture written, its Xvfb gone and no
# process of its Wine prefix left. It runs in a bench folder of its own, so
# a user's main jobs (build/win/desktop, build/win/desktop-fast) run on.
#
#   main_job_stop_test.sh INT|TERM
set -uo pipefail

signal="${1:?INT or TERM}"
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bench="$(bash "$root/scripts/wine-bench" build-folder)/main-job-test-$signal"
log="$(dirname "$bench")/main-job-$signal.log"
fail() { echo "FAIL: $*"; echo "--- main job output:"; cat "$log"; exit 1; }

# Processes whose environment names the bench's prefix.
prefix_processes() {
  local env
  for env in /proc/[0-9]*/environ; do
    { tr '\0' '\n' <"$env"; } 2>/dev/null | grep -qxF "WINEPREFIX=$bench/prefix" &&
      basename "$(dirname "$env")"
  done
  return 0
}

env -u DISPLAY VG_RUN_BENCH_DIR="$bench" setsid bash ${VG_TRACE:+-x} "$root/scripts/run" --fast </dev/null >"$log" 2>&1 &
job=$!
for _ in $(seq 600); do
  grep -q '^run: [0-9:]\{8\} ' "$log" && break
  kill -0 "$job" 2>/dev/null || fail "the main job ended by itself"
  sleep 0.5
done
grep -q '^run: [0-9:]\{8\} ' "$log" || { kill -TERM "$job"; fail "no status line within 300 s"; }
. "$bench/bench.env"

kill "-$signal" "$job"
status=""
for _ in $(seq 240); do
  if ! kill -0 "$job" 2>/dev/null; then wait "$job"; status=$?; break; fi
  sleep 0.5
done
[ -n "$status" ] || { kill -KILL "$job"; fail "still running 120 s after SIG$signal"; }
expected=130
[ "$signal" = TERM ] && expected=143
[ "$status" = "$expected" ] || fail "exit status $status, expected $expected"

[ -r "/proc/$XVFB_PID/cmdline" ] && tr '\0' ' ' <"/proc/$XVFB_PID/cmdline" | grep -q Xvfb &&
  fail "Xvfb $XVFB_PID still runs"
left="$(prefix_processes)"
[ -z "$left" ] || fail "processes of the prefix left: $left"

planted=0
for plt in "$VG_DATA_DIR_UNIX"/*.PLT; do
  [ -e "$plt" ] || continue
  planted=$((planted + 1))
  flags="$(od -An -tu4 -j $((0xA40)) -N4 "$plt" | tr -d ' ')"
  (( flags & 0x20 )) || fail "$(basename "$plt") was not shut down cleanly (flags $flags)"
  [ -s "${plt%.PLT}.PIM" ] || fail "no picture written for $(basename "$plt")"
  "$root/build/native/bin/vgplant" check "$plt" >/dev/null || fail "$(basename "$plt") does not load"
done
[ "$planted" -gt 0 ] || fail "no plant was planted"
echo "main job stopped by SIG$signal: exit $status, $planted plant(s) saved, nothing left running"
