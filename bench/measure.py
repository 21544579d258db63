#!/usr/bin/env python3
"""Measures korvexal-cli against its floors inside a private /tmp.

Run by bench/run.sh, which builds the programs and enters the private /tmp.
Usage: measure.py <build dir>
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

BUILD = os.path.abspath(sys.argv[1])
TOOL = os.path.join(BUILD, "korvexal-cli")
AGENT = os.path.join(BUILD, "tests", "cf-test-agent")
QT_FLOOR = os.path.join(BUILD, "bench-qt-floor")
EXCHANGE_FLOOR = os.path.join(BUILD, "bench-exchange-floor")
SPAWN = os.path.join(BUILD, "bench-spawn")
EXCHANGE = os.path.join(BUILD, "bench-exchange")
SOCKET = "/tmp/cfipc0"
WORK = tempfile.mkdtemp(prefix="cf-bench-", dir="/tmp")
KB = 1024
MB = 1024 * KB


def field(value=None, kind="TEXT"):
    return {"attributeName": "owner", "attributeType": kind, "scriptPermission": "READ_WRITE",
            "attributeDefinitionScope": ["NODE"], "value": value}


def reply(cmd, **extra):
    return dict({"cmd": cmd, "res": 0}, **extra)


def compact(document):
    return json.dumps(document, separators=(",", ":"), sort_keys=True)


def listing_reply(size, count):
    """A "getall" reply of `count` text fields whose compact JSON is `size`
    bytes: the tool prints it as name=value lines, as the exchange floor does."""
    def listed(number, value):
        return {"attributeName": "field%05d" % number, "attributeType": "TEXT",
                "scriptPermission": "READ_WRITE", "value": value}
    frame = len(compact(reply("getall", fields=[])))
    width = (size - frame) // count - len(compact(listed(0, ""))) - 1
    if width < 6:
        sys.exit("a listing of %d fields cannot be %d bytes" % (count, size))
    fields = [listed(n, "v%0*d" % (width - 1, n)) for n in range(count)]
    return reply("getall", fields=fields)


def raw_step(document):
    """A step sent as prepared text, so that the agent spends no time writing
    the JSON of a large reply while the tool or its floor waits for it."""
    return {"raw": compact(document)}


class Agent:
    """The test agent, answering at once and restarting its script forever."""

    def __init__(self, steps, logged=False):
        self.dir = tempfile.mkdtemp(dir=WORK)
        script = os.path.join(self.dir, "script.json")
        with open(script, "w") as out:
            json.dump(steps, out)
        self.log = os.path.join(self.dir, "log.json")
        ready = os.path.join(self.dir, "ready")
        # Timed agents keep no log, so that only the tool's own work is measured.
        command = [AGENT, "--script", script, "--ready", ready, "--loop"]
        if logged:
            command[3:3] = ["--log", self.log]
        self.process = subprocess.Popen(command)
        deadline = time.monotonic() + 10
        while not os.path.exists(ready):
            if self.process.poll() is not None or time.monotonic() > deadline:
                sys.exit("the test agent did not start")
            time.sleep(0.01)

    def requests(self):
        with open(self.log) as log:
            return json.load(log)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait()


def quoted(command):
    return " ".join("'" + part.replace("'", "'\\''") + "'" for part in command)


def hyperfine(command, runs, failing=False, rounds=5):
    """Median wall times in ms of `command` and of the Qt floor, timed in
    alternating rounds so that both see the same state of a busy machine."""
    export = os.path.join(WORK, "hyperfine.json")
    per_round = max(2, runs // rounds)
    times = {"command": [], "floor": []}
    for _ in range(rounds):
        args = ["hyperfine", "-N", "--style", "none", "--warmup", str(max(2, per_round // 10)),
                "--runs", str(per_round), "--export-json", export, quoted([QT_FLOOR]),
                quoted(command)]
        if failing:
            args.insert(1, "-i")
        subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
        with open(export) as data:
            results = json.load(data)["results"]
        times["floor"] += results[0]["times"]
        times["command"] += results[1]["times"]
    return (statistics.median(times["command"]) * 1000, statistics.median(times["floor"]) * 1000)


def peak_memory(command, runs, stdin_path=None):
    """Median peak resident memory in KB, from /usr/bin/time -v."""
    peaks = []
    for _ in range(runs):
        stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
        result = subprocess.run(["/usr/bin/time", "-v"] + command, stdin=stdin,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if stdin_path:
            stdin.close()
        for line in result.stderr.splitlines():
            if "Maximum resident set size" in line:
                peaks.append(int(line.split(":")[1]))
    return statistics.median(peaks)


def check_run(command, stdin_path=None, expect=0):
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    result = subprocess.run(command, stdin=stdin, capture_output=True)
    if stdin_path:
        stdin.close()
    if result.returncode != expect:
        sys.exit("%s: exit %d, %r" % (" ".join(command), result.returncode, result.stderr[:300]))


rows = []
paired_rows = []


def spawn(command):
    """One run with its output discarded: wall time in ms, peak resident
    memory in KB and exit status, as bench-spawn reports them."""
    result = subprocess.run([SPAWN] + command, check=True, capture_output=True, text=True)
    wall_us, peak_kb, status = (int(part) for part in result.stdout.split())
    return wall_us / 1000, peak_kb, status


def output_of(command):
    result = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True)
    if result.returncode != 0:
        sys.exit("%s: exit %d, %r" % (" ".join(command), result.returncode, result.stderr[:300]))
    return result.stdout


def measure_paired(name, command, floor, steps, reply_size=None, same_output=True, runs=30):
    """Tool against the exchange floor, run by run in alternating order, with
    the bare Qt program in every round as the memory base: the median of the
    per-round wall ratios, and the median of the per-round peak memory above
    the bare program (divided by the reply size in the report)."""
    samples = {"ratio": [], "tool": [], "floor": [], "above": [], "floor above": []}
    with Agent(steps):
        if same_output and output_of(command) != output_of(floor):
            sys.exit("%s: the tool and the exchange floor print different text" % name)
        for round_number in range(runs + 2):
            order = [("tool", command), ("floor", floor)]
            if round_number % 2:
                order.reverse()
            got = {label: spawn(run) for label, run in order + [("bare", [QT_FLOOR])]}
            if any(status != 0 for _, _, status in got.values()):
                sys.exit("%s: a run failed" % name)
            if round_number < 2:
                continue  # warm-up rounds
            samples["ratio"].append(got["tool"][0] / got["floor"][0])
            samples["tool"].append(got["tool"][0])
            samples["floor"].append(got["floor"][0])
            samples["above"].append(got["tool"][1] - got["bare"][1])
            samples["floor above"].append(got["floor"][1] - got["bare"][1])
    median = {key: statistics.median(values) for key, values in samples.items()}
    row = (name, median["tool"], median["floor"], median["ratio"], median["above"],
           median["floor above"], reply_size)
    paired_rows.append(row)
    print("  %-34s %9.2f ms %6.2fx" % (name, row[1], row[3]), file=sys.stderr, flush=True)


def measure(name, command, steps=None, runs=300, stdin_path=None, expect=0, memory_runs=10):
    """One figure: median wall time (hyperfine) and median peak memory."""
    timed = command
    if stdin_path:
        # hyperfine here cannot feed standard input; a shell does the redirection.
        timed = ["sh", "-c", 'exec "$0" "$@" < ' + stdin_path] + command
    agent = Agent(steps) if steps is not None else None
    try:
        check_run(command, stdin_path, expect)
        wall, floor_wall = hyperfine(timed, runs, failing=expect != 0)
        memory = peak_memory(command, memory_runs, stdin_path)
    finally:
        if agent:
            agent.__exit__()
    rows.append((name, wall, floor_wall, memory))
    print("  %-34s %9.2f ms %9.1f MB" % (name, wall, memory / 1024), file=sys.stderr, flush=True)
    return wall, memory


def captured_requests(name, command, steps):
    """The request texts that `command` sends, one file each, for the floors."""
    with Agent(steps, logged=True) as agent:
        check_run(command)
        requests = [entry["text"] for entry in agent.requests()]
    paths = []
    for number, request in enumerate(requests):
        paths.append(os.path.join(WORK, "%s-request-%d.json" % (name, number)))
        with open(paths[-1], "w") as out:
            out.write(request)
    return paths


def input_file(size):
    path = os.path.join(WORK, "input-%d" % size)
    with open(path, "wb") as out:
        out.write(b"a" * size)
    return path


SMALL_GET = [{"reply": reply("get", fields=[field("ann")])}]
SMALL_SET = [{"reply": reply("getinternal", fields=[field("ann")])},
             {"reply": reply("set", fields=[field("bob")])}]
GET = [TOOL, "get", "owner"]
SET = [TOOL, "set", "owner", "bob"]


def main():
    sections = sys.argv[2:] or ["floors", "exchange"]
    if "profile" in sections:
        profile()
        return
    print("measuring (median of each figure):", file=sys.stderr)
    if "floors" in sections:
        measure_floors()
    if "exchange" in sections:
        measure_exchange_floor()
    report()


def measure_floors():
    measure("Qt floor (start, print, exit)", [QT_FLOOR])
    request = captured_requests("get", GET, SMALL_GET)[0]
    measure("C program, one exchange", [EXCHANGE, request], SMALL_GET)
    measure("socat, one exchange", [
        "socat", "OPEN:%s!!STDOUT" % request, "UNIX-CONNECT:" + SOCKET],
        [{"reply": reply("get", fields=[field("ann")]), "close": True}])
    measure("korvexal-cli get", GET, SMALL_GET)
    measure("korvexal-cli set (two exchanges)", SET, SMALL_SET)
    tags = [{"id": 3, "name": "prod"}, {"id": 4, "name": "test"}]
    measure("korvexal-cli tag-set", [TOOL, "tag-set", "prod"],
            [{"reply": reply("tag-getlist-available-internal", cfTags=tags)},
             {"reply": reply("tag-set", cfTags=tags[:1])}])
    for size, label, runs in [(KB, "1 KB", 100), (100 * KB, "100 KB", 50), (MB, "1 MB", 20),
                              (5 * MB, "5 MB", 10)]:
        measure("korvexal-cli get, %s reply" % label, [TOOL, "get", "owner"],
                [{"reply": reply("get", fields=[field("v" * size)])}], runs=runs,
                memory_runs=5)
    # Every type limits the length of a value, so these are read, measured and
    # refused: one exchange and exit status 1.
    for size, label, runs in [(MB, "1 MB", 20), (8 * MB, "8 MB", 5)]:
        measure("korvexal-cli set --stdin, %s" % label, [TOOL, "set", "--stdin", "owner"],
                [{"reply": reply("getinternal", fields=[field(None, "WYSIWYG")])}], runs=runs,
                stdin_path=input_file(size), expect=1, memory_runs=3)


def measure_exchange_floor():
    """The tool against a Qt program that makes the same exchanges and prints
    the same text, and does nothing else."""
    floor = [EXCHANGE_FLOOR] + captured_requests("get", GET, SMALL_GET)
    listing = listing_reply(5 * MB, 49000)
    big_value = reply("get", fields=[field("v" * (5 * MB))])
    measure_paired("get, small reply", GET, floor, SMALL_GET)
    measure_paired("set, two small exchanges", SET,
                   [EXCHANGE_FLOOR] + captured_requests("set", SET, SMALL_SET), SMALL_SET,
                   same_output=False)
    measure_paired("get, 5 MB listing of 49,000 fields", GET, floor, [raw_step(listing)],
                   len(compact(listing)))
    measure_paired("get, one field with a 5 MB value", GET, floor, [raw_step(big_value)],
                   len(compact(big_value)))


def profile():
    """Instructions (callgrind) of the tool and of the exchange floor on a small
    reply, a 1 MB listing and one 1 MB value: the total, then inclusive counts of the
    program's own functions and of the Qt calls that carry the work. The
    profiles stay in the build directory for callgrind_annotate."""
    floor = [EXCHANGE_FLOOR] + captured_requests("get", GET, SMALL_GET)
    cases = [("small", "small reply", reply("get", fields=[field("42 GB")])),
             ("listing", "1 MB listing of 9,800 fields", listing_reply(MB, 9800)),
             ("value", "one field with a 1 MB value",
              reply("get", fields=[field("v" * MB)]))]
    for case, title, document in cases:
        with Agent([raw_step(document)]):
            for name, command in [("tool", GET), ("exchange-floor", floor)]:
                out = os.path.join(BUILD, "callgrind-%s-%s.out" % (name, case))
                subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out]
                               + command, check=True, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
                print()
                print("== %s, %s (%d bytes): %s" % (name, title, len(compact(document)), out))
                print_profile(out, os.path.basename(command[0]))


# Qt calls named in the profile besides the program's own functions.
PROFILED_CALLS = ("QJsonDocument::fromJson", "QTextStream::readAll", "QString::toUtf8_helper",
                  "QTextStream::operator<<", "QStringList::join", "QJsonObject::value",
                  "QJsonValue::toString", "QString::trimmed", "_dl_start")


def print_profile(out, program):
    annotated = subprocess.run(["callgrind_annotate", "--inclusive=yes", "--threshold=100", out],
                               check=True, capture_output=True, text=True).stdout
    total = None
    for line in annotated.splitlines():
        if "PROGRAM TOTALS" in line:
            total = int(line.split()[0].replace(",", ""))
            print(line.strip())
        elif total and ("%s]" % program in line or any(call in line for call in PROFILED_CALLS)):
            # Calls below a thousandth of the whole are left out.
            if int(line.split()[0].replace(",", "")) * 1000 >= total:
                print(line.strip().replace(" [%s]" % os.path.join(BUILD, program), ""))


def report():
    if rows:
        report_floors()
    if paired_rows:
        report_exchange_floor()


def report_floors():
    floor_memory = rows[0][3]
    print()
    print("Each ratio is to the Qt floor's median timed alongside it, in alternating rounds.")
    print()
    print("| figure | median wall time | ratio to Qt floor | median peak memory | above Qt floor |")
    print("|---|---:|---:|---:|---:|")
    for name, wall, floor_wall, memory in rows:
        print("| %s | %.2f ms | %.2fx | %.1f MB | %+.1f MB |" % (
            name, wall, wall / floor_wall, memory / 1024, (memory - floor_memory) / 1024))
    figures = {name: (wall, floor_wall, memory) for name, wall, floor_wall, memory in rows}

    def ratio(name):
        return figures[name][0] / figures[name][1]

    get = ratio("korvexal-cli get")
    set_ = ratio("korvexal-cli set (two exchanges)")
    t = {size: figures["korvexal-cli get, %s reply" % size][0] for size in
         ["1 KB", "100 KB", "1 MB", "5 MB"]}
    growth = (t["5 MB"] - t["1 KB"]) / max(t["1 MB"] - t["1 KB"], 1e-9)
    above = (figures["korvexal-cli get, 5 MB reply"][2] - floor_memory) * KB / (5 * MB)
    print()
    print("targets:")
    print("- get within 1.10x the Qt floor: %.2fx, %s" % (get, verdict(get <= 1.10)))
    print("- set within 1.20x the Qt floor: %.2fx, %s" % (set_, verdict(set_ <= 1.20)))
    print("- wall time no faster than linear in reply size: the 1 KB to 5 MB step costs "
          "%.2fx the 1 KB to 1 MB step (linear: about 5x), %s" % (growth, verdict(growth <= 5.5)))
    print("- peak memory for a 5 MB reply under 8x its size above the Qt floor: %.1fx, %s"
          % (above, verdict(above < 8)))


# Targets against the exchange floor: wall ratio, and memory above the bare
# Qt program per byte of reply.
EXCHANGE_TARGETS = {
    "get, small reply": (1.05, None),
    "set, two small exchanges": (1.05, None),
    "get, 5 MB listing of 49,000 fields": (1.60, 8.0),
    "get, one field with a 5 MB value": (1.00, 3.5),
}


def report_exchange_floor():
    print()
    print("Against the exchange floor (a Qt program making the same exchanges and printing the "
          "same text): paired medians of 30 rounds, the tool and the floor in alternating order; "
          "memory is peak resident memory above the bare Qt program run in the same rounds.")
    print()
    print("| work | tool | exchange floor | tool / floor (wall) | tool above bare Qt "
          "| floor above bare Qt |")
    print("|---|---:|---:|---:|---:|---:|")
    for name, wall, floor_wall, ratio, above, floor_above, size in paired_rows:
        print("| %s | %.2f ms | %.2f ms | %.2fx | %s | %s |" % (
            name, wall, floor_wall, ratio, memory_text(above, size),
            memory_text(floor_above, size)))
    print()
    print("targets:")
    for name, _, _, ratio, above, _, size in paired_rows:
        wall_target, memory_target = EXCHANGE_TARGETS[name]
        print("- %s: wall at most %.2fx the floor: %.3fx, %s" % (
            name, wall_target, ratio, verdict(ratio <= wall_target)))
        if memory_target is not None:
            per_byte = above * KB / size
            print("- %s: memory above bare Qt at most %.1fx the reply: %.2fx, %s" % (
                name, memory_target, per_byte, verdict(per_byte <= memory_target)))


def memory_text(above_kb, size):
    text = "%+.1f MB" % (above_kb / 1024)
    if size:
        text += " (%.1fx reply)" % (above_kb * KB / size)
    return text


def verdict(met):
    return "met" if met else "MISSED"


if __name__ == "__main__":
    main()
