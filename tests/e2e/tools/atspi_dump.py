#!/usr/bin/python3
"""Prints, as JSON, the accessible tree of one application on the session bus's accessibility bus: for each
node its role, name, description, states, text and value (of a slider or the like), children nested. Usage: atspi_dump.py APP_NAME [TIMEOUT_S]."""

import json
import sys
import time

import gi

gi.require_version('Atspi', '2.0')
from gi.repository import Atspi, GLib  # noqa: E402

STATES = ('focusable', 'focused', 'checked', 'pressed', 'expanded', 'invalid_entry', 'showing', 'visible', 'enabled')


def node(accessible, depth=0):
    states = accessible.get_state_set()
    entry = {
        'role': accessible.get_role_name(),
        'name': accessible.get_name() or '',
        'description': accessible.get_description() or '',
        'states': [s for s in STATES if states.contains(getattr(Atspi.StateType, s.upper()))],
    }
    interfaces = accessible.get_interfaces()
    if 'Text' in interfaces:
        entry['text'] = Atspi.Text.get_text(accessible, 0, Atspi.Text.get_character_count(accessible))
    if 'Value' in interfaces:
        entry['value'] = Atspi.Value.get_current_value(accessible)
        # The value in words (aria-valuetext), as a screen reader says it.
        entry['valueText'] = Atspi.Value.get_text(accessible) or ''
    if depth < 60:
        children = [accessible.get_child_at_index(i) for i in range(accessible.get_child_count())]
        entry['children'] = [node(child, depth + 1) for child in children if child is not None]
    return entry


def main():
    name = sys.argv[1]
    deadline = time.monotonic() + float(sys.argv[2] if len(sys.argv) > 2 else 10)
    while True:
        desktop = Atspi.get_desktop(0)
        apps = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
        found = [app for app in apps if app is not None and (app.get_name() or '').lower() == name.lower()]
        if found or time.monotonic() > deadline:
            break
        time.sleep(0.2)
    if not found:
        print(json.dumps({'error': f'no application {name!r}', 'apps': [a.get_name() for a in apps if a]}))
        sys.exit(1)
    # A page that renders while the tree is walked may take away a node between its listing and its reading
    # (the status panel's clock changes every second): the walk then starts again, as a screen reader would.
    retry_until = max(deadline, time.monotonic() + 5)
    while True:
        try:
            tree = node(found[0])
            break
        except GLib.Error as error:
            if 'no longer exists' not in str(error) or time.monotonic() > retry_until:
                raise
            time.sleep(0.1)
    print(json.dumps(tree))


main()
