#!/usr/bin/env python3
"""The three functions of the label-script benchmark (vbscript_label.cpp) in
Python, for comparing the interpreter with CPython on the same work:
    python3 tests/bench/vbscript_label.py [labels]
prints labels per second. The clock is fixed as in the benchmark."""
import datetime
import sys
import time

V_COUNTER = 0
V_DATA = "62910415002"
FIXED_NOW = datetime.datetime(2026, 12, 18, 19, 5, 3)


def next_serial():
    global V_COUNTER
    V_COUNTER = V_COUNTER + 1
    return "SN" + ("0" * 6 + str(V_COUNTER))[-6:]


def print_date():
    d = FIXED_NOW + datetime.timedelta(days=30)
    return str(d.year) + "-" + ("0" + str(d.month))[-2:] + "-" + ("0" + str(d.day))[-2:]


def check_digit():
    v = V_DATA
    w = 3
    total = 0
    for i in range(len(v), 0, -1):
        total = total + int(v[i - 1:i]) * w
        w = 4 - w
    return v.strip().upper() + str((10 - total % 10) % 10)


def main():
    labels = int(sys.argv[1]) if len(sys.argv) > 1 else 100000
    start = time.perf_counter()
    for _ in range(labels):
        a = next_serial()
        b = print_date()
        c = check_digit()
    elapsed = time.perf_counter() - start
    assert c == "629104150024" and b == "2027-01-17", (b, c)
    print(f"{labels / elapsed:.0f} labels/s ({elapsed * 1e6 / labels:.2f} us per label)")


if __name__ == "__main__":
    main()
