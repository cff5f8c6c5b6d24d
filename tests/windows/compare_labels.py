#!/usr/bin/env python3
"""Checks the trace records of a Windows session against the Linux build's map.

Each record's label (routine, source file, line) came from dorvik.map beside
dorvik.exe. The same call site in the Linux build lies on the same source line;
the routine that the Linux map names at that line must be the one the record
names. Usage: compare_labels.py <records from traceview --print> <Linux dorvik.map>
"""
import bisect
import re
import sys


def clean(symbol):
    return re.sub(r" \[clone [^\]]*\]", "", symbol).strip()


def read_map(path):
    publics, lines = [], {}
    unit = None
    with open(path, encoding="latin-1") as f:
        for raw in f:
            m = re.match(r"\s*0001:([0-9A-F]{8})\s{7}(.*)$", raw)
            if m and unit is None:
                publics.append((int(m.group(1), 16), m.group(2)))
                continue
            m = re.match(r"Line numbers for ([^(]+)\(([^)]*)\)", raw)
            if m:
                unit = (m.group(1), m.group(2).replace("\\", "/").split("/")[-1])
                continue
            if unit:
                for number, address in re.findall(r"(\d+) 0001:([0-9A-F]{8})", raw):
                    for key in unit:
                        lines.setdefault((key, int(number)), []).append(int(address, 16))
    publics.sort()
    return publics, lines


def symbol_at(publics, address):
    i = bisect.bisect_right(publics, (address, "\uffff")) - 1
    return clean(publics[i][1]) if i >= 0 else None


def main():
    records, linux_map = sys.argv[1], sys.argv[2]
    publics, lines = read_map(linux_map)
    checked, failures = 0, 0
    with open(records, encoding="latin-1") as f:
        for raw in f:
            fields = raw.rstrip("\r\n").split("\t")
            if len(fields) != 7:
                continue
            unit, _, line = fields[3].rpartition(":")
            symbol, text = clean(fields[5]), fields[6]
            linux = {symbol_at(publics, a) for a in lines.get((unit, int(line)), [])}
            checked += 1
            if symbol not in linux:
                failures += 1
                print(f"record {text!r}: labelled {symbol} at {unit}:{line}; the Linux build "
                      f"has {sorted(s for s in linux if s) or 'no code'} there")
    print(f"{checked} records compared with the Linux build's labels, {failures} differ")
    return 0 if checked > 0 and failures == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
