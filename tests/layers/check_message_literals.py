#!/usr/bin/env python3
"""Fails when a German text stands in a string literal of the code instead of a string table.

Every text a person reads (log.xml, the journal, stderr, dialogs) comes from the tables
(common/shared_strings.txt, resources/service_strings.txt, resources/config_strings.txt). A
literal counts as German when it holds an umlaut or ß, or one of the words below that English
text, paths, XML names and options never use. Comments are not looked at. Left out: tests/ and
bench/ (they state what the tables say), and timer/, whose About text belongs to the timer
library's own documented interface. Literals with a U, u or L prefix are character sets, not
texts (the characters an address may not hold), and are not looked at either.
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


def findings(root: pathlib.Path):
    for folder in SCANNED_FOLDERS:
        for source in sorted((root / folder).rglob("*")):
            if source.suffix not in SUFFIXES or not source.is_file():
                continue
            text = source.read_text(encoding="utf-8")
            for line, prefix, body in literals(text):
                if prefix in ("", "u8") and is_german(body):
                    yield f"{source.relative_to(root)}:{line}: German text outside the string tables: \"{body}\""


def main() -> int:
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
    found = list(findings(root))
    for finding in found:
        print(finding)
    print(f"message literals: {len(found)} German text(s) in code")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
