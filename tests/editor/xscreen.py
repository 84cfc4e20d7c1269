#!/usr/bin/env python3
"""Reads pixels from the X server named by DISPLAY, for the host tests.

    xscreen.py count X Y W H COLOUR TOLERANCE
        how many pixels of the rectangle lie within TOLERANCE (per channel) of COLOUR (RRGGBB)
    xscreen.py other X Y W H COLOUR TOLERANCE
        how many pixels of the rectangle lie farther than that from COLOUR
    xscreen.py saturated X Y W H
        how many pixels of the rectangle are strongly coloured (max - min channel above 100)
    xscreen.py hash X Y W H
        a digest of the rectangle's pixels, to tell when what it shows has changed

Prints the measure. With --above N, --below N or --other-than TEXT it also tells whether the
measure meets that (exit 0) or not (exit 1); with --within SECONDS as well, it looks again every
tenth of a second, in this one process, until the measure meets it or the time is up, and prints
the last. On a loaded machine a start of the interpreter costs seconds: a check that waits for
the screen waits here, not in a loop of new processes.

libX11 through ctypes and numpy (Debian's python3-numpy): no image tools needed.
"""
import argparse
import ctypes
import ctypes.util
import hashlib
import os
import sys
import time

import numpy


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class Screen:
    """One connection to the server, for as many looks as a check takes."""

    def __init__(self):
        xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
        xlib.XOpenDisplay.restype = ctypes.c_void_p
        xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        xlib.XGetImage.restype = ctypes.POINTER(XImage)
        xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                   ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        xlib.XDestroyImage.argtypes = [ctypes.POINTER(XImage)]
        xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xlib = xlib
        self.display = xlib.XOpenDisplay(os.environ["DISPLAY"].encode())
        if not self.display:
            sys.exit("cannot open the display")
        self.root = xlib.XDefaultRootWindow(self.display)

    def grab(self, x, y, w, h):
        """The rectangle's pixels: an h x w x 3 array of (r, g, b)."""
        z_pixmap, all_planes = 2, 0xFFFFFFFF
        image = self.xlib.XGetImage(self.display, self.root, x, y, w, h, all_planes, z_pixmap)
        if not image or image.contents.bits_per_pixel != 32:
            sys.exit("cannot read the screen (a 24-bit screen is expected)")
        img = image.contents
        size = img.bytes_per_line * h
        data = numpy.frombuffer(ctypes.string_at(ctypes.addressof(img.data.contents), size), dtype=numpy.uint8)
        self.xlib.XDestroyImage(image)
        # Each pixel is four bytes, blue first.
        bgrx = data.reshape(h, img.bytes_per_line)[:, :w * 4].reshape(h, w, 4)
        return bgrx[:, :, 2::-1].astype(numpy.int16)

    def close(self):
        self.xlib.XCloseDisplay(self.display)


def measure(screen, args):
    pixels = screen.grab(args.x, args.y, args.w, args.h)
    if args.command in ("count", "other"):
        target = int(args.colour, 16)
        want = numpy.array([(target >> 16) & 255, (target >> 8) & 255, target & 255], dtype=numpy.int16)
        near = int(numpy.all(numpy.abs(pixels - want) <= args.tolerance, axis=2).sum())
        return near if args.command == "count" else args.w * args.h - near
    if args.command == "hash":
        return hashlib.sha1(pixels.astype(numpy.uint8).tobytes()).hexdigest()
    return int((pixels.max(axis=2) - pixels.min(axis=2) > 100).sum())


def main(argv):
    parser = argparse.ArgumentParser(description="Reads pixels from the X server named by DISPLAY.")
    parser.add_argument("command", choices=["count", "other", "saturated", "hash"])
    for name in ("x", "y", "w", "h"):
        parser.add_argument(name, type=int)
    parser.add_argument("colour", nargs="?", default="000000")
    parser.add_argument("tolerance", nargs="?", type=int, default=0)
    parser.add_argument("--above", type=int)
    parser.add_argument("--below", type=int)
    parser.add_argument("--other-than")
    parser.add_argument("--within", type=float, default=0.0)
    args = parser.parse_args(argv[1:])

    def met(value):
        return ((args.above is None or value > args.above)
                and (args.below is None or value < args.below)
                and (args.other_than is None or str(value) != args.other_than))

    screen = Screen()
    end = time.monotonic() + args.within
    value = measure(screen, args)
    while not met(value) and time.monotonic() < end:
        time.sleep(0.1)
        value = measure(screen, args)
    screen.close()
    print(value)
    return 0 if met(value) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
