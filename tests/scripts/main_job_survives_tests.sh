#!/usr/bin/env bash
# A user's main job runs on while the tests run: starts `scripts/run --fast`
# in its usual bench (build/win/desktop-fast), waits for its first status
# line, runs every Windows test that starts or stops a bench of its own (the
# bench fixtures, the 8-bit and 1920 x 1080 benches, the installer's, the
# main job's stop tests), and checks that the job, its Xvfb and its plant
# servers still run and that it prints status lines after them. Then it
# ends the job with SIGINT.
#
#   tests/scripts/main_job_survives_tests.sh [CTEST-REGEX]
#
# Not a ctest entry: it uses the user's own --fast bench, so run it by hand
# when no --fast job of this checkout runs (scripts/run refuses a second).
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bench="$root/build/win/desktop-fast"
log="$root/build/win/main-job-survives.log"
selection="${1:-^(wine_bench_start|wine_bench_stop|wine_bench8_start|wine_bench8_stop|wine_bench1080_start|wine_bench1080_stop|vg_installer_tests|main_job_stops_on_sigINT|main_job_stops_on_sigTERM|wine[.]smoke[.].*)$}"
job=""
fail() {
  echo "FAIL: $*"
  echo "--- main job output:"
  cat "$log"
  [ -n "$job" ] && kill -INT "$job" 2>/dev/null
  exit 1
}

# Processes whose environment names the bench's prefix.
prefix_processes() {
  local env
  for env in /proc/[0-9]*/environ; do
    { tr '\0' '\n' <"$env"; } 2>/dev/null | grep -qxF "WINEPREFIX=$bench/prefix" &&
      basename "$(dirname "$env")"
  done
  return 0
}

status_lines() { grep -c '^run: [0-9:]\{8\} ' "$log"; }

env -u DISPLAY -u VG_RUN_BENCH_DIR setsid bash "$root/scripts/run" --fast </dev/null >"$log" 2>&1 &
job=$!
for _ in $(seq 600); do
  [ "$(status_lines)" -gt 0 ] && break
  kill -0 "$job" 2>/dev/null || { job=""; fail "the main job ended by itself"; }
  sleep 0.5
done
[ "$(status_lines)" -gt 0 ] || fail "no status line within 300 s"
. "$bench/bench.env"
servers_before="$(grep -c . <<<"$(prefix_processes)")"

echo "main job runs (Xvfb $XVFB_PID, $servers_before processes in its prefix); running: ctest -R '$selection'"
ctest --test-dir "$root/build/win" -R "$selection" --output-on-failure >"$root/build/win/main-job-survives-ctest.log" 2>&1
ctest_status=$?
tail -3 "$root/build/win/main-job-survives-ctest.log"

kill -0 "$job" 2>/dev/null || { job=""; fail "the main job ended while the tests ran"; }
[ -r "/proc/$XVFB_PID/cmdline" ] && tr '\0' ' ' <"/proc/$XVFB_PID/cmdline" | grep -q Xvfb ||
  fail "the main job's Xvfb $XVFB_PID is gone"
grep -qx "XVFB_PID=$XVFB_PID" "$bench/bench.env" || fail "the main job's bench state was replaced"
servers_after="$(grep -c . <<<"$(prefix_processes)")"
[ "$servers_after" -ge "$servers_before" ] ||
  fail "its prefix ran $servers_before processes before the tests and $servers_after after"
lines="$(status_lines)"
for _ in $(seq 180); do
  [ "$(status_lines)" -gt "$lines" ] && break
  sleep 0.5
done
[ "$(status_lines)" -gt "$lines" ] || fail "no status line within 90 s after the tests"

kill -INT "$job"
for _ in $(seq 240); do kill -0 "$job" 2>/dev/null || break; sleep 0.5; done
kill -0 "$job" 2>/dev/null && fail "still running 120 s after SIGINT"
wait "$job"
echo "the --fast main job ran on through the tests (ctest exit $ctest_status) and ended on SIGINT with $?"
[ "$ctest_status" = 0 ]
