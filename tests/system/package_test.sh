#!/usr/bin/env bash
# The Debian package on a freshly booted machine under a real systemd, logind and D-Bus:
# installation, a start without and with a config.xml, log.xml and the journal, restarts
# after a crash but not after status 78, reload and restart beside a running task, the
# service panel of quenrow, `zorbex -i`/`-u` leaving the package's unit alone, settings that others could
# change (refused at start and reload), removal and purge, and `zorbex -i` from an odd folder.
# One container for the whole sequence.
#   package_test.sh <plandrel .deb> <panel_in_container program>
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/container.sh"
source "$here/checks.sh"
source "$here/config.sh"

deb=$1
panel=${2:+$(realpath "$2")}
[ -f "$deb" ] || container_skip "no package at $deb (bash scripts/package builds it)"
container_require
container_boot
root=$(container_root)
log=$root/var/log/plandrel/log.xml

unit_property() { in_container systemctl show zorbex -p "$1" --value; }
log_entries() { log_entries_of "$log"; }
log_count() { log_entries | grep -cxF "$1"; }
write_config() {
    config_xml "$1" >"$root/etc/plandrel/config.xml.new"
    mv "$root/etc/plandrel/config.xml.new" "$root/etc/plandrel/config.xml"
}
program() {
    cat >"$root/usr/local/bin/$1"
    chmod 755 "$root/usr/local/bin/$1"
}
# Task programs write below the state folder, which the unit lets the service write.
program plandrel-mark <<'EOF'
#!/bin/sh
echo run >> /var/lib/plandrel/marks
EOF
program plandrel-nap <<'EOF'
#!/bin/sh
# Starts one long-running program, once.
[ -e /var/lib/plandrel/napped ] && exit 0
touch /var/lib/plandrel/napped
exec sleep 3600
EOF
mark_task=$(task_xml Mark /usr/local/bin/plandrel-mark "" 0 1)
nap_task=$(task_xml Nap /usr/local/bin/plandrel-nap "" 0 1)
inbox=$(container_copy_in "$deb")
# The panel goes in with the libraries of the build that it loads (the system's are there).
if [ -n "$panel" ]; then
    container_copy_in "$panel" $(ldd "$panel" | awk '$3 ~ "^/" && $3 !~ "^(/usr(/local)?)?/lib" { print $3 }') >/dev/null
fi
run_panel() {
    in_container env PLANDREL_SYSTEM_CONTAINER=1 PLANDREL_NEW_ACCOUNT="${PANEL_ACCOUNT:-}" LD_LIBRARY_PATH="$inbox" "$inbox/$(basename "$panel")" \
        --gtest_filter="PanelAgainstSystemd.$1" --gtest_brief=1
}

echo "== installation without a config.xml"
expect_true "dpkg -i installs the package" in_container dpkg -i "$inbox/$(basename "$deb")"
expect_eq "the unit is enabled" enabled "$(in_container systemctl is-enabled zorbex)"
expect_true "systemctl start without config.xml succeeds" in_container systemctl start zorbex
expect_eq "the service stays inactive" inactive "$(in_container systemctl is-active zorbex)"
expect_eq "because its condition failed" no "$(unit_property ConditionResult)"
expect_eq "no error in the journal" "" "$(in_container journalctl -u zorbex -p err -q --no-pager)"

echo "== a config.xml with a task"
write_config "$mark_task"
expect_true "systemctl start succeeds" in_container systemctl start zorbex
# Type=notify: start returns once the service is ready, i.e. after the task list loaded.
expect_eq "ready only after the start entry" 1 "$(log_count "zorbex| [plandrel Dienst gestartet]")"
expect_within 60 "the task runs" test -s "$root/var/lib/plandrel/marks"
has_mark_entry() { log_entries | grep -xF "Mark|Ausgeführt" >/dev/null; }
expect_within 60 "its outcome lands in /var/log/plandrel/log.xml" has_mark_entry
in_journal() { in_container journalctl -u zorbex -q --no-pager -o cat | grep -F "Mark: Ausgeführt" >/dev/null; }
expect_within 60 "and in journalctl -u zorbex" in_journal

echo "== a failing task: its output in the journal, its status in log.xml; the control socket"
program plandrel-talk <<'EOF2'
#!/bin/sh
echo "Zeile aus dem Task"
exit 3
EOF2
program plandrel-once <<'EOF2'
#!/bin/sh
echo run >> /var/lib/plandrel/once
EOF2
# Hourly: it runs only when asked to.
once_task=$(task_xml Once /usr/local/bin/plandrel-once "" 0 0 | sed 's|<min>0</min><hour>0</hour></interval>|<min>0</min><hour>1</hour></interval>|')
write_config "$mark_task$once_task$(task_xml Talk /usr/local/bin/plandrel-talk "" 0 2)"
expect_true "systemctl reload succeeds" in_container systemctl reload zorbex
talk_in_journal() { in_container journalctl PLANDREL_TASK=Talk -q --no-pager -o cat | grep -xF "Zeile aus dem Task" >/dev/null; }
expect_within 60 "journalctl PLANDREL_TASK=Talk shows the task's output" talk_in_journal
talk_status() { log_entries | grep -F "Talk|Der Task wurde mit dem Status 3 beendet." >/dev/null; }
expect_within 60 "log.xml has its exit status" talk_status
expect_eq "the socket is the service account's alone" "600 root" "$(in_container stat -c '%a %U' /run/plandrel/zorbex.sock 2>&1)"
expect_true "zorbex --list answers from the running service" in_container zorbex --list
expect_true "and names the task" in_container sh -c "zorbex --list 2>/dev/null | grep -q '^Talk '"
expect_true "zorbex --run Once starts it now" in_container zorbex --run Once
expect_eq "zorbex --run of an unknown task exits 4" 4 "$(in_container zorbex --run Niemand 2>/dev/null; echo $?)"
expect_eq "another account is refused with 77" 77 "$(in_container setpriv --reuid=nobody --regid=nogroup --clear-groups zorbex --run Mark 2>/dev/null; echo $?)"
ran_now() { test -s "$root/var/lib/plandrel/once"; }
expect_within 60 "the run request started it" ran_now

echo "== each verdict is one journal record with fields to filter by"
journal_of() { in_container journalctl -q --no-pager -o cat "$@"; }
talk_in_errors() { journal_of -u zorbex -p err | grep -xF "Talk: Der Task wurde mit dem Status 3 beendet." >/dev/null; }
expect_within 60 "journalctl -p err shows the failing task" talk_in_errors
# A filter on its fields finds the verdict alone: its second line is the program's output,
# so the line break is a real one.
talk_verdict() {
    journal_of PLANDREL_TASK=Talk PLANDREL_RESULT=failed PLANDREL_EXIT_STATUS=3 PRIORITY=3 \
        MESSAGE_ID=8f3b6c1e2d7a4f5c9e0b1a2d00000096 | grep -xF "Zeile aus dem Task" >/dev/null
}
expect_true "its record has the task, the result word, the status, err and the message's id" talk_verdict
talk_both() { journal_of PLANDREL_TASK=Talk | grep -xF "Talk: Der Task wurde mit dem Status 3 beendet." >/dev/null; }
expect_true "journalctl PLANDREL_TASK=Talk shows the verdict beside the output" talk_both
mark_info() { journal_of PLANDREL_TASK=Mark PLANDREL_RESULT=started PRIORITY=6 | grep -xF "Mark: Ausgeführt" >/dev/null; }
expect_true "a start is info" mark_info
expect_eq "no verdict line has a literal \\n or a time stamp of its own" "" \
    "$(journal_of -u zorbex | grep -E 'beendet\.\\n|^[0-9]{1,2}[./-][0-9]{1,2}[./-][0-9]{2,4} [0-9:]+ (Mark|Talk): ')"
expect_eq "zorbex --run Talk --wait exits 1 with the status" "1 Der Task wurde mit dem Status 3 beendet." \
    "$(in_container sh -c 'zorbex --run Talk --wait 2>/tmp/wait-err >/dev/null; echo "$? $(head -n1 /tmp/wait-err)"')"
# start, outcome, status, duration, last success (none), last failure, detail, name
remembered_talk() { grep -E '^[0-9]+ failed 3 [0-9]+ - [0-9]+ - Talk$' "$root/var/lib/plandrel/zorbex.state" >/dev/null; }
expect_within 10 "zorbex.state remembers Talk's last result" remembered_talk
expect_eq "and is the service's alone" 600 "$(stat -c %a "$root/var/lib/plandrel/zorbex.state" 2>&1)"

echo "== a crash is restarted after 10 s"
crashed=$(unit_property MainPID)
started=$SECONDS
# MainPID 0 (no process) must not reach kill: "kill 0" means the caller's own group.
expect_true "the service has a process" test "${crashed:-0}" -gt 0
[ "${crashed:-0}" -gt 0 ] && in_container kill -KILL "$crashed"
restarted() { [ "$(unit_property ActiveState)" = active ] && [ "$(unit_property MainPID)" != "$crashed" ]; }
expect_within 60 "the service runs again" restarted
expect_true "not before the 10 s" test $((SECONDS - started)) -ge 9
expect_eq "one restart" 1 "$(unit_property NRestarts)"

echo "== reload and restart beside a running task"
write_config "$mark_task$nap_task"
before=$(log_count "zorbex| [plandrel Dienst gestartet]")
stops_before=$(log_count "zorbex| [plandrel Dienst gestopt]")
main=$(unit_property MainPID)
expect_true "systemctl reload succeeds" in_container systemctl reload zorbex
napper=none
napper_pid() { napper=$(in_container pgrep -x sleep | head -n1); [ -n "$napper" ] || napper=none; [ "$napper" != none ]; }
expect_within 60 "the reloaded task list runs the new task" napper_pid
expect_true "a second reload while it runs" in_container systemctl reload zorbex
reloaded() { [ "$(log_count "zorbex| [plandrel Dienst gestartet]")" -ge $((before + 2)) ]; }
expect_within 60 "each reload logs a start" reloaded
expect_eq "each reload logs a stop" $((stops_before + 2)) "$(log_count "zorbex| [plandrel Dienst gestopt]")"
expect_eq "the process stays" "$main" "$(unit_property MainPID)"
expect_true "the task's program survives the reload" in_container kill -0 "$napper"
expect_true "systemctl restart succeeds" in_container systemctl restart zorbex
expect_true "a new process" test "$(unit_property MainPID)" != "$main"
# The spawn helper goes with its service, though the unit leaves the other processes be.
only_the_new_helper() {
    [ "$(in_container pgrep -x zorbex-spawn | wc -l)" = 1 ] &&
        [ "$(in_container pgrep -x -P "$(unit_property MainPID)" zorbex-spawn | wc -l)" = 1 ]
}
expect_within 10 "one spawn helper, the new process's" only_the_new_helper
if [ "$(unit_property KillMode)" = process ]; then
    expect_true "the task's program survives the restart (KillMode=process)" in_container kill -0 "$napper"
else
    echo "note: the unit has KillMode=$(unit_property KillMode); a restart ends the task's program"
fi

if [ -n "$panel" ]; then
    echo "== quenrow's service panel"
    expect_true "the panel shows, stops and starts the service" run_panel ShowsTheStateAndStopsAndStartsTheService
    expect_true "the account window sets the account daemon" run_panel AccountChangeToDaemon
    expect_eq "systemctl show -p User" daemon "$(unit_property User)"
    expect_true "through a drop-in" test -n "$(ls -A "$root/etc/systemd/system/zorbex.service.d" 2>/dev/null)"
    expect_true "and back to the built-in account" run_panel AccountChangeBackToLocalSystem
    expect_eq "systemctl show -p User" "" "$(unit_property User)"
fi

# quenrow's account window on an account that cannot read /etc/plandrel yet: it offers to
# give it access through the plandrel group, and the service then runs as that account,
# reads its settings and writes its log; a reinstall keeps what was given; a config.xml the
# account may not read says why; back to the built-in account the pass phrase file goes back
# to root.
account_change_section() {
    local account=plandrel-tasker starts_before marks_before modes_before
    echo "== the account window gives a new account access through the plandrel group"
    expect_eq "the package made the group plandrel" plandrel "$(in_container getent group plandrel | cut -d: -f1)"
    expect_true "a new account" in_container useradd --system --no-create-home --shell /usr/sbin/nologin "$account"
    write_config "$mark_task"
    chmod 600 "$root/etc/plandrel/config.xml"
    (umask 077 && head -c 32 /dev/urandom | base64 >"$root/etc/plandrel/plandrel.passphrase")
    in_container systemctl reset-failed zorbex
    expect_true "the service runs as root" in_container systemctl restart zorbex
    starts_before=$(log_count "zorbex| [plandrel Dienst gestartet]")
    marks_before=$(log_count "Mark|Ausgeführt")
    PANEL_ACCOUNT=$account
    expect_true "the window changes the account and gives it access" run_panel AccountChangeGivesANewAccountAccess
    PANEL_ACCOUNT=
    expect_eq "systemctl show -p User" "$account" "$(unit_property User)"
    expect_eq "with the group" plandrel "$(unit_property SupplementaryGroups)"
    expect_eq "the service is active" active "$(unit_property ActiveState)"
    expect_eq "its main process runs as the account" "$account" \
        "$(in_container ps -o user= -p "$(unit_property MainPID)" | tr -d ' ')"
    settings_modes() {
        in_container stat -c '%n %U %G %a' /etc/plandrel /etc/plandrel/config.xml /etc/plandrel/plandrel.passphrase
    }
    expect_eq "the settings: group read for plandrel, nothing for others; the pass phrase the account's own" \
        "/etc/plandrel root plandrel 750
/etc/plandrel/config.xml root plandrel 640
/etc/plandrel/plandrel.passphrase $account $(in_container id -gn $account) 600" "$(settings_modes)"
    expect_true "the account reads and trusts them (zorbex --check as the service would run it)" \
        in_container systemd-run --quiet --wait --pipe -p User=$account -p SupplementaryGroups=plandrel /usr/bin/zorbex --check
    restarted_as_account() { [ "$(log_count "zorbex| [plandrel Dienst gestartet]")" -gt "$starts_before" ]; }
    expect_within 60 "its start is in log.xml" restarted_as_account
    marked_as_account() { [ "$(log_count "Mark|Ausgeführt")" -gt "$marks_before" ]; }
    expect_within 60 "and its task's outcomes" marked_as_account
    expect_eq "log.xml is the account's" "$account" "$(in_container stat -c %U /var/log/plandrel/log.xml)"

    echo "== a reinstall keeps what was given"
    all_modes() { settings_modes; in_container stat -c '%n %U %G %a' /var/log/plandrel /var/lib/plandrel; }
    # An administrator's own choice on top of what quenrow gave, which an install would reset.
    in_container chmod 0751 /etc/plandrel
    modes_before=$(all_modes)
    expect_true "dpkg -i of the same package again (an upgrade in place)" in_container dpkg -i "$inbox/$(basename "$deb")"
    expect_eq "owner, group and mode stay" "$modes_before" "$(all_modes)"
    expect_eq "the service is active again" active "$(unit_property ActiveState)"
    expect_eq "as the account" "$account" "$(unit_property User)"

    echo "== a config.xml the account may not read: the reason says so"
    in_container chmod 600 /etc/plandrel/config.xml
    in_container systemctl restart zorbex 2>/dev/null
    expect_eq "the start fails with 78" 78 "$(unit_property ExecMainStatus)"
    says_permission_denied() {
        in_container journalctl -u zorbex -q --no-pager -o cat |
            grep -E 'Die folgende Datei konnte nicht geladen werden: /etc/plandrel/config.xml": (Permission denied|Keine Berechtigung)' >/dev/null
    }
    expect_within 60 "the journal carries the system's reason" says_permission_denied
    in_container chmod 640 /etc/plandrel/config.xml
    in_container systemctl reset-failed zorbex
    expect_true "readable again, the service starts" in_container systemctl start zorbex

    echo "== back to the built-in account"
    expect_true "the window hands the pass phrase file back to root" run_panel AccountChangeBackHandsThePassPhraseToRoot
    expect_eq "systemctl show -p User" "" "$(unit_property User)"
    expect_eq "the pass phrase file is root's, owner-only" "root 600" \
        "$(in_container stat -c '%U %a' /etc/plandrel/plandrel.passphrase)"
    expect_eq "the service is active" active "$(unit_property ActiveState)"
}
if [ -n "$panel" ]; then
    account_change_section
fi

echo "== zorbex -i and -u on the packaged machine leave the package's unit alone"
says_package_owns_unit() { in_container zorbex -i 2>&1 | grep -qF 'hat das Paket plandrel installiert'; }
expect_true "zorbex -i succeeds" in_container zorbex -i
expect_true "and says the package installed the unit" says_package_owns_unit
expect_true "no copy of the unit in /etc/systemd/system" test ! -e "$root/etc/systemd/system/zorbex.service"
expect_true "zorbex -u refuses" test "$(in_container zorbex -u >/dev/null 2>&1; echo $?)" = 1
expect_eq "the package's unit stays enabled" enabled "$(in_container systemctl is-enabled zorbex)"

echo "== a task list that cannot be loaded ends with 78, not restarted"
write_config ""
in_container systemctl restart zorbex 2>/dev/null
expect_eq "the unit failed" failed "$(unit_property ActiveState)"
expect_eq "with status 78" 78 "$(unit_property ExecMainStatus)"
expect_eq "and no restart is pending" failed "$(unit_property SubState)"
expect_eq "the reason is in log.xml" 1 \
    "$(log_count "Plandrel|Der Dienst konnte nicht gestartet werden, da die Task Liste leer ist.")"

echo "== settings in /etc/plandrel that others could change are not run"
write_config "$mark_task"
in_container systemctl reset-failed zorbex
expect_true "the service runs with trusted settings" in_container systemctl start zorbex
entry_count() { log_entries | grep -cF "$1"; }
not_reloaded="Plandrel|Die Einstellungen wurden nicht neu geladen, die bisherigen Tasks laufen weiter."
not_started="Plandrel|Der Dienst wurde nicht gestartet."
intruder_task=$(task_xml Intruder /usr/bin/touch /var/lib/plandrel/intruded 0 1)
intruder_listed() { in_container zorbex --list 2>/dev/null | grep -q '^Intruder '; }
# untrusted_variant WHAT MAKE-UNTRUSTED MAKE-TRUSTED: a reload fails at its check, a SIGHUP keeps the
# running list, a start ends with 78.
untrusted_variant() {
    local what=$1 reloads_before starts_before
    reloads_before=$(entry_count "$not_reloaded")
    starts_before=$(entry_count "$not_started")
    write_config "$mark_task$intruder_task"
    eval "$2"
    # The unit's reload checks the settings first: it fails, and the service is not signalled.
    expect_eq "$what: systemctl reload fails at the check" failed \
        "$(in_container systemctl reload zorbex >/dev/null 2>&1 && echo answered || echo failed)"
    check_said() { in_container journalctl -u zorbex -q --no-pager -o cat | grep -F "Fehler: Nur root und das Dienstkonto" >/dev/null; }
    expect_within 60 "$what: the check's reason is in the journal" check_said
    # Signalled all the same, the service refuses the settings itself.
    in_container kill -HUP "$(unit_property MainPID)"
    reload_refused() { [ "$(entry_count "$not_reloaded")" -gt "$reloads_before" ]; }
    expect_within 60 "$what: the reload is refused in log.xml" reload_refused
    expect_eq "$what: the service stays active" active "$(unit_property ActiveState)"
    expect_true "$what: the new task is not in its list" test "$(intruder_listed && echo listed)" = ""
    in_container systemctl restart zorbex 2>/dev/null
    expect_eq "$what: a start fails" failed "$(unit_property ActiveState)"
    expect_eq "$what: with status 78" 78 "$(unit_property ExecMainStatus)"
    expect_eq "$what: the reason is in log.xml" $((starts_before + 1)) "$(entry_count "$not_started")"
    expect_true "$what: the task it names never ran" test ! -e "$root/var/lib/plandrel/intruded"
    eval "$3"
    write_config "$mark_task"
    in_container systemctl reset-failed zorbex
    expect_true "$what: trusted again, the service starts" in_container systemctl start zorbex
}
untrusted_variant "/etc/plandrel 0777" 'chmod 0777 "$root/etc/plandrel"' 'chmod 0755 "$root/etc/plandrel"'
untrusted_variant "config.xml owned by nobody" 'in_container chown nobody /etc/plandrel/config.xml' ':'

echo "== removal"
write_config "$mark_task"
in_container systemctl reset-failed zorbex
expect_true "the service runs before the removal" in_container systemctl start zorbex
expect_true "its programs are kept aside for later" in_container cp -a /usr/lib/plandrel /root/plandrel-programs
expect_true "dpkg -r removes the package" in_container dpkg -r plandrel
expect_eq "no zorbex process stays" "" "$(in_container pgrep -x zorbex)"
expect_eq "systemd has no unit" not-found "$(unit_property LoadState)"
expect_eq "no unit file or link stays" "" \
    "$(ls "$root"/lib/systemd/system/zorbex.service "$root"/etc/systemd/system/*/zorbex.service 2>/dev/null)"
if [ -n "$panel" ]; then
    expect_true "the panel says the unit is not installed" run_panel MissingUnitIsSaidAndItsStartExplained
fi
expect_true "the settings stay until purged" test -f "$root/etc/plandrel/config.xml"
account_dropin=$root/etc/systemd/system/zorbex.service.d/account.conf
[ -z "$panel" ] || expect_true "quenrow's account drop-in stays until purged" test -f "$account_dropin"
expect_true "dpkg -P purges it" in_container dpkg -P plandrel
expect_true "no account drop-in stays" test ! -e "$account_dropin"
expect_true "nor its folder" test ! -e "$(dirname "$account_dropin")"
expect_true "/etc/plandrel is gone" test ! -e "$root/etc/plandrel"
expect_true "/var/log/plandrel is gone" test ! -e "$root/var/log/plandrel"

echo "== zorbex -i from a folder whose name systemd would read as quoting, variables or specifiers"
# The programs of the package (kept aside before the removal) in such a folder; with the
# package gone, `zorbex -i` there writes the unit itself.
odd='/opt/odd "dir" back\slash $HOME 100%'
expect_true "the programs go into $odd" in_container sh -c 'mkdir -p "$1" && cp -a /root/plandrel-programs/. "$1"' sh "$odd"
mkdir -p "$root/etc/plandrel"
write_config "$mark_task"
expect_true "zorbex -i there succeeds" in_container "$odd/zorbex" -i
expect_true "systemd-analyze verify accepts the unit" in_container systemd-analyze verify --man=no /etc/systemd/system/zorbex.service
expect_true "the service starts from it" in_container systemctl start zorbex
expect_eq "it is active" active "$(unit_property ActiveState)"
main_program() { in_container sh -c 'readlink "/proc/$(systemctl show zorbex -p MainPID --value)/exe"'; }
expect_eq "its main process is the program in that folder" "$odd/zorbex" "$(main_program)"
expect_true "zorbex -u takes it away" in_container "$odd/zorbex" -u
expect_eq "no zorbex process stays" "" "$(in_container pgrep -x zorbex)"

checks_done
