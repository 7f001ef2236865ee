#!/usr/bin/env python3
"""Prints the encoder's source case table: one row for each source of
make_case_table.py (cases.txt) and each output the encoder made of it, from
what CaseTableTests.cpp recorded (results.jsonl) and what ffprobe and ffmpeg
read in the outputs. Fails when any row fails.

Each whole source is converted to MP4 again with no time line kept from its
probe (the "/uncached" rows), so that the task's own reading is judged too.

A row of a shape or of an ordinary file passes when
- the probe listed it, and its listed length equals the content's and the
  output's, and the output's the content's, each within max(0.5 s, 2 %);
- the conversion completed, and its output holds picture and sound where the
  source has them and the profile takes them;
- at every mark, the flash and the beep are within 0.1 s of their places,
  counted from the output's start, and no flash or beep is anywhere else;
- a source's steady tone comes out unbroken: no samples dropped, no silence
  put in (its phase and level are followed through the output);
- the encoder's peak working set stayed under 300 MB (read after each job;
  an encoder goes on from job to job, but a fresh one follows a job that
  lifts it over: the MB column is the peak after the row's jobs, marked "+"
  where one of them lifted it);
- a conversion stopped after its first progress, and one stopped as soon as
  it was sent (as it reads the source's time line: it keeps none), each came
  to its end reply within STOP_LIMIT of the Stop;
- no conversion of it was read through mends of its bytes, unless its row
  says its file is damaged on purpose and mended.
A damaged file passes when its probe refused it with a reason (the probe's
own, not a line of its log), or listed it at its frames' length (no longer
than its content, no shorter than what a demuxer reads of it, each within the
slack above) and converted it, to completion or to a failure for a named
reason (one of the encoder's own forms of EncoderReasons.h, not FFmpeg's bare
words or an unexpected failure), to an output that is there, lasts what was
listed, and holds every stream a demuxer reads frames of in a codec it knows;
and its two Stops end as above; all within the memory bound and without
hanging or running on past its content.

usage: check_case_table.py CLIPS OUTPUTS
"""
import json
import math
import os
import re
import struct
import sys
from array import array
from concurrent.futures import ThreadPoolExecutor

sys.dont_write_bytecode = True  # nothing written into the source tree
from media_marks import check_marks, read_output, run, stream_kinds  # noqa: E402

clips, outputs = sys.argv[1], sys.argv[2]
REASONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "wire", "EncoderReasons.h")

MEMORY_BOUND_MB = 300
STOP_LIMIT = 3.0
# The profiles that take a picture, and those that give a source without
# sound a silent track.
PICTURE_PROFILES = ("mp4", "mp4s", "dvd", "wmv", "psp")
SILENCE_PROFILES = ("dvd", "psp")
# A tone followed in windows of ten of its cycles: a step of its phase
# between two windows larger than PHASE_STEP is a cut or an insert, as is a
# window whose level falls below a third of the tone's; a phase that wanders
# by more than PHASE_DRIFT over the whole tone was stretched or squeezed.
PHASE_STEP = 0.5
PHASE_DRIFT = 1.0
TONE_LEVEL = 0.1


def length_slack(seconds):
    return max(0.5, 0.02 * seconds)


def track_seconds(path):
    """{kind: seconds} of an MP4's picture and sound tracks, as their media
    headers state them (read here: a process a file would cost more than the
    hundreds of small outputs of the damaged files are worth)."""
    data = open(path, "rb").read()
    found = {}

    def boxes(start, end):
        at = start
        while at + 8 <= end:
            size, kind = struct.unpack(">I4s", data[at:at + 8])
            body = at + 8
            if size == 1:
                size, body = struct.unpack(">Q", data[at + 8:at + 16])[0], at + 16
            elif size == 0:
                size = end - at
            if size < 8 or at + size > end:
                return
            yield kind, body, at + size
            at += size

    for kind, body, end in boxes(0, len(data)):
        if kind != b"moov":
            continue
        for trak, trak_body, trak_end in boxes(body, end):
            if trak != b"trak":
                continue
            for mdia, mdia_body, mdia_end in boxes(trak_body, trak_end):
                if mdia != b"mdia":
                    continue
                handler, seconds = None, None
                for box, box_body, _ in boxes(mdia_body, mdia_end):
                    if box == b"hdlr":
                        handler = data[box_body + 8:box_body + 12]
                    elif box == b"mdhd":
                        if data[box_body] == 1:
                            scale, length = struct.unpack(">IQ", data[box_body + 20:box_body + 32])
                        else:
                            scale, length = struct.unpack(">II", data[box_body + 12:box_body + 20])
                        seconds = length / scale if scale else None
                name = {b"vide": "video", b"soun": "audio"}.get(handler)
                if name and seconds is not None:
                    found[name] = max(found.get(name, 0.0), seconds)
    return found


def check_tone(path, freq):
    """Problems of a steady tone through the output: cuts, inserts, silences."""
    # Resampled as one stream, a cut or an insert stays where it is.
    rate = 8000
    data = run(["ffmpeg", "-v", "error", "-i", path, "-map", "0:a:0", "-ac", "1", "-ar", str(rate), "-f", "s16le",
                "-"])
    samples = array("h")
    samples.frombytes(data[: len(data) // 2 * 2])
    size = round(10 * rate / freq)
    step = 2 * math.pi * freq / rate
    windows = []
    for start in range(0, len(samples) - size, size // 2):
        i = q = 0.0
        for n in range(start, start + size):
            v = samples[n]
            i += v * math.cos(step * n)
            q += v * math.sin(step * n)
        windows.append((start / rate, 2 * math.hypot(i, q) / size / 32768, math.atan2(q, i)))
    sounding = [n for n, (_, level, _) in enumerate(windows) if level > TONE_LEVEL / 2]
    if not sounding:
        return ["no tone in the sound"]
    problems, unwrapped = [], []
    inside = windows[sounding[0] + 2: sounding[-1] - 1]
    for at, level, phase in inside:
        if level < TONE_LEVEL / 3:
            problems.append(f"the tone falls silent at {at:.2f} s")
            break
    for (at, _, before), (_, _, after) in zip(inside, inside[1:]):
        jump = (after - before + math.pi) % (2 * math.pi) - math.pi
        if abs(jump) > PHASE_STEP:
            problems.append(f"the tone breaks at {at:.2f} s ({jump / (2 * math.pi * freq) * 1000:+.1f} ms)")
            break
        unwrapped.append((unwrapped[-1] if unwrapped else 0.0) + jump)
    if unwrapped and max(unwrapped) - min(unwrapped) > PHASE_DRIFT:
        problems.append(f"the tone drifts by {(max(unwrapped) - min(unwrapped)) / (2 * math.pi * freq) * 1000:.1f} ms")
    return problems


def read_cases():
    cases = []
    for line in open(os.path.join(clips, "cases.txt")):
        f = line.rstrip("\n").split("|")
        if len(f) < 9:
            continue
        marks = [(float(m.split(":")[0]), m.split(":")[1]) for m in f[6].split(",") if m]
        cases.append({"name": f[0], "seconds": float(f[1]), "kinds": f[2], "group": f[3],
                      "outputs": f[4].split(","), "lowered": f[5] == "1", "marks": marks, "tone": float(f[7]),
                      "what": f[8], "mended": len(f) > 9 and f[9] == "1"})
    return cases


def named_forms():
    """The encoder's own forms of its reasons (EncoderReasons.h) as patterns,
    each part one character or more. FFmpeg's texts, which the table holds
    only as parts of reasons, and an unexpected failure name nothing."""
    text = open(REASONS).read()
    table = text[text.index("kEncoderReasonForms[] = {"):]
    table = table[:table.index("FFmpeg's own texts")]
    forms = []
    for key, literals in re.findall(r'\{\s*(\w+)\s*,\s*((?:"(?:[^"\\]|\\.)*"\s*)+)\}', table):
        if key == "kReasonUnexpected":
            continue
        form = "".join(bytes(m, "ascii").decode("unicode_escape") for m in re.findall(r'"((?:[^"\\]|\\.)*)"', literals))
        forms.append(re.compile("".join(".+" if re.fullmatch(r"%[1-9]", piece) else re.escape(piece)
                                        for piece in re.split(r"(%[1-9])", form) if piece), re.S))
    return forms


NAMED_FORMS = named_forms()


def named(text):
    return any(form.fullmatch(text) for form in NAMED_FORMS)


def read_results():
    results = {}
    path = os.path.join(outputs, "results.jsonl")
    if not os.path.exists(path):
        return None
    for line in open(path):
        if line.strip():
            r = json.loads(line)
            results[(r["job"], r["case"], r.get("profile", ""), r["scan"])] = r
    return results


def reason(record):
    """What the encoder said of a refusal (the probe's own reason) or of a
    failure (its log's "failed: ..." line), whole; "" when it said none.
    Every probe's log ends with what it read, which is no reason."""
    if record.get("job") == "probe":
        return record.get("reason", "").strip()
    failed = [line.split("failed: ", 1)[1].strip() for line in record.get("log", "").splitlines()
              if "failed: " in line]
    return failed[-1] if failed else ""


def shown(text):
    """A reason as a row shows it."""
    return text[:160] or "no reason"


def stops(case, profile, results, row):
    """Judges the Stops of the source's conversion, after its first progress
    and early: each ends within STOP_LIMIT; the row shows the slower."""
    for job, what in (("stop", "stopped conversion"), ("early_stop", "conversion stopped early")):
        stop = results.get((job, case["name"], profile, "default"), {})
        if not ended(stop, what, row["problems"]):
            continue
        seconds = stop.get("stop_seconds")
        if seconds is None:
            row["problems"].append(f"the {what} gave no time from its Stop")
            continue
        row["stop"] = max(row["stop"] or 0.0, seconds)
        if seconds > STOP_LIMIT:
            row["problems"].append(f"the {what} ended {seconds:.2f} s after its Stop")
        memory(stop, what, row)


def memory(record, what, row):
    """Takes the encoder's peak working set after the job into the row (a
    problem when it is over the bound), and whether the job lifted it."""
    peak = record.get("peak_mb", -1)
    if peak < 0:
        row["problems"].append(f"no peak working set of the {what}")
        return
    if peak >= MEMORY_BOUND_MB:
        row["problems"].append(f"the {what} took {peak:.0f} MB")
    row["memory"] = max(row["memory"], peak)
    row["lifted"] = row["lifted"] or peak > record.get("peak_before_mb", 0) + 1


def ended(record, what, problems, content=0.0):
    """Whether the job came to an end reply of its own, with a problem when
    it did not: it hung, ran on past its content and was stopped, or its
    encoder died or never started."""
    end = record.get("end", "not run")
    if end in ("complete", "exception", "media"):
        return True
    problems.append({
        "hung": f"the {what} made no progress within the recorder's guard",
        "ran past": f"the {what} ran on past {record.get('written', 0):.0f} s of output for {content:g} s and was "
                    "stopped",
        "gone": f"the encoder died in the {what}",
    }.get(end, f"the {what}: {end}"))
    return False


def shape_row(case, profile, scan, results):
    row = {"case": case["name"], "profile": profile + ("" if scan == "default" else "/" + scan),
           "content": case["seconds"], "listed": None, "output": None, "worst": None, "streams": "-",
           "memory": 0, "lifted": False, "stop": None, "problems": []}
    problems = row["problems"]
    # A conversion with no kept time line follows the source's own probe.
    probe = results.get(("probe", case["name"], "", "lowered" if scan == "lowered" else "default"), {})
    convert = results.get(("convert", case["name"], profile, scan), {})
    # The probe's and the stop's memory count in the source's MP4 row.
    if ended(probe, "probe", problems):
        if profile == "mp4":
            memory(probe, "probe", row)
        if probe["end"] != "media" or not probe.get("supported"):
            problems.append(f"refused: {shown(reason(probe))}")
        else:
            row["listed"] = probe["listed"]
            if abs(probe["listed"] - case["seconds"]) > length_slack(case["seconds"]):
                problems.append(f"listed at {probe['listed']:.2f} s for {case['seconds']:g} s")
    if scan == "default" and profile == "mp4":
        stops(case, "mp4", results, row)
    if "end" in convert:
        memory(convert, "conversion", row)
    if convert.get("mends") and not case["mended"]:
        places = "place" if convert["mends"] == 1 else "places"
        problems.append(f"read through mends at {convert['mends']:.0f} {places} of its bytes, though it is undamaged")
    if not ended(convert, "conversion", problems, case["seconds"]):
        return row
    if convert["end"] != "complete":
        problems.append(f"the conversion failed: {shown(reason(convert))}")
        return row
    path = os.path.join(outputs, convert["output"])
    if not os.path.exists(path):
        problems.append(f"{convert['output']} is missing")
        return row
    want = ("v" if "v" in case["kinds"] and profile in PICTURE_PROFILES else "") + \
        ("a" if "a" in case["kinds"] or profile in SILENCE_PROFILES else "")
    spans, flashes, beeps = read_output(path, {n for k, n in (("v", "video"), ("a", "audio")) if k in want})
    row["streams"] = "".join(k for k, n in (("v", "video"), ("a", "audio")) if n in spans) or "none"
    if row["streams"] != want:
        problems.append(f"holds {row['streams']} for {want}")
    if not spans:
        return row
    zero = min(first for first, _ in spans.values())
    row["output"] = max(last for _, last in spans.values()) - zero
    if row["listed"] is not None and abs(row["output"] - row["listed"]) > length_slack(row["listed"]):
        problems.append(f"lasts {row['output']:.2f} s for {row['listed']:.2f} s listed")
    if abs(row["output"] - case["seconds"]) > length_slack(case["seconds"]):
        problems.append(f"lasts {row['output']:.2f} s for {case['seconds']:g} s of content")
    found = {kind: events for kind, events, n in (("v", flashes, "video"), ("a", beeps, "audio")) if n in spans}
    row["worst"], misplaced = check_marks(zero, case["marks"], found)
    problems += misplaced
    if case["tone"] and "a" in row["streams"]:
        problems += check_tone(path, case["tone"])
    return row


def frames_read(path):
    """What ffprobe reads of the file's packets: their lengths (the seconds
    from the first to the end of the last, and the longest stream's packets
    one after the other, which damaged time stamps do not change); none when
    it reads none), and the kinds ("v", "a") it reads any of in a stream
    whose codec it knows (the damage may have taken that away)."""
    text = run(["ffprobe", "-v", "error", "-show_entries",
                "packet=stream_index,pts_time,duration_time:stream=index,codec_type,codec_name", "-of", "json", path])
    found = json.loads(text or "{}")
    kinds = {s.get("index"): s.get("codec_type", "")[:1] for s in found.get("streams", [])
             if s.get("codec_name", "unknown") != "unknown"}
    first, last, read, summed = None, None, set(), {}
    for packet in found.get("packets", []):
        try:
            pts = float(packet["pts_time"])
            duration = float(packet.get("duration_time", 0))
        except (KeyError, ValueError):
            continue
        index = packet.get("stream_index")
        read.add(kinds.get(index, ""))
        summed[index] = summed.get(index, 0.0) + duration
        first = pts if first is None else min(first, pts)
        last = pts + duration if last is None else max(last, pts + duration)
    return ([] if first is None else [last - first, max(summed.values())]), read


def damaged_row(case, results):
    row = {"case": case["name"], "profile": "mp4s", "content": case["seconds"], "listed": None, "output": None,
           "worst": None, "streams": "-", "memory": 0, "lifted": False, "stop": None, "problems": []}
    problems = row["problems"]
    content = case["seconds"]
    probe = results.get(("probe", case["name"], "", "default"), {})
    if not ended(probe, "probe", problems):
        return row
    memory(probe, "probe", row)
    if probe["end"] != "media" or not probe.get("supported"):
        row["listed"] = "refused"
        if not reason(probe):
            problems.append("refused without a reason")
        return row
    row["listed"] = listed = probe["listed"]
    # Its frames' length: no more than its content, and no less than what a
    # demuxer reads of it (as its time stamps say, or its packets one after
    # the other where the damage made them run back).
    frames, read = frames_read(os.path.join(clips, case["name"]))
    least = min(content, max(frames, default=content))
    if listed > content + length_slack(content) or listed < least - length_slack(least):
        problems.append(f"listed at {listed:.2f} s for {content:g} s"
                        + "".join(f", {length:.2f} s" for length in frames) + " of frames read")
    convert = results.get(("convert", case["name"], "mp4s", "default"), {})
    if "end" in convert:
        memory(convert, "conversion", row)
    if not ended(convert, "conversion", problems, content):
        return row
    stops(case, "mp4s", results, row)
    if convert["end"] != "complete":
        row["output"] = "failed"
        if not named(reason(convert)):
            problems.append(f"the conversion failed for no named reason: {shown(reason(convert))}")
        return row
    path = os.path.join(outputs, convert["output"])
    if not os.path.exists(path):
        problems.append(f"{convert['output']} is missing")
        return row
    tracks = track_seconds(path)
    row["streams"] = "".join(k for k, n in (("v", "video"), ("a", "audio")) if n in tracks) or "none"
    # Every stream a demuxer reads frames of comes out.
    want = "".join(k for k in "va" if k in case["kinds"] and k in read)
    if any(k not in row["streams"] for k in want):
        problems.append(f"holds {row['streams']} for {want}")
    if tracks:
        row["output"] = max(tracks.values())
        if abs(row["output"] - listed) > length_slack(listed):
            problems.append(f"lasts {row['output']:.2f} s for {listed:.2f} s listed")
    return row


def seconds(value):
    if value is None:
        return "-"
    return value if isinstance(value, str) else f"{value:.2f}"


def main():
    cases = read_cases()
    results = read_results()
    if not cases or results is None:
        print(f"no cases.txt in {clips} or no results.jsonl in {outputs}: the recorder did not run")
        return 1
    rows = []
    with ThreadPoolExecutor(max_workers=6) as pool:
        for case in cases:
            if case["group"] == "mutated":
                rows.append(pool.submit(damaged_row, case, results))
                continue
            for profile in case["outputs"]:
                rows.append(pool.submit(shape_row, case, profile, "default", results))
            rows.append(pool.submit(shape_row, case, "mp4", "uncached", results))
            if case["lowered"]:
                rows.append(pool.submit(shape_row, case, "mp4", "lowered", results))
        rows = [r.result() for r in rows]
    width = max(len(r["case"]) for r in rows)
    print(f"{'case':<{width}} {'output':<12} {'listed':>8} {'output':>8} {'content':>7} {'mark':>6} "
          f"{'strm':>4} {'MB':>5} {'stop':>5}  result")
    for r in rows:
        worst = "-" if r["worst"] is None else f"{r['worst']:+.3f}"
        stop = "-" if r["stop"] is None else f"{r['stop']:.2f}"
        verdict = "PASS" if not r["problems"] else "FAIL " + "; ".join(r["problems"])
        mb = f"{r['memory']:.0f}{'+' if r['lifted'] else ' '}"
        print(f"{r['case']:<{width}} {r['profile']:<12} {seconds(r['listed']):>8} {seconds(r['output']):>8} "
              f"{r['content']:>7g} {worst:>6} {r['streams']:>4} {mb:>5} {stop:>5}  {verdict}")
    stops = sorted(r["stop"] for r in rows if r["stop"] is not None)
    if stops:
        print(f"Stop to end reply: median {stops[len(stops) // 2]:.2f} s, longest {stops[-1]:.2f} s "
              f"({len(stops)} conversions)")
    early = [r for key, r in results.items() if key[0] == "early_stop" and "stop_seconds" in r]
    print(f"Stops sent with their task, as it reads the time line: {sum(1 for r in early if r.get('met_reading'))} "
          f"of {len(early)} met the reading")
    print(f"largest peak working set: {max(r['memory'] for r in rows):.0f} MB")
    failed = sum(1 for r in rows if r["problems"])
    print(f"case table: {len(rows) - failed} rows pass, {failed} rows fail")
    return 1 if failed else 0


sys.exit(main())
