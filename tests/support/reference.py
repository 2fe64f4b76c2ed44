#!/usr/bin/env python3
"""An independent calculation of the placed points that the exact tests pin.

Written from the formulas of the rotation helpers and the ground plate, in
Python's double arithmetic with a rounding to 32 bits at every point where the
project's rules round (each sum step of MTMULT, each cosine and sine, each
named value), and the fields E14.6 and E15.7 from the exact decimal value of
the float.  It shares no code with the programs.

  reference.py placement THETA PHI PSI PX PY PZ OX OY OZ
      the placed point of a feed (E14.6, as the voltage generator writes it)
  reference.py plate YW XT XC THETA PHI PSI X Y Z UNIT
      the 49 node lines of one ground plate (E15.7), by node offset
  reference.py helix D A LP N NP ALPHA0 N0 K0 ALPHA S T NT
      the node lines of the helix curved wire (E14.6, metres), by index from 0
"""
import math
import struct
import sys

FACTORS = {1: "0.0254", 2: "0.3048", 3: "0.001", 4: "0.01", 5: "1.0"}


def f(x):
    """The float nearest to the double x."""
    return struct.unpack("f", struct.pack("f", x))[0]


def fdec(text):
    """The float nearest to a decimal text, decided on the exact values."""
    from fractions import Fraction
    exact = Fraction(text)
    best = f(float(exact))
    bits = struct.unpack("I", struct.pack("f", best))[0]
    for b in (bits - 1, bits + 1):
        if 0 <= b < 0x7f800000 or 0x80000000 <= b < 0xff800000:
            c = struct.unpack("f", struct.pack("I", b))[0]
            if abs(Fraction(c) - exact) < abs(Fraction(best) - exact):
                best = c
    return best


DEG = f(0.017453292)


def axrta(angle, axis):
    ca, sa = f(math.cos(angle)), f(math.sin(angle))
    if axis == 2:
        sa = -sa
    R = [[0.0] * 3 for _ in range(3)]  # R[i][j], 0-based
    for i in range(3):
        for j in range(i, 3):
            R[j][i] = -sa
            R[i][j] = sa
        R[i][i] = ca
    for i in range(3):
        R[i][axis - 1] = 0.0
        R[axis - 1][i] = 0.0
    R[axis - 1][axis - 1] = 1.0
    return R


def mtmult(A, B):
    """A (L x M) times B (M x N), the sum rounded after each step."""
    L, M, N = len(A), len(B), len(B[0])
    P = [[0.0] * N for _ in range(L)]
    for i in range(L):
        for j in range(N):
            s = 0.0
            for k in range(M):
                s = f(s + A[i][k] * B[k][j])
            P[i][j] = s
    return P


def grasp_rotation(theta, phi, psi):
    angles = (f(phi * DEG), f(theta * DEG), f((psi - phi) * DEG))
    R = axrta(angles[0], 3)
    U = mtmult(axrta(angles[1], 2), R)
    return mtmult(axrta(angles[2], 3), U)


def grasp_place(R, p, o):
    t = mtmult([list(p)], R)[0]
    return [f(1.0 * t[i] + 1.0 * o[i]) for i in range(3)]


def E(w, d, v):
    if v == 0:
        s = "0." + "0" * d + "E+00"
    else:
        s = "%.*E" % (d, v)
    return s.rjust(w)


def placement(args):
    theta, phi, psi, px, py, pz, ox, oy, oz = (fdec(a) for a in args)
    R = grasp_rotation(theta, phi, psi)
    x, y, z = grasp_place(R, (px, py, pz), (ox, oy, oz))
    print("x:%s, y:%s, z:%s" % (E(14, 6, x), E(14, 6, y), E(14, 6, z)))


OFFSETS = {
    3: [34, 33, 32, 31, 30, 29, 28],
    2: [35, 15, 14, 13, 12, 11, 27],
    1: [36, 16, 4, 3, 2, 10, 26],
    0: [37, 17, 5, 0, 1, 9, 25],
    -1: [38, 18, 6, 7, 8, 24, 48],
    -2: [39, 19, 20, 21, 22, 23, 47],
    -3: [40, 41, 42, 43, 44, 45, 46],
}


def plate(args):
    yw, xt, xc, theta, phi, psi, x, y, z = (fdec(a) for a in args[:9])
    F = fdec(FACTORS[int(args[9])])
    hy, ht, hc = f(f(yw * F) / 2), f(f(xt * F) / 2), f(f(xc * F) / 2)
    third, two = f(0.33333334), f(0.6666667)
    y3 = {1: f(hy * third), 2: f(hy * two), 3: hy}
    t3 = {1: f(ht * third), 2: f(ht * two), 3: ht}
    c3 = {1: f(hc * third), 2: f(hc * two), 3: hc}
    o = [f(x * F), f(y * F), f(z * F)]
    R = grasp_rotation(theta, phi, psi)
    lines = {}
    for i, row in OFFSETS.items():
        for col, offset in zip(range(-3, 4), row):
            ly = math.copysign(y3[abs(i)], i) if i else 0.0
            # x of column j: the row's half-width at j/3 of the way; the thirds
            # of hc and ht combine by the weights of the row.
            a, b = abs(i), abs(col)
            if b == 0:
                lx = 0.0
            elif a == 0:
                lx = c3[b]
            elif a == 3:
                lx = t3[b]
            elif b == 3:
                # The outer column: (3 - |i|)·hc/3 + |i|·ht/3 from the stored thirds.
                lx = f(c3[3 - a] + t3[a])
            else:
                w_c, w_t = (two, third) if a == 1 else (third, two)
                lx = f(c3[b] * w_c + t3[b] * w_t)
            lx = -lx if col < 0 else lx
            p = (lx, ly, 0.0)
            point = o if offset == 0 else grasp_place(R, p, o)
            lines[offset] = "".join(E(15, 7, c) for c in point)
    for offset in sorted(lines):
        print("%2d %s" % (offset, lines[offset]))


def helix(args):
    """The helix node lines of the curved wire, from the answers D a Lp N Np
    alpha0 N0 K0 alpha s T Nt (Np already at least 4), in metres."""
    D, a, Lp, N = (fdec(x) for x in args[0:4])
    Np = int(args[4])
    al0, N0 = fdec(args[5]), fdec(args[6])
    K0 = int(args[7])
    al = fdec(args[8])
    s = int(args[9])
    T, Nt = fdec(args[10]), fdec(args[11])
    PI = f(3.1415927)
    sig = 1.0 if s % 2 else -1.0
    R = f(D / 2)
    pts = [(R, 0.0, Lp)]
    d0 = f(2 * PI * N0 / K0)
    t0 = f(math.tan(al0 * DEG))
    phi = 0.0
    for k in range(1, K0 + 1):
        phi = f(sig * k * d0)
        pts.append((f(R * f(math.cos(phi))), f(R * f(math.sin(phi))), f(Lp + k * (d0 * R) * t0)))
    zb = pts[-1][2]
    dl = f(2 * PI / Np)
    ta = f(math.tan(al * DEG))
    dz = f(ta * PI * D / Np)
    Nm = f(N - Nt - N0)
    M = math.trunc((Nm + f(0.01)) * Np)
    phiL = phi
    for k in range(1, M + 1):
        phiL = f(sig * (k * dl + K0 * d0))
        pts.append((f(R * f(math.cos(phiL))), f(R * f(math.sin(phiL))), f(zb + k * dz)))
    r = f(N - M / Np - Nt - N0)
    if r > 0:
        phiL = f(phiL + sig * 2 * PI * r)
        pts.append((f(R * f(math.cos(phiL))), f(R * f(math.sin(phiL))), f(pts[-1][2] + ta * 2 * PI * r * R)))
    if Nt > 0:
        Q = math.trunc(2 * Nt * Np)
        fa = f(1 - T / 100)
        tau = 0.0
        for k in range(1, Q + 1):
            tau = f(k / (2 * Np))
            Dk = f(D * (1 - fa * tau / Nt))
            phi = f(phiL + sig * 2 * PI * tau)
            pts.append((f(Dk / 2 * f(math.cos(phi))), f(Dk / 2 * f(math.sin(phi))),
                        f(pts[-1][2] + ta * PI * Dk / (2 * Np))))
        if Q > 0:
            phiL = f(phiL + sig * 2 * PI * tau)
        r = f(Nt - Q / (2 * Np))
        if r > 0:
            Df = f(D * T / 100)
            phiL = f(phiL + sig * 2 * PI * r)
            pts.append((f(Df / 2 * f(math.cos(phiL))), f(Df / 2 * f(math.sin(phiL))),
                        f(pts[-1][2] + ta * PI * r * Df)))
    for i, (x, y, z) in enumerate(pts):
        print("%3d      struct(x:%s m , y:%s m , z:%s m , radius:%s m )," % (
            i, E(14, 6, x), E(14, 6, y), E(14, 6, z), E(14, 6, a)))


if __name__ == "__main__":
    if sys.argv[1:2] == ["placement"] and len(sys.argv) == 11:
        placement(sys.argv[2:])
    elif sys.argv[1:2] == ["plate"] and len(sys.argv) == 12:
        plate(sys.argv[2:])
    elif sys.argv[1:2] == ["helix"] and len(sys.argv) == 14:
        helix(sys.argv[2:])
    else:
        sys.stderr.write(__doc__)
        sys.exit(2)
