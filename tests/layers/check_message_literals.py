#!/usr/bin/env python3
"""Fails when a German text stands in a string literal of the code instead of a string table.

Every text a person reads (log.xml, the journal, stderr, dialogs) comes from the tables
(common/shared_strings.txt, resources/service_strings.txt, resources/config_strings.txt). A
literal counts as German when it holds an umlaut or ß, or one of the words below that English
text, paths, XML names and options never use. Comments are not looked at. Left out: tests/ and
bench/ (they state what the tables say), and timer/, whose About text belongs to the timer
library's own documented interface. Literals with a U, u or L prefix are character sets, not
texts (the characters an address may not hold), and are not looked at either.

The files in ENGLISH_FREE once built their texts in English; there a literal that reads like
an English sentence (two of the words below, separated by blanks) counts too, so that none
comes back.
"""
import pathlib
import re
import sys

SCANNED_FOLDERS = ("common", "platform", "service", "config_app", "resources")
SUFFIXES = {".h", ".cpp"}
GERMAN_WORDS = {
    "der", "die", "das", "dem", "den", "des", "ein", "eine", "einen", "nicht", "ist", "sind", "wurde",
    "wurden", "werden", "wird", "kann", "konnte", "kein", "keine", "keinen", "für", "oder", "und", "mit",
    "von", "im", "auf", "bitte", "fehlt", "ungültig", "fehlgeschlagen", "datei", "fehler", "zeile",
    "spalte", "kennwort", "dienst", "eintrag", "wert", "sie", "noch", "weder",
}
ENGLISH_FREE = {
    "common/event_log_lock.cpp",
    "common/event_log_writer.cpp",
    "common/pass_phrase.cpp",
    "platform/mail/module_mailer.cpp",
    "platform/power/logind_power_control.cpp",
    "platform/ssh/ssh_remote_command.cpp",
    "platform/systemd/service_request_result.cpp",
    "platform/systemd/systemd_service_manager.cpp",
    "service/dispatch/unavailable_task_actions.cpp",
    "service/power/remote_shutdown.cpp",
    "service/power/verification_check.cpp",
    "service/results/service_log.cpp",
}
ENGLISH_WORDS = {
    "not", "no", "could", "cannot", "was", "were", "is", "has", "have", "be", "been", "the", "of", "on", "to",
    "for", "than", "its", "may", "gave", "made", "found", "started", "killed", "exited", "refused", "failed",
    "available", "written", "waiting", "empty", "longer", "active", "answer", "session", "status", "module",
    "file", "regular", "such", "error", "local", "shutdown", "mail", "task", "verification",
}
WORD = re.compile(r"[A-Za-zÄÖÜäöüß]+")
UMLAUT = re.compile(r"[ÄÖÜäöüß]")


def literals(text: str):
    """(line number, prefix, body) of every string literal outside comments."""
    i, line, n = 0, 1, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            i = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
        elif c == "'":
            # A character literal; its quote must not open a string.
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        elif c == '"':
            prefix_match = re.search(r"(u8|u|U|L)?(R)?$", text[max(0, i - 3):i])
            prefix = prefix_match.group(0) if prefix_match else ""
            if prefix.endswith("R"):
                delimiter_end = text.find("(", i)
                closing = ")" + text[i + 1:delimiter_end] + '"'
                end = text.find(closing, delimiter_end)
                end = n if end < 0 else end
                body, stop = text[delimiter_end + 1:end], end + len(closing)
            else:
                j = i + 1
                while j < n and text[j] not in '"\n':
                    j += 2 if text[j] == "\\" else 1
                body, stop = text[i + 1:j], j + 1
            yield line, prefix.rstrip("R"), body
            line += text.count("\n", i, stop)
            i = stop
        else:
            if c == "\n":
                line += 1
            i += 1


def is_german(body: str) -> bool:
    if UMLAUT.search(body):
        return True
    return any(word.lower() in GERMAN_WORDS for word in WORD.findall(body))


def is_english_sentence(body: str) -> bool:
    if " " not in body.strip():
        return False
    return sum(word.lower() in ENGLISH_WORDS for word in WORD.findall(body)) >= 2


def findings(root: pathlib.Path):
    for folder in SCANNED_FOLDERS:
        for source in sorted((root / folder).rglob("*")):
            if source.suffix not in SUFFIXES or not source.is_file():
                continue
            text = source.read_text(encoding="utf-8")
            name = source.relative_to(root).as_posix()
            for line, prefix, body in literals(text):
                if prefix not in ("", "u8"):
                    continue
                if is_german(body):
                    yield f"{name}:{line}: German text outside the string tables: \"{body}\""
                elif name in ENGLISH_FREE and is_english_sentence(body):
                    yield f"{name}:{line}: English text instead of a string table's: \"{body}\""


def main() -> int:
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
    found = list(findings(root))
    for finding in found:
        print(finding)
    print(f"message literals: {len(found)} text(s) in code")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
