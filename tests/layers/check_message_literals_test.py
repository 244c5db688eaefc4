#!/usr/bin/env python3
"""The message check on small planted trees: what it must find, and what it must pass by."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).with_name("check_message_literals.py")

CASES = [
    # (file, its text, lines of German text expected; none: the tree passes)
    ("common/a.cpp", 'std::string a = "Der Wert ist ungültig";\n', ["common/a.cpp:1"]),
    ("platform/b.cpp", 'f();\nreturn "Zeile " + n;\n', ["platform/b.cpp:2"]),
    ("config_app/c.cpp", 'auto t = QStringLiteral("Übernehmen");\n', ["config_app/c.cpp:1"]),
    ("service/d.cpp", 'auto t = R"x(Die Datei "a")x";\n', ["service/d.cpp:1"]),
    ("common/e.cpp", '// "Der Dienst läuft"\n/* "nicht" */\nchar c = \'"\';\nauto s = "the element";\n', []),
    ("common/f.cpp", 'constexpr std::u32string_view refused = U" äöü";\n', []),
    ("tests/common/g.cpp", 'EXPECT_EQ(text, "Der Dienst läuft");\n', []),
    ("timer/h.cpp", 'return "Zeitgeber für lange Intervalle";\n', []),
    # A file once cleaned of English texts: a sentence is found, names and keys pass.
    ("platform/ssh/ssh_remote_command.cpp",
     'f("-o", "BatchMode=yes");\nreturn p + " was killed";\nauto k = "ip req timed out";\n',
     ["platform/ssh/ssh_remote_command.cpp:2"]),
    ("service/power/verification_check.cpp", 'if (status == "ip success") f("org.freedesktop.login1");\n', []),
    # Elsewhere English is not looked at.
    ("common/i.cpp", 'throw std::logic_error("the element does not exist");\n', []),
]


class MessageLiteralCheck(unittest.TestCase):
    def test_cases(self):
        for name, text, expected in CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                root = pathlib.Path(tmp)
                (root / name).parent.mkdir(parents=True)
                (root / name).write_text(text, encoding="utf-8")
                run = subprocess.run([sys.executable, str(CHECK), str(root)], capture_output=True, text=True,
                                     timeout=60)
                self.assertEqual(run.returncode, 1 if expected else 0, run.stdout + run.stderr)
                found = [line.split(": ", 1)[0] for line in run.stdout.splitlines()[:-1]]
                self.assertEqual(found, expected, run.stdout)


if __name__ == "__main__":
    unittest.main()
