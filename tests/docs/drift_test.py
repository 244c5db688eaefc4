#!/usr/bin/env python3
"""The man pages and the bash completion against what they describe. Each check takes its
truth from the program or from the code, never from a list kept here, so a new option, exit
status or element that the documentation does not mention fails the tests.

  drift_test.py options <zorbex> <zorbex.8>             every option of `zorbex --help` ...
  drift_test.py completion-options <zorbex> <completion> ... and in the completion
  drift_test.py exit-statuses <source dir> <zorbex.8>   every named exit status in the code
  drift_test.py elements <config_names.h> <page.5>      every element name of config.xml
  drift_test.py renders <page>                          man renders it without a warning
  drift_test.py task-names <zorbex> <completion>        --run completes the names of a real
                                                        zorbex's tasks

"Documented" in a man page means an entry of the page's own section (OPTIONS, EXIT STATUS,
ELEMENTS): a word in bold there, as a tag or an element name is set, not a mention in passing.
Options and exit statuses are checked both ways: one that is gone from the program must go
from the page and the completion too.
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time

# Font-alternating macros and which of their arguments are bold (0: the first, ...).
BOLD_ARGUMENTS = {"B": None, "SS": None, "BR": 0, "BI": 0, "RB": 1, "IB": 1}
MACRO_ARGUMENT = re.compile(r'"([^"]*)"|(\S+)')
INLINE_BOLD = re.compile(r"\\fB(.*?)\\f[RPI]")


def plain(roff: str) -> str:
    """Roff text as a reader sees it: escaped minus signs and zero-width marks resolved."""
    return roff.replace("\\-", "-").replace("\\&", "").replace("\\ ", " ")


def section(page: pathlib.Path, name: str) -> list[str]:
    lines, inside = [], False
    for line in page.read_text(encoding="utf-8").splitlines():
        if line.startswith(".SH "):
            inside = line[4:].strip().strip('"') == name
        elif inside:
            lines.append(line)
    if not lines:
        sys.exit(f"{page.name} has no section {name}")
    return lines


def bold_words(lines: list[str]) -> set[str]:
    """The words set in bold, each split at blanks and the brackets of an option's syntax."""
    texts = []
    for line in lines:
        texts += INLINE_BOLD.findall(line)
        macro = re.match(r"\.(\w+)\s*(.*)", line)
        if not macro or macro.group(1) not in BOLD_ARGUMENTS:
            continue
        arguments = [quoted or bare for quoted, bare in MACRO_ARGUMENT.findall(macro.group(2))]
        first = BOLD_ARGUMENTS[macro.group(1)]
        texts += arguments if first is None else arguments[first::2]
    return {word for text in texts for word in re.split(r"[\s\[\]|,]+", plain(text)) if word}


OPTION = r"--?[a-z][a-z-]*"
NUMBER = r"\d+"


def drift(wanted: set[str], documented: set[str], where: str, form: str | None = None) -> int:
    """Every wanted word is documented; with `form`, every documented word of that form is wanted."""
    absent = sorted(wanted - documented)
    stale = sorted(word for word in documented - wanted if form and re.fullmatch(form, word))
    for word in absent:
        print(f"FAIL {where} lacks {word}")
    for word in stale:
        print(f"FAIL {where} has {word}, which the program does not have")
    print(f"{where}: {len(wanted) - len(absent)} of {len(wanted)} documented")
    return 1 if absent or stale else 0


def compare(wanted: set[str], page: pathlib.Path, section_name: str, form: str | None = None) -> int:
    return drift(wanted, bold_words(section(page, section_name)), f"{page.name}, {section_name}", form)


def help_options(zorbex: str) -> set[str]:
    shown = subprocess.run([zorbex, "--help"], capture_output=True, text=True, check=True).stdout
    options = set(re.findall(rf"(?:^|[\s\[|(])({OPTION})", shown))
    if not options:
        sys.exit(f"`{zorbex} --help` shows no option:\n{shown}")
    return options


def named_exit_statuses(source: pathlib.Path) -> set[str]:
    """kExit... constants: the statuses the programs end with beyond the plain 0 (done), 1 (failed)
    and 2 (invalid option) that command_line.h names."""
    declared = re.compile(r"constexpr\s+int\s+kExit\w*\s*=\s*(\d+)\s*;")
    statuses = {"0", "1", "2"}
    for folder in ("common", "platform", "service"):
        for file in (source / folder).rglob("*.[ch]*"):
            statuses.update(declared.findall(file.read_text(encoding="utf-8")))
    return statuses


def element_names(header: pathlib.Path) -> set[str]:
    """Every name and path step of config_names.h; a step with a dot is a file, not an element."""
    literals = re.findall(r'std::string_view[^;]*?=\s*\{?([^;]*);', header.read_text(encoding="utf-8"))
    names = {step for literal in literals for text in re.findall(r'"([^"]*)"', literal)
             for step in text.split("/") if step and "." not in step}
    if not names:
        sys.exit(f"no element name found in {header}")
    return names


def renders(page: pathlib.Path) -> int:
    environment = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80")
    result = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", str(page)], env=environment,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    if result.returncode != 0 or result.stderr:
        print(f"FAIL man {page.name} (status {result.returncode}):\n{result.stderr}")
        return 1
    print(f"man {page.name} renders without warnings")
    return 0


# Bash as it calls a completion: the words of the line, the last one being completed.
COMPLETE = 'source "$0"; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _zorbex; printf "%s\\n" "${COMPREPLY[@]}"'
AS_NOBODY = ("setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups")


def complete(completion: str, words: list[str], user: tuple[str, ...] = ()) -> list[str]:
    environment = dict(os.environ, LC_ALL="C.UTF-8")
    result = subprocess.run([*user, "bash", "-c", COMPLETE, completion, *words], env=environment,
                            capture_output=True, text=True, timeout=60)
    if result.returncode != 0 or result.stderr:
        sys.exit(f"completing {words} failed ({result.returncode}): {result.stderr}")
    return [line for line in result.stdout.split("\n") if line]


def completion_options(zorbex: str, completion: str) -> int:
    """What the completion offers first, after each of those (--json comes after --list), and
    after a task's name (--wait comes after --run NAME)."""
    offered = set(complete(completion, [zorbex, ""]))
    for option in sorted(offered):
        offered.update(complete(completion, [zorbex, option, ""]))
    offered.update(complete(completion, [zorbex, "--run", "Backup", ""]))
    return drift(help_options(zorbex), offered, "the completion", OPTION)


def config_xml(names: list[str]) -> str:
    def task(name: str) -> str:
        escaped = name.replace("&", "&amp;").replace("<", "&lt;")
        return (f"<task><name>{escaped}</name><exe>/bin/true</exe><param/><visible>0</visible><type>0</type>"
                "<flag>1</flag><interval><sec>0</sec><min>0</min><hour>1</hour></interval>"
                "<start><sec>-1</sec><min>-1</min><hour>-1</hour></start>"
                "<stop><sec>-1</sec><min>-1</min><hour>-1</hour></stop><day>1,1,1,1,1,1,1</day></task>\n")
    return ("<settings><front_settings><mail_subject/><mail_text/></front_settings><smtp><servers><sender/>"
            "</servers><recievers/></smtp><task_list>\n" + "".join(map(task, names)) + "</task_list></settings>\n")


SERVICE_TASKS = ["Backup Nacht", "Backup Mittag", "Sichern & Prüfen", "Neustart 03:00"]
FILE_ONLY_TASK = "Nur in der Datei"  # added to config.xml after the service read it
ALL_ESCAPED = ["Backup\\ Nacht", "Backup\\ Mittag", "Sichern\\ \\&\\ Prüfen", "Neustart\\ 03:00"]

# (what, typed by another user than the service's, the words after --run as bash splits
# them, the replies expected)
WHILE_THE_SERVICE_RUNS = [
    ("the running service's names, escaped", False, [""], ALL_ESCAPED),
    ("an escaped blank narrows them", False, ["Backup\\ N"], ["Backup\\ Nacht"]),
    ("special characters are escaped", False, ["Si"], ["Sichern\\ \\&\\ Prüfen"]),
    ("after an opening quote they go in as they are", False, ["'Backup "], ["Backup Nacht", "Backup Mittag"]),
    ("after a typed colon, what follows it", False, ["Neustart\\ 03", ":", ""], ["00"]),
    ("a user the service does not serve gets config.xml's", True, [""], ALL_ESCAPED + ["Nur\\ in\\ der\\ Datei"]),
]
WITHOUT_A_SERVICE = [
    ("zorbex lists config.xml", False, ["B"], ["Backup\\ Nacht", "Backup\\ Mittag"]),
    ("config.xml's own names", False, ["Nu"], ["Nur\\ in\\ der\\ Datei"]),
]


def wait_for(condition, seconds: float) -> bool:
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return False


def completes_task_names(completion: str, program: str, cases) -> int:
    failed = 0
    for what, other_user, typed, expected in cases:
        if other_user and os.geteuid() != 0:
            print(f"SKIP {what}: only root can act as another user")
            continue
        replies = complete(completion, [program, "--run", *typed], AS_NOBODY if other_user else ())
        if replies == expected:
            print(f"ok   {what}: {typed!r} -> {replies}")
        else:
            print(f"FAIL {what}: {typed!r} -> {replies}, expected {expected}")
            failed += 1
    return failed


def task_names(zorbex: str, completion: str) -> int:
    """A copy of the program folder with its config.xml, the service started from it."""
    failed = 0
    with tempfile.TemporaryDirectory() as temporary:
        folder = pathlib.Path(temporary)
        folder.chmod(0o755)  # another user must reach the program and config.xml
        built = pathlib.Path(zorbex).parent
        for file in ("zorbex", "liblonticker.so", "libplandrel_mail.so"):
            shutil.copy2(built / file, folder / file)
        program = str(folder / "zorbex")
        config = folder / "config.xml"
        config.write_text(config_xml(SERVICE_TASKS), encoding="utf-8")
        config.chmod(0o644)

        def answers() -> bool:
            return subprocess.run([program, "--list", "--json"], capture_output=True).returncode == 0

        with open(folder / "stderr.txt", "wb") as log:
            service = subprocess.Popen([program], stdout=log, stderr=log)
        try:
            if not wait_for(lambda: service.poll() is not None or answers(), 30) or service.poll() is not None:
                print((folder / "stderr.txt").read_text(encoding="utf-8", errors="replace"))
                sys.exit("the service did not answer within 30 s")
            config.write_text(config_xml(SERVICE_TASKS + [FILE_ONLY_TASK]), encoding="utf-8")
            failed += completes_task_names(completion, program, WHILE_THE_SERVICE_RUNS)
            service.terminate()
            service.wait(timeout=20)
            failed += completes_task_names(completion, program, WITHOUT_A_SERVICE)
        finally:
            if service.poll() is None:
                service.terminate()
                service.wait(timeout=20)
    return 1 if failed else 0


def main(argv: list[str]) -> int:
    check, *arguments = argv
    if check == "options":
        return compare(help_options(arguments[0]), pathlib.Path(arguments[1]), "OPTIONS", OPTION)
    if check == "completion-options":
        return completion_options(arguments[0], arguments[1])
    if check == "task-names":
        return task_names(arguments[0], arguments[1])
    if check == "exit-statuses":
        return compare(named_exit_statuses(pathlib.Path(arguments[0])), pathlib.Path(arguments[1]),
                       "EXIT STATUS", NUMBER)
    if check == "elements":
        return compare(element_names(pathlib.Path(arguments[0])), pathlib.Path(arguments[1]), "ELEMENTS")
    if check == "renders":
        return renders(pathlib.Path(arguments[0]))
    sys.exit(f"unknown check {check}")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
