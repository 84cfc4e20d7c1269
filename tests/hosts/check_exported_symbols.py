#!/usr/bin/env python3
"""Fails when a plug-in binary exports more than its format's entry points, or any GNU_UNIQUE
symbol (which the dynamic linker would merge with another loaded copy of the plug-in).

Usage: check_exported_symbols.py NM BINARY ENTRY[,ENTRY...] [BINARY ENTRY[,ENTRY...] ...]
"""

import subprocess
import sys


def exported(nm, binary):
    out = subprocess.run([nm, "-D", "--defined-only", binary], check=True,
                         capture_output=True, text=True).stdout
    symbols = {}
    for line in out.splitlines():
        fields = line.split()
        if len(fields) >= 3:
            symbols[fields[2]] = fields[1]
    return symbols


def main(argv):
    nm, pairs = argv[1], argv[2:]
    if not pairs or len(pairs) % 2:
        print(__doc__)
        return 2
    failed = False
    for binary, entries in zip(pairs[0::2], pairs[1::2]):
        wanted = set(entries.split(","))
        symbols = exported(nm, binary)
        unique = sorted(name for name, kind in symbols.items() if kind == "u")
        extra = sorted(set(symbols) - wanted)
        missing = sorted(wanted - set(symbols))
        print(f"{binary}: {len(symbols)} exported, {len(unique)} GNU_UNIQUE")
        for label, names in (("unexpected", extra), ("GNU_UNIQUE", unique), ("missing", missing)):
            if names:
                failed = True
                shown = ", ".join(names[:20]) + (" ..." if len(names) > 20 else "")
                print(f"  {len(names)} {label}: {shown}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
