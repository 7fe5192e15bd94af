#!/usr/bin/env python3
"""Presses keys in a running program's window on an X server through the XTEST extension.

    xtest_keys.py DISPLAY "window title" key [key ...]

Waits (up to a minute) until a top-level window with that title is mapped, gives it the input
focus, then acts out each key (X keysym names: "Print", "Return", "a"): "+name" presses it and
keeps it down, "-name" releases it, a bare name does both; "@X,Y" moves the pointer to X, Y of
the window and clicks the left button (held for a tenth of a second, longer than a tick); "+@X,Y" moves
the pointer there and keeps the left button down, "-@" lets it go (a test that must be sure that a
loaded program has seen the button down waits for that in between); "+#X,Y" and "-#" do the same
with the right button; "~X,Y" only moves
the pointer there (a program that highlights what the pointer is over sees it before a click);
"?PATH|TEXT" waits (up to a minute) until the file PATH holds TEXT past the length it had when
this script started, then goes on at once (a held button let go as soon as the program has
written that it saw it, before a held button counts as held long). Waits until the server has handled
them. A program that reads the keyboard's state once a tick sees a key held across ticks only.
The server's key autorepeat is switched off (meant for a test's own server): Xvfb's autorepeat
arrives as release and press pairs, which would make a held key many presses. Exit status 0, or 1 with a reason on stderr. Only libX11 and libXtst,
through ctypes, so that no extra Python package is needed.
"""
import ctypes
import sys
import time

IS_VIEWABLE = 2
REVERT_TO_PARENT = 2


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", ctypes.c_ulong), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


def load():
    x11 = ctypes.CDLL("libX11.so.6")
    xtst = ctypes.CDLL("libXtst.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                               ctypes.POINTER(ctypes.c_uint)]
    x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XWindowAttributes)]
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XAutoRepeatOff.argtypes = [ctypes.c_void_p]
    x11.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int)]
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
    x11.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                 ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_int]
    return x11, xtst


def find_window(x11, display, title):
    """The first viewable child of the root window named `title`, or 0."""
    root = x11.XDefaultRootWindow(display)
    parent, root_return = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not x11.XQueryTree(display, root, ctypes.byref(root_return), ctypes.byref(parent), ctypes.byref(children),
                          ctypes.byref(count)):
        return 0
    found = 0
    for i in range(count.value):
        window = children[i]
        name = ctypes.c_char_p()
        if x11.XFetchName(display, window, ctypes.byref(name)) and name.value is not None:
            matches = name.value.decode("utf-8", "replace") == title
            x11.XFree(name)
            attributes = XWindowAttributes()
            if matches and x11.XGetWindowAttributes(display, window, ctypes.byref(attributes)) and \
                    attributes.map_state == IS_VIEWABLE:
                found = window
                break
    if children:
        x11.XFree(children)
    return found


def file_length(path):
    try:
        with open(path, "rb") as f:
            return len(f.read())
    except OSError:
        return 0


def wait_for_text(path, start, text, deadline):
    """Whether `text` shows in the file at `path` past byte `start` before `deadline`."""
    while True:
        try:
            with open(path, "rb") as f:
                f.seek(start)
                if text in f.read():
                    return True
        except OSError:
            pass
        if time.monotonic() >= deadline:
            return False
        time.sleep(0.005)


def main(argv):
    if len(argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    x11, xtst = load()
    display = x11.XOpenDisplay(argv[1].encode())
    if not display:
        print("cannot open display " + argv[1], file=sys.stderr)
        return 1
    # Closed on every way out: a script run again in one process must not keep connections.
    try:
        return act(x11, xtst, display, argv)
    finally:
        x11.XCloseDisplay(display)


def act(x11, xtst, display, argv):
    deadline = time.monotonic() + 60
    window = 0
    while not window and time.monotonic() < deadline:
        window = find_window(x11, display, argv[2])
        if not window:
            time.sleep(0.05)
    if not window:
        print("no mapped window named " + argv[2], file=sys.stderr)
        return 1
    x11.XAutoRepeatOff(display)
    # Focus is given only when the window lacks it: a focus change makes the program let go of
    # every key it holds and press again those still down.
    focus, revert = ctypes.c_ulong(), ctypes.c_int()
    x11.XGetInputFocus(display, ctypes.byref(focus), ctypes.byref(revert))
    if focus.value != window:
        x11.XSetInputFocus(display, window, REVERT_TO_PARENT, 0)
    x11.XSync(display, 0)
    start_lengths = {}
    for key in argv[3:]:
        if key.startswith("?"):
            path, text = key[1:].split("|", 1)
            start_lengths.setdefault(path, file_length(path))
    for key in argv[3:]:
        if key.startswith("?"):
            path, text = key[1:].split("|", 1)
            if not wait_for_text(path, start_lengths[path], text.encode(), deadline=time.monotonic() + 60):
                print("no " + repr(text) + " in " + path, file=sys.stderr)
                return 1
            continue
        if key.startswith("~"):
            x, y = (int(v) for v in key[1:].split(","))
            x11.XWarpPointer(display, 0, window, 0, 0, 0, 0, x, y)
            x11.XSync(display, 0)
            continue
        if key.startswith(("@", "+@")):
            x, y = (int(v) for v in key[key.index("@") + 1:].split(","))
            x11.XWarpPointer(display, 0, window, 0, 0, 0, 0, x, y)
            x11.XSync(display, 0)
            time.sleep(0.1)
            xtst.XTestFakeButtonEvent(display, 1, 1, 0)
            x11.XSync(display, 0)
            if key.startswith("@"):
                time.sleep(0.1)
                xtst.XTestFakeButtonEvent(display, 1, 0, 0)
                x11.XSync(display, 0)
            continue
        if key.startswith("+#"):
            x, y = (int(v) for v in key[2:].split(","))
            x11.XWarpPointer(display, 0, window, 0, 0, 0, 0, x, y)
            x11.XSync(display, 0)
            time.sleep(0.1)
            xtst.XTestFakeButtonEvent(display, 3, 1, 0)
            x11.XSync(display, 0)
            continue
        if key == "-@" or key == "-#":
            xtst.XTestFakeButtonEvent(display, 1 if key == "-@" else 3, 0, 0)
            x11.XSync(display, 0)
            continue
        name = key[1:] if key[:1] in "+-" and len(key) > 1 else key
        keycode = x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))
        if not keycode:
            print("no key for " + name, file=sys.stderr)
            return 1
        if not key.startswith("-"):
            xtst.XTestFakeKeyEvent(display, keycode, 1, 0)
        if not key.startswith("+"):
            xtst.XTestFakeKeyEvent(display, keycode, 0, 0)
    x11.XSync(display, 0)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
