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

Only libX11 through ctypes: no image tools needed.
"""
import ctypes
import hashlib
import ctypes.util
import os
import sys


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def grab(x, y, w, h):
    """The rectangle's pixels as rows of (r, g, b)."""
    xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11") or "libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XGetImage.restype = ctypes.POINTER(XImage)
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                               ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]

    display = xlib.XOpenDisplay(os.environ["DISPLAY"].encode())
    if not display:
        sys.exit("cannot open the display")
    z_pixmap, all_planes = 2, 0xFFFFFFFF
    image = xlib.XGetImage(display, xlib.XDefaultRootWindow(display), x, y, w, h, all_planes, z_pixmap)
    if not image or image.contents.bits_per_pixel != 32:
        sys.exit("cannot read the screen (a 24-bit screen is expected)")
    img = image.contents
    rows = []
    for row in range(h):
        line = ctypes.string_at(ctypes.addressof(img.data.contents) + row * img.bytes_per_line, w * 4)
        rows.append([(line[i + 2], line[i + 1], line[i]) for i in range(0, w * 4, 4)])
    xlib.XCloseDisplay(display)
    return rows


def main(argv):
    command = argv[1]
    x, y, w, h = (int(v) for v in argv[2:6])
    pixels = [p for row in grab(x, y, w, h) for p in row]
    if command in ("count", "other"):
        target = int(argv[6], 16)
        tolerance = int(argv[7])
        want = ((target >> 16) & 255, (target >> 8) & 255, target & 255)
        near = sum(1 for p in pixels if all(abs(a - b) <= tolerance for a, b in zip(p, want)))
        print(near if command == "count" else len(pixels) - near)
    elif command == "hash":
        print(hashlib.sha1(bytes(c for p in pixels for c in p)).hexdigest())
    elif command == "saturated":
        print(sum(1 for p in pixels if max(p) - min(p) > 100))
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main(sys.argv)
