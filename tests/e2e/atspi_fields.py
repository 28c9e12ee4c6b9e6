#!/usr/bin/python3
"""Reads the accessible objects of a running program over the accessibility
bus (AT-SPI), as a screen reader does, and prints one line per object:
role, name and the names of the objects it is labelled by, separated by
tabs; for a text object also its text (line ends as \\n), caret offset and
selection ("start-end"), each as a further tab-separated field.

    atspi_fields.py APPLICATION-NAME [SECONDS]

Waits up to SECONDS (default 10) for the application to show up on the bus.
"""
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def find_app(name, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name:
                return app
        time.sleep(0.2)
    return None


def labels(obj):
    names = []
    for relation in obj.get_relation_set() or []:
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            for i in range(relation.get_n_targets()):
                names.append(relation.get_target(i).get_name())
    return ",".join(names)


def text_fields(obj):
    if "Text" not in (obj.get_interfaces() or []):
        return []
    content = Atspi.Text.get_text(obj, 0, -1).replace("\n", "\\n")
    caret = Atspi.Text.get_caret_offset(obj)
    selection = ""
    if Atspi.Text.get_n_selections(obj) > 0:
        r = Atspi.Text.get_selection(obj, 0)
        selection = "%d-%d" % (r.start_offset, r.end_offset)
    return [content, str(caret), selection]


def walk(obj, depth=0):
    if obj is None or depth > 16:
        return
    fields = [obj.get_role_name(), obj.get_name() or "", labels(obj)]
    if obj.get_role() in (Atspi.Role.TEXT, Atspi.Role.ENTRY):
        fields += text_fields(obj)
    print("\t".join(fields))
    for i in range(obj.get_child_count()):
        walk(obj.get_child_at_index(i), depth + 1)


def main():
    app = find_app(sys.argv[1], float(sys.argv[2]) if len(sys.argv) > 2 else 10)
    if app is None:
        print("no application named %s on the accessibility bus" % sys.argv[1], file=sys.stderr)
        return 1
    walk(app)
    return 0


if __name__ == "__main__":
    sys.exit(main())
