#!/usr/bin/python3
"""The desktop program killed at random moments while it writes.

Usage: run_crash_tests.py PROGRAM CLI

The program runs as in run_host_tests.py (test mode, Xvfb, a private session
bus, fresh HOME and XDG folders). It opens a large document, and then, again
and again, starts, Saves, Saves As, exports (SVG, DXF, STL) or writes its
session, and is killed with SIGKILL at a random moment of that. After every
kill:
- each file it was writing holds its old bytes or the new ones, whole: a
  document the same bytes a completed Save of the same state gave (the first
  time, one that cogsmith-cli reads), a session one that cogsmith-cli reads,
  an export a file that is whole by its format (an export draws the train at
  its pose of the moment, so two exports of one state may differ);
- the only files left behind are its own temporary files;
- the next start brings the session back: the same document, under the name
  the session holds, with no message; the session's temporary files are gone.
Documents' and exports' temporary files stay until they are stale; the next
write of the same file then removes them. Before the kills: files past the
size limits are refused with a message and the current document stays, and
an unusable session gives a clean start with a message.

COGSMITH_CRASH_RUNS sets the number of kills (default 16); COGSMITH_CRASH_SEED
repeats a run (the seed is printed). COGSMITH_HOST_TEST_KEEP=DIR keeps the
files there.
"""
import collections
import json
import os
import random
import re
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_host_tests import (START_TIMEOUT, Failure, Host, check, inner_work, missing_tools,  # noqa: E402
                            print_stderr_tails, run_isolated)

APP_ID = "app.cogsmith.Cogsmith"
PRODUCT = " - Cogsmith Pro"
GEARS = 40  # the document's size: some 20 KB as a file, a DXF of all gears some 4 MB
DEFAULT_RUNS = 16
MAX_DOCUMENT_BYTES = 16 * 1024 * 1024
MAX_SESSION_BYTES = MAX_DOCUMENT_BYTES + 1024 * 1024
STALE_SECONDS = 60
SESSION_TEMP = re.compile(r"^session\.json\.[A-Za-z0-9]{6}\.tmp$")
REPLACEMENT_TEMP = re.compile(r"^\.(.+)\.[A-Za-z0-9]{6}$")

# What each operation does, which host commands write for it (in order), and
# what it writes. "session" is an edit whose session write follows a second later.
OPERATIONS = {
    "save": {"menu": "save", "commands": ["save_document", "session_save"], "kind": "document", "edit": True},
    "save_as": {"menu": "save_as", "commands": ["save_document_as", "session_save"], "kind": "document",
                "edit": True},
    "svg": {"menu": "export_svg_all", "commands": ["save_export"], "kind": "svg", "edit": False},
    "dxf": {"menu": "export_dxf_all", "commands": ["save_export"], "kind": "dxf", "edit": False},
    "stl": {"menu": "export_stl_selected", "commands": ["save_export"], "kind": "stl", "edit": False},
    "session": {"menu": None, "commands": ["session_save"], "kind": "session", "edit": True},
}


def read_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def write_bytes(path, data):
    with open(path, "wb") as f:
        f.write(data)


def sparse_file(path, size):
    with open(path, "wb") as f:
        f.truncate(size)


def comparable(doc):
    """A document as the comparison of a restore sees it: the view is the
    window's, not the document's."""
    return {k: v for k, v in doc.items() if k != "view"}


class Bench:
    """The folders, the reference bytes of completed writes and the tally."""

    def __init__(self, program, cli, work, rng):
        self.program, self.cli, self.work, self.rng = program, cli, work, rng
        self.docs = os.path.join(work, "docs")
        self.exports = os.path.join(work, "exports")
        os.makedirs(self.docs)
        os.makedirs(self.exports)
        self.data_dir = os.path.join(os.environ["XDG_DATA_HOME"], APP_ID)
        self.session = os.path.join(self.data_dir, "session.json")
        self.references = {}  # ("document", unit system) -> the bytes a completed Save gave
        self.spans = {}  # operation -> (first command, last reply) in seconds after the trigger
        self.outcomes = collections.defaultdict(collections.Counter)
        self.seen_temps = set()
        self.written = set()  # every file an operation was asked to write
        self.hosts = []
        self.count = 0
        self.restored_title = None  # the first title of the latest start

    def start(self, name, args=(), env=None):
        h = Host(self.program, self.work, name, args=args, env=env)
        self.hosts.append(h)
        return h

    def kill(self, h):
        h.stop()  # SIGKILL, then the exit is collected

    # Checks of what the files hold.

    def cli_reads(self, text):
        with tempfile.NamedTemporaryFile("wb", suffix=".cs", dir=self.work, delete=False) as f:
            f.write(text)
        try:
            done = subprocess.run([self.cli, "normalise", f.name], capture_output=True, timeout=30)
            return done.returncode == 0
        finally:
            os.remove(f.name)

    def whole_document(self, data):
        try:
            doc = json.loads(data)
        except ValueError:
            return None
        return doc if self.cli_reads(data) else None

    def whole_session(self, data):
        try:
            record = json.loads(data)
        except ValueError:
            return None
        if not isinstance(record, dict) or "doc" not in record or "file" not in record:
            return None
        return record if self.cli_reads(json.dumps(record["doc"]).encode()) else None

    @staticmethod
    def whole_export(kind, data):
        if kind == "svg":
            try:
                ElementTree.fromstring(data)
                return True
            except ElementTree.ParseError:
                return False
        if kind == "dxf":
            return data.startswith(b"0\nSECTION") and data.rstrip().endswith(b"EOF")
        if kind == "stl":
            return len(data) >= 84 and len(data) == 84 + 50 * int.from_bytes(data[80:84], "little")
        raise Failure(f"no check for {kind}")

    def check_new(self, label, kind, units, data):
        """A changed target: a document holds the same bytes as a completed
        write of the same state, or, the first time, a document that reads
        whole (then kept as the reference). An export draws the train at the
        pose it has at that moment (the backlash settles after each change),
        so it is held to being whole by its format."""
        if kind != "document":
            check(self.whole_export(kind, data), f"{label}: the {kind} file is not whole ({len(data)} bytes)")
            return
        known = self.references.get((kind, units))
        if known is not None:
            if data != known:
                kept = os.path.join(self.work, "mismatch-" + re.sub(r"[^\w.-]", "_", label))
                write_bytes(kept, data)
                write_bytes(kept + ".expected", known)
                raise Failure(f"{label}: neither the old bytes nor the new ones ({len(data)} bytes, "
                              f"{len(known)} expected; both kept as {kept})")
            return
        doc = self.whole_document(data)
        check(doc is not None, f"{label}: the document does not read whole ({len(data)} bytes)")
        check(doc["settings"]["unitSystem"] == units, f"{label}: not the edited document")
        self.references[(kind, units)] = data

    def leftovers(self, targets):
        """Checks that only the program's own temporary files are left beside
        what is expected; answers the ones not seen before."""
        new = set()
        for folder in (self.docs, self.exports):
            for name in os.listdir(folder):
                path = os.path.join(folder, name)
                if path in targets or name.endswith((".cs", ".svg", ".dxf", ".stl")):
                    continue
                m = REPLACEMENT_TEMP.match(name)
                check(m and os.path.join(folder, m.group(1)) in targets | self.written,
                      f"a stray file is left: {path}")
                if path not in self.seen_temps:
                    new.add(path)
        for name in os.listdir(self.data_dir):
            if name in ("session.json", "session.json.lock", "webkit"):
                continue
            check(SESSION_TEMP.match(name), f"a stray file is left in the data folder: {name}")
            path = os.path.join(self.data_dir, name)
            if path not in self.seen_temps:
                new.add(path)
        self.seen_temps |= new
        return new

    # The program's state.

    def page_document(self, h):
        # WebKit now and then answers a script's result with "Unsupported
        # result type" instead of the text; asking again gets it.
        for _ in range(3):
            h.send(do="document")
            answer = h.wait_event("document")
            if "error" not in answer:
                break
        doc = answer.get("answer")
        check(isinstance(doc, dict) and isinstance(doc.get("objects"), dict), f"no document in the page: {answer}")
        return doc

    def expect_restored(self, h, session_bytes):
        """The start brought the session back: its name in the first title,
        its document in the page, no message, no temporary session files."""
        record = json.loads(session_bytes)
        path = record["file"].get("path")
        shown = os.path.basename(path) if path else record["file"].get("name") or "Untitled"
        title = h.wait_event("title", START_TIMEOUT)["title"]
        check(title in (shown + PRODUCT, shown + "*" + PRODUCT), f"{h.name}: restored as {title!r}, not {shown!r}")
        self.restored_title = title
        h.wait_event("shown", START_TIMEOUT, reason="ready")
        doc = self.page_document(h)
        check(comparable(doc) == comparable(record["doc"]), f"{h.name}: the page's document is not the session's")
        messages = [e for e in h.events() if e.get("event") == "dialog" and e.get("kind") == "message"]
        check(not messages, f"{h.name}: a message at start: {messages}")
        temps = [n for n in os.listdir(self.data_dir) if SESSION_TEMP.match(n)]
        check(not temps, f"{h.name}: the session's temporary files stayed: {temps}")
        self.seen_temps = {p for p in self.seen_temps if os.path.exists(p)}
        return record, doc

    def reopen(self, h, path, title):
        """Opens the restored document's file again: a path the page may write
        in place is one the user chose or handed over in this run."""
        h.mark()
        if "*" in title:
            h.answer("ask", "no")  # the edited state is the session's, not what is tested here
        h.answer("open", path)
        h.send(do="menu", id="open")
        answer = h.wait_event("reply", command="open_document")
        check(answer["ok"], f"{h.name}: opening {path} again: {answer}")
        h.wait_event("reply", command="session_save")
        return self.page_document(h)

    def edit_units(self, h, doc, wait=True):
        """Switches the unit system through the menu: an undoable edit that
        changes the document's text. Answers the new unit system."""
        units = "imperial" if doc["settings"]["unitSystem"] == "metric" else "metric"
        h.send(do="menu", id="units_" + units)
        if wait:
            h.wait_event("reply", command="menu_state")
        return units


def make_document(cli, path):
    made = subprocess.run([cli, "new"], capture_output=True, timeout=30)
    check(made.returncode == 0, "cogsmith-cli new failed")
    with tempfile.NamedTemporaryFile("wb", suffix=".cs", delete=False) as f:
        f.write(made.stdout)
    ops = [json.dumps({"op": "addChild", "parent": i, "type": "gear"}) for i in range(1, GEARS + 1)]
    edited = subprocess.run([cli, "edit", f.name, *ops], capture_output=True, timeout=60)
    os.remove(f.name)
    check(edited.returncode == 0, f"cogsmith-cli edit failed: {edited.stderr}")
    write_bytes(path, edited.stdout)


def wait_commands(h, commands, t0, timeout=60):
    """Waits for each command's request and then its reply, in turn; answers
    when the first request and the last reply were seen, in seconds after t0."""
    times = []
    for command in commands:
        for event, key in (("command", "name"), ("reply", "command")):
            end = time.monotonic() + timeout
            while True:
                events = h.events()
                found = next((i for i in range(h.cursor, len(events))
                              if events[i].get("event") == event and events[i].get(key) == command), None)
                if found is not None:
                    break
                check(time.monotonic() < end and h.proc.poll() is None, f"{h.name}: no {event} {command}")
                time.sleep(0.005)
            times.append(time.monotonic() - t0)
            check(event != "reply" or events[found]["ok"], f"{h.name}: {command} failed: {events[found]}")
            h.cursor = found + 1
    return times[0], times[-1]


def target_of(bench, op, record, index):
    """The file an operation writes: the document's own file for Save, the
    other of two names for Save As, the export's file, or the session."""
    kind = OPERATIONS[op]["kind"]
    if op == "save":
        return record["file"]["path"]
    if op == "save_as":
        current = record["file"].get("path") or ""
        return os.path.join(bench.docs, "copy.cs" if current.endswith("train.cs") else "train.cs")
    if kind == "session":
        return bench.session
    return os.path.join(bench.exports, f"all-{index % 2}.{kind}")


def trigger(h, op, target):
    spec = OPERATIONS[op]
    if spec["menu"] is None:
        return
    if op != "save":
        h.answer("save", target)
    h.send(do="menu", id=spec["menu"])


def size_limits(bench, h):
    """A document past the limit, chosen in the open dialog or handed over,
    is refused with a message, and the document in the window stays."""
    before = bench.page_document(h)

    huge = os.path.join(bench.docs, "huge.cs")
    sparse_file(huge, MAX_DOCUMENT_BYTES + 1)
    too_large = re.compile(r"^The file is 16\.\d MiB; a document file holds at most 16 MiB\.$")
    h.mark()
    h.answer("open", huge)
    h.send(do="menu", id="open")
    shown = h.wait_event("dialog", kind="message")
    check(shown["title"] == '"huge.cs" is too large to open' and too_large.match(shown["text"]),
          f"the message for a document past the limit: {shown}")
    answer = h.wait_event("reply", command="open_document")
    check(not answer["ok"] and answer["error"] == huge + ": " + shown["text"], f"open_document of huge.cs: {answer}")
    launch = subprocess.run([bench.program, huge], env=dict(h.env, COGSMITH_TEST_LOG=os.path.join(bench.work,
                                                                                                   "launch.log")),
                            capture_output=True, timeout=20)
    check(launch.returncode == 0, f"the second launch ended with {launch.returncode}")
    shown = h.wait_event("dialog", kind="message")
    check(too_large.match(shown["text"]), f"the message for a document handed over past the limit: {shown}")
    check(h.state()["title"] == "train.cs" + PRODUCT, "a refused document changed the title")
    check(bench.page_document(h) == before, "a refused document changed the document")
    os.remove(huge)
    print("ok - a document past the size limit is refused with a message; the document stays")


def calibrate(bench, h):
    """Each operation once to its end: the timings the kills aim at, and the
    first reference bytes."""
    for op, spec in OPERATIONS.items():
        record = json.loads(read_bytes(bench.session))
        doc = bench.page_document(h)
        target = target_of(bench, op, record, 0)
        bench.written.add(target)
        h.mark()
        t0 = time.monotonic()
        units = bench.edit_units(h, doc, wait=False) if spec["edit"] else doc["settings"]["unitSystem"]
        if op != "session":
            if spec["edit"]:
                h.wait_event("reply", command="menu_state")
                h.mark()
                t0 = time.monotonic()
            trigger(h, op, target)
        bench.spans[op] = wait_commands(h, spec["commands"], t0)
        data = read_bytes(target)
        if spec["kind"] == "session":
            check(bench.whole_session(data), "the session written does not read")
        else:
            bench.check_new(f"{op} (completed)", spec["kind"], units, data)
    print("ok - each operation completes once: " +
          ", ".join(f"{op} {a * 1000:.0f}-{b * 1000:.0f} ms" for op, (a, b) in bench.spans.items()))


def first_start(bench, train):
    """The first start, with the document handed over on the command line."""
    h = bench.start("first", args=[train])
    h.wait_title("train.cs" + PRODUCT, START_TIMEOUT)
    h.wait_event("reply", command="session_save")  # the open writes the session
    size_limits(bench, h)
    calibrate(bench, h)
    bench.kill(h)


def unusable_sessions(bench):
    """A damaged or oversized session: a clean start with a message."""
    good = read_bytes(bench.session)
    cases = (("damaged", lambda: write_bytes(bench.session, good[:len(good) // 2]), "damaged"),
             ("oversized", lambda: sparse_file(bench.session, MAX_SESSION_BYTES + 1), "The session file is 17"))
    for name, spoil, words in cases:
        spoil()
        h = bench.start(name)
        shown = h.wait_event("dialog", START_TIMEOUT, kind="message")
        check(shown["title"] == "The last session could not be restored" and words in shown["text"],
              f"{name} session: {shown}")
        title = h.wait_event("title", START_TIMEOUT)["title"]
        check(title == "Untitled" + PRODUCT, f"{name} session: the start is not clean: {title}")
        h.wait_event("shown", reason="ready")
        bench.page_document(h)  # a document that reads, whichever
        bench.kill(h)
    write_bytes(bench.session, good)
    print("ok - a damaged or oversized session gives a clean start with a message")


def temporaries_of(paths):
    """The temporary files being written for `paths` right now."""
    found = []
    for path in paths:
        folder, name = os.path.split(path)
        for entry in os.listdir(folder):
            if (SESSION_TEMP.match(entry) and name == "session.json" or
                    REPLACEMENT_TEMP.match(entry) and REPLACEMENT_TEMP.match(entry).group(1) == name):
                found.append(entry)
    return found


def wait_to_kill(bench, op, watched, t0):
    """Waits for the moment of the kill: a third of the kills anywhere from
    the trigger to a little past the end, a third around the writes as the
    first completed run timed them, and a third as soon as a temporary file of
    a write shows up (then up to 5 ms more)."""
    first, last = bench.spans[op]
    mode = bench.rng.randrange(3)
    if mode == 0:
        deadline = t0 + bench.rng.uniform(0, last * 1.15)
    elif mode == 1:
        deadline = t0 + bench.rng.uniform(max(0, first - 0.03), last + 0.03)
    else:
        extra = bench.rng.uniform(0, 0.005)
        before = set(temporaries_of(watched))
        give_up = t0 + 2 * last + 1
        while time.monotonic() < give_up and not set(temporaries_of(watched)) - before:
            time.sleep(0.0005)
        deadline = time.monotonic() + extra
    time.sleep(max(0.0, deadline - time.monotonic()))


def check_after_kill(bench, label, kind, old, units):
    """Every watched file holds its old bytes or new ones whole; answers the
    files that changed. `units` are the unit systems the document had before
    and after the operation's edit."""
    changed = []
    for path in sorted(old):
        now = read_bytes(path)
        if now == old[path]:
            continue
        check(now is not None, f"{label}: {path} went away")
        changed.append(path)
        if path == bench.session:
            session = bench.whole_session(now)
            check(session, f"{label}: the session does not read whole ({len(now)} bytes)")
            check(session["doc"]["settings"]["unitSystem"] in units, f"{label}: the session holds another document")
        else:
            bench.check_new(f"{label} {os.path.basename(path)}", kind, units[-1], now)
    return changed


def one_kill(bench, index, session_bytes):
    """One start: the session comes back; one operation; the kill; the files."""
    h = bench.start(f"run-{index}")
    record, doc = bench.expect_restored(h, session_bytes)
    op = bench.rng.choice([op for op in OPERATIONS if op != "save" or record["file"].get("path")])
    spec = OPERATIONS[op]
    target = target_of(bench, op, record, index)
    bench.written.add(target)
    if op == "save":
        doc = bench.reopen(h, target, bench.restored_title)
    old = {path: read_bytes(path) for path in (target, bench.session)}
    units = doc["settings"]["unitSystem"]
    if spec["edit"] and op != "session":
        units = bench.edit_units(h, doc)
    h.mark()
    t0 = time.monotonic()
    if op == "session":
        units = bench.edit_units(h, doc, wait=False)
    else:
        trigger(h, op, target)
    wait_to_kill(bench, op, old.keys(), t0)
    bench.kill(h)

    changed = check_after_kill(bench, f"run {index} ({op})", spec["kind"], old,
                               (doc["settings"]["unitSystem"], units))
    fresh = bench.leftovers(old.keys())
    outcome = "during a write" if fresh else "after writing" if changed else "before writing"
    bench.outcomes[op][outcome] += 1
    bench.count += 1
    return read_bytes(bench.session)


def stale_leftovers_and_quit(bench, session_bytes):
    """The last start: planted session leftovers are gone; a Save removes the
    document's stale temporary files and keeps young ones; Quit ends it."""
    write_bytes(os.path.join(bench.data_dir, "session.json.PlAnT1.tmp"), b"{")
    h = bench.start("last")
    record, doc = bench.expect_restored(h, session_bytes)
    path = record["file"].get("path")
    if not path:
        path = os.path.join(bench.docs, "train.cs")
        h.answer("save", path)
        h.send(do="menu", id="save_as")
        h.wait_event("reply", command="save_document_as")
    else:
        doc = bench.reopen(h, path, bench.restored_title)
    folder, name = os.path.split(path)
    young = os.path.join(folder, f".{name}.YoUng1")
    write_bytes(young, b"young")
    stale = [os.path.join(folder, n) for n in os.listdir(folder)
             if REPLACEMENT_TEMP.match(n) and REPLACEMENT_TEMP.match(n).group(1) == name and
             os.path.join(folder, n) != young]
    stale.append(os.path.join(folder, f".{name}.OlD123"))
    write_bytes(stale[-1], b"old")
    past = time.time() - STALE_SECONDS - 60
    for p in stale:
        os.utime(p, (past, past))
    bench.edit_units(h, doc)
    h.mark()
    h.send(do="menu", id="save")
    answer = h.wait_event("reply", command="save_document")
    check(answer["ok"], f"Save: {answer}")
    left = [p for p in stale if os.path.exists(p)]
    check(not left, f"stale temporary files stayed after a Save: {left}")
    check(os.path.exists(young), "a young temporary file was removed")
    os.remove(young)
    h.answer("ask", "no")
    h.send(do="menu", id="quit")
    check(h.exit_code() == 0, "Quit did not end with status 0")
    print(f"ok - the session's leftovers go at start; a Save removed {len(stale)} stale temporary files "
          "of its document and kept a young one")


def run_scenarios(program, cli, work):
    seed = int(os.environ.get("COGSMITH_CRASH_SEED") or random.SystemRandom().randrange(1 << 32))
    runs = int(os.environ.get("COGSMITH_CRASH_RUNS") or DEFAULT_RUNS)
    print(f"seed {seed} (COGSMITH_CRASH_SEED), {runs} kills (COGSMITH_CRASH_RUNS)")
    bench = Bench(program, cli, work, random.Random(seed))
    began = time.monotonic()
    try:
        train = os.path.join(bench.docs, "train.cs")
        make_document(cli, train)
        first_start(bench, train)
        unusable_sessions(bench)
        session = read_bytes(bench.session)
        kills_began = time.monotonic()
        for index in range(runs):
            session = one_kill(bench, index, session)
        spent = time.monotonic() - kills_began
        tally = "; ".join(f"{op}: " + ", ".join(f"{n} {what}" for what, n in sorted(c.items()))
                          for op, c in sorted(bench.outcomes.items()))
        print(f"ok - {bench.count} kills in {spent:.0f} s, every file old or new and whole, every session "
              f"restored ({tally})")
        stale_leftovers_and_quit(bench, session)
        print(f"ok - {time.monotonic() - began:.0f} s")
    finally:
        for h in bench.hosts:
            h.stop()


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    program, cli = (os.path.abspath(a) for a in sys.argv[1:3])
    work = inner_work()
    if work:
        try:
            run_scenarios(program, cli, work)
        except Failure as failure:
            print(f"FAILED: {failure}")
            print_stderr_tails(work)
            return 1
        return 0

    missing = missing_tools(program, cli)
    if missing:
        print("FAILED: missing " + ", ".join(missing))
        return 1
    runs = int(os.environ.get("COGSMITH_CRASH_RUNS") or DEFAULT_RUNS)
    return run_isolated(__file__, [program, cli], 90 + 10 * runs, passed=("COGSMITH_CRASH_RUNS", "COGSMITH_CRASH_SEED"))


if __name__ == "__main__":
    sys.exit(main())
