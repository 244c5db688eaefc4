#!/usr/bin/env bash
# The Ansible role on a freshly booted machine under a real systemd: `ansible-playbook -c
# local` inside the container installs the package from its .deb, writes config.xml through
# the service's own check and starts the service; a second run changes nothing. Then the
# task runs and its metrics appear in node_exporter's textfile folder; they go with the
# package.
#   ansible_role_test.sh <plandrel .deb> <roles folder>
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/container.sh"
source "$here/checks.sh"

deb=$1
roles=$2
[ -f "$deb" ] || container_skip "no package at $deb (bash scripts/package builds it)"
command -v ansible-playbook >/dev/null || container_skip "ansible-playbook is missing (package ansible)"
container_require

role_run_and_metrics() {
    echo "== the role, twice, then the task's metrics"
    container_boot
    local root inbox
    root=$(container_root)
    inbox=$(container_copy_in "$deb")
    cp -r "$roles" "$root$inbox/roles"
    cat >"$root$inbox/site.yml" <<PLAYBOOK
---
- name: plandrel on this machine
  hosts: localhost
  gather_facts: false
  roles:
    - role: plandrel
      vars:
        plandrel_deb: $inbox/$(basename "$deb")
        plandrel_tasks:
          - name: Metrik
            program: /bin/true
            every: "00:00:02"
PLAYBOOK
    local play=(env HOME=/root ANSIBLE_ROLES_PATH="$inbox/roles" ANSIBLE_NOCOLOR=1 ansible-playbook -c local
        -i localhost, -e ansible_python_interpreter=/usr/bin/python3 "$inbox/site.yml")
    local first second
    first=$(in_container "${play[@]}" 2>&1)
    expect_true "the first run succeeds" grep -q 'failed=0' <<<"$first" || echo "$first" | tail -30 >&2
    expect_true "the first run changes the machine" grep -Eq 'changed=[1-9]' <<<"$first"
    second=$(in_container "${play[@]}" 2>&1)
    expect_true "the second run succeeds" grep -q 'failed=0' <<<"$second" || echo "$second" | tail -30 >&2
    expect_true "the second run changes nothing" grep -q 'changed=0' <<<"$second" || echo "$second" | tail -30 >&2
    expect_eq "the service runs" active "$(in_container systemctl is-active zorbex)"
    expect_eq "config.xml is root's alone to change" "640 root" "$(stat -c '%a %U' "$root/etc/plandrel/config.xml")"

    local prom=$root/var/lib/prometheus/node-exporter/plandrel.prom
    metrics_show_success() { grep -Eq '^plandrel_task_runs_total\{task="Metrik",result="success"\} [1-9]' "$prom" 2>/dev/null; }
    expect_within 60 "the task's successes appear in plandrel.prom" metrics_show_success
    expect_true "its next run is there" grep -q '^plandrel_task_next_run_timestamp_seconds{task="Metrik"} ' "$prom"
    expect_true "its exit status is 0" grep -qx 'plandrel_task_last_exit_status{task="Metrik"} 0' "$prom"
    expect_eq "plandrel.prom is readable by node_exporter's account" 644 "$(stat -c '%a' "$prom")"
    expect_eq "and so is its folder" 755 "$(stat -c '%a' "$(dirname "$prom")")"
    # Left behind, the file would tell Prometheus of a stopped service for ever.
    expect_true "dpkg -r removes the package" in_container dpkg -r plandrel
    expect_true "and its metrics" test ! -e "$prom"
    container_teardown
}

role_run_and_metrics
checks_done
