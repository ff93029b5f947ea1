#!/usr/bin/env python3
"""What Orca said in each step of an orca-check run, and the checks a blind user depends on.

    orca-transcript.py DIRECTORY ORDER

DIRECTORY holds marks.txt (each step's start) and orca.log (Orca's debug log). Prints the
transcript, then a line "FAIL: ..." for each check that does not hold.
"""
import re
import sys

directory, order = sys.argv[1], sys.argv[2]


def seconds(stamp):
    hours, minutes, rest = stamp.split(":")
    return int(hours) * 3600 + int(minutes) * 60 + float(rest)


marks = []
for line in open(f"{directory}/marks.txt", encoding="utf-8"):
    stamp, label = line.rstrip("\n").split("\t", 1)
    marks.append((seconds(stamp), label))

said = {label: [] for _, label in marks}
said["before the first step"] = []
speech = re.compile(r"^(\d\d:\d\d:\d\d\.\d+) - SPEECH OUTPUT: '(.*?)'\s*(?:\{|ACSS|$)")
try:
    log = open(f"{directory}/orca.log", encoding="utf-8", errors="replace").read().splitlines()
except OSError:
    log = []
for line in log:
    found = speech.match(line)
    if not found or not found.group(2).strip():
        continue
    when, text = seconds(found.group(1)), found.group(2)
    label = "before the first step"
    for start, step in marks:
        if start <= when:
            label = step
    said[label].append(text)

print(f"What Orca said, {order}:")
for label in ["before the first step"] + [step for _, step in marks]:
    print(f"== {label}")
    for text in said.get(label, []) or ["(silent)"]:
        print(f"   {text}")

failures = []


def heard(step, words, times=None):
    count = sum(words.lower() in text.lower() for text in said.get(step, []))
    if times is None and count == 0:
        failures.append(f"{step}: \"{words}\" not said")
    elif times is not None and count != times:
        failures.append(f"{step}: \"{words}\" said {count} times, not {times}")


if not log:
    failures.append("Orca wrote no log")
heard("7/2 Return", "7")
heard("7/2 Return", "3.5", times=1)
heard("where am I", "3.5")
heard("Tab to the panel button", "Advanced functions")
heard("Space on the panel button", "Basic functions")
heard("5/0 Return", "Calculation error")
heard("Return on the error box", "Calculation error", times=0)
heard("1-3 Return", "minus 2.0", times=1)
heard("Shift+F10", "Copy", times=1)
heard("Down in the menu, Escape", "Paste", times=1)
heard("Ctrl+H", "History")
heard("Up in the History", "7 divided by 2 equals 3.5", times=1)
heard("Tab to Clear history, Return", "Clear the whole history?")
heard("Shift+Tab to Clear, Return", "History cleared", times=1)
for failure in failures:
    print(f"FAIL ({order}): {failure}")
