#!/usr/bin/env python3
"""Fails when the build uses a Debian package that scripts/packages.txt does not bring in.

Every include directory, library, CMake package configuration, program and pkg-config module
that a configure step found (read from its CMakeCache.txt) is mapped to the Debian package that
owns it (dpkg -S); each must be one of the listed packages or something they depend on. A
fresh machine that installs only the list then has everything the build needs.

Usage: check_packages.py PACKAGES_TXT SOURCE_DIR CMAKECACHE [CMAKECACHE ...]
"""

import os
import re
import subprocess
import sys

# Cache entries that name something the build uses from the system.
USED_KEY = re.compile(
    r"(_DIR|_INCLUDE_DIRS?|_INCLUDEDIR|_LIBRARY|_LIBRARIES|_LINK_LIBRARIES|_EXECUTABLE|_PROGRAM"
    r"|^CMAKE_(C|CXX)_COMPILER|^CMAKE_MAKE_PROGRAM)$|^pkgcfg_lib_")
# Entries with paths that say nothing about what is used.
IGNORED_KEY = re.compile(r"(_STATIC_|_LIBRARY_DIRS$|^CMAKE_(HOME|CACHEFILE|INSTALL|FIND_PACKAGE_REDIRECTS)_|_BINARY_DIR$|_SOURCE_DIR$|^CMAKE_.*_DIR$)")
PKG_KEYWORDS = {"REQUIRED", "QUIET", "IMPORTED_TARGET", "GLOBAL", "NO_CMAKE_PATH", "NO_CMAKE_ENVIRONMENT_PATH"}
# System folders whose contents come from packages; anything else (a home folder, /opt,
# /usr/local) is not ours to judge.
SYSTEM_PREFIXES = ("/usr/", "/lib/", "/lib64/", "/bin/", "/sbin/", "/etc/")


def read_cache(path):
    entries = {}
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith(("#", "//")):
                continue
            m = re.match(r"^([^:=]+):([A-Z]+)=(.*)$", line)
            if m:
                entries[m.group(1)] = m.group(3)
    return entries


def used_paths(cache, source_dir, build_dir):
    paths = set()
    for key, value in cache.items():
        if not USED_KEY.search(key) or IGNORED_KEY.search(key):
            continue
        for item in value.split(";"):
            item = item.strip()
            if not item.startswith("/") or not os.path.exists(item):
                continue
            real = os.path.realpath(item)
            if real.startswith((os.path.realpath(source_dir) + "/", os.path.realpath(build_dir) + "/")):
                continue
            paths.add(item)
    return paths


def pkg_config_modules(cache):
    modules = set()
    for key, value in cache.items():
        m = re.match(r"^__pkg_config_arguments_(.+)$", key)
        if not m or cache.get(m.group(1) + "_FOUND") != "1":
            continue
        for item in value.split(";"):
            if item and item not in PKG_KEYWORDS:
                modules.add(re.split(r"[<>=]", item)[0].strip())
    return modules


def pc_file(module):
    out = subprocess.run(["pkg-config", "--variable=pcfiledir", module], capture_output=True, text=True)
    folder = out.stdout.strip()
    path = os.path.join(folder, module + ".pc")
    return path if folder and os.path.exists(path) else None


def spellings(path):
    """path, where its links lead, and its spellings on either side of the /usr merge."""
    candidates = [path, os.path.realpath(path)]
    for p in list(candidates):
        for a, b in (("/usr/lib/", "/lib/"), ("/usr/bin/", "/bin/"), ("/usr/sbin/", "/sbin/")):
            if p.startswith(a):
                candidates.append(b + p[len(a):])
            elif p.startswith(b):
                candidates.append(a + p[len(b):])
    return list(dict.fromkeys(candidates))


def owners_of(paths):
    """Path -> the packages that own it under any of its spellings (one dpkg call for all)."""
    asked = {s: p for p in paths for s in spellings(p)}
    out = subprocess.run(["dpkg-query", "-S"] + sorted(asked), capture_output=True, text=True)
    found = {p: set() for p in paths}
    for line in out.stdout.splitlines():
        if ": " not in line or line.startswith("diversion by"):
            continue
        names, owned = line.split(": ", 1)
        owned = owned.strip()
        if owned in asked:
            found[asked[owned]].update(n.strip().split(":")[0] for n in names.split(","))
    return found


def installed_packages():
    out = subprocess.run(
        ["dpkg-query", "-W", "-f", "${Package}\t${db:Status-Abbrev}\t${Depends}\t${Pre-Depends}\t${Provides}\n"],
        capture_output=True, text=True, check=True)
    depends, providers = {}, {}
    for line in out.stdout.splitlines():
        name, status, dep, predep, provides = (line.split("\t") + [""] * 5)[:5]
        if not status.startswith("ii"):
            continue
        depends[name] = ", ".join(d for d in (dep, predep) if d)
        for p in provides.split(","):
            p = re.sub(r"\(.*?\)", "", p).strip()
            if p:
                providers.setdefault(p, set()).add(name)
    return depends, providers


def closure(listed, depends, providers):
    seen, todo = set(), list(listed)
    while todo:
        name = todo.pop()
        if name in seen:
            continue
        seen.add(name)
        for group in depends.get(name, "").split(","):
            for alternative in group.split("|"):
                dep = re.sub(r"\(.*?\)|\[.*?\]|<.*?>", "", alternative).strip().split(":")[0]
                if not dep:
                    continue
                for candidate in {dep} | providers.get(dep, set()):
                    if candidate in depends:
                        todo.append(candidate)
    return seen


def main():
    packages_txt, source_dir, caches = sys.argv[1], sys.argv[2], sys.argv[3:]
    with open(packages_txt) as f:
        listed = {l.strip() for l in f if l.strip() and not l.lstrip().startswith("#")}

    depends, providers = installed_packages()
    missing_from_machine = sorted(p for p in listed if p not in depends)
    if missing_from_machine:
        print("Listed but not installed (run scripts/install-deps.sh): " + ", ".join(missing_from_machine))
        return 1

    brought_in = closure(listed, depends, providers)
    problems, checked = [], 0

    for cache_path in caches:
        if not os.path.exists(cache_path):
            print("no configure step at " + cache_path + " (skipped)")
            continue
        cache = read_cache(cache_path)
        build_dir = os.path.dirname(os.path.abspath(cache_path))
        things = {p: "path" for p in used_paths(cache, source_dir, build_dir)}
        for module in pkg_config_modules(cache):
            pc = pc_file(module)
            if pc is None:
                problems.append(f"{cache_path}: pkg-config module {module} has no .pc file")
            else:
                things[pc] = "pkg-config module " + module

        owners = owners_of(list(things))
        for path, what in sorted(things.items()):
            by = owners[path]
            if not by:
                if path.startswith(SYSTEM_PREFIXES) and not path.startswith("/usr/local/"):
                    problems.append(f"{path} ({what}) belongs to no Debian package")
                continue
            checked += 1
            if not by & brought_in:
                problems.append(f"{path} ({what}) comes from {', '.join(sorted(by))}, "
                                "which scripts/packages.txt does not bring in")

    for p in problems:
        print(p)
    print(f"{checked} things the build uses map to packages; {len(problems)} not brought in by the list")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
