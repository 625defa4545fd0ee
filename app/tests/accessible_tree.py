"""The program's accessible tree as a screen reader sees it over AT-SPI.

    accessible_tree.py APPLICATION_NAME

Walks every object of the application's showing windows and prints one line
per failed check ("FAIL: ...") and "ok: ..." per passed one; exit status 1
when a check failed. Run with Debian's /usr/bin/python3, which has pyatspi.
"""
import sys
import time

import pyatspi

# Controls a user operates: each needs a name a screen reader can say.
NAMED_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_SLIDER, pyatspi.ROLE_LIST,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_SPIN_BUTTON,
}


def find_application(name, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name:
                return app
        time.sleep(0.5)
    return None


def walk(node, depth=0):
    yield node
    if depth > 40:
        return
    for child in node:
        if child is not None:
            yield from walk(child, depth + 1)


def main():
    app = find_application(sys.argv[1], 30)
    if app is None:
        print("FAIL: the application is not on the accessibility bus")
        return 1
    failures = 0
    objects = []
    sliders = []
    for node in walk(app):
        try:
            states = node.getState()
            extents = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
            place = "%d,%d %dx%d" % (extents.x, extents.y, extents.width, extents.height)
            objects.append((node.getRole(), node.name or "", states, node.getRoleName(), place))
            if node.getRole() == pyatspi.ROLE_SLIDER and states.contains(pyatspi.STATE_SHOWING):
                value = node.queryValue()
                sliders.append((node.name, value.currentValue, value.minimumValue, value.maximumValue))
        except Exception:  # an object that went while the tree was walked
            continue
    showing = [entry[:3] for entry in objects if entry[2].contains(pyatspi.STATE_SHOWING)]
    unnamed = [entry for entry in objects
               if entry[2].contains(pyatspi.STATE_SHOWING) and entry[0] in NAMED_ROLES and not entry[1].strip()]
    for _, _, _, role_name, parent in unnamed:
        print("FAIL: the showing %s at %s has no name" % (role_name, parent))
    failures += len(unnamed)
    if not unnamed:
        print("ok: every showing control of the %d objects has a name" % len(objects))

    def named(predicate, what):
        nonlocal failures
        found = [entry for entry in showing if predicate(*entry)]
        if found:
            print("ok: %s (%s)" % (what, found[0][1]))
        else:
            failures += 1
            print("FAIL: no %s" % what)
        return found

    named(lambda role, name, _: role == pyatspi.ROLE_PUSH_BUTTON and name == "Apply", "Apply button")
    named(lambda role, name, _: role == pyatspi.ROLE_PUSH_BUTTON and name.startswith("Q") and "W" in name,
          "key Q named with its assignment")
    checkable = (pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TOGGLE_BUTTON)
    switch = named(lambda role, name, states: name == "Lighting" and
                   (role in checkable or states.contains(pyatspi.STATE_CHECKABLE)), "checkable lighting switch")
    if switch and switch[0][2].contains(pyatspi.STATE_CHECKED) != (sys.argv[2:] == ["lighting-on"]):
        failures += 1
        print("FAIL: the lighting switch's checked state is not the switch's")
    rates = [states.contains(pyatspi.STATE_CHECKED) for role, name, states in showing if role != pyatspi.ROLE_LABEL and name.startswith("Report rate ")]
    if len(rates) == 4 and rates.count(True) == 1:
        print("ok: report rate %d of 4 is the checked one" % (rates.index(True) + 1))
    else:
        failures += 1
        print("FAIL: the report-rate buttons do not show one checked (%s)" % rates)
    if sys.argv[2:] == ["lighting-on"]:
        # The brightness slider shows with the switch on: its value within its range.
        good = [entry for entry in sliders if entry[0] and entry[2] <= entry[1] <= entry[3] and entry[2] < entry[3]]
        if good:
            print("ok: slider %s at %g of %g..%g" % good[0])
        else:
            failures += 1
            print("FAIL: no named slider with its value and range (%s; shown: %s)" % (sliders, sorted({e[3] + ":" + e[1][:60] for e in objects if e[2].contains(pyatspi.STATE_SHOWING) and e[3] in ("label", "alert", "dialog")})))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
