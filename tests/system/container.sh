# A throwaway machine under a real systemd for the system tests (sourced, bash).
#
# The container's root is this machine's own tree under an overlay whose writes go to a
# tmpfs, booted by systemd-nspawn with only loopback networking. Installing packages,
# starting units and rebooting happen in there; the machine itself is never touched.
# container_teardown (armed as an EXIT trap by container_boot) halts it and removes both
# mounts, also when a test fails half-way.
#
# Nothing of the build folder is seen inside: it may lie below /tmp, which the container's
# systemd covers with a tmpfs of its own. What a test runs in there is copied in.
#
#   container_require            skip (exit 77), or fail under CI=true, when it cannot run
#   container_boot               boot, wait until systemd inside is up
#   container_copy_in FILE...    copy files into the container; prints the folder they are in, as seen inside
#   in_container CMD...          run CMD inside (all of the container's namespaces)
#   container_wait_exit          wait for the container to end by itself (CONTAINER_EXIT_STATUS)
#   container_root               the container's file tree, seen from outside
#
# Waits are for events (a process, systemd's own state) and end only at a bound generous
# enough for a loaded machine: CONTAINER_WAIT_SECONDS, 300 unless set.

readonly CONTAINER_WAIT=${CONTAINER_WAIT_SECONDS:-300}
# Unique on this machine, so the tier runs beside other containers and beside itself.
CONTAINER_BOOTS=0
CONTAINER_MACHINE=
CONTAINER_DIR=
CONTAINER_NSPAWN_PID=
CONTAINER_PID1=
CONTAINER_LOG=

# A test that cannot run says why; under CI that is a failure, so a green CI always means
# the system tests ran.
container_skip() {
    if [ "${CI:-}" = "true" ]; then
        echo "FAIL: system test cannot run under CI: $*" >&2
        exit 1
    fi
    echo "SKIP: $*" >&2
    exit 77
}

container_require() {
    command -v systemd-nspawn >/dev/null || container_skip "systemd-nspawn is missing (package systemd-container)"
    command -v nsenter >/dev/null || container_skip "nsenter is missing (package util-linux)"
    [ "$(id -u)" -eq 0 ] || container_skip "booting a container needs root"
    [ -d /run/systemd/system ] || [ -x /lib/systemd/systemd ] || container_skip "systemd is not installed"
    grep -qw overlay /proc/filesystems || modprobe overlay 2>/dev/null || true
    grep -qw overlay /proc/filesystems || container_skip "the kernel offers no overlay file system"
}

container_root() { echo "$CONTAINER_DIR/root"; }

readonly CONTAINER_INBOX=/opt/plandrel-test
container_copy_in() {
    mkdir -p "$CONTAINER_DIR/root$CONTAINER_INBOX"
    cp -L "$@" "$CONTAINER_DIR/root$CONTAINER_INBOX/"
    echo "$CONTAINER_INBOX"
}

in_container() {
    nsenter -t "$CONTAINER_PID1" -a env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"
}

# Waits (bounded) until CMD... succeeds; false when it never did.
wait_until() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.2
    done
}

container_teardown() {
    local status=$?
    if [ -n "$CONTAINER_NSPAWN_PID" ] && kill -0 "$CONTAINER_NSPAWN_PID" 2>/dev/null; then
        # SIGTERM asks systemd-nspawn to halt the container; a stuck one is killed.
        kill -TERM "$CONTAINER_NSPAWN_PID" 2>/dev/null || true
        local deadline=$((SECONDS + CONTAINER_WAIT))
        while kill -0 "$CONTAINER_NSPAWN_PID" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.2; done
        kill -KILL "$CONTAINER_NSPAWN_PID" 2>/dev/null || true
    fi
    [ -z "$CONTAINER_NSPAWN_PID" ] || wait "$CONTAINER_NSPAWN_PID" 2>/dev/null || true
    CONTAINER_NSPAWN_PID=
    if [ -n "$CONTAINER_DIR" ]; then
        umount "$CONTAINER_DIR/root" 2>/dev/null || umount -l "$CONTAINER_DIR/root" 2>/dev/null || true
        umount "$CONTAINER_DIR/up" 2>/dev/null || umount -l "$CONTAINER_DIR/up" 2>/dev/null || true
        rm -rf "$CONTAINER_DIR"
        CONTAINER_DIR=
    fi
    return $status
}

container_boot() {
    CONTAINER_DIR=$(mktemp -d /tmp/plandrel-system.XXXXXX)
    trap container_teardown EXIT
    trap 'exit 130' INT TERM
    mkdir -p "$CONTAINER_DIR/up" "$CONTAINER_DIR/root"
    mount -t tmpfs -o size=1G tmpfs "$CONTAINER_DIR/up" || container_skip "cannot mount a tmpfs"
    mkdir -p "$CONTAINER_DIR/up/u" "$CONTAINER_DIR/up/w"
    mount -t overlay overlay -o "lowerdir=/,upperdir=$CONTAINER_DIR/up/u,workdir=$CONTAINER_DIR/up/w" \
        "$CONTAINER_DIR/root" || container_skip "cannot mount an overlay of /"
    # The machine's own installation of plandrel, if any, must not leak in; nor may a
    # policy-rc.d of a build image keep the package's scripts from starting the service.
    rm -rf "$CONTAINER_DIR/root/etc/plandrel" "$CONTAINER_DIR/root/var/log/plandrel" \
        "$CONTAINER_DIR/root/etc/systemd/system/zorbex.service" "$CONTAINER_DIR/root/usr/sbin/policy-rc.d"
    CONTAINER_LOG=$CONTAINER_DIR/up/console.log
    CONTAINER_BOOTS=$((CONTAINER_BOOTS + 1))
    CONTAINER_MACHINE=plandrel-test-$$-$CONTAINER_BOOTS
    systemd-nspawn --quiet --register=no --keep-unit --private-network --link-journal=no \
        --uuid="$(tr -d - </proc/sys/kernel/random/uuid)" -D "$CONTAINER_DIR/root" -M "$CONTAINER_MACHINE" \
        -b --console=pipe </dev/null >"$CONTAINER_LOG" 2>&1 &
    CONTAINER_NSPAWN_PID=$!
    local deadline=$((SECONDS + CONTAINER_WAIT))
    wait_until "$CONTAINER_WAIT" container_find_pid1 ||
        { tail -20 "$CONTAINER_LOG" >&2; container_skip "systemd-nspawn did not start a container"; }
    # Until systemd inside listens on its socket it answers "offline" at once, even with
    # --wait; from then on --wait returns when the boot has finished.
    local state= left
    while left=$((deadline - SECONDS)) && [ "$left" -gt 0 ] && kill -0 "$CONTAINER_PID1" 2>/dev/null; do
        state=$(timeout "$left" nsenter -t "$CONTAINER_PID1" -a systemctl is-system-running --wait 2>/dev/null || true)
        case "$state" in
        running | degraded) return 0 ;;
        initializing | starting | offline | "") sleep 0.2 ;;
        *) break ;;
        esac
    done
    tail -30 "$CONTAINER_LOG" >&2
    echo "FAIL: the container's systemd did not come up within ${CONTAINER_WAIT} s (state '$state')" >&2
    exit 1
}

# The container's PID 1: the child of systemd-nspawn that is PID 1 in its own namespace.
# systemd-nspawn forks more than once, so the first child seen may not be it yet.
container_find_pid1() {
    local child
    for child in $(pgrep -P "$CONTAINER_NSPAWN_PID"); do
        if [ "$(awk '/^NSpid:/ && NF > 2 { print $NF }' "/proc/$child/status" 2>/dev/null)" = 1 ]; then
            CONTAINER_PID1=$child
            return 0
        fi
    done
    return 1
}

# For tests that end the container from inside (reboot, power off): waits for
# systemd-nspawn to end and sets CONTAINER_EXIT_STATUS to its exit status, or "timeout".
CONTAINER_EXIT_STATUS=
container_wait_exit() {
    local deadline=$((SECONDS + CONTAINER_WAIT))
    CONTAINER_EXIT_STATUS=timeout
    while kill -0 "$CONTAINER_NSPAWN_PID" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || return 0
        sleep 0.2
    done
    CONTAINER_EXIT_STATUS=0
    wait "$CONTAINER_NSPAWN_PID" || CONTAINER_EXIT_STATUS=$?
    CONTAINER_NSPAWN_PID=
}
