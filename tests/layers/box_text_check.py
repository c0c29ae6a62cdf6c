#!/usr/bin/env python3
"""Fails on a place in app/, core/ or controls/ that passes raw text to a
message box: the box's main text (MsgBox's first argument) built from a
literal of its own or from a failure's text (lastError(), "Err = ..."),
where the program's words belong (a language key), the rest behind the
box's details. The places that still do are counted per file in
box_text_places.txt: a file with more of them than counted there fails.

    box_text_check.py SOURCE_ROOT [PLACES_FILE]
"""

import os
import re
import sys

LANGUAGE_CALL = re.compile(r'LeggiStringaLingua\s*\(')
LANGUAGE_KEY = re.compile(r'"[A-Z]{0,2}[0-9]{2,4}"')
LITERAL = re.compile(r'"(?:[^"\\]|\\.)*"')
WORDS = re.compile(r'[A-Za-zÀ-ÿ]{2,}')
FAILURE_TEXT = re.compile(r'lastError\s*\(|Err\s*=|\.text\s*\(\s*\)')


def first_argument(s, i):
    """The text of the call's first argument, from just after its '('."""
    depth = 0
    j = i
    while j < len(s):
        c = s[j]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            if depth == 0:
                break
            depth -= 1
        elif c == ',' and depth == 0:
            break
        elif c == "'" and j + 2 < len(s):
            j += 4 if s[j + 1] == '\\' else 3
            continue
        elif c == '"':
            j += 1
            while j < len(s) and s[j] != '"':
                if s[j] == '\\':
                    j += 1
                j += 1
        j += 1
    return s[i:j]


def arguments(s, i):
    """The texts of the call's arguments, from just after its '('."""
    out = []
    while True:
        a = first_argument(s, i)
        out.append(a)
        i += len(a)
        if i >= len(s) or s[i] != ',':
            return out
        i += 1


def main_texts(name, args):
    """The arguments that become a box's main text: MsgBox's first; the
    failure routines' text after a kind (Failure::...), or their key and
    the text after it."""
    if name == 'MsgBox':
        return args[:1]
    if 'Failure::' in args[0]:
        return args[1:2]
    return [args[0]] + args[2:3] if name == 'FailureBox' else args[:2]


def without_language_calls(argument):
    """The argument with every language text call (its key) taken out."""
    while True:
        m = LANGUAGE_CALL.search(argument)
        if not m:
            return argument
        inner = first_argument(argument, m.end())
        argument = argument[:m.start()] + argument[m.end() + len(inner) + 1:]


def raw(argument):
    rest = LANGUAGE_KEY.sub('""', without_language_calls(argument))
    words = any(WORDS.search(re.sub(r'\\.', ' ', m.group(0))) for m in LITERAL.finditer(rest))
    return words or bool(FAILURE_TEXT.search(rest))


def places(root):
    found = {}
    for top in ('app', 'core', 'controls'):
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if not name.endswith(('.cpp', '.h')):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding='utf-8', errors='replace') as f:
                    text = f.read()
                for m in re.finditer(r'\b(MsgBox|FailureBox|MostraAvviso)\s*\(', text):
                    if any(raw(a) for a in main_texts(m.group(1), arguments(text, m.end()))):
                        line = text.count('\n', 0, m.start()) + 1
                        found.setdefault(os.path.relpath(path, root), []).append(line)
    return found


def main():
    root = sys.argv[1]
    counted_file = sys.argv[2] if len(sys.argv) > 2 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), 'box_text_places.txt')
    counted = {}
    with open(counted_file, encoding='utf-8') as f:
        for line in f:
            line = line.split('#', 1)[0].split()
            if len(line) == 2:
                counted[line[0]] = int(line[1])
    bad = False
    for path, lines in sorted(places(root).items()):
        if len(lines) > counted.get(path, 0):
            bad = True
            print('%s: %d place(s) pass raw text to a box (lines %s), %d counted' %
                  (path, len(lines), ', '.join(map(str, lines)), counted.get(path, 0)))
    if not bad:
        print('no new place passes raw text to a box')
    return 1 if bad else 0


if __name__ == '__main__':
    sys.exit(main())
