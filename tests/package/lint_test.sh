#!/usr/bin/env bash
# The package's desktop files pass their validators, and the built .deb passes lintian
# without errors (warnings are printed, not failed).
#   lint_test.sh <packaging source folder> <plandrel .deb>
set -uo pipefail
source "$(dirname "$0")/../system/checks.sh"
packaging=$1
deb=$2

expect_true "desktop-file-validate" desktop-file-validate "$packaging/example.plandrel.quenrow.desktop"
expect_true "appstreamcli validate" appstreamcli validate --no-net --pedantic "$packaging/example.plandrel.quenrow.metainfo.xml"
expect_true "the polkit action is well-formed XML" python3 -c 'import sys, xml.dom.minidom as M; M.parse(sys.argv[1])' \
    "$packaging/example.plandrel.quenrow.policy"

if [ ! -f "$deb" ]; then
    if [ "${CI:-}" = "true" ]; then fail "no package at $deb"; checks_done; fi
    echo "SKIP lintian: no package at $deb (bash scripts/package builds it)"
    checks_done
    exit 77
fi
# lintian refuses to run as root without this.
expect_true "lintian finds no error" lintian --allow-root --fail-on error --tag-display-limit 0 "$deb"
checks_done
