#!/usr/bin/python3
"""A small screen reader for the end-to-end tests: it reads the accessibility
bus (AT-SPI, through Atspi from python3-gi) as Orca would, and reports in JSON
lines on stdout.

  {"kind": "ready"}                         once it reads requests
  {"kind": "listening"}                     once its listeners are registered
  {"kind": "event", "type": ..., ...}       every event it listens for, with
                                            the text it carries and the ids of
                                            the source and its ancestors
  {"kind": "focus", "role": ..., ...}       the focused object, on request

Requests come as lines on stdin: "listen" registers the listeners (after
the page has loaded, so its flood of events is not read) and reads the whole
tree once; "focus".
"""
import json
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

EVENTS = (
    "object:children-changed",
    "object:text-changed",
    "object:state-changed:focused",
    "object:state-changed:expanded",
    "object:property-change:accessible-name",
    "object:property-change:accessible-description",
    "object:announcement",
    "window:create",
)

# With "listen all": every kind of event a screen reader can be sent, for
# counting what the page sends while the writer types.
ALL_EVENTS = (
    "object:children-changed",
    "object:text-changed",
    "object:text-caret-moved",
    "object:text-selection-changed",
    "object:state-changed",
    "object:property-change",
    "object:attributes-changed",
    "object:active-descendant-changed",
    "object:announcement",
    "window:create",
)

focused = None


def emit(record):
    sys.stdout.write(json.dumps(record) + "\n")
    sys.stdout.flush()


def safe(fn, default=None):
    try:
        return fn()
    except Exception:  # an object can vanish between the event and the read
        return default


def attributes(obj):
    return safe(lambda: dict(obj.get_attributes() or {}), {}) or {}


def text_of(obj):
    """The object's own text (its text interface), else its name."""
    if obj is None:
        return ""
    n = safe(lambda: Atspi.Text.get_character_count(obj), 0) or 0
    s = safe(lambda: Atspi.Text.get_text(obj, 0, n), "") if n > 0 else ""
    return s or safe(lambda: obj.get_name(), "") or ""


ancestry_cache = {}


def ancestry(obj, depth=0):
    """Ids (and live setting) of the object and its ancestors, nearest first,
    and the window it is in (the ancestor just below the application);
    remembered per object, since the reader must keep up with the events."""
    if obj is None or depth > 40:
        return [], None, None
    if obj in ancestry_cache:
        return ancestry_cache[obj]
    a = attributes(obj)
    parent = safe(lambda: obj.get_parent())
    if parent is None:
        up = ([], None, None)
    elif safe(lambda: parent.get_role()) == Atspi.Role.APPLICATION:
        up = ([], None, {"role": safe(lambda: obj.get_role_name(), ""), "name": safe(lambda: obj.get_name(), "") or ""})
    else:
        up = ancestry(parent, depth + 1)
    ids = ([a["id"]] if a.get("id") else []) + up[0]
    live = a.get("live") or a.get("container-live") or up[1]
    result = (ids, live, up[2])
    ancestry_cache[obj] = result
    return result


def describe(obj, full=False):
    if obj is None:
        return None
    ids, live, window = ancestry(obj)
    d = {
        "role": safe(lambda: obj.get_role_name(), ""),
        "name": safe(lambda: obj.get_name(), "") or "",
        "ids": ids,
        "live": live,
        "window": window,
    }
    if full:
        # Read afresh, as a screen reader reads what takes the focus: the
        # name and description cached from an earlier read may be stale.
        safe(lambda: obj.clear_cache())
        d["name"] = safe(lambda: obj.get_name(), "") or ""
        states = safe(lambda: obj.get_state_set(), None)
        has = lambda state: bool(states and states.contains(state))  # noqa: E731
        d.update({
            "description": safe(lambda: obj.get_description(), "") or "",
            "attributes": attributes(obj),
            "focusable": has(Atspi.StateType.FOCUSABLE),
            "expandable": has(Atspi.StateType.EXPANDABLE),
            "expanded": has(Atspi.StateType.EXPANDED),
            "hasPopup": has(Atspi.StateType.HAS_POPUP),
            "pressed": has(Atspi.StateType.PRESSED),
        })
    return d


def walk(obj, visit=None, depth=0):
    """Reads the whole tree once, as a screen reader does when it meets an
    application: the web view tells of changes only in objects it has shown.
    `visit` is called with each object; answers how many were read."""
    if visit:
        visit(obj)
    count = 1
    n = safe(lambda: obj.get_child_count(), 0) or 0
    for i in range(n):
        child = safe(lambda: obj.get_child_at_index(i))
        if child is not None and depth < 60:
            count += walk(child, visit, depth + 1)
    return count


def info_bars(root):
    """The names of the info bars showing now, read afresh, as a screen reader
    that comes late to their events reads them."""
    names = []

    def visit(obj):
        if safe(lambda: obj.get_role(), None) != Atspi.Role.INFO_BAR:
            return
        states = safe(lambda: obj.get_state_set(), None)
        if states and states.contains(Atspi.StateType.SHOWING):
            safe(lambda: obj.clear_cache())
            names.append(safe(lambda: obj.get_name(), "") or "")

    walk(root, visit)
    return names


def on_event(event):
    global focused
    focus = event.type.startswith("object:state-changed:focused") and event.detail1 == 1
    source = describe(event.source, full=focus)
    if focus:
        focused = event.source
    data = event.any_data
    if everything and source is not None and event.type.startswith("object:state-changed"):
        states = safe(lambda: event.source.get_state_set(), None)
        source["showing"] = bool(states and states.contains(Atspi.StateType.SHOWING))
    carried = None
    if isinstance(data, str):
        carried = data
    elif isinstance(data, Atspi.Accessible):
        carried = text_of(data)
    emit({
        "kind": "event",
        "type": event.type,
        "detail1": event.detail1,
        "detail2": event.detail2,
        "data": carried,
        "source": source,
    })


def on_request(channel, condition):
    line = sys.stdin.readline()
    if not line:
        Atspi.event_quit()
        return False
    global everything
    if line.strip() in ("listen", "listen all"):
        everything = line.strip() == "listen all"
        for name in ALL_EVENTS if everything else EVENTS:
            listener.register(name)
        emit({"kind": "listening", "objects": walk(Atspi.get_desktop(0))})
    elif line.strip() == "focus":
        emit({"kind": "focus", **(describe(focused, full=True) or {"role": None})})
    elif line.strip() == "info bars":
        desktop = Atspi.get_desktop(0)
        # Widgets made since the tree was last read are not in its cache.
        safe(lambda: desktop.clear_cache())
        emit({"kind": "info bars", "names": info_bars(desktop)})
    return True


listener = None
everything = False


def main():
    global listener
    listener = Atspi.EventListener.new(on_event)
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, on_request)
    emit({"kind": "ready"})
    Atspi.event_main()


if __name__ == "__main__":
    main()
