#!/usr/bin/env bash
# Runs a fuzz target for a bounded time on a scratch copy of the seed corpus.
# Usage: run_fuzzer.sh <fuzzer> <build log> <seed corpus> <seconds>
set -uo pipefail
fuzzer=$(realpath -m "$1") log=$2 seeds=$(realpath -m "$3") seconds=$4
if [ ! -x "$fuzzer" ]; then
  echo "FUZZ TARGET WAS NOT BUILT: $fuzzer" >&2
  [ -f "$log" ] && cat "$log" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
cp "$seeds"/* "$work/corpus/"
cd "$work"
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -max_len=16384 \
  -print_final_stats=1 -artifact_prefix="$work/" corpus 2>&1 | tail -n 40
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  for crash in "$work"/crash-* "$work"/timeout-* "$work"/oom-*; do
    [ -f "$crash" ] && { echo "finding: $crash"; base64 -w0 "$crash"; echo; }
  done
fi
exit "$status"
