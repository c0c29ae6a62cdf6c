#!/usr/bin/python3
# What a screen reader finds in the program's active window, over AT-SPI:
#   walk_accessible.py tree            every control shown, with its role and name
#   walk_accessible.py tab N           the control that holds the keyboard after each of N Tabs
#   walk_accessible.py press NAME      presses the menu item, button or tab of that name
#   walk_accessible.py click NAME      clicks it with the mouse (also a tree's or list's item by its text)
#   walk_accessible.py fill NAME TEXT  clicks the text box of that name and types TEXT over it
#   walk_accessible.py describe NAME   the control of that name: its role, whether it is enabled, and its
#                                      description (a tooltip, as a screen reader tells it)
#   walk_accessible.py texts           the active window's title and every text it shows in a label (a box's message)
#   walk_accessible.py tables [rows]   the column titles of each list shown in the active window (with
#                                      "rows", every row too, each cell as its title=its text)
#   walk_accessible.py text NAME       the text the box of that name shows (a record bar's position)
#   walk_accessible.py focus           the window and the control that holds the keyboard (a box with its text and selection,
#                                      and whether it is told editable or read-only)
#   walk_accessible.py boxes           every text box shown in the active window: its text, whether it is told editable
#                                      or read-only (both at once is a fault), and the word a reader asks for at its end
#   walk_accessible.py menus SECONDS   the items of each popup menu that takes the focus meanwhile
#   walk_accessible.py time NAME       clicks it with the mouse, then prints the ms from the button's release until
#                                      the window's thread is idle again (window_idle.py)
#   walk_accessible.py listen SECONDS  what a screen reader is told meanwhile: names and descriptions that
#                                      change, and the focus moving (an item with its list or menu), one line each
#   walk_accessible.py reads SECONDS   what a screen reader reads back meanwhile: on each focus, caret,
#                                      selection and text event, the control's text, caret and selection,
#                                      with every key passed through it first (as a reader hooks the keys)
# With VELTRONA_TRIAL_PID set, the program of that process id (two programs side by side);
# with VELTRONA_TRIAL_ACTIVE=1, press and click look in the active window only.
# Lines with "UNNAMED" or "REPEATED" are faults.
import os
import subprocess
import sys
import time

import pyatspi

CONTROLS = {
    "push button", "toggle button", "check box", "radio button", "combo box", "text",
    "password text", "spin button", "table", "tree", "tree table", "list", "page tab",
    "menu item", "slider", "progress bar", "date editor", "entry",
}


def program():
    desktop = pyatspi.Registry.getDesktop(0)
    pid = int(os.environ.get("VELTRONA_TRIAL_PID", "0"))
    found = None  # the newest: a program that started again is listed after the one it was
    for i in range(desktop.childCount):
        a = desktop.getChildAtIndex(i)
        if a is not None and a.name and a.name.lower().startswith("veltrona"):
            if pid and a.get_process_id() != pid:
                continue
            found = a
    return found


def active_window(app):
    last = None
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        if w is None:
            continue
        s = w.getState()
        if s.contains(pyatspi.STATE_ACTIVE):
            return w
        if s.contains(pyatspi.STATE_SHOWING):
            last = w
    return last


def labels(node):
    out = []
    try:
        for r in node.getRelationSet():
            if r.getRelationType() == pyatspi.RELATION_LABELLED_BY:
                for k in range(r.getNTargets()):
                    t = r.getTarget(k)
                    if t is not None and t.name:
                        out.append(t.name)
    except Exception:
        pass
    return out


def heard(node):
    """The name a screen reader says: a combo box by its label."""
    role = node.getRoleName()
    lab = labels(node)
    if role == "combo box":
        return lab[0] if lab else ""
    return node.name or (lab[0] if lab else "")


def walk(node, path, out):
    try:
        s = node.getState()
    except Exception:
        return
    if not s.contains(pyatspi.STATE_SHOWING):
        return
    role = node.getRoleName()
    if role in CONTROLS:
        out.append((path, role, heard(node), node))
        if role in ("table", "tree", "tree table", "list", "combo box"):
            return  # their rows and items speak for themselves
    name = node.name if role in ("panel", "filler", "page tab list", "scroll pane") else ""
    for i in range(node.childCount):
        c = node.getChildAtIndex(i)
        if c is not None:
            walk(c, path + ([name] if name and role == "panel" else []), out)


def tree():
    app = program()
    win = active_window(app)
    print("window: %s \"%s\"" % (win.getRoleName(), win.name))
    out = []
    walk(win, [], out)
    seen = {}
    faults = 0
    for path, role, name, node in out:
        key = (" / ".join(path), name)
        note = ""
        if not name.strip():
            note = "  UNNAMED"
        elif role not in ("page tab", "menu item") and key in seen:
            note = "  REPEATED"
        seen[key] = True
        if note:
            faults += 1
        value = "" if role != "combo box" else "  (value \"%s\")" % (node.description or "")
        print("  %-14s \"%s\"%s%s" % (role, name, value, note))
    print("%d control(s), %d fault(s)" % (len(out), faults))


def focused(node):
    try:
        s = node.getState()
    except Exception:
        return None
    role = node.getRoleName()
    if s.contains(pyatspi.STATE_FOCUSED) and role != "frame":
        # A list's current cell keeps its mark while the keyboard is elsewhere.
        if role != "table cell" or node.parent.getState().contains(pyatspi.STATE_FOCUSED):
            return node
    if not s.contains(pyatspi.STATE_SHOWING) and node.getRoleName() not in ("frame", "dialog", "window"):
        return None
    for i in range(node.childCount):
        c = node.getChildAtIndex(i)
        if c is not None:
            f = focused(c)
            if f is not None:
                return f
    return None


def tabs(n):
    app = program()
    for i in range(n):
        subprocess.run(["xdotool", "key", "Tab"])
        time.sleep(0.25)
        win = active_window(app)
        f = focused(win) if win is not None else None
        if f is None:
            print("  %2d  (no focus found)" % (i + 1))
        else:
            print("  %2d  %-14s \"%s\"%s" % (i + 1, f.getRoleName(), heard(f), "" if heard(f).strip() else "  UNNAMED"))


def focus():
    win = active_window(program())
    f = focused(win) if win is not None else None
    print("window: %s \"%s\"" % (win.getRoleName(), win.name) if win is not None else "window: none")
    if f is None:
        print("  (no focus found)")
        return
    text = ""
    if f.getRoleName() in ("table", "tree", "tree table", "list"):  # and the item the keyboard is on
        for i in range(f.childCount):
            c = f.getChildAtIndex(i)
            if c is not None and c.getState().contains(pyatspi.STATE_FOCUSED):
                text = "  item %s \"%s\"" % (c.getRoleName(), c.name)
    if f.getRoleName() in ("text", "entry", "password text"):
        t = f.queryText()
        text = "  text \"%s\"" % t.getText(0, t.characterCount)
        if t.getNSelections() > 0:  # what the next key typed replaces
            start, end = t.getSelection(0)
            text += "  selected %d-%d of %d" % (start, end, t.characterCount)
        else:
            text += "  nothing selected, caret at %d of %d" % (t.caretOffset, t.characterCount)
        text += "  " + told_as(f)
    print("  %-14s \"%s\"%s" % (f.getRoleName(), heard(f), text))


def told_as(node):
    """Whether a box is told editable, read-only, both (a fault) or neither."""
    s = node.getState()
    told = [w for w, state in (("editable", pyatspi.STATE_EDITABLE), ("read-only", pyatspi.STATE_READ_ONLY))
            if s.contains(state)]
    return " and ".join(told) + ("  BOTH" if len(told) == 2 else "") if told else "neither"


def boxes():
    win = active_window(program())
    print("window: \"%s\"" % win.name)
    for kind in ("text", "password text"):
        for box in showing(win, kind):
            t = box.queryText()
            n = t.characterCount
            # A reader asks for the word at the caret, the end of the text too.
            word = t.getTextAtOffset(n, pyatspi.TEXT_BOUNDARY_WORD_START)
            print("  %-13s \"%s\" text \"%s\"  %s  (word at its end \"%s\")" %
                  (kind, heard(box), t.getText(0, n), told_as(box), word[0]))


def menus(seconds):
    """The items of each popup menu that takes the focus meanwhile: Qt lists no
    popup among the program's windows, a reader finds it through its item."""
    from gi.repository import GLib

    def told(e):
        try:
            src = e.source
            if not e.detail1 or src.getRoleName() != "menu item" or src.parent is None:
                return
            p = src.parent
            items = []
            for i in range(p.childCount):
                c = p.getChildAtIndex(i)
                if c is not None and c.getRoleName() == "menu item":
                    items.append('"%s"%s' % (c.name, "" if c.getState().contains(pyatspi.STATE_ENABLED) else " (off)"))
            print("%s \"%s\": %s" % (p.getRoleName(), p.name, ", ".join(items)), flush=True)
        except Exception:
            pass

    pyatspi.Registry.registerEventListener(told, "object:state-changed:focused")
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    pyatspi.Registry.start()


def find(node, name, roles):
    try:
        role = node.getRoleName()
        if not node.getState().contains(pyatspi.STATE_SHOWING):
            return None
        if node.name == name and role in roles:
            return node
        for i in range(node.childCount):
            c = node.getChildAtIndex(i)
            if c is not None:
                f = find(c, name, roles)
                if f is not None:
                    return f
    except Exception:
        pass
    return None


def press(name, click=False):
    app = program()
    # VELTRONA_TRIAL_ACTIVE=1: only in the active window (a box's "OK" over its window's own).
    windows = [active_window(app)] if os.environ.get("VELTRONA_TRIAL_ACTIVE") else \
        [app.getChildAtIndex(i) for i in range(app.childCount)]
    for w in windows:
        # The mouse also clicks a tree's or a list's item by its text.
        roles = ("menu item", "push button", "page tab", "menu", "radio button", "check box") + \
            (("tree item", "table cell", "list item") if click else ())
        f = find(w, name, roles) if w is not None else None
        if f is not None:
            role = f.getRoleName()  # a sign-in's OK is gone once pressed
            if click:  # as the mouse does
                e = f.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
                subprocess.run(["xdotool", "mousemove", str(e.x + e.width // 2), str(e.y + e.height // 2), "click", "1"])
            else:
                f.queryAction().doAction(0)
            print("pressed %s \"%s\"" % (role, name))
            return
    print("FAIL: nothing named \"%s\"" % name)
    sys.exit(1)


def where(name, role):
    # The screen rectangle of the first showing control of that name and role: x y width height.
    app = program()
    for i in range(app.childCount):
        w = app.getChildAtIndex(i)
        f = find(w, name, (role,)) if w is not None else None
        if f is not None:
            e = f.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            print(e.x, e.y, e.width, e.height)
            return
    print("FAIL: nothing named \"%s\"" % name)
    sys.exit(1)


def describe(name):
    app = program()
    for i in range(app.childCount):
        f = find(app.getChildAtIndex(i), name, CONTROLS)
        if f is not None:
            on = f.getState().contains(pyatspi.STATE_ENABLED)
            print("%s \"%s\" %s: %s" % (f.getRoleName(), name, "enabled" if on else "disabled", f.description or ""))
            return
    print("FAIL: nothing named \"%s\"" % name)
    sys.exit(1)


def showing(node, role):
    """The controls of that role shown below node, in reading order; none is looked into."""
    try:
        if not node.getState().contains(pyatspi.STATE_SHOWING):
            return
        if node.getRoleName() == role:
            yield node
            return
        for i in range(node.childCount):
            c = node.getChildAtIndex(i)
            if c is not None:
                yield from showing(c, role)
    except Exception:
        return


def texts():
    win = active_window(program())
    print("window: \"%s\"" % win.name)
    for label in showing(win, "label"):
        if label.name:
            print("  " + label.name.replace("\n", "\n  "))


def tables(rows=False):
    for n in showing(active_window(program()), "table"):
        t = n.queryTable()
        heads = [t.getColumnDescription(i) for i in range(t.nColumns)]
        print("%s: %s" % (n.name, " | ".join(heads)))
        for r in range(t.nRows if rows else 0):
            cells = [t.getAccessibleAt(r, c) for c in range(t.nColumns)]
            print("  " + " | ".join("%s=%s" % (h, c.name if c is not None else "") for h, c in zip(heads, cells)))


def timed_click(name):
    import window_idle
    app = program()
    for i in range(app.childCount):
        f = find(app.getChildAtIndex(i), name, ("push button", "menu item", "page tab"))
        if f is not None:
            e = f.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            subprocess.run(["xdotool", "mousemove", str(e.x + e.width // 2), str(e.y + e.height // 2)])
            time.sleep(0.1)
            # Nothing asked over AT-SPI until the thread is idle: the
            # question would be work of the thread's own.
            took, cpu = window_idle.timed_release(app.get_process_id())
            if took is None:
                print("FAIL: clicked \"%s\": the window was not free within 120 s" % name)
                sys.exit(1)
            print("clicked \"%s\": window free after %.0f ms (its thread on the CPU %.0f ms)" % (name, took, cpu))
            return
    print("FAIL: nothing named \"%s\"" % name)
    sys.exit(1)


def fill(name, text):
    app = program()
    for i in range(app.childCount):
        f = find(app.getChildAtIndex(i), name, ("text", "entry", "password text"))
        if f is not None:
            e = f.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            subprocess.run(["xdotool", "mousemove", str(e.x + e.width // 2), str(e.y + e.height // 2), "click", "1"])
            time.sleep(0.2)
            subprocess.run(["xdotool", "key", "ctrl+a"])
            subprocess.run(["xdotool", "type", "--delay", "15", text])
            print("typed into \"%s\"" % name)
            return
    print("FAIL: no text box named \"%s\"" % name)
    sys.exit(1)


def append(name, text):
    """Text typed at the end of what the box holds."""
    app = program()
    for i in range(app.childCount):
        f = find(app.getChildAtIndex(i), name, ("text", "entry"))
        if f is not None:
            e = f.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            subprocess.run(["xdotool", "mousemove", str(e.x + e.width // 2), str(e.y + e.height // 2), "click", "1"])
            time.sleep(0.2)
            subprocess.run(["xdotool", "key", "End"])
            subprocess.run(["xdotool", "type", "--delay", "15", text])
            print("typed at the end of \"%s\"" % name)
            return
    print("FAIL: no text box named \"%s\"" % name)
    sys.exit(1)


def listen(seconds):
    """Prints each event as it comes, as a screen reader hears it, then stops."""
    from gi.repository import GLib

    def told(e):
        try:
            src = e.source
            if e.type.startswith("object:property-change:accessible-"):
                what = e.type.rsplit("-", 1)[1]
                value = e.any_data if isinstance(e.any_data, str) else (src.name if what == "name" else src.description)
                print("%s  %-12s %s \"%s\"" % (time.strftime("%H:%M:%S"), what, src.getRoleName(), value), flush=True)
            elif e.detail1:
                # An item is heard with the list or menu it lies in, and what that says of itself.
                inside = ""
                if src.getRoleName() in ("list item", "menu item", "table cell") and src.parent is not None:
                    p = src.parent
                    inside = "  in %s \"%s\"%s" % (p.getRoleName(), p.name,
                                                   " (%s)" % p.description if p.description else "")
                print("%s  %-12s %s \"%s\"%s" % (time.strftime("%H:%M:%S"), "focus", src.getRoleName(), heard(src),
                                                 inside), flush=True)
        except Exception:
            pass

    events = ("object:property-change:accessible-name", "object:property-change:accessible-description",
              "object:state-changed:focused")
    pyatspi.Registry.registerEventListener(told, *events)
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    print("listening", flush=True)
    pyatspi.Registry.start()


def text_of(name):
    app = program()
    for i in range(app.childCount):
        f = find(app.getChildAtIndex(i), name, ("text", "entry", "password text"))
        if f is not None:
            t = f.queryText()
            print(t.getText(0, t.characterCount))
            return
    print("FAIL: no text box named \"%s\"" % name)
    sys.exit(1)


def box_state(node):
    """A text box as a reader finds it: its text, caret and selection."""
    t = node.queryText()
    n = t.getNSelections()
    return "text \"%s\" caret %d selected %s" % (t.getText(0, t.characterCount), t.caretOffset,
                                                  "%d-%d" % t.getSelection(0) if n else "nothing")


def reads(seconds):
    from gi.repository import GLib

    def told(e):
        try:
            if e.type.startswith("object:state-changed:focused") and not e.detail1:
                return
            src = e.source
            what = "%s \"%s\"" % (src.getRoleName(), heard(src))
            if src.getRoleName() in ("text", "entry", "password text"):
                what += " " + box_state(src)
            print("%.3f  %-28s %s" % (time.monotonic(), e.type.replace("object:", ""), what), flush=True)
        except Exception:
            pass

    def key(e):
        print("%.3f  key %s %s" % (time.monotonic(), "down" if e.type == pyatspi.KEY_PRESSED_EVENT else "up",
                                   e.event_string), flush=True)
        return False  # passed on, never eaten

    pyatspi.Registry.registerEventListener(told, "object:state-changed:focused", "object:text-caret-moved",
                                           "object:text-selection-changed", "object:text-changed",
                                           "window:activate")
    pyatspi.Registry.registerKeystrokeListener(key, mask=pyatspi.allModifiers(),
                                               kind=(pyatspi.KEY_PRESSED_EVENT, pyatspi.KEY_RELEASED_EVENT),
                                               synchronous=True, preemptive=True)
    GLib.timeout_add(int(seconds * 1000), pyatspi.Registry.stop)
    print("reading", flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    if sys.argv[1] == "tree":
        tree()
    elif sys.argv[1] == "fill":
        fill(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "tables":
        tables(len(sys.argv) > 2 and sys.argv[2] == "rows")
    elif sys.argv[1] == "texts":
        texts()
    elif sys.argv[1] == "describe":
        describe(sys.argv[2])
    elif sys.argv[1] == "text":
        text_of(sys.argv[2])
    elif sys.argv[1] == "append":
        append(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "focus":
        focus()
    elif sys.argv[1] == "boxes":
        boxes()
    elif sys.argv[1] == "menus":
        menus(float(sys.argv[2]))
    elif sys.argv[1] == "listen":
        listen(float(sys.argv[2]))
    elif sys.argv[1] == "reads":
        reads(float(sys.argv[2]))
    elif sys.argv[1] == "time":
        timed_click(sys.argv[2])
    elif sys.argv[1] == "where":
        where(sys.argv[2], sys.argv[3])
    elif sys.argv[1] in ("press", "click"):
        press(sys.argv[2], sys.argv[1] == "click")
    else:
        tabs(int(sys.argv[2]))
