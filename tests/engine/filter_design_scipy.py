"""Compares the model filters with independent designs from scipy.signal.

Runs the probe program given as the first argument, which prints the designed sections as
JSON, and checks each against scipy's ellip or butter of the same order, edge and rate: the
magnitude must agree within 0.01 dB across the passband. Exits non-zero on any mismatch."""

import json
import subprocess
import sys

import numpy as np
from scipy import signal

TOLERANCE_DB = 0.01


def magnitude_db(sos, freqs, rate):
    _, h = signal.sosfreqz(np.asarray(sos, dtype=float), worN=freqs, fs=rate)
    return 20.0 * np.log10(np.abs(h))


def main():
    designs = json.loads(subprocess.run([sys.argv[1]], check=True, capture_output=True, text=True).stdout)
    failures = 0

    for d in designs:
        rate, edge = d["rate"], d["edge"]
        if d["kind"] == "ellip":
            reference = signal.ellip(d["order"], d["rp"], d["rs"], edge, fs=rate, output="sos")
        else:
            reference = signal.butter(d["order"], edge, fs=rate, output="sos")

        freqs = np.linspace(0.0, edge, 2001)
        ours = magnitude_db(d["sos"], freqs, rate)
        theirs = magnitude_db(reference, freqs, rate)
        worst = float(np.max(np.abs(ours - theirs)))

        ok = worst <= TOLERANCE_DB and len(d["sos"]) == (d["order"] + 1) // 2
        failures += 0 if ok else 1
        print("%-6s order %d edge %9.2f Hz at %9.1f Hz rp %.2f rs %.1f: passband difference %.5f dB %s"
              % (d["kind"], d["order"], edge, rate, d["rp"], d["rs"], worst, "ok" if ok else "FAIL"))

    print("%d designs compared, %d failed" % (len(designs), failures))
    return 1 if failures or not designs else 0


if __name__ == "__main__":
    sys.exit(main())
