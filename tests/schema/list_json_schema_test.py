#!/usr/bin/python3
"""zorbex --list --json against its published schema, from a copy of build/bin: without a
service (read from config.xml) and with one that has run its tasks (last start, a failed
exit status with its outcome word, duration and time of failure, a running program's pid, a name that needs
its shown form).

    list_json_schema_test.py <build/bin> <schema.json>
"""
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import jsonschema

DEADLINE = 60  # seconds, for each wait


def task(name, exe, param, seconds):
    return (f"<task><name>{name}</name><exe>{exe}</exe><param>{param}</param><visible>0</visible>"
            f"<type>0</type><flag>1</flag><interval><sec>{seconds}</sec><min>0</min><hour>0</hour></interval>"
            "<start><sec>-1</sec><min>-1</min><hour>-1</hour></start>"
            "<stop><sec>-1</sec><min>-1</min><hour>-1</hour></stop><day>1,1,1,1,1,1,1</day></task>")


def config(tasks):
    return ("<?xml version=\"1.0\"?>\n<settings><front_settings><mail_subject>plandrel</mail_subject><mail_text/>"
            f"</front_settings><smtp><servers><sender/></servers><recievers/></smtp><task_list>{tasks}</task_list>"
            "</settings>\n")


def listed(install):
    done = subprocess.run([os.path.join(install, "zorbex"), "--list", "--json"], capture_output=True, timeout=DEADLINE)
    lines = done.stdout.decode("utf-8").splitlines()  # must be UTF-8 throughout
    return done.returncode, [json.loads(line) for line in lines]


def wait_until(condition, what):
    deadline = time.monotonic() + DEADLINE
    while not condition():
        if time.monotonic() > deadline:
            sys.exit(f"never happened: {what}")
        time.sleep(0.1)


def main():
    bin_dir, schema_file = sys.argv[1], sys.argv[2]
    with open(schema_file, encoding="utf-8") as f:
        schema = json.load(f)
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    failures = 0

    with tempfile.TemporaryDirectory(prefix="plandrel-schema-") as work:
        install = os.path.join(work, "bin")
        shutil.copytree(bin_dir, install, symlinks=True)
        tasks = (task("Fehlschlag", "/bin/false", "", 1) + task("Schläfer", "/bin/sleep", "300", 1) +
                 task("Roh\x1b[1m", "/bin/true", "", 3600))
        with open(os.path.join(install, "config.xml"), "w", encoding="utf-8") as f:
            f.write(config(tasks))

        def check(objects, when):
            nonlocal failures
            if len(objects) != 3:
                print(f"{when}: {len(objects)} objects instead of 3: {objects}")
                failures += 1
            for obj in objects:
                for error in validator.iter_errors(obj):
                    print(f"{when}: {obj}: {error.message}")
                    failures += 1

        status, objects = listed(install)
        if status != 3:
            print(f"without a service --list exits {status}, not 3")
            failures += 1
        check(objects, "without a service")

        stderr = open(os.path.join(work, "stderr.txt"), "wb")
        service = subprocess.Popen([os.path.join(install, "zorbex")], stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=stderr)
        sleeper = None
        try:
            def ran():
                code, now = listed(install)
                by_name = {o["name"]: o for o in now}
                failed = by_name.get("Fehlschlag", {})
                return (code == 0 and failed.get("last_result") == "status 1" and failed.get("last_outcome") == "failed"
                        and isinstance(failed.get("last_duration"), int) and failed.get("last_failure") is not None
                        and by_name.get("Schläfer", {}).get("pid") is not None)
            wait_until(ran, "the service ran its tasks")
            status, objects = listed(install)
            check(objects, "with a service")
            sleeper = next((o["pid"] for o in objects if o["name"] == "Schläfer"), None)
            names = [o["name"] for o in objects]
            if "Roh\\x1b[1m" not in names:
                print(f"the name with a control character is not in its shown form: {names}")
                failures += 1
        finally:
            service.send_signal(signal.SIGTERM)
            service.wait(timeout=DEADLINE)
            # The programs a task started outlive the service on purpose.
            if sleeper:
                os.kill(sleeper, signal.SIGTERM)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
