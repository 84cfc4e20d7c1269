#!/usr/bin/python3
"""MATCH against an independent loudness meter.

Renders generated material through the offline renderer with Input +6 dB and MATCH on, and
compares the integrated loudness (libebur128, ITU-R BS.1770 with gating) of the output with
that of the input over the same 10 s after the first 6 s.

usage: match_loudness.py RENDERER WORKDIR
"""

import ctypes
import os
import subprocess
import sys

import numpy as np
from scipy.io import wavfile

RATE = 48000
SECONDS = 16.0
SETTLE = 6.0
MEASURED = 10.0


# ---------------------------------------------------------------------------------------------
# Material

def pink_noise(seconds, seed):
    """Stereo pink noise (-3 dB per octave from 20 Hz up), -26 dBFS RMS."""
    rng = np.random.default_rng(seed)
    n = int(seconds * RATE)
    out = np.empty((n, 2))
    freqs = np.fft.rfftfreq(n, 1.0 / RATE)
    shape = np.where(freqs < 20.0, 0.0, 1.0 / np.sqrt(np.maximum(freqs, 20.0)))
    for c in range(2):
        spectrum = np.fft.rfft(rng.standard_normal(n)) * shape
        x = np.fft.irfft(spectrum, n)
        out[:, c] = x * (0.05 / np.sqrt(np.mean(x * x)))
    return out


def music(seconds, seed):
    """Drums, bass and a pad at 120 BPM, in sections whose level moves by up to 6 dB."""
    rng = np.random.default_rng(seed)
    n = int(seconds * RATE)
    t = np.arange(n) / RATE
    beat = 0.5
    out = np.zeros((n, 2))

    def add(start, sound, pan=0.0):
        end = min(n, start + len(sound))
        if end > start:
            out[start:end, 0] += sound[: end - start] * (1.0 - pan)
            out[start:end, 1] += sound[: end - start] * (1.0 + pan)

    kick_t = np.arange(int(0.4 * RATE)) / RATE
    kick = 0.7 * np.sin(2 * np.pi * (45 * kick_t + 60 * 0.03 * (1 - np.exp(-kick_t / 0.03)))) * np.exp(-kick_t / 0.12)
    snare_t = np.arange(int(0.25 * RATE)) / RATE
    hat_t = np.arange(int(0.06 * RATE)) / RATE
    notes = [55.0, 65.41, 82.41, 73.42]

    for i in range(int(seconds / beat)):
        start = int(i * beat * RATE)
        add(start, kick)
        if i % 2 == 1:
            noise = rng.standard_normal(len(snare_t))
            snare = 0.35 * np.diff(noise, prepend=0.0) * np.exp(-snare_t / 0.07)
            add(start, snare + 0.2 * np.sin(2 * np.pi * 190 * snare_t) * np.exp(-snare_t / 0.05), 0.1)
        for half in range(2):
            noise = rng.standard_normal(len(hat_t))
            hat = 0.08 * np.diff(np.diff(noise, prepend=0.0), prepend=0.0) * np.exp(-hat_t / 0.015)
            add(start + int(half * beat * RATE / 2), hat, -0.4)
        f = notes[(i // 2) % len(notes)]
        bass_t = np.arange(int(beat * RATE)) / RATE
        phase = (f * bass_t) % 1.0
        add(start, 0.18 * (2 * phase - 1) * np.exp(-bass_t / 0.35))

    pad = sum(np.sin(2 * np.pi * f * t + k) for k, f in enumerate((220.0, 277.18, 329.63, 440.0)))
    out[:, 0] += 0.04 * pad
    out[:, 1] += 0.04 * np.roll(pad, 240)

    # Sections of two bars at levels up to 6 dB apart: verse, chorus, break. (Sections further
    # apart would sit near the meter's relative gate, where a few blocks more or less inside it
    # move the integrated loudness by most of a LU whatever the plug-in does.)
    section = (t // 4.0).astype(int) % 4
    level = np.array([0.5, 1.0, 0.6, 0.8])[section]
    out *= level[:, None]
    return out * (0.45 / np.max(np.abs(out)))


# ---------------------------------------------------------------------------------------------
# Meter

class Meter:
    MODE_I = (1 << 2) | (1 << 0)

    def __init__(self):
        self.lib = ctypes.CDLL("libebur128.so.1")
        self.lib.ebur128_init.restype = ctypes.c_void_p
        self.lib.ebur128_init.argtypes = [ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.lib.ebur128_add_frames_double.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double), ctypes.c_size_t]
        self.lib.ebur128_loudness_global.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double)]
        self.lib.ebur128_destroy.argtypes = [ctypes.POINTER(ctypes.c_void_p)]

    def integrated(self, frames):
        frames = np.ascontiguousarray(frames, dtype=np.float64)
        state = ctypes.c_void_p(self.lib.ebur128_init(frames.shape[1], RATE, self.MODE_I))
        if not state:
            raise RuntimeError("ebur128_init failed")
        try:
            ptr = frames.ctypes.data_as(ctypes.POINTER(ctypes.c_double))
            if self.lib.ebur128_add_frames_double(state, ptr, frames.shape[0]) != 0:
                raise RuntimeError("ebur128_add_frames_double failed")
            value = ctypes.c_double()
            if self.lib.ebur128_loudness_global(state, ctypes.byref(value)) != 0:
                raise RuntimeError("ebur128_loudness_global failed")
            return value.value
        finally:
            self.lib.ebur128_destroy(ctypes.byref(state))


def read_wav(path):
    rate, data = wavfile.read(path)
    if rate != RATE:
        raise RuntimeError(f"{path}: rate {rate}")
    if data.dtype == np.int16:
        data = data / 32768.0
    elif data.dtype == np.int32:
        data = data / 2147483648.0
    return np.asarray(data, dtype=np.float64).reshape(len(data), -1)


def measured_part(frames):
    return frames[int(SETTLE * RATE): int((SETTLE + MEASURED) * RATE)]


# ---------------------------------------------------------------------------------------------
# Cases: material, settings, tolerance in LU

CASES = [
    ("pink noise, SP-1200", "pink", ["Model=SP-1200"], 0.3),
    ("pink noise, M.93", "pink", ["Model=M.93"], 0.3),
    ("music, SP-1200", "music", ["Model=SP-1200"], 0.7),
    ("music, M.93", "music", ["Model=M.93"], 0.7),
    ("music, SP-1200, HOLD Free", "music", ["Model=SP-1200", "Hold=Free"], 1.5),
    ("pink noise, M.93, HOLD Sync 1/4 at 120 BPM", "pink", ["Model=M.93", "Hold=Sync", "Division=1/4"], 1.5),
    # A 2 s hold period: the matcher waits for one whole period before it corrects.
    ("music, M.93, HOLD Sync 1/1 at 120 BPM", "music", ["Model=M.93", "Hold=Sync", "Division=1/1"], 1.5),
]


def render(renderer, plugin, source, target, params):
    args = [renderer, "--plugin", plugin, "--input", source, "--output", target, "--bits", "32",
            "--tempo", "120", "--playing"]
    for p in ["Input=6", "Match=ON"] + params:
        args += ["--param", p]
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if result.returncode != 0:
        raise RuntimeError("vorn_render failed:\n" + result.stdout)


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2

    renderer, plugin, workdir = sys.argv[1:]
    os.makedirs(workdir, exist_ok=True)
    meter = Meter()
    sources = {"pink": pink_noise(SECONDS, 1), "music": music(SECONDS, 2)}
    failures = 0

    for name, material, params, tolerance in CASES:
        source = os.path.join(workdir, material + ".wav")
        if not os.path.exists(source):
            wavfile.write(source, RATE, sources[material].astype(np.float32))
        target = os.path.join(workdir, "out.wav")
        render(renderer, plugin, source, target, params)

        dry = meter.integrated(measured_part(read_wav(source)))
        wet = meter.integrated(measured_part(read_wav(target)))
        difference = wet - dry
        ok = abs(difference) <= tolerance
        failures += 0 if ok else 1
        print(f"{'ok  ' if ok else 'FAIL'} {name}: input {dry:.2f} LUFS, output {wet:.2f} LUFS, "
              f"difference {difference:+.2f} LU (allowed {tolerance})")

    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
