#!/usr/bin/env bash
# Runs one Windows test with Wine's COM1 and COM2 joined to each other through a
# socat pseudo-terminal pair, in a Wine prefix of its own (the mapping must never
# leak into, or come from, another test's prefix). The test may unplug the pair
# and plug it back: it creates "desenchufar" or "enchufar" in the folder named by
# PESALINK_COM_CONTROL, and the file is gone once done.
# Usage: wine-com-ports.sh <wine-run> <prefix> <test.exe> [args...]
set -euo pipefail
wine_run=$1 prefix=$2 exe=$3
shift 3

dir=$(mktemp -d)
socat_pid=
control_pid=
cleanup() {
  if [ -n "$control_pid" ]; then
    kill "$control_pid" 2>/dev/null || true
    wait "$control_pid" 2>/dev/null || true
  fi
  if [ -n "$socat_pid" ]; then
    kill "$socat_pid" 2>/dev/null || true
    wait "$socat_pid" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT

enchufar() {
  socat pty,raw,echo=0,link="$dir/A" pty,raw,echo=0,link="$dir/B" 2>"$dir/socat.log" &
  socat_pid=$!
  for _ in $(seq 100); do
    [ -e "$dir/A" ] && [ -e "$dir/B" ] && return 0
    sleep 0.05
  done
  echo "socat made no pty pair" >&2
  cat "$dir/socat.log" >&2
  return 1
}
enchufar || exit 1

mkdir "$dir/control"
(
  # The pair it made last goes with it.
  trap 'kill "$socat_pid" 2>/dev/null; exit 0' TERM
  while :; do
    if [ -e "$dir/control/desenchufar" ]; then
      kill "$socat_pid" 2>/dev/null || true
      wait "$socat_pid" 2>/dev/null || true
      rm -f "$dir/control/desenchufar"
    fi
    if [ -e "$dir/control/enchufar" ]; then
      enchufar || true
      rm -f "$dir/control/enchufar"
    fi
    sleep 0.05
  done
) &
control_pid=$!

export WINEPREFIX=$prefix
# Set explicitly before every run, so COM1 never falls back to the host's /dev/ttyS0.
"$wine_run" reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$dir/A" /f >/dev/null
"$wine_run" reg add 'HKLM\Software\Wine\Ports' /v COM2 /d "$dir/B" /f >/dev/null
# The ports are mapped when Wine starts: let this session end first.
wineserver -w

status=0
# QtTest's log written to a pipe does not reach ctest under Wine: a file does.
PESALINK_COM_MAPPED=1 PESALINK_COM_CONTROL="$dir/control" "$wine_run" "$exe" "$@" \
  -o "Z:$dir/registro.txt,txt" || status=$?
cat "$dir/registro.txt" 2>/dev/null || echo "(the test wrote no log; exit status $status)"
# Leave both names on paths that are gone, never on a real device.
"$wine_run" reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$dir/A" /f >/dev/null || true
"$wine_run" reg add 'HKLM\Software\Wine\Ports' /v COM2 /d "$dir/B" /f >/dev/null || true
wineserver -w || true
exit $status
