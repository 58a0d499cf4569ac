"""Reads the laboratory's window as a screen reader does, over AT-SPI.

Runs with Debian's python3-pyatspi on the session bus that
DBUS_SESSION_BUS_ADDRESS names. Answers one JSON line on standard output
for each command line on standard input:

  tree     the accessible objects of the application "virelka", in
           document order: role, name, description, states, attributes
           (WebKit gives each element's id and tag), the text of an object
           that has text, the numbers of its ancestors, and for an image
           its image description
  events   what the application announced since the last "events": each
           object added to a live region or text inserted into one, with
           the text that a screen reader speaks for it, the region's
           politeness and the id of the nearest element that has one
  quit     ends the reader

A first line {"ready": true} says that the reader listens for events.
An application that is not (yet) on the bus gives {"error": ...}.
"""

import json
import sys

import pyatspi
from gi.repository import GLib

APPLICATION = 'virelka'
TEXT_LIMIT = 2000

events = []


def attributes(acc):
    try:
        pairs = acc.getAttributes()
    except Exception:
        return {}
    found = {}
    for pair in pairs:
        key, _, value = pair.partition(':')
        found[key] = value
    return found


def text_of(acc):
    try:
        text = acc.queryText()
    except NotImplementedError:
        return None
    except Exception:
        return None
    return text.getText(0, min(text.characterCount, TEXT_LIMIT))


def image_description(acc):
    try:
        return acc.queryImage().imageDescription
    except Exception:
        return None


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == APPLICATION:
            return app
    return None


def node(acc, ancestors):
    # What the library keeps of earlier reads (states, names) is stale once
    # the page has changed: each object is read afresh.
    acc.clear_cache()
    states = acc.getState()
    return {
        'role': acc.getRoleName(),
        'name': acc.name or '',
        'description': acc.description or '',
        'states': sorted(pyatspi.stateToString(s) for s in states.getStates()),
        'attributes': attributes(acc),
        'text': text_of(acc),
        'imageDescription': image_description(acc) if acc.getRole() == pyatspi.ROLE_IMAGE else None,
        'ancestors': ancestors,
    }


def tree():
    app = application()
    if app is None:
        return {'error': 'no application named %s on the bus' % APPLICATION}
    nodes = []
    # Depth first, in document order; each node names its ancestors by
    # their index in `nodes`.
    stack = [(app, [])]
    while stack:
        acc, ancestors = stack.pop()
        if acc is None:
            continue
        index = len(nodes)
        nodes.append(node(acc, ancestors))
        children = [acc.getChildAtIndex(i) for i in range(acc.childCount)]
        for child in reversed(children):
            stack.append((child, ancestors + [index]))
    return {'nodes': nodes}


def nearest(acc, key):
    """The value of attribute `key` on `acc` or its nearest ancestor."""
    while acc is not None:
        value = attributes(acc).get(key)
        if value:
            return value
        acc = acc.parent
    return None


def spoken(event):
    """The text a screen reader speaks for a change in a live region: the
    inserted text, or the text (else the name) of the object added."""
    if isinstance(event.any_data, str):
        return event.any_data
    added = event.any_data
    if added is None:
        return ''
    return text_of(added) or added.name or ''


def on_live_change(event):
    try:
        attrs = attributes(event.source)
        live = attrs.get('container-live') or attrs.get('live')
        if not live or live == 'off':
            return
        events.append({
            'type': event.type,
            'live': live,
            'role': event.source.getRoleName(),
            'id': nearest(event.source, 'id'),
            'text': spoken(event),
        })
    except Exception as e:  # an object gone by the time it is read
        events.append({'type': event.type, 'error': str(e)})


def answer(doc):
    sys.stdout.write(json.dumps(doc, ensure_ascii=False) + '\n')
    sys.stdout.flush()


def on_command(channel, condition):
    line = sys.stdin.readline()
    command = line.strip()
    if not line or command == 'quit':
        pyatspi.Registry.stop()
        return False
    try:
        if command == 'tree':
            answer(tree())
        elif command == 'events':
            answer({'events': events[:]})
            del events[:]
        else:
            answer({'error': 'unknown command %r' % command})
    except Exception as e:
        answer({'error': '%s: %s' % (type(e).__name__, e)})
    return True


def main():
    # WebKit tells of a live region's change by the objects added to it (and
    # of editable text by the text inserted), as a screen reader hears it.
    pyatspi.Registry.registerEventListener(on_live_change, 'object:children-changed:add', 'object:text-changed:insert')
    GLib.io_add_watch(sys.stdin, GLib.IO_IN | GLib.IO_HUP, on_command)
    GLib.idle_add(lambda: answer({'ready': True}) or False)
    pyatspi.Registry.start()


if __name__ == '__main__':
    main()
