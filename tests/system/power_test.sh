#!/usr/bin/env bash
# Reboot and Power off tasks through the real logind: each ends the container (never this
# machine) the way it asks, and is logged before it does. One container per task kind,
# since each task ends its container.
#   power_test.sh <plandrel .deb>
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/container.sh"
source "$here/checks.sh"
source "$here/config.sh"

deb=$1
[ -f "$deb" ] || container_skip "no package at $deb (bash scripts/package builds it)"
container_require

# power_case NAME TYPE EXPECTED_STATUS: a task of TYPE every 2 s, then the container's end.
power_case() {
    local name=$1 type=$2 expected=$3
    echo "== $name task"
    container_boot
    local root
    root=$(container_root)
    local inbox
    inbox=$(container_copy_in "$deb")
    expect_true "dpkg -i installs the package" in_container dpkg -i "$inbox/$(basename "$deb")"
    config_xml "$(task_xml "$name" "" "" "$type" 2)" >"$root/etc/plandrel/config.xml"
    expect_true "systemctl start succeeds" in_container systemctl start zorbex
    # systemd-nspawn, run without restart, ends with 133 on a reboot and 0 on a power-off.
    container_wait_exit
    expect_eq "systemd-nspawn's exit status" "$expected" "$CONTAINER_EXIT_STATUS"
    local entries
    entries=$(log_entries_of "$root/var/log/plandrel/log.xml")
    expect_true "logged as done before the machine went down" grep -qxF "$name|Ausgeführt" <<<"$entries"
    container_teardown
}

power_case Reboot 2 133
power_case Poweroff 3 0
checks_done
