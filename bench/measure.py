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


def captured_get_request():
    with Agent([{"reply": reply("get", fields=[field("ann")])}], logged=True) as agent:
        check_run([TOOL, "get", "owner"])
        request = agent.requests()[0]["text"]
    path = os.path.join(WORK, "get-request.json")
    with open(path, "w") as out:
        out.write(request)
    return path


def input_file(size):
    path = os.path.join(WORK, "input-%d" % size)
    with open(path, "wb") as out:
        out.write(b"a" * size)
    return path


def main():
    print("measuring (median of each figure):", file=sys.stderr)
    small = [{"reply": reply("get", fields=[field("ann")])}]
    measure("Qt floor (start, print, exit)", [QT_FLOOR])
    request = captured_get_request()
    measure("C program, one exchange", [EXCHANGE, request], small)
    measure("socat, one exchange", [
        "socat", "OPEN:%s!!STDOUT" % request, "UNIX-CONNECT:" + SOCKET],
        [{"reply": reply("get", fields=[field("ann")]), "close": True}])
    measure("korvexal-cli get", [TOOL, "get", "owner"], small)
    measure("korvexal-cli set (two exchanges)", [TOOL, "set", "owner", "bob"],
            [{"reply": reply("getinternal", fields=[field("ann")])},
             {"reply": reply("set", fields=[field("bob")])}])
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
    for size, label, runs in [(MB, "1 MB", 20), (50 * MB, "50 MB", 5)]:
        measure("korvexal-cli set --stdin, %s" % label, [TOOL, "set", "--stdin", "owner"],
                [{"reply": reply("getinternal", fields=[field(None, "WYSIWYG")])}], runs=runs,
                stdin_path=input_file(size), expect=1, memory_runs=3)
    report()


def report():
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


def verdict(met):
    return "met" if met else "MISSED"


if __name__ == "__main__":
    main()
