"""Releases every key held down on the display in DISPLAY.

A typing tool ended between a key's press and its release (a test or bench
killing `xdotool type`) leaves that key down on the server, and the server
repeats it into whatever window has the focus from then on, the next app
started on the display too. Prints the keycodes it released, one line.
"""
import ctypes
import sys

x = ctypes.CDLL('libX11.so.6')
xtst = ctypes.CDLL('libXtst.so.6')
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XQueryKeymap.argtypes = [ctypes.c_void_p, ctypes.c_char * 32]
x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x.XCloseDisplay.argtypes = [ctypes.c_void_p]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

display = x.XOpenDisplay(None)
if not display:
    sys.exit('cannot open the display')
keys = (ctypes.c_char * 32)()
x.XQueryKeymap(display, keys)
held = [byte * 8 + bit for byte in range(32) for bit in range(8) if keys.raw[byte] >> bit & 1]
for code in held:
    xtst.XTestFakeKeyEvent(display, code, 0, 0)
x.XSync(display, 0)
x.XCloseDisplay(display)
print(' '.join(map(str, held)))
