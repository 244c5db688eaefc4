#!/usr/bin/env python3
"""The layer check on small trees: each case plants files with their includes in an
otherwise clean tree and states the exit code and the lines the check must print."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).with_name("check_layers.py")

# A tree that passes: every layer includes only what it may.
CLEAN = {
    "common/a.h": ['"common/shared_text.h"'],
    "resources/embed.cmake": ['\\"common/string_table.h\\"'],
    "platform/p.h": ['"common/a.h"', '"timer/t.h"'],
    "service/main.cpp": ['"service/host/h.h"'],
    "service/host/h.h": ['"service/schedule/s.h"', '"service/mail/m.h"', '"resources/service_text.h"'],
    "service/schedule/s.h": ['"service/mail/m.h"', '"platform/p.h"'],
    "service/mail/m.h": ['<string>', '"m_local.h"'],
    "config_app/c.h": ['"resources/config_text.h"', '"platform/p.h"'],
}

CASES = [
    # (what is planted, exit code, lines expected in the output)
    ("clean tree", {}, 0, ["layer check: 0 include(s) across layers, 0 cycle(s) between service/ folders"]),
    ("common includes the service", {"common/b.cpp": ['"service/host/h.h"']}, 1,
     ["common/b.cpp:1: common/ must not include service/"]),
    ("platform includes a string table's ids", {"platform/q.cpp": ['"common/a.h"', '"resources/service_text.h"']}, 1,
     ["platform/q.cpp:2: platform/ must not include resources/"]),
    ("common includes a program's table", {"common/b.cpp": ['"resources/service_text.h"']}, 1,
     ["common/b.cpp:1: common/ must not include resources/"]),
    ("a program includes the other's table",
     {"service/host/k.cpp": ['"resources/config_text.h"'], "config_app/d.h": ['"resources/service_text.h"']}, 1,
     ["service/host/k.cpp:1: service/ must not include resources/config_text.h, the table of config_app/",
      "config_app/d.h:1: config_app/ must not include resources/service_text.h, the table of service/"]),
    ("generated table code includes platform", {"resources/embed.cmake": ['\\"platform/p.h\\"']}, 1,
     ["resources/embed.cmake:1: resources/ must not include platform/"]),
    ("two folders include each other", {"service/mail/back.h": ['"service/schedule/s.h"']}, 1,
     ["service/ include cycle: mail/ -> schedule/ -> mail/",
      "  service/mail/back.h:1: mail/ includes schedule/",
      "  service/schedule/s.h:1: schedule/ includes mail/"]),
    ("a lower folder includes the host", {"service/mail/back.h": ['"service/host/h.h"']}, 1,
     ["service/ include cycle: host/ -> mail/ -> host/"]),
    ("a longer cycle is printed whole",
     {"service/power/p.h": ['"service/control/c.h"'], "service/control/c.h": ['"service/results/r.h"'],
      "service/results/r.h": ['"service/power/p.h"']}, 1,
     ["service/ include cycle: control/ -> results/ -> power/ -> control/"]),
]


def plant(root: pathlib.Path, files):
    for name, included in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        if path.suffix == ".cmake":
            lines = [f'  "#include {target}\\n"' for target in included]
        else:
            lines = [f"#include {target}" for target in included]
        path.write_text("".join(line + "\n" for line in lines), encoding="utf-8")


class LayerCheck(unittest.TestCase):
    def test_cases(self):
        for name, planted, code, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                root = pathlib.Path(tmp)
                plant(root, {**CLEAN, **planted})
                run = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True,
                                     timeout=60)
                self.assertEqual(run.returncode, code, run.stdout + run.stderr)
                for line in expected:
                    self.assertIn(line, run.stdout.splitlines())


if __name__ == "__main__":
    unittest.main()
