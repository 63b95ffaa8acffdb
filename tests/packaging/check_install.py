#!/usr/bin/env python3
"""The installed program, staged in a temporary DESTDIR with the prefix /usr:

- the tree holds exactly the programs and their desktop files, as the install
  manifest lists them;
- the desktop entry, the AppStream metadata and the MIME type pass their
  validators and agree with each other and with the programs;
- the manual page renders without a warning and has every command;
- the bash completion completes the program's commands, option values and file
  names;
- in a user data folder holding the installed share/, after the MIME and
  desktop databases are updated, xdg-mime takes a document made by
  `cogsmith-cli new` and named .cs for a Cogsmith document (C# source keeps
  its type) and names the program's desktop entry as its default;
- uninstalling removes every file again.

    check_install.py CMAKE BUILD_DIR UNINSTALL_SCRIPT APP_ID

A missing tool fails the test.
"""

import configparser
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

CMAKE, BUILD, UNINSTALL, APP_ID = sys.argv[1:5]
MIME_TYPE = "application/x-cogsmith"
ICON_SIZES = (16, 32, 48, 64, 128, 256)
TOOLS = (
    "desktop-file-validate", "appstreamcli", "xmllint", "man", "groff", "bash",
    "update-mime-database", "update-desktop-database", "xdg-mime", "gio", "mimetype",
)
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, flush=True)
    return condition


def run(args, env=None, cwd=None, input=None):
    return subprocess.run(args, env=env, cwd=cwd, input=input, capture_output=True, text=True)


def clean_env(**extra):
    """An environment without the session's desktop: what xdg-mime and the
    validators see depends only on what is set here."""
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "LC_ALL": "C.UTF-8",
        "GIO_USE_VFS": "local",
    }
    env.update(extra)
    return env


def expected_files():
    files = {
        "/usr/bin/cogsmith",
        "/usr/bin/cogsmith-cli",
        "/usr/share/applications/%s.desktop" % APP_ID,
        "/usr/share/metainfo/%s.metainfo.xml" % APP_ID,
        "/usr/share/mime/packages/%s.xml" % APP_ID,
        "/usr/share/icons/hicolor/scalable/apps/%s.svg" % APP_ID,
        "/usr/share/man/man1/cogsmith-cli.1",
        "/usr/share/bash-completion/completions/cogsmith-cli",
    }
    files |= {"/usr/share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, APP_ID) for s in ICON_SIZES}
    return files


def files_under(root):
    out = set()
    for folder, _, names in os.walk(root):
        for name in names:
            out.add("/" + os.path.relpath(os.path.join(folder, name), root))
    return out


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def usage_commands(cli, with_help=False):
    """The commands the program lists in its usage (on standard error when it
    is called without arguments), and with_help those its --help names in its
    usage lines too ("help COMMAND")."""
    text = run([cli]).stderr
    if with_help:
        text += run([cli, "--help"]).stdout
    return set(re.findall(r"^(?:usage:)?\s+cogsmith-cli ([a-z][a-z0-9-]*)", text, re.M))


def check_tree(stage, manifest):
    want = expected_files()
    have = files_under(stage)
    check(have == want, "installed files: missing %s, unexpected %s" % (sorted(want - have), sorted(have - want)))
    listed = {line.strip() for line in manifest.splitlines() if line.strip()}
    check(listed == want, "install manifest: missing %s, unexpected %s" % (sorted(want - listed), sorted(listed - want)))
    for program in ("cogsmith", "cogsmith-cli"):
        path = stage + "/usr/bin/" + program
        check(os.access(path, os.X_OK), "%s is not executable" % path)
    for size in ICON_SIZES:
        path = stage + "/usr/share/icons/hicolor/%dx%d/apps/%s.png" % (size, size, APP_ID)
        if os.path.exists(path):
            check(png_size(path) == (size, size), "%s is %s, not a %d px PNG" % (path, png_size(path), size))
    svg = stage + "/usr/share/icons/hicolor/scalable/apps/%s.svg" % APP_ID
    if os.path.exists(svg):
        check(ET.parse(svg).getroot().tag == "{http://www.w3.org/2000/svg}svg", "the scalable icon is not SVG")
    # The desktop entry and the window must carry the same application id,
    # or the desktop cannot tell that the window is this program's.
    with open(stage + "/usr/bin/cogsmith", "rb") as f:
        check(APP_ID.encode() + b"\0" in f.read(), "the program does not carry the application id " + APP_ID)


def check_desktop_entry(stage):
    path = stage + "/usr/share/applications/%s.desktop" % APP_ID
    result = run(["desktop-file-validate", path])
    check(result.returncode == 0 and not result.stdout.strip() and not result.stderr.strip(),
          "desktop-file-validate: %s%s" % (result.stdout, result.stderr))
    entry = configparser.ConfigParser(interpolation=None, strict=True)
    entry.optionxform = str
    entry.read(path, encoding="utf-8")
    e = entry["Desktop Entry"]
    check(e.get("Name") == "Cogsmith", "desktop Name is %r" % e.get("Name"))
    check(e.get("GenericName") == "Gear Designer", "desktop GenericName is %r" % e.get("GenericName"))
    check(e.get("Icon") == APP_ID, "desktop Icon is %r" % e.get("Icon"))
    exec_words = e.get("Exec", "").split()
    check(exec_words[:1] == ["cogsmith"] and "%F" in exec_words, "desktop Exec is %r" % e.get("Exec"))
    check(set(filter(None, e.get("Categories", "").split(";"))) >= {"Graphics", "Engineering"},
          "desktop Categories are %r" % e.get("Categories"))
    check(MIME_TYPE in e.get("MimeType", "").split(";"), "desktop MimeType is %r" % e.get("MimeType"))


def check_mime_xml(stage):
    path = stage + "/usr/share/mime/packages/%s.xml" % APP_ID
    result = run(["xmllint", "--noout", path])
    check(result.returncode == 0 and not result.stderr, "xmllint on the MIME type: " + result.stderr)
    ns = "{http://www.freedesktop.org/standards/shared-mime-info}"
    root = ET.parse(path).getroot()
    types = root.findall(ns + "mime-type")
    check([t.get("type") for t in types] == [MIME_TYPE], "the MIME file declares %s" % [t.get("type") for t in types])
    if types:
        globs = {g.get("pattern"): int(g.get("weight", "50")) for g in types[0].findall(ns + "glob")}
        check(set(globs) == {"*.cs", "*.cs3"}, "MIME globs are %s" % sorted(globs))
        # C# source has "*.cs" at the default weight 50. GLib and File::MimeInfo
        # let the content decide either way, but readers that follow the
        # weights (Qt's) would make every C# file a Cogsmith document.
        check(globs.get("*.cs", 50) <= 50, "the *.cs glob outweighs C# source's (weight %s)" % globs.get("*.cs"))
        comment = types[0].find(ns + "comment")
        check(comment is not None and comment.text == "Cogsmith document", "the MIME comment")


def check_metainfo(stage, cli):
    path = stage + "/usr/share/metainfo/%s.metainfo.xml" % APP_ID
    result = run(["appstreamcli", "validate", "--no-net", "--no-color", path], env=clean_env())
    check(result.returncode == 0 and not re.search(r"^[EW]:", result.stdout, re.M),
          "appstreamcli validate: %s%s" % (result.stdout, result.stderr))
    root = ET.parse(path).getroot()
    check(root.findtext("id") == APP_ID, "metainfo id is %r" % root.findtext("id"))
    check(root.findtext("launchable") == APP_ID + ".desktop", "metainfo launchable is %r" % root.findtext("launchable"))
    binaries = [b.text for b in root.iter("binary")]
    check(sorted(binaries) == ["cogsmith", "cogsmith-cli"], "metainfo provides binaries %s" % binaries)
    for b in binaries:
        check(os.path.exists(stage + "/usr/bin/" + b), "metainfo names the binary %s, which is not installed" % b)
    newest = root.find("releases/release")
    newest = newest.get("version") if newest is not None else None
    for program in (cli, os.path.join(os.path.dirname(cli), "cogsmith")):
        # Both print "NAME VERSION", the desktop program without a display.
        said = run([program, "--version"], env=clean_env()).stdout.split()
        check(said[-1:] == [newest], "the newest release in the metainfo is %s, %s says %r"
              % (newest, os.path.basename(program), " ".join(said)))


def check_man_page(stage, cli):
    page = stage + "/usr/share/man/man1/cogsmith-cli.1"
    env = clean_env(MANWIDTH="80", HOME=os.path.dirname(stage))
    shown = run(["man", "--warnings", "-l", page], env=env)
    check(shown.returncode == 0 and not shown.stderr, "man --warnings -l: " + shown.stderr)
    # Every warning groff has, on the terminal devices (the C locale's too)
    # and on paper (PostScript, where tables break across pages).
    for device in ("utf8", "ascii", "ps"):
        strict = run(["groff", "-t", "-man", "-ww", "-z", "-T" + device, page], env=env)
        check(strict.returncode == 0 and not strict.stderr, "groff -t -man -ww -z -T%s: %s" % (device, strict.stderr))
    in_c = run(["man", "--warnings", "-l", page], env=dict(env, LC_ALL="C"))
    check(in_c.returncode == 0 and not in_c.stderr, "man --warnings -l in the C locale: " + in_c.stderr)
    text = shown.stdout
    check(re.search(r"^NAME\n\s+cogsmith-cli\s+-\s", text, re.M) is not None, "the page has no NAME line")
    with open(page, encoding="ascii") as f:
        sections = set(re.findall(r"^\.SS (\S+)$", f.read(), re.M))
    commands = usage_commands(cli)
    check(bool(commands), "no commands in the usage of cogsmith-cli")
    check(commands <= sections, "the manual page has no section for %s" % sorted(commands - sections))


def complete(completion, line, cwd):
    """What the installed completion offers for LINE (the cursor at its end)."""
    script = r"""
source /usr/share/bash-completion/bash_completion
source "$1"
COMP_LINE=$2
COMP_POINT=${#COMP_LINE}
read -ra COMP_WORDS <<< "$COMP_LINE"
[[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
COMPREPLY=()
_cogsmith_cli cogsmith-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%s\n' "${COMPREPLY[@]}"
"""
    result = run(["bash", "-c", script, "complete", completion, line], cwd=cwd, env=clean_env(HOME=cwd))
    if not check(result.returncode == 0, "completing %r: %s" % (line, result.stderr)):
        return set()
    return {w for w in result.stdout.splitlines() if w}


def check_completion(stage, cli, work):
    completion = stage + "/usr/share/bash-completion/completions/cogsmith-cli"
    if not check(os.path.exists("/usr/share/bash-completion/bash_completion"), "bash-completion is not installed"):
        return
    commands = usage_commands(cli, with_help=True)
    offered = complete(completion, "cogsmith-cli ", work)
    check(commands <= offered, "completion of a command misses %s" % sorted(commands - offered))
    check(offered - commands <= {"--help", "--version", "-h", "-V"},
          "completion offers commands the program does not have: %s" % sorted(offered - commands))
    check(complete(completion, "cogsmith-cli exp", work) == {"export"}, "completion of 'exp'")
    formats = complete(completion, "cogsmith-cli export design.cs --format ", work)
    check(formats == {"svg", "dxf", "stl", "obj"}, "completion of export --format: %s" % sorted(formats))
    check("--format" in complete(completion, "cogsmith-cli export design.cs --fo", work), "completion of --fo")
    files = complete(completion, "cogsmith-cli info des", work)
    check(files == {"design.cs", "designs"}, "completion of a file name: %s" % sorted(files))
    check(complete(completion, "cogsmith-cli gear --teeth ", work) == set(), "a number is completed with something")


def check_desktop_integration(stage, cli, work):
    """A user data folder with the installed share/ in it, as a user install
    under ~/.local would be."""
    data = os.path.join(work, "data")
    shutil.copytree(stage + "/usr/share", data, symlinks=True)
    env = clean_env(HOME=work, XDG_DATA_HOME=data, XDG_DATA_DIRS="/usr/share",
                    XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_CONFIG_DIRS=os.path.join(work, "etc"))
    update = run(["update-mime-database", data + "/mime"], env=env)
    check(update.returncode == 0 and not update.stderr, "update-mime-database: " + update.stderr)
    update = run(["update-desktop-database", data + "/applications"], env=env)
    check(update.returncode == 0 and not update.stderr, "update-desktop-database: " + update.stderr)

    docs = os.path.join(work, "documents")
    os.makedirs(docs)
    made = run([cli, "new"])
    check(made.returncode == 0 and made.stdout.startswith("{"), "cogsmith-cli new: " + made.stderr)
    with open(os.path.join(docs, "gear train.cs"), "w") as f:
        f.write(made.stdout)
    with open(os.path.join(docs, "gear.cs3"), "w") as f:
        f.write(made.stdout)
    with open(os.path.join(docs, "Program.cs"), "w") as f:
        f.write("using System;\n\nclass Program\n{\n    static void Main() { Console.WriteLine(\"{\"); }\n}\n")

    # Outside a desktop session xdg-mime asks File::MimeInfo (mimetype), in a
    # GNOME session GLib (gio): both must find the type.
    for desktop in ("", "GNOME"):
        env_de = dict(env, XDG_CURRENT_DESKTOP=desktop) if desktop else env
        where = "xdg-mime in a %s session" % (desktop or "plain")
        for name, want in (("gear train.cs", MIME_TYPE), ("gear.cs3", MIME_TYPE), ("Program.cs", "text/x-csharp")):
            got = run(["xdg-mime", "query", "filetype", os.path.join(docs, name)], env=env_de)
            check(got.stdout.strip() == want, "%s: %s is %r, not %s %s" % (where, name, got.stdout.strip(), want, got.stderr))
        got = run(["xdg-mime", "query", "default", MIME_TYPE], env=env_de)
        check(got.stdout.strip() == APP_ID + ".desktop",
              "%s: the default for %s is %r %s" % (where, MIME_TYPE, got.stdout.strip(), got.stderr))


def main():
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        sys.exit("missing tools: " + " ".join(missing))

    manifest_path = os.path.join(BUILD, "install_manifest.txt")
    with tempfile.TemporaryDirectory(prefix="cogsmith-install-") as work:
        stage = os.path.join(work, "stage")
        # The install rewrites the build's manifest, which `make uninstall`
        # reads: keep the one of the user's own install.
        kept = open(manifest_path, "rb").read() if os.path.exists(manifest_path) else None
        try:
            installed = run([CMAKE, "--install", BUILD, "--prefix", "/usr", "--config", "Release"],
                            env=dict(os.environ, DESTDIR=stage))
            manifest = open(manifest_path).read() if os.path.exists(manifest_path) else ""
        finally:
            if kept is not None:
                with open(manifest_path, "wb") as f:
                    f.write(kept)
            elif os.path.exists(manifest_path):
                os.remove(manifest_path)
        if installed.returncode != 0:
            sys.exit("cmake --install failed:\n" + installed.stdout + installed.stderr)
        staged_manifest = os.path.join(work, "install_manifest.txt")
        with open(staged_manifest, "w") as f:
            f.write(manifest)

        cli = stage + "/usr/bin/cogsmith-cli"
        home = os.path.join(work, "home")
        os.makedirs(home)
        with open(os.path.join(home, "design.cs"), "w") as f:
            f.write("{}")
        os.makedirs(os.path.join(home, "designs"))

        check_tree(stage, manifest)
        check_desktop_entry(stage)
        check_mime_xml(stage)
        check_metainfo(stage, cli)
        check_man_page(stage, cli)
        check_completion(stage, cli, home)
        check_desktop_integration(stage, cli, home)

        # What `make uninstall` runs, with the refresh of the desktop's caches
        # that a staged uninstall must leave alone.
        refresh = os.path.join(os.path.dirname(UNINSTALL), "refresh-caches.cmake")
        removed = run([CMAKE, "-DMANIFEST=" + staged_manifest, "-DCOGSMITH_REFRESH_CACHES=" + refresh, "-P", UNINSTALL],
                      env=dict(os.environ, DESTDIR=stage))
        check(removed.returncode == 0, "uninstall: " + removed.stdout + removed.stderr)
        left = files_under(stage)
        check(not left, "left after uninstall: %s" % sorted(left))

    if failures:
        print("%d checks failed" % len(failures))
        sys.exit(1)
    print("installed, checked and uninstalled")


if __name__ == "__main__":
    main()
