#!/usr/bin/env python3
"""The Ansible role's config.xml for a table of task variable sets, as the service reads it.

  role_render_test.py <zorbex> <roles folder>

Every case is rendered by the role itself (`ansible-playbook -c local`, its checks, its
template, its `zorbex --check` validation) into a folder of its own; each file is then read
by a real `zorbex --check` and its task elements compared with what the variables mean. A
second run must change nothing. Variable sets the service could not use must stop the role
before anything is written, with a message that names the mistake."""

import json
import os
import pathlib
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

PLAYBOOK = pathlib.Path(__file__).with_name("render_playbook.yml")
# A password as quenrow stores it, enciphered with the delivered pass phrase.
ENCIPHERED = "9C1047BFD385CA744F9A76517A50234595CBD6D50DB8C0"

UNSET = ("-1", "-1", "-1")
ALL_DAYS = "1,1,1,1,1,1,1"

# id, task variables, what the task element holds: type, flag, interval, start, stop
# (each hour, min, sec), day, exe, param, visible, optional switches.
CASES = [
    ("every", {"name": "Sicherung <täglich> & \"mehr\"", "kind": "program", "program": "/usr/local/bin/backup",
               "arguments": "--schnell 'a b'", "every": "00:05:00"},
     dict(type="0", flag="1", interval=("0", "5", "0"), start=UNSET, stop=UNSET, day=ALL_DAYS,
          exe="/usr/local/bin/backup", param="--schnell 'a b'")),
    ("at", {"name": "Neustart", "kind": "reboot", "at": "02:30:00"},
     dict(type="2", flag="2", interval=UNSET, start=("2", "30", "0"), stop=UNSET, day=ALL_DAYS, exe="", param="")),
    ("every_from", {"name": "Ab acht", "program": "/bin/true", "every": "01:00:00", "at": "08:00:00", "visible": True},
     dict(type="0", flag="3", interval=("1", "0", "0"), start=("8", "0", "0"), stop=UNSET, day=ALL_DAYS, visible="1")),
    ("window", {"name": "Bürozeit", "program": "/bin/true", "every": "00:00:30", "at": "08:00:00", "until": "17:30:00"},
     dict(flag="7", interval=("0", "0", "30"), start=("8", "0", "0"), stop=("17", "30", "0"))),
    ("every_days", {"name": "Werktags", "kind": "logoff", "every": "00:10:00", "days": ["mon", "tue", "wed", "thu", "fri"]},
     dict(type="1", flag="9", day="1,1,1,1,1,0,0")),
    ("at_days", {"name": "Sonntags", "kind": "poweroff", "at": "23:59:59", "days": ["sun"], "catch_up": True},
     dict(type="3", flag="10", start=("23", "59", "59"), day="0,0,0,0,0,0,1", catch_up="1")),
    ("every_from_days", {"name": "Wochenende", "kind": "remote_reboot", "computer": "server1",
                         "every": "02:00:00", "at": "06:00:00", "days": ["sat", "sun"]},
     dict(type="4", flag="11", exe="server1", day="0,0,0,0,0,1,1")),
    ("window_days", {"name": "Mittwochs", "kind": "remote_shutdown", "computer": "server2", "every": "00:01:00",
                     "at": "12:00:00", "until": "13:00:00", "days": ["wed"], "no_overlap": True},
     dict(type="5", flag="15", exe="server2", day="0,0,1,0,0,0,0", stop=("13", "0", "0"), no_overlap="1")),
    ("send_log", {"name": "Log", "kind": "send_log", "address": "admin@example.org", "at": "07:00:00"},
     dict(type="6", flag="2", exe="admin@example.org")),
]

MAIL = {"sender": "plandrel@example.org", "subject": "plandrel: Fehler", "text": "Task <TASKNAME> ging schief",
        "receivers": ["a@example.org", "b@example.org"],
        "servers": [{"host": "smtp.example.org"}, {"host": "mail.example.org", "login": "konto", "password_enciphered": ENCIPHERED}]}

# Variable sets the role must refuse, and a word its message carries.
REFUSED = [
    ("no schedule", [{"name": "x", "program": "/bin/true"}], {}, "every or at"),
    ("until without at", [{"name": "x", "program": "/bin/true", "every": "00:01:00", "until": "10:00:00"}], {}, "until"),
    ("a day that is none", [{"name": "x", "program": "/bin/true", "every": "00:01:00", "days": ["montag"]}], {}, "days"),
    ("no days at all", [{"name": "x", "program": "/bin/true", "every": "00:01:00", "days": []}], {}, "days"),
    ("a zero interval", [{"name": "x", "program": "/bin/true", "every": "00:00:00"}], {}, "every"),
    ("a time out of range", [{"name": "x", "program": "/bin/true", "at": "24:00:00"}], {}, "HH:MM:SS"),
    ("an unknown kind", [{"name": "x", "kind": "halt", "at": "01:00:00"}], {}, "send_log"),
    ("a program task without its program", [{"name": "x", "every": "00:01:00"}], {}, "needs program"),
    ("a remote task without its computer", [{"name": "x", "kind": "remote_reboot", "at": "01:00:00"}], {}, "computer"),
    ("a log mail without its address", [{"name": "x", "kind": "send_log", "at": "01:00:00"}], {}, "address"),
    ("one name twice", [{"name": "x", "at": "01:00:00", "program": "/bin/true"},
                        {"name": "x", "at": "02:00:00", "program": "/bin/true"}], {}, "same name"),
    ("a plain password", [{"name": "x", "at": "01:00:00", "program": "/bin/true"}],
     {"servers": [{"host": "h", "login": "u", "password": "geheim"}]}, "plain password"),
    # Past the role's own checks, the service's check refuses what it cannot read.
    ("a password it cannot read", [{"name": "x", "at": "01:00:00", "program": "/bin/true"}],
     {"servers": [{"host": "h", "login": "u", "password_enciphered": "ZZ"}]}, "failed to validate"),
]


def run_playbook(scratch: pathlib.Path, zorbex: str, roles: str, variables: dict) -> subprocess.CompletedProcess:
    extra = scratch / "vars.json"
    extra.write_text(json.dumps(variables), encoding="utf-8")
    env = dict(os.environ, ANSIBLE_ROLES_PATH=roles, ANSIBLE_LOCAL_TEMP=str(scratch / "tmp"),
               ANSIBLE_REMOTE_TEMP=str(scratch / "tmp"), ANSIBLE_NOCOLOR="1", ANSIBLE_RETRY_FILES_ENABLED="0")
    return subprocess.run(
        ["ansible-playbook", "-c", "local", "-i", "localhost,", "-e", "ansible_python_interpreter=" + sys.executable,
         "-e", "plandrel_zorbex=" + zorbex, "-e", "@" + str(extra), str(PLAYBOOK)],
        capture_output=True, text=True, env=env, timeout=240, check=False)


def changed_count(output: str) -> int:
    for line in output.splitlines():
        if line.startswith("localhost") and "changed=" in line:
            return int(line.split("changed=")[1].split()[0])
    return -1


def task_fields(task: ElementTree.Element) -> dict:
    fields = {child.tag: (child.text or "") for child in task if len(child) == 0}
    for group in ("interval", "start", "stop"):
        element = task.find(group)
        fields[group] = tuple(element.findtext(part) for part in ("hour", "min", "sec"))
    return fields


def main() -> int:
    zorbex, roles = sys.argv[1], sys.argv[2]
    failures = []
    with tempfile.TemporaryDirectory(prefix="plandrel-role-") as folder:
        scratch = pathlib.Path(folder)
        out = scratch / "out"
        out.mkdir()
        cases = [{"id": case_id, "tasks": [task], "mail": MAIL} for case_id, task, _ in CASES]
        # All tasks in one file as well: the order of the list is kept.
        cases.append({"id": "all", "tasks": [task for _, task, _ in CASES], "mail": MAIL})
        variables = {"out": str(out), "cases": cases}
        first = run_playbook(scratch, zorbex, roles, variables)
        if first.returncode != 0:
            print(first.stdout[-6000:], first.stderr[-3000:])
            return 1
        second = run_playbook(scratch, zorbex, roles, variables)
        if second.returncode != 0 or changed_count(second.stdout) != 0:
            failures.append("a second run changed something:\n" + second.stdout[-4000:])

        for case_id, task, expected in CASES:
            file = out / case_id / "config.xml"
            check = subprocess.run([zorbex, "--check", str(file)], capture_output=True, text=True, check=False)
            if check.returncode != 0 or "Warnung" in check.stdout + check.stderr:
                failures.append(f"{case_id}: zorbex --check: {check.returncode} {check.stdout}{check.stderr}")
            root = ElementTree.parse(file).getroot()
            fields = task_fields(root.find("task_list/task"))
            if fields["name"] != task["name"]:
                failures.append(f"{case_id}: name {fields['name']!r}")
            for key, value in expected.items():
                if fields.get(key) != value:
                    failures.append(f"{case_id}: {key} is {fields.get(key)!r}, not {value!r}")
            for switch in ("no_overlap", "catch_up"):
                if switch not in expected and switch in fields:
                    failures.append(f"{case_id}: {switch} written although off")
        root = ElementTree.parse(out / "all" / "config.xml").getroot()
        names = [task.findtext("name") for task in root.findall("task_list/task")]
        if names != [task["name"] for _, task, _ in CASES]:
            failures.append(f"all: the tasks are {names}")
        servers = [(s.findtext("servername"), s.findtext("authentify"), s.findtext("login/pwd"))
                   for s in root.findall("smtp/servers/server")]
        if servers != [("smtp.example.org", "0", None), ("mail.example.org", "1", ENCIPHERED)]:
            failures.append(f"all: servers {servers}")
        if [r.text for r in root.findall("smtp/recievers/reciever")] != MAIL["receivers"]:
            failures.append("all: receivers")
        if root.findtext("front_settings/mail_text") != MAIL["text"]:
            failures.append("all: mail text " + repr(root.findtext("front_settings/mail_text")))

        for what, tasks, mail, word in REFUSED:
            refused_out = scratch / "refused"
            refused = run_playbook(scratch, zorbex, roles,
                                   {"out": str(refused_out), "cases": [{"id": "x", "tasks": tasks, "mail": mail}]})
            if refused.returncode == 0 or word not in refused.stdout:
                failures.append(f"{what}: not refused with {word!r}:\n{refused.stdout[-3000:]}")
            if (refused_out / "x" / "config.xml").exists():
                failures.append(f"{what}: a config.xml was written")
    for failure in failures:
        print("FAIL", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
