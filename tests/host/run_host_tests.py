#!/usr/bin/python3
"""The desktop program, end to end, under Xvfb and a private session bus.

Usage: run_host_tests.py PROGRAM CLI SCREENSHOT_DIR

The program runs in its test mode: dialogs answer from a script file, what
happens is logged as JSON lines, and a FIFO drives the window. Every run gets
fresh HOME and XDG folders. A missing tool or program is a failure.
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

XVFB_SCREEN = "-screen 0 1600x1000x24"
START_TIMEOUT = 60


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Host:
    """One run of the program with its log, script and control channel."""

    def __init__(self, program, work, name, args=(), cwd=None, env=None):
        self.name = name
        self.log_path = os.path.join(work, name + ".log")
        self.script = os.path.join(work, name + ".script")
        self.control = os.path.join(work, name + ".control")
        open(self.script, "w").close()
        os.mkfifo(self.control)
        self.env = dict(os.environ, COGSMITH_TEST_SCRIPT=self.script, COGSMITH_TEST_LOG=self.log_path,
                        COGSMITH_TEST_CONTROL=self.control, **(env or {}))
        self.stderr = open(os.path.join(work, name + ".stderr"), "w")
        self.proc = subprocess.Popen([program, *args], cwd=cwd or work, env=self.env,
                                     stdout=self.stderr, stderr=self.stderr)
        self.cursor = 0

    def events(self):
        if not os.path.exists(self.log_path):
            return []
        with open(self.log_path, encoding="utf-8") as f:
            return [json.loads(line) for line in f if line.strip()]

    def mark(self):
        """Later waits look only at what is logged from now on."""
        self.cursor = len(self.events())

    def wait(self, what, predicate, timeout=30):
        """The first event since the last mark that matches, in whatever order things came."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            events = self.events()
            for i in range(self.cursor, len(events)):
                if predicate(events[i]):
                    return events[i]
            if self.proc.poll() is not None and what != "exit":
                break
            time.sleep(0.05)
        raise Failure(f"{self.name}: no {what} (exit code {self.proc.poll()}); last events: {self.events()[-8:]}")

    def wait_event(self, event, timeout=30, **fields):
        return self.wait(f"{event} {fields}", lambda e: e.get("event") == event and
                         all(e.get(k) == v for k, v in fields.items()), timeout)

    def wait_title(self, title, timeout=30):
        return self.wait_event("title", timeout, title=title)

    def send(self, **record):
        self.mark()
        with open(self.control, "w") as f:
            f.write(json.dumps(record) + "\n")

    def answer(self, dialog, answer):
        with open(self.script, "a") as f:
            f.write(json.dumps({"dialog": dialog, "answer": answer}) + "\n")

    def invoke(self, command, args=None, **extra):
        self.send(do="invoke", command=command, args=args or {}, **extra)
        return self.wait_event("answer", command=command)

    def state(self):
        self.send(do="state")
        return self.wait_event("state")

    def frames(self):
        self.send(do="frames")
        done = self.wait_event("frames")
        check(done.get("answer") is True, f"the page did not draw: {done}")

    def screenshot(self, path):
        self.send(do="screenshot", path=path)
        shot = self.wait_event("screenshot", path=path)
        check(shot["ok"] and os.path.getsize(path) > 1000, f"screenshot {path} not written")

    def exit_code(self, timeout=20):
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure(f"{self.name}: still running after {timeout} s; last events: {self.events()[-8:]}")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self.stderr.close()


def run_scenarios(program, cli, shots, work):
    hosts = []

    def start(name, **kw):
        h = Host(program, work, name, **kw)
        hosts.append(h)
        return h

    docs = os.path.join(work, "docs")
    os.makedirs(docs)
    exports = os.path.join(work, "exports")
    os.makedirs(exports)
    data_dir = os.path.join(os.environ["XDG_DATA_HOME"], "app.cogsmith.Cogsmith")
    config_dir = os.path.join(os.environ["XDG_CONFIG_HOME"], "app.cogsmith.Cogsmith")
    try:
        # What a command-line user expects of the program before any window.
        shown = subprocess.run([program, "--version"], capture_output=True, text=True, timeout=20)
        check(shown.returncode == 0 and shown.stdout == "cogsmith 3.0.0\n", f"--version: {shown}")
        shown = subprocess.run([program, "--help"], capture_output=True, text=True, timeout=20)
        check(shown.returncode == 0 and "--version" in shown.stdout and "FILE" in shown.stdout, f"--help: {shown}")
        print("ok - --version and --help")

        # First start: the window appears once the page is ready, as Untitled.
        h = start("first")
        h.wait_title("Untitled - Cogsmith Pro", START_TIMEOUT)  # reported before ready
        h.wait_event("shown", reason="ready")
        h.frames()  # the stage has drawn
        h.screenshot(os.path.join(shots, "host-untitled.png"))
        print("ok - the window opens as Untitled")

        # An undoable edit from the menu marks the title; the check marks follow.
        h.send(do="menu", id="units_imperial")
        h.wait_title("Untitled* - Cogsmith Pro")
        h.wait_event("reply", command="menu_state")
        menu = h.state()["menu"]
        check(menu["units_imperial"]["checked"] and not menu["units_metric"]["checked"], f"unit marks: {menu}")
        check(menu["undo"]["enabled"], "undo stays disabled after an edit")
        print("ok - an edit marks the title and the menu")

        # Check items show the application's answer; 3D disables the 2D tools.
        grid = h.state()["menu"]["set_grid"]["checked"]
        h.send(do="menu", id="set_grid")
        h.wait_event("reply", command="menu_state")
        check(h.state()["menu"]["set_grid"]["checked"] == (not grid), "the Grid mark does not follow the setting")
        for view, enabled in (("view_3d", False), ("view_2d", True)):
            h.send(do="menu", id=view)
            h.wait_event("reply", command="menu_state")
            if view == "view_3d":
                h.frames()  # the 3D view has drawn
                h.send(do="view3d")
                view3d = h.wait_event("view3d").get("answer") or {}
                h.screenshot(os.path.join(shots, "host-3d.png"))
                drawn = "drawn" if view3d.get("available") else "the note (no WebGL 2 here)"
                check(not view3d.get("available") or (view3d.get("parts") and view3d.get("frame", 0) > 0),
                      f"the 3D view reports no drawn parts: {view3d}")
                print(f"ok - 3D mode shows {drawn}")
            menu = h.state()["menu"]
            check(menu[view]["checked"], f"{view} not checked")
            for item in ("zoom_selection", "zoom_connection", "zoom_100", "set_curveTypes", "set_bezierNodes"):
                check(menu[item]["enabled"] == enabled, f"{item} enabled={menu[item]['enabled']} after {view}")
        print("ok - check marks and 3D availability follow the application")

        # Help > About shows the program's own box, through the dialogs.
        h.send(do="menu", id="about")
        about = h.wait_event("dialog", kind="about")
        check(about["name"] == "Cogsmith Pro" and about["version"] and about["website"].startswith("https://"),
              f"the About box: {about}")
        print("ok - Help > About shows the program's name, version and site")

        # Save As through the scripted dialog: ".cs" is added, the file reads back.
        h.answer("save", os.path.join(docs, "box"))
        h.send(do="menu", id="save_as")
        h.wait_title("box.cs - Cogsmith Pro")
        box = os.path.join(docs, "box.cs")
        with open(box, encoding="utf-8") as f:
            saved = f.read()
        normalised = subprocess.run([cli, "normalise", box], capture_output=True, text=True, timeout=30)
        check(normalised.returncode == 0, f"cogsmith-cli normalise failed: {normalised.stderr}")
        check(json.loads(normalised.stdout) == json.loads(saved), "the saved file does not read back equal")
        check(json.loads(saved)["settings"]["unitSystem"] == "imperial", "the edit is not in the file")
        print("ok - Save As writes a document that reads back equal")

        # Faults mended: what the host refuses, and what it still does.
        refusals = [
            ("open_url", {"url": "file:///etc/passwd"}, "only web addresses"),
            ("open_url", {"url": "javascript:alert(1)"}, "only web addresses"),
            ("save_document", {"path": os.path.join(work, "elsewhere.cs"), "text": "{}"}, "not opened or saved"),
            ("save_document", {"path": os.path.join(docs, "box.json"), "text": "{}"},
             "only Cogsmith documents are saved in place"),
            ("save_document", {"path": box}, "`text`"),
            ("ask", {"message": "m"}, "`detail`"),
        ]
        for command, args, text in refusals:
            a = h.invoke(command, args)
            check(not a["ok"] and text in a["error"], f"{command} {args}: {a}")
        check(not os.path.exists(os.path.join(work, "elsewhere.cs")), "a path never chosen was written")
        a = h.invoke("open_url", {"url": "https://cogsmith.app/"})
        check(a["ok"], f"a web address was refused: {a}")
        h.wait_event("open_url", url="https://cogsmith.app/")
        a = h.invoke("save_document", {"path": box, "text": saved})
        check(a["ok"], f"the saved document cannot be saved in place: {a}")
        check(not [n for n in os.listdir(docs) if n != "box.cs"], f"temporary files left: {os.listdir(docs)}")

        # An export's proposed name never carries a folder.
        h.answer("save", os.path.join(exports, "gear.svg"))
        a = h.invoke("save_export", headers={"x-name": "..%2Fevil%2Fgear%20N15.svg"}, bodyText="<svg/>")
        check(a["ok"] and a["result"] is None, f"save_export: {a}")
        dialog = [e for e in h.events() if e.get("kind") == "save"][-1]
        check(dialog["name"] == "..evilgear N15.svg", f"proposed export name: {dialog['name']}")
        check(dialog["filters"] == [{"name": "SVG", "patterns": ["*.svg"]}], f"export filter: {dialog['filters']}")
        with open(os.path.join(exports, "gear.svg")) as f:
            check(f.read() == "<svg/>", "export bytes differ")
        a = h.invoke("save_export", headers={"x-name": "a.svg"})
        check(not a["ok"] and a["error"] == "save_export: expected the file's bytes", f"bodiless export: {a}")

        # An export from the menu: the page's bytes reach the chosen file unchanged.
        drawing = os.path.join(exports, "all.dxf")
        h.answer("save", drawing)
        h.send(do="menu", id="export_dxf_all")
        dialog = h.wait_event("dialog", kind="save")
        check(dialog["filters"] == [{"name": "DXF", "patterns": ["*.dxf"]}], f"export filter: {dialog['filters']}")
        end = time.monotonic() + 20
        while time.monotonic() < end and not (os.path.exists(drawing) and os.path.getsize(drawing) > 0):
            time.sleep(0.1)
        with open(drawing, "rb") as f:
            written = f.read()
        check(written.startswith(b"0\nSECTION") and written.rstrip().endswith(b"EOF"), "the menu's DXF is not a whole file")

        # ".cs" added after the dialog: an existing file is not replaced unasked.
        h.answer("save", os.path.join(docs, "box"))
        h.answer("replace", "no")
        a = h.invoke("save_document_as", {"defaultName": "box.cs", "text": "replaced"})
        check(a["ok"] and a["result"] is None, f"declined replace: {a}")
        h.wait_event("dialog", kind="replace")
        with open(box, encoding="utf-8") as f:
            check(f.read() == saved, "box.cs was replaced without asking")
        print("ok - refusals: open_url, save_document, export names, replacing after adding .cs")

        # Quit with unsaved changes: the question, "Don't Save", the end.
        h.send(do="menu", id="units_metric")
        h.wait_title("box.cs* - Cogsmith Pro")
        h.answer("ask", "cancel")
        h.send(do="menu", id="quit")
        h.wait_event("dialog", kind="ask")
        time.sleep(1)
        check(h.proc.poll() is None and h.state()["title"] == "box.cs* - Cogsmith Pro", "Cancel did not keep the program")
        h.answer("ask", "no")
        h.send(do="menu", id="quit")
        ask = h.wait_event("dialog", kind="ask")
        check(ask["message"] == 'Do you want to save the changes you made to "box.cs"?', f"question: {ask}")
        check(ask["buttons"] == ["Save", "Don't Save", "Cancel"], f"buttons: {ask['buttons']}")
        check(h.exit_code() == 0, "Quit did not end with status 0")
        check(os.path.exists(os.path.join(data_dir, "session.json")), "no session file")
        check(os.path.exists(os.path.join(config_dir, ".window-state.json")), "no window state file")
        print("ok - Quit asks, Don't Save quits")

        # The next start brings the session back, still edited.
        h = start("second")
        h.wait_title("box.cs* - Cogsmith Pro", START_TIMEOUT)
        h.wait_event("shown", reason="ready")
        print("ok - the session comes back")

        # Web views: the menu adds one and opens the Websites sheet; the
        # website's csview.js and the preview page go through the save dialog.
        def click(selector):
            h.send(do="click", selector=selector)
            check(h.wait_event("clicked")["found"], f"nothing to click at {selector}")

        h.send(do="menu", id="pro_new_view")
        h.frames()
        h.send(do="webviews")
        check(h.wait_event("webviews")["answer"]["selected"] == 1, "New Web View did not add and select view-1")
        h.send(do="menu", id="pro_websites")
        h.frames()
        click("#sheet .modal-ok")  # Add a website
        click("#sheet .modal-ok")  # Save it as it is
        click("#sheet .modal-buttons button:last-child")  # Close
        for key, name, head in (("embed.script", "csview.js", b"/*! csview.js"),
                                ("embed.page", "illustrations.html", b"<!DOCTYPE html>")):
            target = os.path.join(exports, name)
            h.answer("save", target)
            click(f'#panel [data-key="{key}"]')
            dialog = h.wait_event("dialog", kind="save")
            check(dialog["name"] == name, f"{name}: {dialog}")
            end = time.monotonic() + 20
            while time.monotonic() < end and not (os.path.exists(target) and os.path.getsize(target) > 0):
                time.sleep(0.1)
            with open(target, "rb") as f:
                written = f.read()
            check(written.startswith(head) and b"__CSVIEW_CONFIG__" not in written, f"{name} is not the configured file")
        print("ok - Web Views: the menu's items, csview.js and the preview page through the save dialog")

        h.send(do="resize", width=1000, height=700)
        end = time.monotonic() + 10
        while time.monotonic() < end and (h.state()["width"], h.state()["height"]) != (1000, 700):
            time.sleep(0.2)
        check((h.state()["width"], h.state()["height"]) == (1000, 700), "the window did not resize")

        # A second launch hands a relative path over and ends at once.
        other_dir = os.path.join(work, "other")
        os.makedirs(other_dir)
        with open(os.path.join(other_dir, "other.cs"), "w") as f:
            made = subprocess.run([cli, "new"], capture_output=True, text=True, timeout=30)
            check(made.returncode == 0, "cogsmith-cli new failed")
            f.write(made.stdout)
        h.answer("ask", "no")  # the edited box.cs is not saved first
        env = dict(h.env, COGSMITH_TEST_LOG=os.path.join(work, "launch.log"))
        h.mark()
        began = time.monotonic()
        launch = subprocess.run([program, "missing.cs", "other.cs"], cwd=other_dir, env=env,
                                capture_output=True, timeout=20)
        check(launch.returncode == 0, f"the second launch ended with {launch.returncode}")
        check(time.monotonic() - began < 10, "the second launch took too long")
        check(not os.path.exists(os.path.join(work, "launch.log")), "the second launch started a program of its own")
        line = h.wait_event("command-line", remote=True)
        check(line["chosen"] == os.path.join(other_dir, "other.cs"), f"handed over: {line}")
        h.wait_event("dialog", kind="ask")
        h.wait_title("other.cs - Cogsmith Pro")
        print("ok - a second launch hands its file to the running window")

        # A file handed over as a file (GApplication's "open", as a file
        # manager or `gio open` through D-Bus activation does it).
        third = os.path.join(other_dir, "third.cs")
        shutil.copyfile(os.path.join(other_dir, "other.cs"), third)
        h.mark()
        called = subprocess.run(["gdbus", "call", "--session", "--dest", "app.cogsmith.Cogsmith",
                                 "--object-path", "/app/cogsmith/Cogsmith", "--method", "org.gtk.Application.Open",
                                 f"['file://{third}']", "", "{}"], env=h.env, capture_output=True, text=True,
                                timeout=20)
        check(called.returncode == 0, f"gdbus Open: {called.stderr}")
        opened = h.wait_event("open")
        check(opened["chosen"] == third, f"opened: {opened}")
        h.wait_title("third.cs - Cogsmith Pro")
        print("ok - GApplication's open hands its file to the running window")

        h.frames()
        h.screenshot(os.path.join(shots, "host-other.png"))

        # The manual window: created once, then reused.
        check(h.invoke("open_help_window")["ok"], "open_help_window failed")
        h.wait_event("help-window", created=True)
        check(h.invoke("open_help_window")["ok"], "open_help_window failed")
        h.wait_event("help-window", created=False)
        h.send(do="menu", id="quit")
        check(h.exit_code() == 0, "Quit of an unedited document did not end with status 0")
        print("ok - the manual window is reused")

        # The window keeps its size; a window manager's close runs the quit flow.
        h = start("third")
        h.wait_title("third.cs - Cogsmith Pro", START_TIMEOUT)
        shown = h.wait_event("shown", reason="ready")
        check((shown["width"], shown["height"]) == (1000, 700), f"size not remembered: {shown}")
        h.send(do="close")
        h.wait_event("event", name="close-requested")
        check(h.exit_code() == 0, "closing the window did not end with status 0")
        print("ok - the window size is remembered; closing quits")

        # Two hand-overs before the page is ready: only the latest is opened.
        h = start("pending", args=["missing.cs", "other.cs"], cwd=other_dir)
        h.wait_event("command-line", remote=False)
        launch = subprocess.run([program, box], cwd=work,
                                env=dict(h.env, COGSMITH_TEST_LOG=os.path.join(work, "launch.log")), timeout=20)
        check(launch.returncode == 0, f"the second launch ended with {launch.returncode}")
        h.wait_title("box.cs - Cogsmith Pro", START_TIMEOUT)
        h.cursor = 0
        h.wait_event("shown", reason="ready")
        opened = [e["path"] for e in h.events() if e.get("event") == "open-file"]
        check(opened == [box], f"opened before ready: {opened}")
        h.send(do="menu", id="quit")
        check(h.exit_code() == 0, "Quit did not end with status 0")
        print("ok - of two files handed over before ready, only the second opens")

        # A page that never reports ready: the window shows anyway, with a message.
        h = start("silent", env={"COGSMITH_TEST_PAGE": "help.html", "COGSMITH_TEST_READY_TIMEOUT_MS": "1500"})
        h.wait_event("shown", 20, reason="timeout")
        h.wait_event("dialog", kind="message")
        time.sleep(1)
        h.screenshot(os.path.join(shots, "host-not-ready.png"))
        h.stop()
        print("ok - a page that never gets ready still shows the window")

        # The installed program: a double click in a file manager (`gio open`)
        # goes through the desktop entry and the document type to the window.
        build = os.path.dirname(os.path.dirname(program))
        stage = os.path.join(work, "stage")
        manifest = os.path.join(build, "install_manifest.txt")
        kept = open(manifest, encoding="utf-8").read() if os.path.exists(manifest) else None
        installed = subprocess.run(["cmake", "--install", build, "--prefix", "/usr"], capture_output=True, text=True,
                                   env=dict(os.environ, DESTDIR=stage), timeout=60)
        # The build's own record of what `make install` wrote stays as it was.
        if kept is not None:
            with open(manifest, "w", encoding="utf-8") as f:
                f.write(kept)
        elif os.path.exists(manifest):
            os.remove(manifest)
        check(installed.returncode == 0, f"install: {installed.stderr}")
        share, data = os.path.join(stage, "usr", "share"), os.environ["XDG_DATA_HOME"]
        for part, update in (("mime", "update-mime-database"), ("applications", "update-desktop-database")):
            shutil.copytree(os.path.join(share, part), os.path.join(data, part), dirs_exist_ok=True)
            done = subprocess.run([update, os.path.join(data, part)], capture_output=True, text=True, timeout=60)
            check(done.returncode == 0, f"{update}: {done.stderr}")
        bin_dir = os.path.join(stage, "usr", "bin")
        h = Host(os.path.join(bin_dir, "cogsmith"), work, "installed",
                 env={"PATH": bin_dir + os.pathsep + os.environ["PATH"]})
        hosts.append(h)
        h.wait_event("shown", START_TIMEOUT, reason="ready")
        clicked = os.path.join(work, "double-click.cs")
        with open(clicked, "w") as f:
            f.write(subprocess.run([cli, "new"], capture_output=True, text=True, timeout=30).stdout)
        h.answer("ask", "no")  # whatever the session brought back is not saved first
        h.mark()
        opened = subprocess.run(["gio", "open", clicked], capture_output=True, text=True, timeout=30,
                                env=dict(h.env, COGSMITH_TEST_LOG=os.path.join(work, "gio.log")))
        check(opened.returncode == 0, f"gio open: {opened.stderr}")
        h.wait_title("double-click.cs - Cogsmith Pro")
        h.stop()
        print("ok - the installed program opens a document handed over by gio open")
    finally:
        for h in hosts:
            h.stop()


def print_stderr_tails(work):
    """The last lines each run of the program wrote to its standard error."""
    for name in sorted(os.listdir(work)):
        if name.endswith(".stderr"):
            with open(os.path.join(work, name), errors="replace") as f:
                print(f"--- {name} (last lines)\n" + "".join(f.readlines()[-15:]))


def missing_tools(*programs):
    missing = [t for t in ("xvfb-run", "dbus-run-session", "xauth") if not shutil.which(t)]
    return missing + [p for p in programs if not os.access(p, os.X_OK)]


def inner_work():
    """The work folder when this is the run inside Xvfb, else None."""
    if os.environ.get("COGSMITH_HOST_TEST_INNER") == "1":
        return os.environ["COGSMITH_HOST_TEST_WORK"]
    return None


def run_isolated(script, args, timeout, passed=()):
    """Runs `script args` again inside Xvfb and a private session bus, with
    fresh HOME and XDG folders and no other environment than the variables
    named in `passed`. COGSMITH_HOST_TEST_KEEP=DIR keeps the logs and files
    there to be looked at. The exit code of the inner run."""
    # A web process of a killed program may still be writing its shader cache
    # while the folder goes: what is left behind is not the test's concern.
    with tempfile.TemporaryDirectory(prefix="cogsmith-host-", ignore_cleanup_errors=True) as root:
        keep = os.environ.get("COGSMITH_HOST_TEST_KEEP")
        if keep:
            shutil.rmtree(keep, ignore_errors=True)
            os.makedirs(keep)
            root = keep
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
               "COGSMITH_HOST_TEST_INNER": "1", "NO_AT_BRIDGE": "1", "COGSMITH_HOST_TEST_WORK": os.path.join(root, "work")}
        env.update({k: os.environ[k] for k in passed if k in os.environ})
        for key, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                         ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "runtime"), ("", "work")):
            os.makedirs(os.path.join(root, sub), mode=0o700)
            if key:
                env[key] = os.path.join(root, sub)
        command = ["xvfb-run", "-a", "-s", XVFB_SCREEN, "dbus-run-session", "--",
                   sys.executable, os.path.abspath(script), *args]
        try:
            return subprocess.run(command, env=env, timeout=timeout).returncode
        except subprocess.TimeoutExpired:
            print(f"FAILED: {os.path.basename(script)} took longer than {timeout} s")
            return 1


def main():
    if len(sys.argv) != 4:
        print(__doc__)
        return 2
    program, cli, shots = (os.path.abspath(a) for a in sys.argv[1:4])
    work = inner_work()
    if work:
        try:
            run_scenarios(program, cli, shots, work)
        except Failure as failure:
            print(f"FAILED: {failure}")
            print_stderr_tails(work)
            return 1
        return 0

    missing = missing_tools(program, cli)
    if missing:
        print("FAILED: missing " + ", ".join(missing))
        return 1
    os.makedirs(shots, exist_ok=True)
    return run_isolated(__file__, [program, cli, shots], 110)


if __name__ == "__main__":
    sys.exit(main())
