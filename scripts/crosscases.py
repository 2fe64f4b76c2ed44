#!/usr/bin/env python3
"""Cases and comparison for the cross-build check (scripts/crossbuild.sh).

  crosscases.py generate <folder> <count> <seed>
      Writes <count> seeded cases into <folder>, one folder each, named
      <number>_<program>: the answer file run.ans, the input files it names
      (element position, excitation and scatterer files) and a file "program"
      naming the program.  Every program, every ground-plane option and cup,
      hexagonal and rectangular plates, all five units, elements turned by three
      non-zero angles, several feeds and cycles.

  crosscases.py compare <reference folder> <other folder> <label>
  crosscases.py compare-part <reference folder> <other folder> <label>   (only the
      generated cases that the other folder holds)
      Compares every file of the two trees byte for byte; on a difference prints
      the first differing line (file, line number, both lines) and exits 1.
"""
import os
import random
import sys

UNITS = {1: "in", 2: "ft", 3: "mm", 4: "cm", 5: "m"}
# Metres per unit, to keep the generated sizes of one model plausible.
METRES = {1: 0.0254, 2: 0.3048, 3: 0.001, 4: 0.01, 5: 1.0}


class Case:
    def __init__(self, rng):
        self.rng = rng
        self.lines = []
        self.files = {}

    def answer(self, *values, remark=None):
        rng = self.rng
        sep = rng.choice([" ", " ", "  ", ", ", ","]) if len(values) > 1 else " "
        text = sep.join(values)
        if remark and rng.random() < 0.3:
            text += "    " + remark
        self.lines.append(text)

    def name(self, text):
        self.lines.append(text)

    # A real in the answer's unit: `metres` scaled to unit u, written with a
    # varying number of digits, sometimes in exponent form.
    def length(self, metres, u):
        return self.real(metres / METRES[u])

    def real(self, value):
        rng = self.rng
        if value == 0:
            return rng.choice(["0", "0.0", "0."])
        style = rng.random()
        if style < 0.15:
            return "%.*E" % (rng.randint(2, 6), value)
        if style < 0.2:
            return "%.*e" % (rng.randint(2, 6), value)
        digits = rng.randint(0, 6)
        text = "%.*f" % (digits, value)
        if float(text) == 0:
            text = "%.6E" % value
        return text

    def angle(self, low, high):
        return "%.*f" % (self.rng.randint(0, 3), self.rng.uniform(low, high))


def yes_no(rng, yes):
    return rng.choice(["yes", "Yes", "YES", "y", "ja", "si", "d"] if yes else ["no", "No", "NO", "n", "nein"])


def ground_widths(case, u, reach):
    """Y width, X top width and X centre width around a square of half side reach:
    hexagonal (top wider than centre) or rectangular."""
    rng = case.rng
    y = reach * rng.uniform(2.5, 6.0)
    centre = reach * rng.uniform(2.5, 6.0)
    top = centre * (rng.uniform(1.05, 1.6) if rng.random() < 0.5 else rng.uniform(0.4, 1.0))
    case.answer(case.length(y, u), case.length(top, u))
    case.answer(case.length(centre, u))
    return min(y, centre)


def cup(case, u, reach, width):
    rng = case.rng
    with_cup = rng.random() < 0.5
    case.name(yes_no(rng, with_cup))
    if with_cup:
        diameter = rng.uniform(2.2 * reach, max(2.3 * reach, 0.95 * width))
        case.answer(case.length(diameter, u), case.length(diameter * rng.uniform(0.1, 0.5), u))


def dipole_count(case):
    rng = case.rng
    count = rng.choices([1, 2, 0, 3], weights=[40, 45, 5, 10])[0]
    case.answer(str(count))
    return count


def brenvik(case):
    rng = case.rng
    u = rng.randint(1, 5)
    case.answer(str(u), remark="units")
    case.name("dipole.tor")
    option = rng.choices([0, 1, 2, 3], weights=[25, 45, 25, 5])[0]
    case.answer(str(option), remark="ground plane")
    if option > 0:
        case.name("ground.msh")
    wavelength = rng.uniform(0.05, 2.0)
    length = wavelength * rng.uniform(0.4, 0.5)
    case.answer(case.length(length, u))
    case.answer(case.length(wavelength * rng.uniform(0.001, 0.01), u))
    case.answer(case.length(wavelength * rng.uniform(0.15, 0.35), u))
    case.answer(case.angle(0, 60), case.angle(-180, 360), remark="tilt, rotation")
    count = dipole_count(case)
    if count == 2:
        case.answer(case.length(wavelength * rng.uniform(0.001, 0.02), u))
    width = ground_widths(case, u, length / 2)
    cup(case, u, length / 2, width)
    case.name("cs_dipole")
    if option == 1:
        case.name("ground_plane")
    case.name("dipole_x")
    if count == 2:
        case.name("dipole_y")
    if option == 2:
        case.answer(case.length(wavelength * rng.uniform(2, 10), u), case.length(wavelength * rng.uniform(2, 10), u))


def altrosk(case):
    rng = case.rng
    u = rng.randint(1, 5)
    case.answer(str(u))
    case.name("corner.tor")
    case.name("corner.msh")
    wavelength = rng.uniform(0.05, 2.0)
    case.answer(case.length(wavelength * rng.uniform(0.4, 0.5), u))
    case.answer(case.length(wavelength * rng.uniform(0.001, 0.01), u))
    case.answer(case.length(wavelength * rng.uniform(0.2, 0.6), u))
    case.answer(case.angle(0, 45))
    count = dipole_count(case)
    if count == 2:
        case.answer(case.length(wavelength * rng.uniform(0.001, 0.02), u))
    case.answer(case.length(wavelength * rng.uniform(0.5, 2), u), case.length(wavelength * rng.uniform(0.5, 2), u))
    case.answer(case.angle(30, 150))
    case.answer("0" if rng.random() < 0.4 else case.length(wavelength * rng.uniform(0.1, 1), u))
    case.name("corner_cs")
    case.name("reflector")
    case.name("dipole_x")
    if count == 2:
        case.name("dipole_y")


def positions(case, file_name, count, unit, spacing, title):
    """An element position file of `count` records, every element turned by three
    angles (mostly all non-zero)."""
    rng = case.rng
    lines = [title, "element number, x, y, z, theta, phi, psi", "++++", unit]
    columns = max(1, int(count ** 0.5))
    for i in range(1, count + 1):
        c, r = (i - 1) % columns, (i - 1) // columns
        angles = [rng.uniform(1, 80), rng.uniform(-180, 360), rng.uniform(-180, 360)]
        if rng.random() < 0.1:
            angles[rng.randint(0, 2)] = 0.0
        lines.append("%d %s %s %s %s %s %s" % (
            i, "%.4f" % (c * spacing + rng.uniform(-0.1, 0.1) * spacing),
            "%.4f" % (r * spacing), "%.3f" % rng.uniform(-0.05, 0.05),
            "%.2f" % angles[0], "%.2f" % angles[1], "%.3f" % angles[2]))
    case.files[file_name] = "\n".join(lines) + "\n"


def pelvaro(case):
    rng = case.rng
    case.name("plates.msh")
    files = rng.randint(1, 3)
    for k in range(files):
        unit_code = rng.randint(1, 5)
        label = UNITS[unit_code]
        spacing = rng.uniform(0.2, 1.0) / METRES[unit_code]
        count = rng.randint(1, 12)
        name = "array%d.isp" % k
        positions(case, name, count + rng.randint(0, 2), label, spacing, "Array %d of the plate run" % k)
        case.name(name)
        case.answer(str(count))
        reach = spacing * rng.uniform(0.05, 0.15) * METRES[unit_code]
        ground_widths(case, unit_code, reach)
        case.answer("1" if k + 1 < files else "0")


def sundrel(case):
    rng = case.rng
    u = rng.randint(1, 5)
    case.answer(str(u))
    case.name("helix.tor")
    case.name("helix.msh")
    wavelength = rng.uniform(0.05, 1.0)
    diameter = wavelength * rng.uniform(0.25, 0.4)
    case.answer(case.length(diameter, u))
    case.answer(case.length(wavelength * rng.uniform(0.002, 0.01), u))
    case.answer(case.length(wavelength * rng.uniform(0.02, 0.1), u))
    n0 = rng.choice([0.25, 0.5, 0.6, 1.0])
    nt = rng.choice([0, 0.5, 1, 1.5, 2])
    turns = round(n0 + nt + rng.uniform(0.5, 9), rng.randint(0, 2))
    per_turn = rng.choices([rng.randint(4, 20), rng.randint(1, 3)], weights=[85, 15])[0]
    case.answer(case.real(turns), str(per_turn))
    case.answer(case.angle(5, 15))
    case.answer(case.real(n0), str(rng.randint(1, 6)))
    case.answer(case.angle(10, 16), str(rng.choice([1, 2, 3])))
    case.answer(case.angle(0, 60), case.real(nt))
    width = ground_widths(case, u, diameter)
    cup(case, u, diameter, width)
    for name in ("cs_helix", "ground", "feed", "helix"):
        case.name(name)


def quenlot(case):
    rng = case.rng
    case.name("array.tor")
    case.name("array.isp")
    available = rng.randint(1, 30)
    # Now and then an array large enough for its feed entries to be computed a
    # batch ahead on threads beside the run's.
    large = rng.random() < 0.05
    if large:
        available = rng.randint(1024, 1300)
        # Marks the case for runners that cannot start a thread (see crossbuild.sh).
        case.files["threaded"] = "quenlot computes this array's feed entries on a second thread\n"
    unit = UNITS[rng.randint(1, 5)]
    positions(case, "array.isp", available, unit, rng.uniform(0.1, 2.0), "Array of the cross-build check")
    elements = available if large else rng.randint(1, available)
    case.answer(str(elements))
    case.name("array")
    scatterers = rng.randint(1, 4)
    case.answer(str(scatterers))
    records = []
    for j in range(1, scatterers + 1):
        name = "wire%d" % j
        case.name(name)
        body = [
            "%s  piecewise_straight_wire" % name,
            "(",
            "  coor_sys         : ref(element),",
            "  nodes            : sequence(struct(x: %.4f %s, y: 0.0 %s, z: 0.0 %s), struct(x: 0.0 %s, y: 0.0 %s, z: %.4f %s))," % (
                rng.uniform(-1, 1), unit, unit, unit, unit, unit, rng.uniform(0, 1), unit),
            "  radius           : %.4f %s" % (rng.uniform(0.001, 0.01), unit),
            ")",
            "",
        ]
        records.append("%d  scatterer %d\n" % (len(body), j) + "\n".join(body) + "\n")
    case.files["scatterers.tor"] = "".join(records)
    case.name("scatterers.tor")
    exi = ["Excitation of the cross-build check", "++++"]
    for i in range(1, available + 1):
        exi.append("%d %.2f %.1f" % (i, -rng.uniform(0, 10), rng.uniform(-180, 360)))
    case.files["array.exi"] = "\n".join(exi) + "\n"
    for cycle in range(1, rng.randint(1, 3) + 1):
        feeds = rng.choices([1, 2, 3, 4, 6], weights=[30, 30, 20, 10, 10])[0]
        case.answer(str(feeds))
        case.name("array.exi")
        for g in range(feeds):
            case.answer("%.4f" % rng.uniform(-0.2, 0.2), "%.4f" % rng.uniform(-0.2, 0.2), "%.4f" % rng.uniform(0, 0.3))
            if feeds >= 2:
                case.answer("%.1f" % -rng.uniform(0, 6), "%.1f" % rng.uniform(-180, 360))
        case.name("vg_%d" % cycle)
        case.name("array_%d.s%dp" % (cycle, elements))
    case.answer("0")


PROGRAMS = [("brenvik", brenvik), ("altrosk", altrosk), ("pelvaro", pelvaro), ("sundrel", sundrel),
            ("quenlot", quenlot)]


def generate(folder, count, seed):
    rng = random.Random(seed)
    os.makedirs(folder, exist_ok=True)
    for k in range(count):
        program, make = PROGRAMS[k % len(PROGRAMS)]
        case = Case(rng)
        make(case)
        path = os.path.join(folder, "%04d_%s" % (k, program))
        os.makedirs(path, exist_ok=True)
        with open(os.path.join(path, "program"), "w") as f:
            f.write(program + "\n")
        with open(os.path.join(path, "run.ans"), "w") as f:
            f.write("\n".join(case.lines) + "\n")
        for name, text in case.files.items():
            with open(os.path.join(path, name), "w") as f:
                f.write(text)


def first_difference(a, b):
    """Line number and the two lines (None past the end) of the first difference."""
    la, lb = a.split(b"\n"), b.split(b"\n")
    for i in range(max(len(la), len(lb))):
        x = la[i] if i < len(la) else None
        y = lb[i] if i < len(lb) else None
        if x != y:
            return i + 1, x, y
    return None


def compare(reference, other, label, part=False):
    def files(top):
        found = set()
        for root, _, names in os.walk(top):
            for n in names:
                found.add(os.path.relpath(os.path.join(root, n), top))
        return found

    ref_files, other_files = files(reference), files(other)
    if part:
        # Only the generated cases that the other run holds, and every example.
        cases = set(n.split(os.sep)[1] for n in other_files if n.startswith("generated" + os.sep))
        ref_files = set(n for n in ref_files
                        if not n.startswith("generated" + os.sep) or n.split(os.sep)[1] in cases)
    for name in sorted(ref_files ^ other_files):
        where = "only in " + (os.path.basename(reference) if name in ref_files else label)
        print("crossbuild: %s: %s" % (name, where))
        return 1
    for name in sorted(ref_files):
        with open(os.path.join(reference, name), "rb") as f:
            a = f.read()
        with open(os.path.join(other, name), "rb") as f:
            b = f.read()
        if a == b:
            continue
        line, x, y = first_difference(a, b)
        show = lambda s: "(no line)" if s is None else s.decode("latin-1")
        print("crossbuild: %s differs from %s in %s, line %d:" % (label, os.path.basename(reference), name, line))
        print("  %s: %s" % (os.path.basename(reference), show(x)))
        print("  %s: %s" % (label, show(y)))
        return 1
    return 0


def main(argv):
    if len(argv) == 5 and argv[1] == "generate":
        generate(argv[2], int(argv[3]), int(argv[4]))
        return 0
    if len(argv) == 5 and argv[1] == "compare":
        return compare(argv[2], argv[3], argv[4])
    if len(argv) == 5 and argv[1] == "compare-part":
        return compare(argv[2], argv[3], argv[4], part=True)
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
