#!/usr/bin/env python3
"""Refuses a wrong-way include in one layer folder (a build step of cmake/VornLayers.cmake).

Every #include of the folder's sources that names another layer folder must name one below it;
with --juce-modules, every JUCE module it includes must be one of those. The names of a folder's
entries come from the system in one place only, platform/DirectoryReader.cpp, which checks their
bytes before they become text: any other source that reads a folder itself (readdir, d_name,
JUCE's directory iterators, which decode names unchecked) is refused too. On success the stamp
file is touched; otherwise each offending line is printed as file:line and the exit code is 1,
which fails the build."""

import argparse
import os
import posixpath
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
FOLDER_READING = re.compile(r'\b(readdir|readdir64|readdir_r|scandir|scandirat|getdents|getdents64|d_name|'
                            r'DirectoryIterator|RangedDirectoryIterator|findChildFiles|getNumberOfChildFiles)\b')
SOLE_READER = "platform/DirectoryReader.cpp"


def code_lines(text):
    """The lines of a source with its comments blanked out (string literals are left as they are)."""
    out, in_block = [], False
    for line in text.split("\n"):
        code, i = "", 0
        while i < len(line):
            if in_block:
                end = line.find("*/", i)
                if end < 0:
                    i = len(line)
                else:
                    in_block, i = False, end + 2
            elif line.startswith("//", i):
                break
            elif line.startswith("/*", i):
                in_block, i = True, i + 2
            else:
                code += line[i]
                i += 1
        out.append(code)
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--layer", required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--stamp", required=True)
    parser.add_argument("--layers", nargs="*", default=[])
    parser.add_argument("--below", nargs="*", default=[])
    parser.add_argument("--juce-modules", nargs="*")
    args = parser.parse_args()

    layers = set(args.layers) | {args.layer}
    allowed = set(args.below) | {args.layer}
    faults = []

    for root, _, names in os.walk(args.folder):
        for name in sorted(names):
            if not name.endswith((".h", ".hpp", ".cpp", ".c")):
                continue
            path = os.path.join(root, name)
            shown = os.path.join(args.layer, os.path.relpath(path, args.folder))
            with open(path, encoding="utf-8", errors="replace") as f:
                lines = f.read().split("\n")
            for number, (line, code) in enumerate(zip(lines, code_lines("\n".join(lines))), 1):
                reading = FOLDER_READING.search(code)
                if reading and shown != SOLE_READER:
                    faults.append(f"{shown}:{number}: reads a folder's entries ({reading.group(1)}) outside "
                                  f"{SOLE_READER}, the one place that checks their names")
                    continue
                m = INCLUDE.match(line)
                if not m:
                    continue
                included = m.group(2).strip()
                # Judged by the path it names, not by its text: "./plugin/x.h" and
                # "core/../plugin/x.h" both name plugin/.
                named = posixpath.normpath(included.replace("\\", "/"))
                parts = named.split("/")
                if parts[0] == "..":
                    faults.append(f'{shown}:{number}: includes "{included}", outside its own folder; '
                                  f"name a layer folder instead")
                    continue
                if len(parts) < 2:
                    continue
                first = parts[0]
                if first in layers and first not in allowed:
                    below = ", ".join(sorted(f"{b}/" for b in allowed if b != args.layer)) or "no other layer"
                    faults.append(f'{shown}:{number}: includes "{included}": {first}/ is not below '
                                  f"{args.layer}/ (it may include {below})")
                elif (args.juce_modules is not None and first.startswith("juce_")
                      and first not in args.juce_modules):
                    faults.append(f'{shown}:{number}: includes "{included}": {args.layer}/ may use only '
                                  f"the JUCE modules {', '.join(args.juce_modules)}")

    if faults:
        print(f"Wrong-way includes or folder reads in {args.layer}/:", file=sys.stderr)
        for fault in faults:
            print("  " + fault, file=sys.stderr)
        if os.path.exists(args.stamp):
            os.remove(args.stamp)
        return 1

    with open(args.stamp, "w") as f:
        f.write("ok\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
