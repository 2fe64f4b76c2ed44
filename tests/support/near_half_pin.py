#!/usr/bin/env python3
"""Writes tests/data/e15_7_near_half.txt from the output of near_half_search.cpp.

Each value is decided on its exact binary value: its digits at eight significant
places are a tie (exactly half way) or lie within 1e-6 of a half; the others of the
search's margin are dropped.  The expected E15.7 field is the exact decimal value
rounded to eight significant digits, ties to even.  One line per value:
<bits in hex> <"tie " or "near"> <the 15 characters of the field>.
  near_half_pin.py < bits.txt > tests/data/e15_7_near_half.txt
"""
import struct
import sys
from fractions import Fraction


def decade(x):
    """e with 10^e <= x < 10^(e+1), for a positive Fraction x."""
    e = len(str(int(x))) - 1 if x >= 1 else -1
    while Fraction(10) ** e > x:
        e -= 1
    while Fraction(10) ** (e + 1) <= x:
        e += 1
    return e


def round_half_even(q):
    n, r = divmod(q.numerator, q.denominator)
    twice = 2 * r
    if twice > q.denominator or (twice == q.denominator and n % 2 == 1):
        n += 1
    return n


def main():
    print("# E15.7 of every 32-bit value within 1e-6 of a half at eight significant digits")
    print("# (and the first and last eight exact ties of each binade); near_half_pin.py")
    for line in sys.stdin:
        bits = int(line, 16)
        v = struct.unpack("f", struct.pack("I", bits))[0]
        x = Fraction(v)
        e = decade(x)
        y = x / Fraction(10) ** (e - 7)
        distance = abs(y - int(y) - Fraction(1, 2))
        if distance == 0:
            kind = "tie"
        elif distance <= Fraction(1, 10 ** 6):
            kind = "near"
        else:
            continue
        n = round_half_even(y)
        if n == 10 ** 8:
            n, e = 10 ** 7, e + 1
        digits = str(n)
        field = "%s.%sE%s%02d" % (digits[0], digits[1:], "-" if e < 0 else "+", abs(e))
        print("%08x %-4s %s" % (bits, kind, field.rjust(15)))


if __name__ == "__main__":
    main()
