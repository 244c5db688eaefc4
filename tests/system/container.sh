# A throwaway machine under a real systemd for the system tests (sourced, bash).
#
# The container's root is this machine's own tree under an overlay whose writes go to a
# tmpfs, booted by systemd-nspawn with only loopback networking. Installing packages,
# starting units and rebooting happen in there; the machine itself is never touched.
# container_teardown (armed as an EXIT trap by container_boot) halts it and removes both
# mounts, also when a test fails half-way.
#
#   container_require            skip (exit 77), or fail under CI=true, when it cannot run
#   container_boot               boot, wait until systemd inside is up
#   in_container CMD...          run CMD inside (all of the container's namespaces)
#   container_wait_exit SECONDS  wait for the container to end by itself (CONTAINER_EXIT_STATUS)
#   container_root               the container's file tree, seen from outside

readonly CONTAINER_MACHINE=plandrel-test-$$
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
        local deadline=$((SECONDS + 20))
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
    systemd-nspawn --quiet --register=no --keep-unit --private-network --link-journal=no \
        --uuid="$(tr -d - </proc/sys/kernel/random/uuid)" -D "$CONTAINER_DIR/root" -M "$CONTAINER_MACHINE" \
        -b --console=pipe </dev/null >"$CONTAINER_LOG" 2>&1 &
    CONTAINER_NSPAWN_PID=$!
    # The container's PID 1 is systemd-nspawn's child.
    find_pid1() {
        CONTAINER_PID1=$(pgrep -P "$CONTAINER_NSPAWN_PID" | head -n1)
        [ -n "$CONTAINER_PID1" ]
    }
    wait_until 20 find_pid1 || { tail -20 "$CONTAINER_LOG" >&2; container_skip "systemd-nspawn did not start a container"; }
    # Until systemd inside listens on its socket, it answers "offline" even with --wait.
    systemd_listens() { [ -S "/proc/$CONTAINER_PID1/root/run/systemd/private" ]; }
    wait_until 30 systemd_listens || true
    local state
    state=$(timeout 90 nsenter -t "$CONTAINER_PID1" -a systemctl is-system-running --wait 2>/dev/null || true)
    case "$state" in
    running | degraded) ;;
    *)
        tail -30 "$CONTAINER_LOG" >&2
        echo "FAIL: the container's systemd did not come up (state '$state')" >&2
        exit 1
        ;;
    esac
}

# For tests that end the container from inside (reboot, power off): waits up to SECONDS and
# sets CONTAINER_EXIT_STATUS to systemd-nspawn's exit status, or "timeout".
CONTAINER_EXIT_STATUS=
container_wait_exit() {
    local deadline=$((SECONDS + $1))
    CONTAINER_EXIT_STATUS=timeout
    while kill -0 "$CONTAINER_NSPAWN_PID" 2>/dev/null; do
        [ "$SECONDS" -lt "$deadline" ] || return 0
        sleep 0.2
    done
    CONTAINER_EXIT_STATUS=0
    wait "$CONTAINER_NSPAWN_PID" || CONTAINER_EXIT_STATUS=$?
    CONTAINER_NSPAWN_PID=
}
