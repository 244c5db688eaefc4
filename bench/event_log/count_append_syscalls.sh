#!/bin/sh
# System calls per log.xml append, by kind: strace between the probe's two markers. An
# append is one write over the closing tag and one in-place write of the last-write mark:
# exits 1 when an append truncates a file.
#   bench/event_log/count_append_syscalls.sh build/bin/eventlog_append_probe
set -eu
probe=${1:?path of eventlog_append_probe}
rounds=${2:-100}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
count() {  # $1 warm|cold, $2 appends
    strace -qq -o "$dir/trace" "$probe" "$dir" "$1" "$2"
    awk -v n="$2" '
        /^getppid\(/ { inside = !inside; next }
        inside { sub(/\(.*/, ""); calls[$0]++; total++ }
        END {
            printf "  %.1f calls per append:", total / n
            for (c in calls) printf " %s %.1f", c, calls[c] / n
            printf "\n  truncates per append: %.1f (budget 0)\n", (calls["ftruncate"] + calls["truncate"]) / n
            if (calls["ftruncate"] + calls["truncate"] > 0) exit 1
        }' "$dir/trace"
}
echo "ordinary append (the same process wrote last), $rounds appends:"
count warm "$rounds"
echo "first append of a new process after another wrote the log:"
count cold 1
