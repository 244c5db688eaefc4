#!/usr/bin/python3
"""The metrics as Prometheus gets them: a real zorbex from a copy of build/bin writes
plandrel.prom into a folder of the test's own, Debian's node_exporter (started on loopback,
on a port of its own, reading only that folder) publishes it, and curl scrapes it. After a
success, a failure (whose alert mail a loopback port refuses) and a skipped start (run
through `zorbex --run`) each task's series carry the right values, the next run is the one
`zorbex --list --json` tells, and a reload is counted without losing the runs. After a
restart the failure is still told with its time, in `--list --json` and in the file, and a
later success of the same task moves its last success past it.

    scrape_test.py <build/bin>
"""
import datetime
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

DEADLINE = 60  # seconds, for each wait


def task(name, exe, param, no_overlap=False):
    # A start time of 00:00:00 has always passed at the service start: the task runs only
    # when asked, and its next run is tomorrow's midnight.
    return (f"<task><name>{name}</name><exe>{exe}</exe><param>{param}</param><visible>0</visible>"
            "<type>0</type><flag>2</flag><interval><sec>-1</sec><min>-1</min><hour>-1</hour></interval>"
            "<start><sec>0</sec><min>0</min><hour>0</hour></start>"
            "<stop><sec>-1</sec><min>-1</min><hour>-1</hour></stop><day>1,1,1,1,1,1,1</day>"
            + ("<no_overlap>1</no_overlap>" if no_overlap else "") + "</task>")


def config(mail_server, succeed_marker):
    # The failure's alert mail goes to a loopback port that refuses it: a failed mail.
    return ("<?xml version=\"1.0\"?>\n<settings><front_settings><mail_subject>plandrel</mail_subject><mail_text/>"
            f"</front_settings><smtp><servers><sender>zorbex@example.org</sender><server><servername>{mail_server}"
            "</servername><authentify>0</authentify></server></servers><recievers><reciever>a@example.org</reciever>"
            "</recievers></smtp><task_list>"
            + task("Gut", "/bin/true", "") + task("Schlecht", "/bin/sh", f"-c \"test -e {succeed_marker} || exit 3\"")
            + task("Lang", "/bin/sleep", "300", no_overlap=True)
            + "</task_list></settings>\n")

# node_exporter writes large values in exponent form (1.798e+09).
SAMPLE = re.compile(r'^(plandrel_[a-z_]+)(?:\{(.*)\})? (\S+)$')


def wait_until(condition, what, show=None):
    """The condition's value once it is true; on time-out the test ends with `what` and
    what `show()` tells."""
    deadline = time.monotonic() + DEADLINE
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            sys.exit(f"never happened: {what}" + ("\n" + show() if show else ""))
        time.sleep(0.1)


def free_loopback_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def scrape(port):
    done = subprocess.run(["curl", "-sf", "--max-time", "5", f"http://127.0.0.1:{port}/metrics"],
                          capture_output=True, text=True, timeout=DEADLINE)
    return done.stdout if done.returncode == 0 else None


def plandrel_samples(text):
    """{(name, frozenset of label pairs): value} of the plandrel series."""
    samples = {}
    for line in text.splitlines():
        match = SAMPLE.match(line)
        if not match:
            continue
        labels = frozenset(re.findall(r'([a-z_]+)="((?:[^"\\]|\\.)*)"', match.group(2) or ""))
        samples[(match.group(1), labels)] = round(float(match.group(3)))
    return samples


def value(samples, name, **labels):
    return samples.get((name, frozenset(labels.items())))


def main():
    bin_dir = sys.argv[1]
    failures = []
    with tempfile.TemporaryDirectory(prefix="plandrel-scrape-") as work:
        install = os.path.join(work, "bin")
        metrics = os.path.join(work, "textfile")
        os.mkdir(install)
        for file in ("zorbex", "liblonticker.so", "libplandrel_mail.so"):
            shutil.copy2(os.path.join(bin_dir, file), install)
        dead_port = socket.socket(socket.AF_INET, socket.SOCK_STREAM)  # bound, never listening
        dead_port.bind(("127.0.0.1", 0))
        with open(os.path.join(install, "config.xml"), "w", encoding="utf-8") as f:
            # Schlecht fails until this file exists.
            succeed_marker = os.path.join(work, "gelingt")
            f.write(config(f"127.0.0.1:{dead_port.getsockname()[1]}", succeed_marker))
        zorbex = os.path.join(install, "zorbex")
        started_at = int(time.time())
        # The folder is made by the service, as a package's is when node_exporter came later.
        def start_service():
            return subprocess.Popen([zorbex, "--metrics-dir", metrics], stderr=subprocess.DEVNULL, cwd="/")
        service = start_service()
        exporter = None
        sleeper = None
        prom = os.path.join(metrics, "plandrel.prom")
        try:

            def tail_of_file():
                with open(prom, encoding="utf-8") as f:
                    return f.read()[-3000:]
            wait_until(lambda: os.path.exists(prom), "plandrel.prom after the start")
            if (os.stat(prom).st_mode & 0o777) != 0o644:
                failures.append(f"plandrel.prom has mode {os.stat(prom).st_mode & 0o777:o}")

            for attempt in range(5):  # another program may take the port between probe and bind
                port = free_loopback_port()
                exporter = subprocess.Popen(
                    ["prometheus-node-exporter", f"--web.listen-address=127.0.0.1:{port}",
                     "--collector.disable-defaults", "--collector.textfile",
                     f"--collector.textfile.directory={metrics}"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                if wait_until(lambda: scrape(port) is not None or exporter.poll() is not None, "node_exporter"):
                    if exporter.poll() is None:
                        break
                exporter = None
            if exporter is None:
                sys.exit("node_exporter did not start on loopback")

            def list_json():
                listed = subprocess.run([zorbex, "--list", "--json"], capture_output=True, text=True, timeout=DEADLINE)
                return [o for o in map(json.loads, listed.stdout.splitlines()) if "name" in o]

            def run(name, refused=False):
                done = subprocess.run([zorbex, "--run", name], capture_output=True, text=True, timeout=DEADLINE)
                if (done.returncode != 0) != refused:
                    sys.exit(f"zorbex --run {name}: {done.returncode} {done.stdout} {done.stderr}")

            run("Gut")
            run("Schlecht")
            run("Lang")
            # The second start of a task whose program still runs is skipped (no_overlap).
            wait_until(lambda: value(plandrel_samples(scrape(port) or ""), "plandrel_task_running", task="Lang") == 1,
                       "Lang running")
            run("Lang", refused=True)

            def settled():
                samples = plandrel_samples(scrape(port) or "")
                done = (value(samples, "plandrel_task_runs_total", task="Gut", result="success") == 1 and
                        value(samples, "plandrel_task_runs_total", task="Schlecht", result="failed") == 1 and
                        value(samples, "plandrel_task_runs_total", task="Lang", result="skipped") == 1 and
                        value(samples, "plandrel_mails_failed_total") == 1)
                return samples if done else None

            samples = wait_until(settled, "the outcomes in the scraped metrics", tail_of_file)
            now = int(time.time())
            objects = list_json()
            next_runs = {o["name"]: o["next_run"] for o in objects}
            sleeper = next((o["pid"] for o in objects if o["name"] == "Lang"), None)

            def within(name, **labels):
                v = value(samples, name, **labels)
                if v is None or not started_at <= v <= now:
                    failures.append(f"{name}{labels} = {v}, not within {started_at}..{now}")

            expected = [
                ("plandrel_task_last_exit_status", {"task": "Gut"}, 0),
                ("plandrel_task_last_exit_status", {"task": "Schlecht"}, 3),
                ("plandrel_task_runs_total", {"task": "Gut", "result": "started"}, 1),
                ("plandrel_task_runs_total", {"task": "Gut", "result": "failed"}, 0),
                ("plandrel_task_runs_total", {"task": "Schlecht", "result": "success"}, 0),
                ("plandrel_task_runs_total", {"task": "Lang", "result": "started"}, 1),
                ("plandrel_task_running", {"task": "Lang"}, 1),
                ("plandrel_task_running", {"task": "Gut"}, 0),
                ("plandrel_service_reloads_total", {}, 0),
            ]
            for name, labels, wanted in expected:
                got = value(samples, name, **labels)
                if got != wanted:
                    failures.append(f"{name}{labels} = {got}, not {wanted}")
            within("plandrel_task_last_success_timestamp_seconds", task="Gut")
            within("plandrel_task_last_start_timestamp_seconds", task="Gut")
            within("plandrel_task_last_failure_timestamp_seconds", task="Schlecht")
            within("plandrel_service_start_time_seconds")
            for absent in [("plandrel_task_last_success_timestamp_seconds", "Schlecht"),
                           ("plandrel_task_last_exit_status", "Lang")]:
                if value(samples, absent[0], task=absent[1]) is not None:
                    failures.append(f"{absent} should have no series")
            for name in ("Gut", "Schlecht", "Lang"):
                shown = datetime.datetime.fromisoformat(next_runs[name]).timestamp()
                if value(samples, "plandrel_task_next_run_timestamp_seconds", task=name) != int(shown):
                    failures.append(f"next run of {name}: {value(samples, 'plandrel_task_next_run_timestamp_seconds', task=name)}"
                                    f" but --list says {next_runs[name]}")
            text = scrape(port) or ""
            if "node_textfile_scrape_error 0" not in text:
                failures.append("node_exporter could not read the file:\n" + text[:2000])

            # A reload is counted; the runs counted before it stay.
            service.send_signal(signal.SIGHUP)
            reloaded = wait_until(lambda: (lambda s: s if value(s, "plandrel_service_reloads_total") == 1 else None)(
                plandrel_samples(scrape(port) or "")), "the reload in the scraped metrics")
            if value(reloaded, "plandrel_task_runs_total", task="Gut", result="success") != 1:
                failures.append("the success of Gut was not kept across the reload")
            failed_at = value(reloaded, "plandrel_task_last_failure_timestamp_seconds", task="Schlecht")
            succeeded_at = value(reloaded, "plandrel_task_last_success_timestamp_seconds", task="Gut")

            # A restart: the counters begin again, the times of success and failure stay.
            service.send_signal(signal.SIGTERM)
            service.wait(timeout=DEADLINE)
            service = start_service()

            def by_name():
                return {o["name"]: o for o in list_json()}

            def listed_time(task, key):
                text = by_name().get(task, {}).get(key)
                return int(datetime.datetime.fromisoformat(text).timestamp()) if text else None
            wait_until(lambda: listed_time("Schlecht", "last_failure"), "the last failure in --list after the restart",
                       lambda: str(by_name()))
            if listed_time("Schlecht", "last_failure") != failed_at:
                failures.append(f"after the restart --list says Schlecht failed at {by_name()['Schlecht']['last_failure']},"
                                f" the metrics said {failed_at}")
            if by_name()["Schlecht"]["last_success"] is not None:
                failures.append("Schlecht has a last success it never had")

            def restarted():  # the new service's file: its counters are at 0 again
                s = plandrel_samples(scrape(port) or "")
                return s if value(s, "plandrel_task_runs_total", task="Schlecht", result="failed") == 0 else None
            after = wait_until(restarted, "the restarted service's metrics", tail_of_file)
            for task_name, series, wanted in [("Schlecht", "plandrel_task_last_failure_timestamp_seconds", failed_at),
                                              ("Gut", "plandrel_task_last_success_timestamp_seconds", succeeded_at)]:
                if value(after, series, task=task_name) != wanted:
                    failures.append(f"after the restart {series}{{task={task_name}}} = {value(after, series, task=task_name)},"
                                    f" not {wanted}")
            if value(after, "plandrel_task_last_success_timestamp_seconds", task="Schlecht") is not None:
                failures.append("Schlecht has a last success series it never had")

            # The same task succeeds a second later than it failed: its success moves past the failure.
            open(succeed_marker, "w").close()
            wait_until(lambda: time.time() >= failed_at + 1, "the clock past the failure's second")
            run("Schlecht")
            moved = wait_until(lambda: (lambda s: s if (value(s, "plandrel_task_last_success_timestamp_seconds",
                                                              task="Schlecht") or 0) > failed_at else None)(
                plandrel_samples(scrape(port) or "")), "the success of Schlecht in the metrics", tail_of_file)
            if value(moved, "plandrel_task_last_failure_timestamp_seconds", task="Schlecht") != failed_at:
                failures.append("the success moved the last failure")
            listed_success = listed_time("Schlecht", "last_success")
            if listed_success != value(moved, "plandrel_task_last_success_timestamp_seconds", task="Schlecht"):
                failures.append(f"--list says Schlecht succeeded at {listed_success}, the metrics disagree")
        finally:
            if sleeper is None:  # ended early: whatever still runs is found the same way
                listed = subprocess.run([zorbex, "--list", "--json"], capture_output=True, text=True, timeout=DEADLINE)
                sleeper = next((o.get("pid") for o in map(json.loads, listed.stdout.splitlines())
                                if o.get("name") == "Lang"), None)
            if exporter is not None:
                exporter.send_signal(signal.SIGTERM)
                exporter.wait(timeout=DEADLINE)
            service.send_signal(signal.SIGTERM)
            service.wait(timeout=DEADLINE)
            dead_port.close()
            # The service leaves the programs it started running, as systemd's KillMode=process.
            if sleeper:
                os.kill(sleeper, signal.SIGTERM)
        # A stopped service leaves its last file: its next runs fall behind for the alert.
        with open(prom, encoding="utf-8") as f:
            if 'plandrel_task_next_run_timestamp_seconds{task="Gut"}' not in f.read():
                failures.append("the stop took the tasks out of plandrel.prom")
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
