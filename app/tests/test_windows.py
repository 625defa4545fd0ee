#!/usr/bin/python3
"""Test windows with a WM_CLASS each, made active as a window manager would.

    test_windows.py INSTANCE:CLASS...

Makes one window per argument and then reads commands from standard input,
one a line, answering "ok" once the X server has them:
    activate N    _NET_ACTIVE_WINDOW of the root window names window N (from 0)
    none          _NET_ACTIVE_WINDOW names no window
Ends at the end of its input (the windows go with it).
"""
import sys

from Xlib import X, Xatom, display


def main():
    screen_display = display.Display()
    root = screen_display.screen().root
    active = screen_display.intern_atom("_NET_ACTIVE_WINDOW")
    windows = []
    for spec in sys.argv[1:]:
        instance, wm_class = spec.split(":", 1)
        window = root.create_window(0, 0, 50, 50, 0, X.CopyFromParent)
        window.set_wm_class(instance, wm_class)
        window.map()
        windows.append(window)
    screen_display.sync()
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "activate":
            root.change_property(active, Xatom.WINDOW, 32, [windows[int(words[1])].id])
        elif words[0] == "none":
            root.change_property(active, Xatom.WINDOW, 32, [0])
        screen_display.sync()
        print("ok", flush=True)


if __name__ == "__main__":
    main()
