#!/usr/bin/python3
"""Prints what the accessibility bus shows of the combo boxes of the program
whose process id is the argument, as a screen reader sees them: a line each,
its name, its text and the item of its list that is selected, tab-separated."""
import sys

import pyatspi


def walk(node):
    yield node
    if node.getRole() == pyatspi.ROLE_MENU_BAR:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return ""
    return text.getText(0, -1)


def selected_item(combo):
    for node in walk(combo):
        if node is not combo and node.getRole() == pyatspi.ROLE_LIST_ITEM \
                and node.getState().contains(pyatspi.STATE_SELECTED):
            return node.name
    return ""


def main():
    pid = int(sys.argv[1])
    for app in pyatspi.Registry.getDesktop(0):
        if app is None or app.get_process_id() != pid:
            continue
        for node in walk(app):
            if node.getRole() == pyatspi.ROLE_COMBO_BOX:
                print("\t".join([node.name, text_of(node), selected_item(node)]))
        return 0
    print("no application with process id %d on the bus" % pid, file=sys.stderr)
    return 1


sys.exit(main())
