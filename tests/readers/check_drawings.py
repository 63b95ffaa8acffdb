#!/usr/bin/python3
"""Exports drawings of several trains with cogsmith-cli and has real readers
check them: ezdxf must load every DXF, its audit must find no error and every
part outline must be a closed polyline; every SVG must be well-formed XML and
render with rsvg-convert.

Usage: check_drawings.py CLI [OUT_DIR]
The files are written to OUT_DIR (default: a temporary folder)."""

import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

import ezdxf

CLI = sys.argv[1]
OUT = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="cogsmith-drawings-")
os.makedirs(OUT, exist_ok=True)
problems = []


def cli(*args, stdin=None):
    run = subprocess.run([CLI, *args], input=stdin, capture_output=True, text=True)
    if run.returncode != 0:
        raise SystemExit(f"cogsmith-cli {' '.join(args)} failed ({run.returncode}): {run.stderr.strip()}")
    return run.stdout


def document(*ops):
    """A new document grown by the given edit operations, written to OUT."""
    text = cli("new")
    for op in ops:
        text = cli("edit", "-", json.dumps(op), stdin=text)
    return text


def add(parent, kind):
    return {"op": "addChild", "parent": parent, "type": kind}


CASES = [
    # name, document, export arguments
    ("gear", document(), ["--object", "1"]),
    ("ring", document(add(1, "internal")), ["--object", "2"]),
    ("rack", document(add(1, "rack")), ["--object", "2"]),
    ("planetary", document(add(1, "planetary")), ["--object", "2"]),
    ("chain", document(add(1, "chain")), ["--object", "2"]),
    ("belt", document(add(1, "belt")), ["--object", "2"]),
    ("train", document(add(1, "gear"), add(1, "internal"), add(1, "rack"), add(2, "planetary"),
                       add(1, "chain"), add(6, "belt")), ["--scope", "all"]),
    ("train-running", None, ["--scope", "all", "--seconds", "2.5"]),
]


def check_dxf(path):
    doc = ezdxf.readfile(path)
    auditor = doc.audit()
    if auditor.has_errors:
        problems.append(f"{path}: ezdxf audit found {len(auditor.errors)} error(s): "
                        + "; ".join(str(e) for e in auditor.errors[:3]))
    # Label strokes lie on the part's layer name + "_texts", cut to 31
    # characters like every layer name; outlines on the part's own layer.
    layers = {layer.dxf.name for layer in doc.layers}
    texts = {(name + "_texts")[:31] for name in layers}
    outlines = 0
    for e in doc.modelspace():
        layer = e.dxf.layer
        if e.dxftype() == "POLYLINE" and layer not in texts:
            outlines += 1
            if not e.is_closed:
                problems.append(f"{path}: an outline polyline on layer {layer} is open")
            if len(list(e.vertices)) < 3:
                problems.append(f"{path}: an outline polyline on layer {layer} has fewer than 3 vertices")
    if outlines == 0:
        problems.append(f"{path}: no part outline")


def check_svg(path):
    try:
        ET.parse(path)
    except ET.ParseError as e:
        problems.append(f"{path}: not well-formed XML: {e}")
    png = path + ".png"
    run = subprocess.run(["rsvg-convert", "-o", png, path], capture_output=True, text=True)
    if run.returncode != 0 or run.stderr.strip():
        problems.append(f"{path}: rsvg-convert failed: {run.stderr.strip()}")


train_text = None
for name, text, extra in CASES:
    if name == "train":
        train_text = text
    if text is None:
        text = train_text
    source = os.path.join(OUT, name + ".cs")
    with open(source, "w") as f:
        f.write(text)
    for fmt, check in (("dxf", check_dxf), ("svg", check_svg)):
        target = os.path.join(OUT, f"{name}.{fmt}")
        cli("export", source, "--format", fmt, *extra, "-o", target)
        check(target)

for p in problems:
    print(p)
print(f"{len(CASES) * 2} drawings checked in {OUT}: {len(problems)} problem(s)")
sys.exit(1 if problems else 0)
