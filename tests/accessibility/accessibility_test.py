"""The calculator as a screen reader sees it over AT-SPI, or how often it wakes when idle.

    accessibility_test.py tree|idle|german path/to/calculator

german: the tree in a German locale (LANG=de_DE.UTF-8), as a German screen reader reads it.

Run under dbus-run-session on an X display; Debian's /usr/bin/python3 with gir1.2-atspi-2.0.
"""
import locale
import os
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, Gio, GLib  # noqa: E402

KEY_NAMES = [
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "clear", "backspace", "point", "plus",
    "times", "minus", "divided by", "equals", "factorial", "power", "square root",
    "combinations", "Advanced functions",
]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what, flush=True)


def pump(seconds, until=lambda: False):
    end = time.monotonic() + seconds
    context = GLib.MainContext.default()
    while time.monotonic() < end and not until():
        while context.iteration(False):
            pass
        time.sleep(0.01)
    return until()


def walk(node):
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from walk(child)


# By the role itself, not its name: AT-SPI 2.56 names some roles anew ("push button" is "button").
ROLES = {
    "application": "APPLICATION", "frame": "FRAME", "push button": "PUSH_BUTTON",
    "label": "LABEL", "alert": "ALERT", "menu": "MENU", "menu item": "MENU_ITEM",
    "check menu item": "CHECK_MENU_ITEM", "list": "LIST", "window": "WINDOW",
}


def has_role(node, role):
    return node.get_role() == getattr(Atspi.Role, ROLES[role])


def find_all(root, role=None, name=None):
    return [n for n in walk(root)
            if (role is None or has_role(n, role)) and (name is None or n.get_name() == name)]


def set_assistive_technology(enabled):
    """What a screen reader does as it starts (Orca sets IsEnabled) or the desktop's switch."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                  GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled",
                                         GLib.Variant("b", enabled))),
                  None, Gio.DBusCallFlags.NONE, 5000, None)


def find_application(pid, seconds=15, name="Calculator"):
    def found():
        desktop = Atspi.get_desktop(0)
        apps = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
        apps = [app for app in apps if app is not None]
        for app in apps:
            if app.get_process_id() == pid:
                return app
        # In a container the bus may know the process by another number: the one calculator.
        named = [app for app in apps if app.get_name() == name]
        return named[0] if len(named) == 1 else None
    app = None
    end = time.monotonic() + seconds
    while app is None and time.monotonic() < end:
        app = found()
        if app is None:
            pump(0.1)
    return app


def states(node):
    return {s.value_nick for s in node.get_state_set().get_states()}


def action_name(node):
    # AT-SPI 2.56 renamed get_action_name, which it deprecates, to get_name; 2.46 has only the old.
    name_of = getattr(Atspi.Action, "get_name", None) or Atspi.Action.get_action_name
    return name_of(node, 0)


def showing_window(app, wanted):
    """The application's first showing toplevel that wanted accepts, or None."""
    for i in range(app.get_child_count()):
        child = app.get_child_at_index(i)
        if child is not None and "showing" in states(child) and wanted(child):
            return child
    return None


def click(node):
    node.do_action(0)


def tree_test(app):
    check(has_role(app, "application"), "the root is an application")
    check(app.get_name() == "Calculator", "the application is named Calculator")
    check(app.get_toolkit_name() == "Tk", "the toolkit is Tk")
    def main_frame_and_buttons():
        frames = [app.get_child_at_index(i) for i in range(app.get_child_count())]
        main = [f for f in frames if has_role(f, "frame") and f.get_name() == "Calculator"]
        buttons = {b.get_name(): b for b in find_all(main[0], role="push button")} if main else {}
        return main, buttons

    # The tree is filled in as the bridge comes up; a client that looked early asks again.
    main, buttons = main_frame_and_buttons()
    end = time.monotonic() + 10
    while len(buttons) < len(KEY_NAMES) and time.monotonic() < end:
        pump(0.2)
        app.clear_cache()
        main, buttons = main_frame_and_buttons()
    check(len(main) == 1, "one frame named Calculator")
    if not main:
        return
    main = main[0]
    check("showing" in states(main), "the main frame is showing")
    check("Component" in main.get_interfaces(), "the main frame has Component")

    for name in KEY_NAMES:
        button = buttons.get(name)
        check(button is not None, f"a push button named {name!r}")
        if button is None:
            continue
        interfaces = set(button.get_interfaces())
        check({"Action", "Component"} <= interfaces, f"{name!r} has Action and Component")
        check("Text" not in interfaces, f"{name!r} has no Text")
        check(button.get_n_actions() == 1 and action_name(button) == "click",
              f"{name!r} has the one action click")
    check(len(buttons) == len(KEY_NAMES), f"no other buttons: {sorted(buttons)}")

    displays = [n for n in walk(main) if has_role(n, "label") and "read-only" in states(n)]
    check(len(displays) == 1, "one read-only label: the display")
    if not displays:
        return
    display = displays[0]
    # Read by its name alone: a text of its own would be read in place of the spoken form.
    check("Text" not in display.get_interfaces(), "the display is read by its name")
    check("focusable" in states(display), "the display can have the focus")
    # Where no key has the keyboard the display has it: what "where am I" reads.
    check(pump(5, lambda: "focused" in states(display)),
          f"the display has the focus, not the window: {states(display)}")

    heard = []

    def on_event(event):
        for value in (event.any_data, getattr(event.source, "get_description", lambda: None)()):
            if isinstance(value, str) and value:
                heard.append((event.type, value))

    listener = Atspi.EventListener.new(on_event)
    for event_type in ("object:announcement", "object:notification",
                       "object:property-change:accessible-description"):
        listener.register(event_type)

    for name in ("7", "divided by", "2"):
        click(buttons[name])
    # Its name changes without a signal while it has the focus: asked anew each time.
    check(pump(5, lambda: display.get_name() == "7 divided by 2"),
          f"three keys pressed through Action, the name reads the marks as words: "
          f"{display.get_name()!r}")
    heard.clear()
    click(buttons["equals"])
    check(pump(5, lambda: any(v == "3.5" for _, v in heard)),
          f"the result 3.5 announced after equals: {heard}")
    kinds = {t for t, v in heard if v == "3.5"}
    check(not ({"object:notification", "object:announcement"} <= kinds),
          "announced one way, not two")
    check(display.get_name() == "3.5", "the display shows 3.5")

    # The panel's button is named by its text as the text changes.
    panel_button = buttons["Advanced functions"]
    for shown in ("Basic functions", "Advanced functions"):
        click(panel_button)
        check(pump(5, lambda: panel_button.get_name() == shown),
              f"the panel's button is named {shown!r}, not {panel_button.get_name()!r}")

    # 5/0: the error box, an alert named by its title, its message readable.
    for name in ("clear", "5", "divided by", "0", "equals"):
        click(buttons[name])

    def alert():
        return showing_window(app, lambda child: has_role(child, "alert"))

    check(pump(10, lambda: alert() is not None), "the error box appears as an alert")
    box = alert()
    if box is not None:
        check(box.get_name() == "Calculation error", f"the alert is named {box.get_name()!r}")
        labels = [n.get_name() for n in find_all(box, role="label") if n.get_name()]
        check(any("zero" in label.lower() or "divi" in label.lower() for label in labels),
              f"the box's message is readable: {labels}")
        ok = [b for b in find_all(box, role="push button")]
        check(len(ok) == 1, "the box has one button")
        if ok:
            check(pump(5, lambda: "focused" in states(ok[0])), "the box's button has focus")
            click(ok[0])
            check(pump(10, lambda: alert() is None), "the box closes through its button's action")

    # The display's menu, a popup window of its own, and through it the History window.
    menus = [m for m in walk(app) if has_role(m, "window") and find_all(m, role="menu item")]
    check(len(menus) == 1, "one popup menu")
    if menus:
        entries = {e.get_name(): e for e in find_all(menus[0]) if e is not menus[0]}
        check(entries.get("Copy") is not None and has_role(entries["Copy"], "menu item"),
              "Copy is a menu item")
        check("Keep on top" in entries and
              has_role(entries["Keep on top"], "check menu item"),
              "Keep on top is a check menu item")
        check("Selection" in menus[0].get_interfaces(), "the menu has Selection")
        if "History" in entries:
            click(entries["History"])

    def history():
        return showing_window(app, lambda child: child.get_name() == "History")

    check(pump(10, lambda: history() is not None), "the History window appears")
    window = history()
    if window is not None:
        check(has_role(window, "frame"), "the History window is a frame")
        lists = find_all(window, role="list")
        check(len(lists) == 1 and "Selection" in lists[0].get_interfaces(),
              "the History window has a list with Selection")
        if lists:
            rows = [lists[0].get_child_at_index(i) for i in range(lists[0].get_child_count())]
            names = [r.get_name() for r in rows]
            check(names == ["7 divided by 2 equals 3.5"], f"the list's rows, as heard: {names}")
            check(rows and "selected" in states(rows[-1]), "the newest row is selected")
            check(pump(5, lambda: rows and "focused" in states(rows[-1])),
                  "the selected row has the keyboard")
            # Only the list's own selection event, which the layer binds, brings this news.
            told = []
            moved = Atspi.EventListener.new(lambda event: told.append(event.type))
            moved.register("object:selection-changed")
            Atspi.Selection.select_child(lists[0], 0)
            check(pump(5, lambda: told), "a row chosen through Selection is told as chosen")
            moved.deregister("object:selection-changed")
        check(len(find_all(window, role="push button", name="Clear history")) == 1,
              "a push button Clear history")
    listener.deregister("object:announcement")


def proc_number(calculator, numbers):
    """The number /proc knows the calculator by: in a container the test's own number for its
    child and the bus's may differ from /proc's, and either may name another process there."""
    def runs_calculator(number):
        try:
            return os.path.realpath(f"/proc/{number}/exe") == os.path.realpath(calculator)
        except OSError:
            return False
    for number in numbers:
        if runs_calculator(number):
            return number
    found = [int(n) for n in os.listdir("/proc") if n.isdigit() and runs_calculator(n)]
    return found[0] if len(found) == 1 else None


def idle_wake_ups(pid, what):
    # Every thread of the process: a helper thread that polls would show here too.
    def all_switches():
        total = 0
        for task in os.listdir(f"/proc/{pid}/task"):
            with open(f"/proc/{pid}/task/{task}/status") as status:
                total += sum(int(line.split()[1]) for line in status
                             if line.startswith("voluntary_ctxt_switches"))
        return total
    before = all_switches()
    time.sleep(5)
    woke = all_switches() - before
    print(f"idle, {what}: {woke} voluntary context switches in 5 s", flush=True)
    check(woke <= 2, f"the idle calculator, {what}, woke {woke} times in 5 s")


def loaded_libraries(pid):
    with open(f"/proc/{pid}/maps") as maps:
        return {os.path.basename(line.split()[-1]) for line in maps if "/" in line}


def idle_test(calculator, program, app):
    pump(2)  # the bridge is up and the registry has asked what it asks
    pid = proc_number(calculator, [program.pid, app.get_process_id()])
    check(pid is not None, "the calculator is found in /proc")
    if pid is not None:
        idle_wake_ups(pid, "the bridge up")


SECOND_CLIENT = """
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi
desktop = Atspi.get_desktop(0)
print([desktop.get_child_at_index(i).get_name() for i in range(desktop.get_child_count())])
"""


def screen_reader_comes_and_goes(program, app):
    # A client that reads the tree and leaves closes its connection to the calculator, whose
    # descriptor GLib then closes under the event loop.
    for _ in range(2):
        subprocess.run([sys.executable, "-c", SECOND_CLIENT], check=False, timeout=30,
                       stdout=subprocess.DEVNULL)
        pump(1)
    check(program.poll() is None, "the calculator outlives a screen reader that goes away")
    check(program.poll() is None and app.get_child_count() > 0,
          "the calculator still answers after a screen reader went away")


# The German names of some keys, and the display's name after "7", "/", "2".
GERMAN_KEY_NAMES = ["Komma", "geteilt durch", "mal", "gleich", "löschen", "Rücktaste",
                    "n über k", "Quadratwurzel", "Fakultät", "Erweiterte Funktionen"]


def german_test(app):
    check(app.get_name() == "Rechner", f"the application is named Rechner: {app.get_name()!r}")

    def buttons():
        app.clear_cache()
        frames = [app.get_child_at_index(i) for i in range(app.get_child_count())]
        main = [f for f in frames if has_role(f, "frame") and f.get_name() == "Rechner"]
        return {b.get_name(): b for b in find_all(main[0], role="push button")} if main else {}

    check(pump(10, lambda: set(GERMAN_KEY_NAMES) <= set(buttons())),
          f"keys named in German: {sorted(buttons())}")
    named = buttons()
    if not {"7", "geteilt durch", "2"} <= set(named):
        return
    for name in ("7", "geteilt durch", "2"):
        click(named[name])
    main = [n for n in walk(app) if has_role(n, "label") and "read-only" in states(n)]
    check(bool(main) and pump(5, lambda: main[0].get_name() == "7 geteilt durch 2"),
          "the display's name reads its marks as German words")


def german_locale():
    try:
        locale.setlocale(locale.LC_MESSAGES, "de_DE.UTF-8")
        return True
    except locale.Error:
        return False


def main():
    mode, calculator = sys.argv[1], sys.argv[2]
    if mode == "german" and not german_locale():
        print("accessibility german: no de_DE.UTF-8 locale, skipped")
        sys.exit(77)
    with tempfile.TemporaryDirectory() as state:
        env = dict(os.environ, XDG_STATE_HOME=state)
        if mode == "german":
            env.update(LANG="de_DE.UTF-8", LC_ALL="de_DE.UTF-8", LANGUAGE="")
        env.pop("NO_AT_BRIDGE", None)
        set_assistive_technology(False)
        program = subprocess.Popen([calculator], env=env)
        try:
            # Where no screen reader runs, the bridge stays down, the desktop's switch followed.
            check(find_application(program.pid, seconds=2) is None,
                  "no screen reader, no accessibility tree")
            switch_off_pid = proc_number(calculator, [program.pid]) if mode == "idle" else None
            if switch_off_pid is not None:
                # The desktop is asked; nothing of ATK, AT-SPI or GLib is loaded to ask it.
                libraries = loaded_libraries(switch_off_pid)
                check("calculator-accessibility-status.so" in libraries,
                      "the status module is loaded")
                unwanted = sorted(name for name in libraries if name.startswith(
                    ("calculator-accessibility.so", "libatk", "libatspi", "libglib", "libgobject")))
                check(not unwanted, f"no screen reader, none of {unwanted} loaded")
                # Measured while no screen reader runs: once one starts, the bridge comes up
                # and tells it what has the keyboard.
                idle_wake_ups(switch_off_pid, "no screen reader")
            set_assistive_technology(True)
            app = find_application(program.pid,
                                   name="Rechner" if mode == "german" else "Calculator")
            check(app is not None, "the calculator appears once a screen reader starts")
            if app is not None and mode == "tree":
                # No window manager gives the window the keyboard; its boxes take it from there.
                subprocess.run(["xdotool", "search", "--sync", "--pid", str(program.pid),
                                "--name", "^Calculator$", "windowfocus", "--sync"],
                               check=False, timeout=15)
            if app is not None:
                if mode == "tree":
                    tree_test(app)
                elif mode == "german":
                    german_test(app)
                else:
                    idle_test(calculator, program, app)
            if app is not None and mode == "tree":
                screen_reader_comes_and_goes(program, app)
        finally:
            program.terminate()
            program.wait(10)
    if failures:
        print(f"{len(failures)} checks failed", file=sys.stderr)
        sys.exit(1)
    print(f"accessibility {mode}: ok")


if __name__ == "__main__":
    main()
