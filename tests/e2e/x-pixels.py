"""Reads pixels of a window on the display in DISPLAY, one request a line.

A request is "WINDOW X Y W H": a region of the window, where a negative X or
Y counts from the right or bottom edge (X -1 with W 1 is the last column).
The answer is one JSON line: {"rgb": [r, g, b]} of the region's top-left
pixel and {"darkest": d}, the lowest luma in the region (0 to 1), or
{"error": "..."} when the window cannot be read (gone, unmapped, too small).

One process for many reads: an image tool started for each poll costs a
good part of a second of processor time on a loaded machine, taken from the
web view whose drawing is being waited for.
"""
import ctypes
import json
import sys

x = ctypes.CDLL('libX11.so.6')
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
    [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
x.XGetImage.restype = ctypes.c_void_p
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                        ctypes.c_ulong, ctypes.c_int]
x.XGetPixel.restype = ctypes.c_ulong
x.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x.XDestroyImage.argtypes = [ctypes.c_void_p]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, up to the colour masks.
    _fields_ = [(name, ctypes.c_int) for name in ('width', 'height', 'xoffset', 'format')] + [('data', ctypes.c_void_p)] + \
        [(name, ctypes.c_int) for name in ('byte_order', 'bitmap_unit', 'bitmap_bit_order', 'bitmap_pad', 'depth',
                                           'bytes_per_line', 'bits_per_pixel')] + \
        [(name, ctypes.c_ulong) for name in ('red_mask', 'green_mask', 'blue_mask')]


errors = []
# Xlib's default handler ends the process on an error such as a window that
# went away; this one records it so that the request answers with an error.
HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: errors.append(1) or 0)
x.XSetErrorHandler(HANDLER)

ALL_PLANES = (1 << 64) - 1
Z_PIXMAP = 2


def channel(value, mask):
    shift = (mask & -mask).bit_length() - 1
    return ((value & mask) >> shift) * 255 // (mask >> shift)


def read(display, window, left, top, width, height):
    errors.clear()
    root = ctypes.c_ulong()
    wx, wy = ctypes.c_int(), ctypes.c_int()
    ww, wh, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
    if not x.XGetGeometry(display, window, ctypes.byref(root), ctypes.byref(wx), ctypes.byref(wy),
                          ctypes.byref(ww), ctypes.byref(wh), ctypes.byref(border), ctypes.byref(depth)):
        return {'error': 'no such window'}
    if left < 0:
        left += ww.value
    if top < 0:
        top += wh.value
    if left < 0 or top < 0 or left + width > ww.value or top + height > wh.value:
        return {'error': f'the region lies outside the window ({ww.value}x{wh.value})'}
    pointer = x.XGetImage(display, window, left, top, width, height, ALL_PLANES, Z_PIXMAP)
    x.XSync(display, 0)
    if not pointer or errors:
        return {'error': 'the window cannot be read'}
    try:
        image = XImage.from_address(pointer)
        masks = (image.red_mask, image.green_mask, image.blue_mask)
        darkest = 1.0
        first = None
        for py in range(height):
            for px in range(width):
                r, g, b = (channel(x.XGetPixel(pointer, px, py), m) for m in masks)
                if first is None:
                    first = [r, g, b]
                darkest = min(darkest, (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255)
        return {'rgb': first, 'darkest': darkest}
    finally:
        x.XDestroyImage(pointer)


def main():
    display = x.XOpenDisplay(None)
    if not display:
        print(json.dumps({'error': 'cannot open the display'}), flush=True)
        return
    for line in sys.stdin:
        try:
            window, left, top, width, height = (int(v, 0) for v in line.split())
            answer = read(display, window, left, top, width, height)
        except ValueError:
            answer = {'error': f'bad request: {line.strip()}'}
        print(json.dumps(answer), flush=True)


main()
