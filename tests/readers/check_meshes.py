#!/usr/bin/python3
"""Exports the solids of several objects and crossed-axis gear pairs as binary
STL with cogsmith-cli and has admesh read them: it must find every mesh closed and consistently oriented (no
edge fixed, no facet removed or added, no backwards edge) and report the
volume this script works out itself, within 0.1 %: from the STL's own
triangles for every solid, and for straight extrusions also as the area of the
part's outline (read from the DXF of the same object by ezdxf) times the face
width.

Usage: check_meshes.py CLI [OUT_DIR]"""

import json
import os
import re
import struct
import subprocess
import sys
import tempfile

import ezdxf

CLI = sys.argv[1]
OUT = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="cogsmith-meshes-")
os.makedirs(OUT, exist_ok=True)
problems = []


def cli(*args, stdin=None):
    run = subprocess.run([CLI, *args], input=stdin, capture_output=True, text=True)
    if run.returncode != 0:
        raise SystemExit(f"cogsmith-cli {' '.join(args)} failed ({run.returncode}): {run.stderr.strip()}")
    return run.stdout


def document(*ops, change=None):
    text = cli("new")
    for op in ops:
        text = cli("edit", "-", json.dumps(op), stdin=text)
    if change:
        doc = json.loads(text)
        change(doc)
        text = json.dumps(doc, indent=1)
    return text


def add(parent, kind):
    return {"op": "addChild", "parent": parent, "type": kind}


def helix(form):
    return {"op": "setHelix", "id": 1, "patch": {"form": form, "angle": 0.35}}


def keyway(doc):
    doc["objects"]["1"]["hole"] = {"type": "keyway", "d": 8}
    doc["objects"]["1"]["screws"] = {"count": 4, "r": 8.5, "d": 2, "angle": 0}
    doc["objects"]["1"]["N"] = 30


def pair(entry):
    def change(doc):
        doc["gears3d"] = [dict(entry, id=1)]
    return change


def hubs(doc):
    wheels = doc["objects"]["2"]["wheels"]
    wheels[0]["hub"] = {"side": "one", "d": 16, "w": 9}
    wheels[1]["hub"] = {"side": "both", "d": 12, "w": 10}


# name, document, what to select (an object, or a 3D gear pair), straight
# extrusion of this face width (None: not one)
CASES = [
    ("gear", document(), ["--object", "1"], 6),
    ("gear-keyway", document(change=keyway), ["--object", "1"], 6),
    ("gear-helical", document(helix("helical")), ["--object", "1"], 6),
    ("gear-herringbone", document(helix("herringbone")), ["--object", "1"], 6),
    ("gear-double", document(helix("double")), ["--object", "1"], None),
    ("ring", document(add(1, "internal")), ["--object", "2"], 6),
    ("rack", document(add(1, "rack")), ["--object", "2"], 6),
    ("planetary", document(add(1, "planetary")), ["--object", "2"], 6),
    ("chain", document(add(1, "chain")), ["--object", "2"], None),
    ("chain-hubs", document(add(1, "chain"), change=hubs), ["--object", "2"], None),
    ("belt", document(add(1, "belt")), ["--object", "2"], 8),
    ("worm-pair", document(change=pair({"type": "worm", "wheel": "throated", "backlash": 0.1})),
     ["--pair", "1"], None),
    ("worm-pair-cylindrical", document(change=pair({"type": "worm", "starts": 2, "hand": "left", "shaftLen": 0})),
     ["--pair", "1"], None),
    ("screw-pair", document(change=pair({"type": "screw", "backlash": 0.1})), ["--pair", "1"], None),
    ("bevel-pair", document(change=pair({"type": "bevel", "backlash": 0.1})), ["--pair", "1"], None),
    ("bevel-pair-spiral-hypoid",
     document(change=pair({"type": "bevel", "teeth": "spiral", "hand": "right", "offset": 5, "bore1": 0})),
     ["--pair", "1"], None),
]


def stl_volume(path):
    with open(path, "rb") as f:
        data = f.read()
    n = struct.unpack_from("<I", data, 80)[0]
    if len(data) != 84 + 50 * n:
        problems.append(f"{path}: {len(data)} bytes for {n} triangles")
    v = 0.0
    for j in range(n):
        a = struct.unpack_from("<9f", data, 96 + 50 * j)
        p, q, r = a[0:3], a[3:6], a[6:9]
        v += (p[0] * (q[1] * r[2] - q[2] * r[1]) - p[1] * (q[0] * r[2] - q[2] * r[0])
              + p[2] * (q[0] * r[1] - q[1] * r[0]))
    return v / 6, n


def inside(pt, poly):
    x, y = pt
    c = False
    for i in range(len(poly)):
        (x1, y1), (x2, y2) = poly[i], poly[i - 1]
        if (y1 > y) != (y2 > y) and x < (x2 - x1) * (y - y1) / (y2 - y1) + x1:
            c = not c
    return c


def outline_area(path):
    """Material area of the parts in a DXF: nested closed polylines per layer,
    outlines adding and holes taking away."""
    doc = ezdxf.readfile(path)
    layers = {}
    for e in doc.modelspace().query("POLYLINE"):
        if e.is_closed:
            layers.setdefault(e.dxf.layer, []).append([(v.dxf.location.x, v.dxf.location.y) for v in e.vertices])
    total = 0.0
    for polys in layers.values():
        for poly in polys:
            a = abs(sum(p[0] * q[1] - q[0] * p[1] for p, q in zip(poly, poly[1:] + poly[:1]))) / 2
            depth = sum(1 for other in polys if other is not poly and inside(poly[0], other))
            total += a if depth % 2 == 0 else -a
    return total


def admesh(path):
    run = subprocess.run(["admesh", path], capture_output=True, text=True)
    if run.returncode != 0:
        problems.append(f"{path}: admesh failed: {run.stderr.strip()}")
        return {}
    stats = {}
    for key in ("Edges fixed", "Facets removed", "Facets added", "Facets reversed", "Backwards edges",
                "Degenerate facets", "Number of parts"):
        m = re.search(re.escape(key) + r"\s*:\s*(\d+)", run.stdout)
        stats[key] = int(m.group(1)) if m else None
    m = re.search(r"Volume\s*:\s*([-0-9.eE+]+)", run.stdout)
    stats["Volume"] = float(m.group(1)) if m else None
    return stats


for name, text, select, width in CASES:
    source = os.path.join(OUT, name + ".cs")
    with open(source, "w") as f:
        f.write(text)
    stl = os.path.join(OUT, name + ".stl")
    cli("export", source, "--format", "stl", *select, "-o", stl)
    own, triangles = stl_volume(stl)
    if triangles == 0:
        problems.append(f"{stl}: no triangles")
        continue
    stats = admesh(stl)
    for key in ("Edges fixed", "Facets removed", "Facets added", "Facets reversed", "Backwards edges"):
        if stats.get(key) != 0:
            problems.append(f"{stl}: admesh {key}: {stats.get(key)}")
    volume = stats.get("Volume")
    if volume is None or abs(volume - own) > 1e-3 * abs(own) or own <= 0:
        problems.append(f"{stl}: admesh volume {volume}, the triangles' own {own}")
    if width is not None:
        dxf = os.path.join(OUT, name + ".dxf")
        cli("export", source, "--format", "dxf", *select, "-o", dxf)
        expected = outline_area(dxf) * width
        if abs(volume - expected) > 1e-3 * expected:
            problems.append(f"{stl}: admesh volume {volume}, outline area × face width {expected}")
    print(f"{name}: {triangles} triangles, volume {volume}")

for p in problems:
    print(p)
print(f"{len(CASES)} meshes checked in {OUT}: {len(problems)} problem(s)")
sys.exit(1 if problems else 0)
