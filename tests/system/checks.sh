# Small assertion helpers for the system tests (sourced, bash). Each check prints one line;
# a failed one is counted and the test goes on, so one run shows every broken case.
# checks_done ends the test with the outcome.

CHECKS_FAILED=0

pass() { echo "ok   $*"; }
fail() {
    echo "FAIL $*" >&2
    CHECKS_FAILED=$((CHECKS_FAILED + 1))
}

# expect_eq WHAT EXPECTED ACTUAL
expect_eq() {
    if [ "$2" = "$3" ]; then pass "$1"; else fail "$1: expected '$2', got '$3'"; fi
}

# expect_true WHAT CMD...
expect_true() {
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}

# expect_within SECONDS WHAT CMD...: CMD succeeds within SECONDS.
expect_within() {
    local seconds=$1 what=$2
    shift 2
    if wait_until "$seconds" "$@"; then pass "$what"; else fail "$what (not within ${seconds} s)"; fi
}

checks_done() {
    if [ "$CHECKS_FAILED" -gt 0 ]; then
        echo "$CHECKS_FAILED check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}

# log_entries_of FILE: the entries of a log.xml as lines "source|msg" (nothing when absent).
log_entries_of() {
    [ -f "$1" ] || return 0
    python3 -c 'import sys, xml.etree.ElementTree as E
for e in E.parse(sys.argv[1]).getroot().iter("entry"): print(e.findtext("source") + "|" + e.findtext("msg"))' "$1"
}
