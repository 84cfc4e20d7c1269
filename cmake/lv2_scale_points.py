"""Rewrites the scale points of the choice parameters in an LV2 bundle's dsp.ttl as item indices.

JUCE 7.0.5 writes each enumerated parameter's scale points as normalised values (0, 1/3, 2/3, 1)
while its lv2:minimum/lv2:maximum, its default and the values the plug-in exchanges through
patch:Set are item indices (0 .. n-1). LV2 hosts then offer the wrong items (choosing "SP-1200"
selects "Linear"). A block is rewritten only when it has exactly that shape, so running this
twice, or on a fixed JUCE, changes nothing.

Usage: lv2_scale_points.py BUNDLE_FOLDER
"""

import re
import sys
from pathlib import Path


def fix_block(block: str) -> str:
    if "lv2:enumeration" not in block or "lv2:scalePoint" not in block:
        return block

    minimum = re.search(r"lv2:minimum (\S+)", block)
    maximum = re.search(r"lv2:maximum (\S+)", block)
    values = re.findall(r"rdf:value (\S+) ;", block)
    if minimum is None or maximum is None or len(values) < 3:
        return block

    lo, hi, n = float(minimum.group(1)), float(maximum.group(1)), len(values)
    normalised = all(abs(float(v) - i / (n - 1)) < 1e-4 for i, v in enumerate(values))
    if not (lo == 0.0 and hi == n - 1 and normalised):
        return block

    index = iter(range(n))
    return re.sub(r"rdf:value \S+ ;", lambda _: f"rdf:value {next(index)} ;", block)


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2

    ttl = Path(sys.argv[1]) / "dsp.ttl"
    if not ttl.is_file():
        print(f"lv2_scale_points.py: {ttl} does not exist", file=sys.stderr)
        return 1

    text = ttl.read_text(encoding="utf-8")
    fixed = "\n\n".join(fix_block(b) for b in text.split("\n\n"))
    if fixed != text:
        ttl.write_text(fixed, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
