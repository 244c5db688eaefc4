#!/usr/bin/env python3
"""Fails when a lower layer includes a higher one.

common/ and timer/ are the bottom: they include nothing of the other layers. platform/
builds on those two only. service/ and config_app/ sit on top; nothing outside them
(tests and benchmarks aside) includes them, and neither includes the other.
"""
import pathlib
import re
import sys

ALLOWED = {
    "common": {"common"},
    "timer": {"timer"},
    "platform": {"common", "timer", "platform"},
    "service": {"common", "timer", "platform", "service"},
    "config_app": {"common", "timer", "platform", "config_app"},
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/')


def violations(root: pathlib.Path):
    for layer, allowed in ALLOWED.items():
        for source in sorted((root / layer).rglob("*")):
            if source.suffix not in {".h", ".cpp"}:
                continue
            for number, line in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
                match = INCLUDE.match(line)
                if match and match.group(1) in ALLOWED and match.group(1) not in allowed:
                    yield f"{source.relative_to(root)}:{number}: {layer}/ must not include {match.group(1)}/"


def main() -> int:
    root = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2]
    found = list(violations(root))
    for line in found:
        print(line)
    print(f"layer check: {len(found)} include(s) across layers")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
