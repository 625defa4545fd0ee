"""The program's accessible tree as a screen reader sees it over AT-SPI.

    accessible_tree.py APPLICATION_NAME walk main|lighting-on|editor|macro
    accessible_tree.py APPLICATION_NAME press ROLE NAME [WINDOW]
    accessible_tree.py APPLICATION_NAME focus ROLE NAME [WINDOW]
    accessible_tree.py APPLICATION_NAME checked GROUP NAME

walk: walks every object of the application's showing windows, fails for a
showing control without a name, and checks what the named window shows
(main: the main window, switch off; lighting-on: the same, switch on;
editor: the key editor on its single-key page; macro: its macro page).
press / focus: does the "Press" or "SetFocus" action (and for focus waits
until the object has the focus) of the showing object of
that role (an AT-SPI role name: "push button", "radio button") and name (a
name ending in "*": one that begins so), in the window of that name if one
is given.
checked: the group of that name shows NAME as its one checked radio button
(waited for up to ten seconds).

Prints one line per failed check ("FAIL: ...") and "ok: ..." per passed one;
exit status 1 when a check failed. Run with Debian's /usr/bin/python3, which
has pyatspi.
"""
import sys
import time

import pyatspi

# Controls a user operates: each needs a name a screen reader can say.
NAMED_ROLES = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX,
    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_SLIDER, pyatspi.ROLE_LIST,
    pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE,
    pyatspi.ROLE_TABLE, pyatspi.ROLE_PANEL,
}
# Qt's own containers: a panel is a container that needs no name unless it
# groups controls (its children are radio buttons).
CONTAINER_ROLES = {pyatspi.ROLE_PANEL}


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


class Entry:
    """One accessible object as the walk found it."""

    def __init__(self, node):
        self.node = node
        self.role = node.getRole()
        self.name = node.name or ""
        self.states = node.getState()
        self.role_name = node.getRoleName()
        extents = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
        self.place = "%d,%d %dx%d" % (extents.x, extents.y, extents.width, extents.height)
        self.window = ""
        parent = node.parent
        while parent is not None and parent.getRole() != pyatspi.ROLE_APPLICATION:
            if parent.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW):
                self.window = parent.name or ""
            parent = parent.parent

    def showing(self):
        return self.states.contains(pyatspi.STATE_SHOWING)

    def checked(self):
        return self.states.contains(pyatspi.STATE_CHECKED)

    def children(self):
        return [child for child in self.node if child is not None]


def entries(app):
    found = []
    for node in walk(app):
        try:
            found.append(Entry(node))
        except Exception:  # an object that went while the tree was walked
            continue
    return found


class Checks:
    def __init__(self):
        self.failures = 0

    def ok(self, what):
        print("ok: " + what)

    def fail(self, what):
        self.failures += 1
        print("FAIL: " + what)

    def named(self, showing, predicate, what):
        found = [entry for entry in showing if predicate(entry)]
        if found:
            self.ok("%s (%s)" % (what, found[0].name))
        else:
            self.fail("no " + what)
        return found

    def group(self, showing, name, count):
        """The showing group NAME: COUNT radio buttons, exactly one checked."""
        groups = [entry for entry in showing if entry.role == pyatspi.ROLE_PANEL and entry.name == name]
        if not groups:
            return self.fail("no group named %s" % name)
        buttons = [Entry(child) for child in groups[0].children()]
        radios = [button for button in buttons if button.role == pyatspi.ROLE_RADIO_BUTTON and button.name]
        checked = [button.name for button in radios if button.checked()]
        if len(radios) == count == len(buttons) and len(checked) == 1:
            self.ok("group %s: %d named radio buttons, %s checked" % (name, count, checked[0]))
        else:
            self.fail("group %s: %s" % (name, [(b.role_name, b.name, b.checked()) for b in buttons]))


def walk_checks(app, what):
    checks = Checks()
    objects = entries(app)
    showing = [entry for entry in objects if entry.showing()]
    unnamed = [entry for entry in showing if entry.role in NAMED_ROLES and not entry.name.strip() and
               not (entry.role in CONTAINER_ROLES and
                    not any(child.getRole() == pyatspi.ROLE_RADIO_BUTTON for child in entry.children()))]
    for entry in unnamed:
        checks.fail("the showing %s at %s in %r has no name" % (entry.role_name, entry.place, entry.window))
    if not unnamed:
        checks.ok("every showing control of the %d objects has a name" % len(objects))
    if what in ("main", "lighting-on"):
        main_window_checks(checks, objects, showing, what == "lighting-on")
    elif what == "editor":
        editor = [entry for entry in showing if entry.window == "Key editor"]
        checks.named(editor, lambda e: e.role == pyatspi.ROLE_TEXT and e.name == "Key to assign" and
                     "W" in e.node.queryText().getText(0, -1), "key field showing W")
        for button in ("OK", "Cancel"):
            checks.named(editor, lambda e: e.role == pyatspi.ROLE_PUSH_BUTTON and e.name == button, button + " button")
        checks.named(editor, lambda e: e.role == pyatspi.ROLE_CHECK_BOX and e.name == "Keyboard key",
                     "keyboard-key choice")
    elif what == "macro":
        editor = [entry for entry in showing if entry.window == "Key editor"]
        checks.named(editor, lambda e: e.role == pyatspi.ROLE_COMBO_BOX and e.name == "Macros", "macro list")
        checks.named(editor, lambda e: e.role == pyatspi.ROLE_PUSH_BUTTON and e.name == "Record", "Record button")
        checks.named(editor, lambda e: e.role == pyatspi.ROLE_PUSH_BUTTON and e.name == "New macro",
                     "New macro button")
        checks.named(editor, lambda e: e.role in (pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE) and
                     e.name == "Macro steps", "list of steps")
    else:
        checks.fail("nothing known of a walk of %r" % what)
    return checks.failures


def main_window_checks(checks, objects, showing, lighting_on):
    checks.named(showing, lambda e: e.role == pyatspi.ROLE_PUSH_BUTTON and e.name == "Apply", "Apply button")
    checks.named(showing, lambda e: e.role == pyatspi.ROLE_PUSH_BUTTON and e.name.startswith("Q") and "W" in e.name,
                 "key Q named with its assignment")
    checkable = (pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TOGGLE_BUTTON)
    switch = checks.named(showing, lambda e: e.name == "Lighting" and
                          (e.role in checkable or e.states.contains(pyatspi.STATE_CHECKABLE)),
                          "checkable lighting switch")
    if switch and switch[0].checked() != lighting_on:
        checks.fail("the lighting switch's checked state is not the switch's")
    checks.group(showing, "Onboard profiles", 3)
    checks.group(showing, "Report rate", 4)
    if lighting_on:
        # The brightness slider shows with the switch on: its value within its range.
        sliders = []
        for entry in showing:
            if entry.role == pyatspi.ROLE_SLIDER:
                value = entry.node.queryValue()
                sliders.append((entry.name, value.currentValue, value.minimumValue, value.maximumValue))
        good = [s for s in sliders if s[0] and s[2] <= s[1] <= s[3] and s[2] < s[3]]
        if good:
            checks.ok("slider %s at %g of %g..%g" % good[0])
        else:
            checks.fail("no named slider with its value and range (%s; shown: %s)" % (
                sliders, sorted({e.role_name + ":" + e.name[:60] for e in showing
                                 if e.role_name in ("label", "alert", "dialog")})))


def named_as(name, wanted):
    """NAME is WANTED; a WANTED that ends in "*" is a beginning."""
    return name.startswith(wanted[:-1]) if wanted.endswith("*") else name == wanted


def find_showing(app, role_name, name, seconds=10, window=None):
    deadline = time.time() + seconds
    while True:
        for entry in entries(app):
            if entry.showing() and entry.role_name == role_name and named_as(entry.name, name) and \
                    window in (None, entry.window):
                return entry
        if time.time() >= deadline:
            return None
        time.sleep(0.3)


def do_action(app, action, role_name, name, window=None):
    entry = find_showing(app, role_name, name, window=window)
    if entry is None:
        print("FAIL: no showing %s named %s" % (role_name, name))
        return 1
    actions = entry.node.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if action not in names:
        print("FAIL: the %s %s has no %s action (%s)" % (role_name, name, action, names))
        return 1
    actions.doAction(names.index(action))
    if action == "SetFocus":
        deadline = time.time() + 5
        while not entry.node.getState().contains(pyatspi.STATE_FOCUSED):
            if time.time() >= deadline:
                print("FAIL: the %s %s did not take the focus" % (role_name, name))
                return 1
            time.sleep(0.1)
    print("ok: did %s on the %s %s" % (action, role_name, name))
    return 0


def checked_in_group(app, group, name):
    deadline = time.time() + 10
    while True:
        panel = find_showing(app, "panel", group, 1)
        checked = [] if panel is None else [
            child.name for child in panel.children() if child.getState().contains(pyatspi.STATE_CHECKED)]
        if checked == [name]:
            print("ok: %s is the checked one of %s" % (name, group))
            return 0
        if time.time() >= deadline:
            print("FAIL: the checked ones of %s are %s, not %s" % (group, checked, name))
            return 1
        time.sleep(0.3)


def main():
    app = find_application(sys.argv[1], 30)
    if app is None:
        print("FAIL: the application is not on the accessibility bus")
        return 1
    command, arguments = sys.argv[2], sys.argv[3:]
    if command == "walk":
        failures = walk_checks(app, arguments[0])
    elif command == "press":
        failures = do_action(app, "Press", *arguments)
    elif command == "focus":
        failures = do_action(app, "SetFocus", *arguments)
    elif command == "checked":
        failures = checked_in_group(app, *arguments)
    else:
        print("FAIL: no command %s" % command)
        failures = 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
