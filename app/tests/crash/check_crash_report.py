#!/usr/bin/env python3
"""Checks the crash reports that crash_tests left in the probe's logs against
the probe's own section table (objdump -h) and symbols (nm).

Arguments: the probe executable, then one LOG:FUNCTION:CODE:PLACE per report,
PLACE being "fault" when the fault lies in FUNCTION itself, or "stack" when it
lies below it (a raised exception faults inside the system). For each report:
the exception code, RIP equal to the fault address, a call stack holding
FUNCTION (by name, or by a logical address inside its range from nm), and for
"fault" the fault address given as module, section and offset naming the
section objdump lists under that number (counted from 1) and falling inside
FUNCTION's range."""
import re
import subprocess
import sys

OBJDUMP = "x86_64-w64-mingw32-objdump"
NM = "x86_64-w64-mingw32-nm"


def sections_of(exe):
    table = {}
    out = subprocess.run([OBJDUMP, "-h", exe], check=True, capture_output=True, text=True).stdout
    for m in re.finditer(r"^\s*(\d+)\s+(\S+)\s+([0-9a-f]+)\s+([0-9a-f]+)\s", out, re.M):
        table[int(m.group(1)) + 1] = (m.group(2), int(m.group(3), 16), int(m.group(4), 16))
    return table


def function_ranges(exe):
    out = subprocess.run([NM, exe], check=True, capture_output=True, text=True).stdout
    text = sorted({int(a, 16): n for a, k, n in re.findall(r"^([0-9a-f]+) ([TtWw]) (\S+)$", out, re.M)}.items())
    ranges = {}
    for i, (address, name) in enumerate(text):
        end = text[i + 1][0] if i + 1 < len(text) else address + 1
        ranges.setdefault(name, (address, end))
    return ranges


def check(log, function, code, place, sections, ranges):
    problems = []
    text = open(log, encoding="utf-8-sig", errors="replace").read()
    report = text[text.rfind("//=========="):]
    if f"Exception code: {code} " not in report:
        problems.append(f"no 'Exception code: {code}' line")
    start, end = ranges[function]
    fault = re.search(r"Fault address:  ([0-9A-F]{16}) ([0-9A-F]{2}):([0-9A-F]{8}) (.*)", report)
    if not fault:
        return problems + ["no fault address line"]
    address, section, offset, module = int(fault.group(1), 16), int(fault.group(2), 16), int(fault.group(3), 16), \
        fault.group(4).strip()
    if place != "fault":
        pass
    elif not module.lower().endswith("crashprobe.exe"):
        problems.append(f"fault module {module}")
    elif section not in sections:
        problems.append(f"section {section} is not in the table")
    else:
        name, size, vma = sections[section]
        if name != ".text" or offset >= size:
            problems.append(f"section {section} is {name} of {size:#x} bytes, offset {offset:#x}")
        preferred = vma + offset
        if not start <= preferred < end:
            problems.append(f"{preferred:#x} is outside {function} [{start:#x}, {end:#x})")
        if (address - preferred) % 0x10000:
            problems.append(f"address {address:#x} and section offset {preferred:#x} disagree")
    rip = re.search(r"CS:RIP:[0-9A-F]{4}:([0-9A-F]{16})", report)
    if not rip or int(rip.group(1), 16) != address:
        problems.append("RIP is not the fault address")

    found = False
    frames = 0
    for line in report[report.find("Call stack:"):].splitlines():
        m = re.search(r"([0-9A-F]{16})  ([0-9A-F]{16})  (.*)$", line)
        if not m:
            continue
        frames += 1
        rest = m.group(3).strip()
        logical = re.match(r"([0-9A-F]{4}):([0-9A-F]{8}) (.*)", rest)
        if logical:
            sec, off = int(logical.group(1), 16), int(logical.group(2), 16)
            if sec in sections and start <= sections[sec][2] + off < end and \
                    logical.group(3).lower().endswith("crashprobe.exe"):
                found = True
        elif rest.split("+")[0] == function:
            found = True
    if not found:
        problems.append(f"{function} is not among the {frames} frames of the call stack")
    print(f"{log}: {code}, fault {address:016X} {section:02X}:{offset:08X}, {frames} frames")
    return problems


def main():
    exe = sys.argv[1]
    sections = sections_of(exe)
    ranges = function_ranges(exe)
    failed = False
    for item in sys.argv[2:]:
        log, function, code, place = item.rsplit(":", 3)
        problems = check(log, function, code, place, sections, ranges)
        for p in problems:
            print(f"FAIL {log}: {p}")
        failed = failed or bool(problems)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
