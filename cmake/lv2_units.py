"""Gives the parameters that have a unit their LV2 unit in an LV2 bundle's dsp.ttl.

JUCE writes no units:unit for a parameter, so a generic LV2 host shows a bare number for a
level, a rate or a share. The unit of each parameter that has one is listed here by parameter
ID; a block that already names a unit is left alone, so running this twice changes nothing.

Usage: lv2_units.py BUNDLE_FOLDER
"""

import sys
from pathlib import Path

UNITS = {
    "ov_vorn_holdrate_s": "units:hz",
    "ov_vorn_holdsegment_s": "units:pc",
    "ov_vorn_input_s": "units:db",
    "ov_vorn_mix_s": "units:pc",
    "ov_vorn_output_s": "units:db",
}

PARAMETER_LINE = "\ta lv2:Parameter ;\n"


def add_unit(block: str) -> str:
    name = block.split("\n", 1)[0].strip()
    unit = UNITS.get(name.removeprefix("plug:"))
    if unit is None or PARAMETER_LINE not in block or "units:unit" in block:
        return block
    return block.replace(PARAMETER_LINE, f"{PARAMETER_LINE}\tunits:unit {unit} ;\n", 1)


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2

    ttl = Path(sys.argv[1]) / "dsp.ttl"
    if not ttl.is_file():
        print(f"lv2_units.py: {ttl} does not exist", file=sys.stderr)
        return 1

    text = ttl.read_text(encoding="utf-8")
    if "@prefix units:" not in text:
        print(f"lv2_units.py: {ttl} declares no units: prefix", file=sys.stderr)
        return 1

    blocks = text.split("\n\n")
    fixed = "\n\n".join(add_unit(b) for b in blocks)
    missing = [i for i in UNITS if not any(b.startswith(f"plug:{i}\n") for b in blocks)]
    if missing:
        print(f"lv2_units.py: {ttl} lacks the parameters {', '.join(missing)}", file=sys.stderr)
        return 1

    if fixed != text:
        tmp = ttl.with_name(ttl.name + ".tmp")
        tmp.write_text(fixed, encoding="utf-8")
        tmp.replace(ttl)
    return 0


if __name__ == "__main__":
    sys.exit(main())
