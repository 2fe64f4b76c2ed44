#!/usr/bin/python3
"""The files of `tmomview --vtu` and `--svg`, checked with tools of their own.

  check_views.py examples --bin DIR --source DIR --out DIR
      runs every example answer file of examples/ through its generator, then
      tmomview on each model it wrote, and checks
      - the .vtu as VTK's own reader (python3-vtk9) reads it: point and cell
        counts, cell types and bounds against tmomview's JSON summary, the
        patches' points against the mesh file (VTK's interpolation of every
        higher-order cell passes through the nodes of the patch at their places
        in the patch's grid, the corners on the cell's corners, the centre inside
        the patch) and the findings of each cell;
      - the .svg as an SVG renderer (rsvg-convert, librsvg2-bin) draws it: it
        renders, and the feed points, wires and patches stand where the view's
        projection puts them (a feed point's dot over its dipole's line, a
        patch's centre on its face, the corners of each view empty).
  check_views.py large --bin DIR --source DIR --out DIR
      the same for the 9,999-element array of bench/cases.sh: the picture at
      reduced detail, small enough and quick to draw.

The PNGs are left in --out.  Prints "N passed, N failed" at the end.
"""

import argparse
import json
import math
import os
import shutil
import struct
import subprocess
import sys
import time
import xml.etree.ElementTree as ET

import warnings

import jsonschema
import meshio
import vtk

SCHEMA = [None]


def check_json(label, text):
    """A --json document: valid UTF-8, valid under the project's JSON Schema, and
    every real the shortest decimal that reads back as the same 32-bit float."""
    try:
        raw = text if isinstance(text, str) else text.decode("utf-8")
    except UnicodeDecodeError as e:
        check(False, label + ": the JSON is valid UTF-8 (%s)" % e)
        return None
    reals = []
    doc = json.loads(raw, parse_float=lambda t: reals.append(t) or float(t))
    try:
        jsonschema.validate(doc, SCHEMA[0])
        check(True, label + ": the JSON is valid under its schema")
    except jsonschema.ValidationError as e:
        check(False, label + ": the JSON is valid under its schema: %s at %s" % (e.message, list(e.absolute_path)))
    for t in reals:
        v = float(t)
        shortest = next(p for p in range(1, 10) if f32(float("%.*g" % (p, v))) == f32(v))
        digits = len(t.split("e")[0].replace("-", "").replace(".", "").strip("0"))
        if digits != shortest:
            check(False, label + ": the real %s is a 32-bit value in %d digits" % (t, shortest))
            break
    return doc

FAILED = []
PASSED = [0]


def check(condition, what):
    if condition:
        PASSED[0] += 1
    else:
        FAILED.append(what)
        print("FAIL: " + what, flush=True)


def f32(v):
    return struct.unpack("f", struct.pack("f", v))[0]


# ---- files of the generators ---------------------------------------------------


def read_mesh(path):
    """Nodes {number: ((x, y, z), line)} and patches {number: (nodes, line)} of a mesh file."""
    nodes, patches = {}, {}
    lines = open(path).read().split("\n")
    i = 0
    while i < len(lines):
        words = lines[i].split()
        if words[:1] == ["[node]"]:
            x, y, z = (float(v) for v in lines[i + 1].split())
            nodes.setdefault(int(words[1]), ((f32(x), f32(y), f32(z)), i + 1))
            i += 2
        elif words[:1] == ["[patch]"]:
            k = int(lines[i + 1].split()[0])
            text = lines[i + 2]
            width = 5 if len(text) == 5 * k else 6
            numbers = [int(text[j * width:(j + 1) * width]) for j in range(k)]
            patches[int(words[1])] = (numbers, i + 1)
            i += 3
        else:
            i += 1
    return nodes, patches


def tor_objects(path):
    """(name, first line, last line) of each object of a TOR file as the generators write it."""
    objects = []
    lines = open(path).read().split("\n")
    header = None
    for n, line in enumerate(lines, 1):
        if line.rstrip() == "(" and header is not None and header[1] == n - 1:
            objects.append([header[0], header[1], None])
        elif line.rstrip() == ")" and objects and objects[-1][2] is None:
            objects[-1][2] = n
        elif line.strip():
            header = (line.split()[0], n)
    return [tuple(o) for o in objects if o[2] is not None]


def run(args, cwd, **kw):
    return subprocess.run(args, cwd=cwd, capture_output=True, text=True, **kw)


# ---- PNG ------------------------------------------------------------------------


def read_png(path):
    """(width, height, pixel(x, y) -> (r, g, b) over white) of a PNG, as VTK's PNG reader reads it."""
    reader = vtk.vtkPNGReader()
    reader.SetFileName(path)
    reader.Update()
    image = reader.GetOutput()
    width, height, _ = image.GetDimensions()
    channels = image.GetNumberOfScalarComponents()
    scalars = image.GetPointData().GetScalars()

    def pixel(x, y):
        # VTK's rows run from the bottom.
        t = scalars.GetTuple((height - 1 - y) * width + x)
        alpha = t[3] if channels == 4 else 255
        return tuple(int((t[k] * alpha + 255 * (255 - alpha)) // 255) for k in range(3))

    return width, height, pixel


def hex_colour(h):
    return tuple(int(h[1 + 2 * k:3 + 2 * k], 16) for k in range(3))


def nearest(colour, references):
    """The name of the reference colour nearest to a pixel."""
    return min(references, key=lambda name: sum((a - b) ** 2 for a, b in zip(colour, references[name])))


# ---- the picture ----------------------------------------------------------------

VIEWS = {
    "iso": ((-math.sqrt(0.5), math.sqrt(0.5), 0), (-1 / math.sqrt(6), -1 / math.sqrt(6), 2 / math.sqrt(6))),
    "top": ((1, 0, 0), (0, 1, 0)),
    "front": ((1, 0, 0), (0, 0, 1)),
    "side": ((0, 1, 0), (0, 0, 1)),
}

SVG = "{http://www.w3.org/2000/svg}"


class Picture:
    def __init__(self, svg_path, png_path):
        self.tree = ET.parse(svg_path)
        root = self.tree.getroot()
        self.width, self.height = int(root.get("width")), int(root.get("height"))
        self.views = {}
        for g in root.iter(SVG + "g"):
            if g.get("class") == "view":
                right = tuple(float(v) for v in g.get("data-right").split())
                up = tuple(float(v) for v in g.get("data-up").split())
                origin = tuple(float(v) for v in g.get("data-origin").split())
                rect = g.find(SVG + "rect")
                box = tuple(float(rect.get(k)) for k in ("x", "y", "width", "height"))
                self.views[g.get("id")] = (right, up, float(g.get("data-scale")), origin, box)
        # Colours of the classes of the style sheet.
        self.colours = {}
        style = root.find(SVG + "style").text
        for rule in style.replace("\n", "").split("}"):
            if "{" not in rule:
                continue
            selectors, body = rule.split("{", 1)
            for decl in body.split(";"):
                if ":" in decl:
                    prop, value = decl.split(":", 1)
                    if value.startswith("#"):
                        for sel in selectors.split(","):
                            self.colours[(sel.strip().lstrip("."), prop.strip())] = hex_colour(value)
        self.wire_classes = set()
        for path in root.iter(SVG + "path"):
            classes = (path.get("class") or "").split()
            if "w" in classes:
                self.wire_classes.update(c for c in classes if c != "w")
        self.png = read_png(png_path)

    def pixel_of(self, view, p):
        right, up, scale, origin, _ = self.views[view]
        return (origin[0] + scale * sum(a * b for a, b in zip(p, right)),
                origin[1] - scale * sum(a * b for a, b in zip(p, up)))

    def at(self, x, y):
        return self.png[2](int(math.floor(x)), int(math.floor(y)))

    def references(self):
        refs = {"background": (255, 255, 255), "dot": (0, 0, 0)}
        for (cls, prop), c in self.colours.items():
            if prop == "fill" and (cls[0] in "fb" and cls[1:].isdigit() or cls in ("mf", "mb")):
                refs["face " + cls] = c
            if prop == "stroke" and cls in self.wire_classes:
                refs["wire " + cls] = c
        return refs


# ---- one model -------------------------------------------------------------------


def cells_of(grid, step=1):
    """The cells (every step-th of them) with their point ids, node numbers, points and cell data."""
    cd = grid.GetCellData()
    arrays = {name: cd.GetArray(name) for name in ("object", "kind", "number", "finding")}
    node = grid.GetPointData().GetArray("node")
    cells = []
    for i in range(0, grid.GetNumberOfCells(), step):
        c = grid.GetCell(i)
        ids = [c.GetPointId(k) for k in range(c.GetNumberOfPoints())]
        cells.append({
            "index": i,
            "type": grid.GetCellType(i),
            "ids": ids,
            "nodes": [int(node.GetValue(k)) for k in ids],
            "points": [grid.GetPoint(k) for k in ids],
            **{name: int(a.GetValue(i)) for name, a in arrays.items()},
        })
    return cells


def sample(cell, k, n):
    """Points of a cell at parameters between its nodes."""
    weights = [0.0] * k
    out = []
    for u in (0.5 / (n - 1), 0.5, 1 - 0.5 / (n - 1)):
        for v in (0.5 / (n - 1), 0.5, 1 - 0.5 / (n - 1)):
            x = [0.0, 0.0, 0.0]
            cell.EvaluateLocation(vtk.mutable(0), [u, v, 0.0], x, weights)
            out.append(x)
    return out


def name_table(values):
    """The names of a field data table: their UTF-8 bytes, each ended by a 0."""
    check(not values or values[-1] == 0, "a table of names ends with a 0")
    return [bytes(n).decode("utf-8") for n in _split_at_zero(values)]


def _split_at_zero(values):
    names, name = [], []
    for v in values:
        if v == 0:
            names.append(name)
            name = []
        else:
            name.append(v)
    return names


def check_meshio(label, vtu_path, grid_cells, names):
    """The .vtu as meshio (python3-meshio) reads it: every cell in a block meshio
    knows, in VTK's order, with the same cell data and names."""
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        try:
            m = meshio.read(vtu_path)
        except Exception as e:  # meshio raises its own errors and warnings
            check(False, label + ": meshio reads the .vtu (%s)" % e)
            return
    check(True, label + ": meshio reads the .vtu")
    got = []
    for block in m.cells:
        for nodes in block.data:
            got.append(list(int(n) for n in nodes))
    check(got == [c["ids"] for c in grid_cells], label + ": meshio's cells are VTK's, in the same order")
    for key in ("object", "kind", "number", "finding"):
        values = [int(v) for block in m.cell_data[key] for v in block]
        check(values == [c[key] for c in grid_cells], label + ": meshio's cell data " + key)
    check(name_table([int(v) for v in m.field_data["object_name"]]) == names, label + ": meshio's object names")


def check_vtu(label, vtu_path, summary, folder, cells_out, step=1):
    reader = vtk.vtkXMLUnstructuredGridReader()
    reader.SetFileName(vtu_path)
    reader.Update()
    check(reader.GetErrorCode() == 0, label + ": VTK reads the .vtu")
    grid = reader.GetOutput()
    field = grid.GetFieldData()
    names = field.GetArray("object_name")
    types = field.GetArray("type_name")
    part_type = field.GetArray("object_type")
    check(names is not None and types is not None and part_type is not None, label + ": field data of the parts")
    names, types = (name_table([int(a.GetValue(k)) for k in range(a.GetNumberOfValues())]) for a in (names, types))
    part_types = [types[int(part_type.GetValue(k))] for k in range(part_type.GetNumberOfTuples())]
    check(len(names) == len(part_types), label + ": a name and a type per part")

    uses = lambda m: max(1, len(m["used_by"]))
    points = sum(m["nodes"] * uses(m) for m in summary["meshes"]) + summary["wires"]["points"] + \
        sum(g["feeds"] for g in summary["voltage_generators"])
    by_kind = {}
    for m in summary["meshes"]:
        for k, n in m["patches_by_nodes"].items():
            by_kind[int(k)] = by_kind.get(int(k), 0) + n * uses(m)
    feeds = sum(g["feeds"] for g in summary["voltage_generators"])
    lines = summary["wires"]["segments"] + sum(m["wires"] * uses(m) for m in summary["meshes"])
    check(grid.GetNumberOfPoints() == points, label + ": %d points, %d expected" % (grid.GetNumberOfPoints(), points))
    expected_types = {}
    for kind, n in by_kind.items():
        t = {3: 5, 4: 9, 7: 69, 9: 70, 16: 70, 25: 70}[kind]
        expected_types[(t, kind)] = expected_types.get((t, kind), 0) + n
    if lines:
        expected_types[(3, 2)] = lines
    if feeds:
        expected_types[(1, 1)] = feeds
    cells = cells_of(grid, step)
    got_types = {}
    offsets = grid.GetCells().GetOffsetsArray()
    for i in range(grid.GetNumberOfCells()):
        t = grid.GetCellType(i)
        k = (t, int(offsets.GetValue(i + 1) - offsets.GetValue(i)))
        got_types[k] = got_types.get(k, 0) + 1
    check(got_types == expected_types, label + ": cell types and sizes %s, expected %s" % (got_types, expected_types))
    if summary["box"]["min"] is not None and grid.GetNumberOfPoints():
        b = grid.GetBounds()
        got = [f32(b[0]), f32(b[2]), f32(b[4])], [f32(b[1]), f32(b[3]), f32(b[5])]
        want = [f32(v) for v in summary["box"]["min"]], [f32(v) for v in summary["box"]["max"]]
        check(got == want, label + ": bounds %s, expected %s" % (got, want))
    check(all(0 <= c["object"] < len(names) for c in cells), label + ": every cell names a part")
    kinds = {1: 2, 3: 1}
    check(all(c["kind"] == kinds.get(c["type"], 0) for c in cells), label + ": the kind of every cell")
    for m in summary["meshes"]:
        for user in m["used_by"]:
            check(user in names, label + ": the part " + user)

    # Patches against their mesh file (the examples place them in the global frame).
    meshes = {}
    for m in summary["meshes"]:
        meshes[m["file"]] = read_mesh(os.path.join(folder, m["file"]))
    cups = [0]
    for c in cells:
        if c["kind"] != 0:
            continue
        part = names[c["object"]]
        mesh_file = part if part_types[c["object"]] == "mesh file" else \
            next(m["file"] for m in summary["meshes"] if part in m["used_by"])
        nodes, patches = meshes[mesh_file]
        order, _ = patches[c["number"]]
        where = "%s: patch %d of %s" % (label, c["number"], mesh_file)
        check(sorted(c["nodes"]) == sorted(order), where + ": the cell has the patch's nodes")
        check(all(tuple(f32(v) for v in p) == nodes[n][0] for p, n in zip(c["points"], c["nodes"])),
              where + ": each point at its node")
        k = len(order)
        if c["type"] == 70:
            n = int(round(math.sqrt(k)))
            corners = [order[0], order[n - 1], order[k - 1], order[k - n]]
            check(c["nodes"][:4] == corners, where + ": the cell's corners are the patch's corners")
            cell = grid.GetCell(c["index"])
            weights = [0.0] * k
            x = [0.0, 0.0, 0.0]
            exact = True
            for j in range(n):
                for i in range(n):
                    cell.EvaluateLocation(vtk.mutable(0), [i / (n - 1), j / (n - 1), 0.0], x, weights)
                    best = max(range(k), key=lambda q: weights[q])
                    exact = exact and abs(weights[best] - 1) < 1e-9 and c["nodes"][best] == order[j * n + i]
            check(exact, where + ": VTK's interpolation passes through each node at its place in the grid")
            cell.EvaluateLocation(vtk.mutable(0), [0.5, 0.5, 0.0], x, weights)
            lo = [min(nodes[q][0][a] for q in order) for a in range(3)]
            hi = [max(nodes[q][0][a] for q in order) for a in range(3)]
            eps = 1e-6 * max(1.0, max(abs(v) for v in lo + hi))
            check(all(lo[a] - eps <= x[a] <= hi[a] + eps for a in range(3)), where + ": its centre lies inside it")
            # A patch of a cup's wall (its nodes all at one distance from the z
            # axis) stays on the cylinder between its nodes, as a flat cell would not.
            radii = [math.hypot(nodes[q][0][0], nodes[q][0][1]) for q in order]
            if hi[2] - lo[2] > 0 and min(radii) > 0 and max(radii) - min(radii) < 1e-5 * max(radii):
                cups[0] += 1
                off = max(abs(math.hypot(*y[:2]) - radii[0]) for y in sample(cell, k, n))
                check(off < 2e-3 * radii[0], where + ": a curved wall patch stays on its cylinder (off by %g)" % off)
            cells_out.append((c, x))
        elif c["type"] == 69:
            # Corners, the points inside the sides 0-1, 1-2, 2-0, the centre: at
            # those parameters VTK's interpolation passes through those nodes.
            cell = grid.GetCell(c["index"])
            weights = [0.0] * k
            x = [0.0, 0.0, 0.0]
            exact = True
            for q, (u, v) in enumerate([(0, 0), (1, 0), (0, 1), (0.5, 0), (0.5, 0.5), (0, 0.5), (1 / 3, 1 / 3)]):
                cell.EvaluateLocation(vtk.mutable(0), [u, v, 0.0], x, weights)
                best = max(range(k), key=lambda p: weights[p])
                exact = exact and abs(weights[best] - 1) < 1e-9 and c["nodes"][best] == order[q]
            check(exact, where + ": VTK's interpolation passes through each node at its place in the triangle")
        elif c["type"] in (5, 9):
            check(c["nodes"] == order, where + ": a flat cell in the patch's order")
    with_cup = any("with Cup" in m["title"] for m in summary["meshes"])
    check(cups[0] == (8 if with_cup else 0), label + ": %d patches of a cup's wall" % cups[0])
    return cells, names, part_types


def check_findings(label, cells, names, summary, folder):
    """Each cell's finding: the worst of the findings on its patch's lines, its nodes' lines or its object's lines."""
    worst = {"warning": 1, "error": 2}
    expected = [0] * len(cells)
    meshes = {m["file"]: read_mesh(os.path.join(folder, m["file"])) for m in summary["meshes"]}
    objects = {}
    for f in summary["files"]:
        if f["kind"] == "tor":
            objects[f["path"]] = tor_objects(os.path.join(folder, f["path"]))
    for f in summary["findings"]:
        s = worst[f["severity"]]
        if f["line"] is None:
            # About a file as a whole: every cell of it.
            for c in cells:
                if names[c["object"]] == f["file"]:
                    expected[c["index"]] = max(expected[c["index"]], s)
            continue
        if f["file"] in meshes:
            nodes, patches = meshes[f["file"]]
            for c in cells:
                if c["kind"] != 0:
                    continue
                order, line = patches.get(c["number"], ([], 0))
                if line == f["line"] or any(nodes[q][1] == f["line"] for q in order):
                    expected[c["index"]] = max(expected[c["index"]], s)
        for name, first, last in objects.get(f["file"], []):
            if first <= f["line"] <= last:
                for c in cells:
                    if names[c["object"]] == name:
                        expected[c["index"]] = max(expected[c["index"]], s)
    got = [c["finding"] for c in cells]
    check(got == expected, label + ": the findings of the cells %s, expected %s" % (
        [(c["index"], c["finding"]) for c in cells if c["finding"]],
        [(i, e) for i, e in enumerate(expected) if e]))


def check_picture(label, pic, cells, patch_centres, reduced, on_wires=True):
    check(set(pic.views) == set(VIEWS), label + ": the four views")
    for view, (right, up) in VIEWS.items():
        got = pic.views[view]
        check(all(abs(a - b) < 1e-12 for a, b in zip(got[0] + got[1], right + up)), label + ": projection of " + view)
    refs = pic.references()
    w, h, _ = pic.png
    check((w, h) == (pic.width, pic.height), label + ": the PNG has the picture's size")
    feeds = [c for c in cells if c["kind"] == 2]
    wires = [c for c in cells if c["kind"] == 1]
    for view in VIEWS:
        box = pic.views[view][4]
        corners = [(box[0] + 3, box[1] + 3), (box[0] + box[2] - 3, box[1] + 3)]
        check(all(nearest(pic.at(x, y), refs) == "background" for x, y in corners), label + ": " + view + " empty at its corners")
        for c in feeds:
            x, y = pic.pixel_of(view, c["points"][0])
            check(pic.at(x, y)[0] < 80 and max(pic.at(x, y)) < 80, label + ": %s: the dot of feed %d at (%d, %d)" % (view, c["number"], x, y))
    # A feed on a wire: its dot over the wire's line, the line going on beside it.
    for c in feeds if on_wires else []:
        p = c["points"][0]
        for wire in wires:
            for a, b in zip(wire["points"], wire["points"][1:]):
                d = [b[k] - a[k] for k in range(3)]
                ll = sum(v * v for v in d)
                if ll == 0:
                    continue
                t = sum((p[k] - a[k]) * d[k] for k in range(3)) / ll
                q = [a[k] + t * d[k] for k in range(3)]
                if not (0 < t < 1) or math.dist(p, q) > 1e-6 * max(1.0, math.sqrt(ll)):
                    continue
                fx, fy = pic.pixel_of("iso", p)
                ax, ay = pic.pixel_of("iso", a)
                bx, by = pic.pixel_of("iso", b)
                seg = math.hypot(bx - ax, by - ay)
                if seg < 30:
                    continue
                # The dot's centre on the projected line.
                cross = abs((bx - ax) * (fy - ay) - (by - ay) * (fx - ax)) / seg
                check(cross < 0.5, label + ": the feed's dot on its wire's line")
                ux, uy = (bx - ax) / seg, (by - ay) / seg
                sides = []
                for sign in (1, -1):
                    for step in (7, 9, 11):
                        x, y = fx + sign * step * ux, fy + sign * step * uy
                        if min(math.hypot(x - ax, y - ay), math.hypot(x - bx, y - by)) > 2:
                            sides.append(nearest(pic.at(x, y), refs).startswith("wire"))
                check(any(sides), label + ": the wire's line goes on beside the dot of feed %d" % c["number"])
    if not reduced:
        for c, centre in patch_centres:
            x, y = pic.pixel_of("iso", centre)
            got = nearest(pic.at(x, y), refs)
            check(got != "background", label + ": iso: patch %d drawn over its centre (%s)" % (c["number"], got))
            if c["finding"]:
                x, y = pic.pixel_of("top", centre)
                got = nearest(pic.at(x, y), refs)
                check(got.startswith("face ") and got[5:] not in ("mf", "mb"),
                      label + ": top: patch %d with a finding keeps its part's colour (%s)" % (c["number"], got))


def one_model(label, folder, model_file, tmomview, out, large=False):
    base = os.path.splitext(os.path.basename(model_file))[0]
    vtu = os.path.join(out, base + ".vtu")
    svg = os.path.join(out, base + ".svg")
    png = os.path.join(out, base + ".png")
    r = run([tmomview, "--json", "--vtu", vtu, "--svg", svg, model_file], folder)
    check(r.returncode == 0, label + ": tmomview exits 0 (%d: %s)" % (r.returncode, r.stderr.strip()))
    if r.returncode != 0:
        return
    summary = check_json(label, r.stdout)
    if summary is None:
        return
    centres = []
    cells, names, _ = check_vtu(label, vtu, summary, folder, centres, 997 if large else 1)
    if not large:
        check_meshio(label, vtu, cells, names)
    if not large:
        check_findings(label, cells, names, summary, folder)
    start = time.time()
    r = run(["rsvg-convert", "-o", png, svg], out)
    seconds = time.time() - start
    check(r.returncode == 0 and r.stderr == "", label + ": rsvg-convert draws the picture (%s)" % r.stderr.strip())
    if r.returncode != 0:
        return
    pic = Picture(svg, png)
    text = open(svg, encoding="utf-8").read()
    reduced = "Reduced detail" in text
    check(reduced == large, label + ": reduced detail only for the large model")
    check_picture(label, pic, cells, centres, reduced, on_wires=not large)
    if large:
        size = os.path.getsize(svg)
        check(size < 6 * 1024 * 1024, label + ": the picture is %d bytes" % size)
        check(seconds < 10, label + ": drawn in %.1f s" % seconds)
        check('format="binary"' in open(vtu, encoding="ascii", errors="replace").read(4096), label + ": a large .vtu in binary")


def examples(args):
    tmomview = os.path.join(args.bin, "tmomview")
    work = os.path.join(args.out, "examples")
    shutil.rmtree(work, ignore_errors=True)
    for prog in ("brenvik", "altrosk", "pelvaro", "sundrel", "quenlot"):
        src = os.path.join(args.source, "examples", prog)
        dest = os.path.join(work, prog)
        shutil.copytree(src, dest)
        for answers in sorted(f for f in os.listdir(dest) if f.endswith(".ans")):
            before = set(os.listdir(dest))
            r = run([os.path.join(args.bin, prog)], dest, input="1\n%s\n" % answers)
            check(r.returncode == 0, "%s %s runs" % (prog, answers))
            made = sorted(set(os.listdir(dest)) - before)
            tors = [f for f in made if f.endswith(".tor")]
            models = tors if tors else [f for f in made if f.endswith(".msh")]
            for m in models:
                one_model("%s/%s" % (prog, m), dest, m, tmomview, dest)
            if prog in ("brenvik", "altrosk", "sundrel"):
                for m in tors:
                    element_data(prog, dest, m, tmomview)
    all_kinds(args)
    faulty_json(args)


def element_data(prog, folder, tor, tmomview):
    """The scatterer data file of an element, read back: the element's objects, no finding."""
    sca = os.path.splitext(tor)[0] + ".sca"
    label = "%s/%s" % (prog, sca)
    r = run([tmomview, "--scatterers", sca, tor], folder)
    check(r.returncode == 0, label + ": written (%s)" % r.stderr.strip())
    element = subprocess.run([tmomview, "--json", tor], cwd=folder, capture_output=True)
    data = subprocess.run([tmomview, "--json", sca], cwd=folder, capture_output=True)
    check(data.returncode == 0, label + ": read back with exit status 0 (%d)" % data.returncode)
    a, b = check_json(label + " (TOR)", element.stdout), check_json(label, data.stdout)
    if a is not None and b is not None:
        check(a["objects_by_type"] == b["objects_by_type"] and a["wires"] == b["wires"] and a["errors"] == b["errors"] == 0,
              label + ": the element's objects and no error")


def all_kinds(args):
    """A mesh file of a patch of every kind, each on the curved surface z = (x^2 + y^2) / 4."""
    tmomview = os.path.join(args.bin, "tmomview")
    work = os.path.join(args.out, "kinds")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    text = "[version]\nTICRA Mesh File, Version 1.0\n[title]\n every patch kind\n[region] 0\n 1.0  1.0  0.\n"
    nodes, patches = [], []

    def node(x, y):
        nodes.append((x, y, (x * x + y * y) / 4))
        return len(nodes)

    x0 = 0.0
    for kind in (3, 7, 4, 9, 16, 25):
        if kind in (3, 7):
            corners = [(x0, 0.0), (x0 + 1, 0.0), (x0, 1.0)]
            points = corners + ([((a[0] + b[0]) / 2, (a[1] + b[1]) / 2) for a, b in zip(corners, corners[1:] + corners[:1])]
                                + [(x0 + 1 / 3, 1 / 3)] if kind == 7 else [])
        elif kind == 4:
            points = [(x0, 0.0), (x0 + 1, 0.0), (x0 + 1, 1.0), (x0, 1.0)]
        else:
            n = int(round(math.sqrt(kind)))
            points = [(x0 + i / (n - 1), j / (n - 1)) for j in range(n) for i in range(n)]
        patches.append([node(x, y) for x, y in points])
        x0 += 1.5
    for number, (x, y, z) in enumerate(nodes, 1):
        text += "[node] %d\n %14.7E %14.7E %14.7E\n" % (number, x, y, z)
    for number, p in enumerate(patches, 1):
        text += "[patch] %3d\n %d    0   0  0.0000  0.0000\n%s\n" % (number, len(p), "".join("%6d" % q for q in p))
    open(os.path.join(work, "kinds.msh"), "w").write(text)
    one_model("kinds.msh", work, "kinds.msh", tmomview, work)


def faulty_json(args):
    """--json on models that are wrong or odd: names of Latin-1 and of broken UTF-8
    bytes, a syntax error, a mesh file that is missing, a curved wire, analysis
    objects; each document valid, its names as UTF-8."""
    tmomview = os.path.join(args.bin, "tmomview")
    work = os.path.join(args.out, "json")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    wire = (b"%s  piecewise_straight_wire\n(\n  coor_sys  : ref(%s),\n  nodes     : sequence\n    (\n"
            b"     struct(x: 0.0 m, y: 0.0 m, z: 0.0 m),\n     struct(x: 0.0008 m, y: 0.0 m, z: 0.1 m)\n    ),\n"
            b"  radius    : 0.0001 m\n)\n")
    cases = {
        "latin1.tor": (wire % (b"d\xe9part", b"rep\xe8re"), "d\u00e9part"),
        "broken_utf8.tor": (wire % (b"a\xc3", b"\xe2\x82cs\xf0\x9f\x98\x80"), "a\u00c3"),
        "syntax.tor": (wire % (b"dipx", b"mycs") + b"x  curved_wire\n(\n  nodes  sequence(\n", "dipx"),
        "mesh.tor": (b"plate  tabulated_mesh\n(\n  file_name  : missing.msh\n)\n", "plate"),
    }
    for name, (text, expect) in cases.items():
        open(os.path.join(work, name), "wb").write(text)
        r = subprocess.run([tmomview, "--json", name], cwd=work, capture_output=True)
        doc = check_json("json " + name, r.stdout)
        check(doc is not None and expect in json.dumps(doc, ensure_ascii=False),
              "json %s: the name %r in the document" % (name, expect))
    for f in ("all_objects", "two_cuts"):
        dest = os.path.join(work, "tmomjob")
        if not os.path.isdir(dest):
            shutil.copytree(os.path.join(args.source, "examples", "tmomjob"), dest)
        before = set(os.listdir(dest))
        run([os.path.join(args.bin, "tmomjob")], dest, input="1\n%s.ans\n" % f)
        for tor in sorted(set(os.listdir(dest)) - before):
            if tor.endswith(".tor"):
                r = subprocess.run([tmomview, "--json", tor], cwd=dest, capture_output=True)
                check_json("json tmomjob/" + tor, r.stdout)


def large(args):
    tmomview = os.path.join(args.bin, "tmomview")
    work = os.path.join(args.out, "large")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    r = run([os.path.join(args.source, "bench", "cases.sh"), work], work)
    check(r.returncode == 0, "bench/cases.sh")
    r = run([os.path.join(args.bin, "quenlot")], work, input="1\nquenlot_large.ans\n")
    check(r.returncode == 0, "quenlot_large runs")
    one_model("quenlot_large", work, "quenlot_large.tor", tmomview, work, large=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("what", choices=("examples", "large"))
    parser.add_argument("--bin", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()
    args.bin, args.source, args.out = (os.path.abspath(p) for p in (args.bin, args.source, args.out))
    with open(os.path.join(args.source, "docs", "tmomview-report.schema.json")) as f:
        SCHEMA[0] = json.load(f)
    jsonschema.Draft202012Validator.check_schema(SCHEMA[0])
    os.makedirs(args.out, exist_ok=True)
    examples(args) if args.what == "examples" else large(args)
    print("%d passed, %d failed" % (PASSED[0], len(FAILED)))
    return 1 if FAILED else 0


if __name__ == "__main__":
    sys.exit(main())
