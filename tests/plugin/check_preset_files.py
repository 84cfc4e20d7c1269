#!/usr/bin/env python3
"""Parses preset files written by the store with Python's own XML parser: the container, the
document and every value text, independently of JUCE."""

import json
import os
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

FRESH_IDS = [
    "ov_vorn_bits_s", "ov_vorn_bypass_b", "ov_vorn_division2_s", "ov_vorn_hold_s",
    "ov_vorn_holdrate_s", "ov_vorn_holdsegment_s", "ov_vorn_input_s", "ov_vorn_mix_s",
    "ov_vorn_model_s", "ov_vorn_multiply_s", "ov_vorn_output_s", "ov_vorn_rate_s",
    "ov_vorn_zxchannels_s",
]
WITH_PROCESSOR = ["2", "0", "10", "0", "8.0", "50", "0.00", "0.0", "0", "0", "0.00", "0", "0"]
PLAIN = ["2", "0", "10", "0", "8", "50", "0", "0", "0", "0", "0", "0", "0"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def parse(path):
    data = open(path, "rb").read()
    check(data[:4] == b"VC2!", f"{path}: magic {data[:4]!r}")
    (length,) = struct.unpack("<I", data[4:8])
    check(length == len(data) - 9, f"{path}: length field {length}, file size {len(data)}")
    check(data[-1:] == b"\0", f"{path}: no closing zero byte")
    text = data[8:8 + length]
    check(b"\n" not in text and b"\r" not in text, f"{path}: the document is not on one line")
    check(text.startswith(b'<?xml version="1.0" encoding="UTF-8"?>'), f"{path}: declaration {text[:40]!r}")
    return ET.fromstring(text)


def check_values(path, root, expected_texts, name):
    check(root.tag == "VORN" and root.attrib == {"fmt": "1"}, f"{path}: root {root.tag} {root.attrib}")
    children = list(root)
    params = [c for c in children if c.tag == "PARAM"]
    check([p.get("id") for p in params] == FRESH_IDS, f"{path}: PARAM order {[p.get('id') for p in params]}")
    check([p.get("value") for p in params] == expected_texts, f"{path}: values {[p.get('value') for p in params]}")
    extras = [(c.get("id"), c.get("value")) for c in children[len(params):]]
    check(extras == [("vorn_presetname", name), ("vorn_presetnote", "Warm"), ("vorn_presettags", ""),
                     ("ov_vorn_versioncode", "66050")], f"{path}: extras {extras}")


def main():
    tests_binary = sys.argv[1]
    with tempfile.TemporaryDirectory() as out:
        env = dict(os.environ, VORN_EXPORT_DIR=out)
        run = subprocess.run([tests_binary, "--gtest_filter=PresetFileExport.*"], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        if run.returncode != 0:
            print(run.stdout)
            return 1

        fresh = os.path.join(out, "fresh.VORNPreset")
        check_values(fresh, parse(fresh), WITH_PROCESSOR, "Fresh")
        plain = os.path.join(out, "plain.VORNPreset")
        check_values(plain, parse(plain), PLAIN, "Plain")

        tricky = os.path.join(out, "tricky.VORNPreset")
        root = parse(tricky)
        expected = json.load(open(os.path.join(out, "tricky.json"), encoding="utf-8"))
        extras = {c.get("id"): c.get("value") for c in root if c.tag == "EXTRA"}
        check(extras.get("vorn_presetname") == expected["name"], f"tricky name {extras.get('vorn_presetname')!r}")
        check(extras.get("vorn_presetnote") == expected["note"], f"tricky note {extras.get('vorn_presetnote')!r}")
        check(extras.get("vorn_presettags") == expected["tags"], f"tricky tags {extras.get('vorn_presettags')!r}")
        values = [(c.get("id"), c.get("value")) for c in root if c.tag == "PARAM"]
        check(values == [("ov_vorn_input_s", "-3.50"), ("ov_vorn_mix_s", "12.5")], f"tricky values {values}")

    for f in failures:
        print("FAIL:", f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
