#!/usr/bin/env python3
"""Builds gfortran output tables for the formatting layer.

    make_cases.py table [OUT]      the committed table (default ../fortran_format_cases.txt)
    make_cases.py random N [SEED]  N random REAL(8) values through every real descriptor and
                                   list-directed output, compared at once with check_table
                                   (built from gen/check_table.cpp); prints the mismatch counts

The values go through fmtgen.f90 (compiled here with gfortran), which prints one row per value.
"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from fractions import Fraction

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "..", "..", ".."))

# The descriptors the program writes, by family, plus G and a set of narrow or unusual fields.
F_DESC = "F7.1 F8.5 F10.6 F12.3 F12.5 F14.12 F16.12 F17.7 F18.5".split()
E_DESC = "E14.7 E17.10 1PE11.4 1PE14.7 1PE15.7 1PE17.10 1PE24.17".split()
D_DESC = "D10.2 D13.6 D14.8 D15.8 D17.8 D17.10 D20.13 1PD14.7 1PD15.7 1PD16.7 1PD20.13".split()
ES_DESC = "ES12.5 ES15.7 ES15.8 ES17.7 ES17.8 ES20.10".split()
G_DESC = "G9.2 G10.3 G12.5 G14.7 G20.10 G25.17".split()
EDGE_DESC = ("F1.0 F2.0 F3.0 F3.1 F4.3 F5.2 F6.3 F10.3 E8.3 E9.3 E12.7 D9.2 ES9.3 2PE12.4 "
             "-1PE12.4 2PF12.4 -2PF12.4 -5PF12.4 1PF10.3 E12.4E3 E10.3E1 1PE12.4E4 ES15.8E3 "
             "1PE8.1").split()
NONFINITE_DESC = ("F1.0 F2.0 F3.0 F4.1 F5.1 F6.1 F7.1 F8.1 F9.1 F10.1 E12.4 1PD15.7 ES9.2 "
                  "G12.5").split()
I_DESC = "I1 I2 I3 I4 I5 I6 I8 I10 I12 I0 I5.3 I4.0 I0.3 I8.8 I12.10".split()
L_DESC = "L1 L2 L3 L4".split()
A_DESC = "A A1 A3 A5 A8 A12 A20".split()

FAMILIES = [F_DESC, E_DESC, D_DESC, ES_DESC, G_DESC]


def hex64(x):
    return "%016X" % struct.unpack("<Q", struct.pack("<d", x))[0]


def hex32(x):
    return "%08X" % struct.unpack("<I", struct.pack("<f", x))[0]


def neighbours(x):
    return [math.nextafter(x, -math.inf), x, math.nextafter(x, math.inf)]


def exact_tie(ndig, rng):
    """A double whose exact decimal expansion has ndig+1 significant digits, the last a 5: an
    exact tie when rounded to ndig digits.  t * 2^-q has the digits of t * 5^q."""
    while True:
        q = rng.randint(1, 60)
        digits5 = len(str(5 ** q))
        tdig = ndig + 1 - digits5
        if 1 <= tdig <= 15:
            lo = 10 ** (tdig - 1)
            t = rng.randrange(lo, 10 * lo) | 1
            if len(str(t * 5 ** q)) == ndig + 1:
                x = t * 2.0 ** -q * 2.0 ** rng.choice([0, 0, 0, 10, -10, 30, -30])
                v = Fraction(x)
                s = str(v.numerator * 10 ** 400 // v.denominator).rstrip("0")
                if len(s) == ndig + 1:
                    return x


def decimal_near_tie(ndig, rng):
    """The double nearest to a decimal number of ndig+1 digits ending in 5 (just off a tie)."""
    m = rng.randrange(10 ** ndig, 10 ** (ndig + 1)) // 10 * 10 + 5
    return float("%de%d" % (m, rng.randint(-12, 12) - ndig))


def fixed_tie(d, rng):
    """An exact tie for d decimals: an odd multiple of 2^-(d+1)."""
    return (rng.randrange(1, 2 ** rng.randint(1, 40)) | 1) * 2.0 ** -(d + 1)


def sig_digits(desc):
    """Significant digits printed by an E/D/ES/G descriptor, decimals of an F descriptor."""
    k = 0
    if "P" in desc:
        k, desc = desc.split("P")
        k = int(k)
    kind = desc.rstrip("0123456789.E")
    d = int(desc[len(kind):].split(".")[1].split("E")[0])
    if kind == "F":
        return ("F", d + k, int(desc[1:].split(".")[0]))
    if kind == "ES":
        return ("S", d + 1, 0)
    if kind == "G":
        return ("S", d, 0)
    return ("S", d + k if k <= 0 else d + 1, 0)


def general_values(rng):
    v = [0.0, -0.0, 1.0, -1.0, 0.5, -0.5, 0.1, 0.2, 0.3, 2.0 / 3.0, -1.0 / 3.0, math.pi,
         -math.e, 137.03599911, 2.4796838094753517, 9.1126705055207743e-2, 1234.5678, 0.125,
         0.375, 2.5, 3.5, 1.5, 0.05, 0.95, 9.5, 99.5, 999.5, 0.0625, 12345678.9, 1e-3, 1e-7]
    for n in list(range(-12, 23)) + [-99, -100, -101, 99, 100, 101, 298, 307, 308, -307, -308]:
        v += neighbours(10.0 ** n) if abs(n) < 300 else [10.0 ** n]
    v += [-x for x in (10.0 ** n for n in range(-6, 18, 3))]
    v += [sys.float_info.max, -sys.float_info.max, sys.float_info.min, 5e-324, -5e-324,
          2.5e-320, 1e-310, -1e-315, 9.999999999e99, 9.99999999999e-100, 1.0000000001e-99]
    v += [math.inf, -math.inf, math.nan]
    for _ in range(36):
        x = 10.0 ** rng.uniform(-15, 20)
        v.append(x if rng.random() < 0.6 else -x)
    return v


def family_values(descs, rng):
    """Rounding ties, values next to ties and carry boundaries for the digits of a family."""
    v = []
    for kind, n, w in sorted({sig_digits(desc) for desc in descs}):
        if kind == "F":
            for _ in range(4):
                v.append(fixed_tie(n, rng) * rng.choice([1, -1]))
                v.append(float("%.*f" % (n + 1, rng.randint(0, 10 ** 6) + 0.5 * 10 ** -n)))
            half = 0.5 * 10.0 ** -n
            v += neighbours(half) + [-half]
            # the largest value that still fits, with and without a sign
            for room in (w - n - 1, w - n - 2):
                if 0 < room < 20:
                    top = 10.0 ** room - half
                    v += neighbours(top) + [-math.nextafter(top, 0)]
        elif descs is G_DESC:
            # G changes form at 10^m * (1 - 0.5 * 10^-d), m = -1 .. d
            for m in range(-1, n + 1) if n < 10 else (-1, 0, n - 1, n):
                top = float(Fraction(10 ** n * 10 - 5, 10 ** n) * Fraction(10) ** (m - 1))
                v += neighbours(top)
            v.append(exact_tie(n, rng))
        else:
            for _ in range(4):
                v.append(exact_tie(n, rng) * rng.choice([1, -1]))
                v.append(decimal_near_tie(n, rng) * rng.choice([1, -1]))
            for m in (0, 5, -3, 99, -100):
                top = float(Fraction(10 ** n * 10 - 5, 10 ** n) * Fraction(10) ** m)
                v += neighbours(top)
    return v


def dedup(values):
    seen, out = set(), []
    for x in values:
        h = hex64(x)
        if h not in seen:
            seen.add(h)
            out.append(x)
    return out


def build_fmtgen(tmp):
    exe = os.path.join(tmp, "fmtgen")
    subprocess.run(["gfortran", "-O2", "-o", exe, os.path.join(HERE, "fmtgen.f90")], check=True)
    return exe


def run(exe, mode, descs, lines):
    out = subprocess.run([exe, mode] + descs, input="\n".join(lines) + "\n", capture_output=True,
                         text=True, check=True).stdout
    return "@%s %s\n%s" % (mode, " ".join(descs), out) if descs else "@%s\n%s" % (mode, out)


def table(out_path):
    rng = random.Random(20261226)
    with tempfile.TemporaryDirectory() as tmp:
        exe = build_fmtgen(tmp)
        general = general_values(rng)
        parts = ["# gfortran 12 output of edit descriptors and list-directed items; made by\n"
                 "# tests/Prg_GenUtils/gen/make_cases.py (rows: value|out1|out2|...|, REAL values\n"
                 "# as the hex bits of the double)\n"]
        for descs in FAMILIES:
            vals = dedup(general + family_values(descs, rng))
            parts.append(run(exe, "real", descs, [hex64(x) for x in vals]))
        edge = [0.0, -0.0, 0.5, -0.5, 0.4, -0.4, 0.04, 0.999, 0.9999, 9.9996, 99.996, 1.0, -1.0,
                1234.5678, 5678.0, 5000.0, 15000.0, 0.00015, 1e10, 1e99, 1e100, 1e-100, 1e-9,
                1e-10, -1e-10, 1e9, 2e9, 123456789.0, 0.125, 2.5, 3.5, 0.25, 0.75, -0.05, 0.05,
                -0.0001, 5e-324, sys.float_info.max, math.inf, -math.inf, math.nan]
        edge += [10.0 ** rng.uniform(-4, 6) * rng.choice([1, -1]) for _ in range(20)]
        parts.append(run(exe, "real", EDGE_DESC, [hex64(x) for x in dedup(edge)]))
        nonfinite = ["7FF0000000000000", "FFF0000000000000", "7FF8000000000000",
                     "FFF8000000000000", "7FF0000000000001"]
        parts.append(run(exe, "real", NONFINITE_DESC, nonfinite))
        ints = [0, 1, -1, 5, -5, 9, 10, -9, -10, 99, 100, 999, 1000, -999, -1000, 9999, 10000,
                99999, 100000, -99999, -100000, 999999, 1000000, 12345678, 99999999, 100000000,
                -9999999, 2147483647, -2147483648, 999999999999, -99999999999,
                9223372036854775807, -9223372036854775808]
        ints += [rng.randint(-10 ** rng.randint(1, 12), 10 ** rng.randint(1, 12)) for _ in range(30)]
        parts.append(run(exe, "int", I_DESC, [str(i) for i in ints]))
        parts.append(run(exe, "logical", L_DESC, ["T", "F"]))
        texts = ["a", "ab", "abc", "  lead", "Configuration", "en_photon", "1s  2p-",
                 "exactly_twenty_chars", "twenty-one characters"]
        parts.append(run(exe, "char", A_DESC, texts))
        ld = dedup(general + [decimal_near_tie(16, rng) for _ in range(20)]
                   + [exact_tie(17, rng) for _ in range(20)]
                   + neighbours(0.1) + neighbours(1e17) + neighbours(1e16)
                   + neighbours(float(Fraction(10 ** 17 - 1, 10 ** 18) + Fraction(5, 10 ** 19)))
                   + neighbours(float(10 ** 17 - 0.5)))
        parts.append(run(exe, "ld8", [], [hex64(x) for x in ld]))
        ld4 = [0.0, -0.0, 1.0, -1.0, 0.1, 2.47968388, 1e-3, 1e10, 3.4028235e38, 1.1754944e-38,
               1e-45, 0.099999994, 0.1, 1e8, 99999990.0, 1e9, 123456.7, -2.5e-7, math.inf,
               -math.inf, math.nan]
        ld4 += [10.0 ** rng.uniform(-12, 12) * rng.choice([1, -1]) for _ in range(40)]
        parts.append(run(exe, "ld4", [], [hex32(x) for x in ld4]))
        parts.append(run(exe, "ldi4", [], [str(i) for i in ints if -2 ** 31 <= i < 2 ** 31]))
        parts.append(run(exe, "ldi8", [], [str(i) for i in ints]))
    with open(out_path, "w") as f:
        f.write("".join(parts))
    print("wrote %s (%d bytes)" % (out_path, os.path.getsize(out_path)))


def random_value(rng):
    r = rng.random()
    if r < 0.25:  # any bit pattern (all magnitudes, subnormals, Inf and NaN)
        return struct.unpack("<d", struct.pack("<Q", rng.getrandbits(64)))[0]
    if r < 0.55:  # magnitudes the program prints
        x = 10.0 ** rng.uniform(-25, 25)
    elif r < 0.8:  # short decimals, mostly just off a tie
        x = rng.randint(0, 10 ** rng.randint(1, 18)) * 10.0 ** -rng.randint(0, 20)
    else:  # exact binary ties
        x = exact_tie(rng.randint(2, 18), rng) if rng.random() < 0.5 else fixed_tie(rng.randint(0, 13), rng)
    return x if rng.random() < 0.5 else -x


def random_float_hex(rng):
    if rng.random() < 0.3:
        return "%08X" % rng.getrandbits(32)
    return hex32(10.0 ** rng.uniform(-30, 30) * rng.choice([1, -1]))


def random_descriptors(rng, count):
    """Descriptors with random width, digits, scale factor and exponent width (valid ones)."""
    out = []
    while len(out) < count:
        kind = rng.choice(["F", "E", "D", "ES", "G"])
        w, d = rng.randint(1, 30), rng.randint(0, 20)
        if kind == "F":
            k = rng.choice([0, 0, 0, 1, 2, -1, -3])
            out.append(("%dP" % k if k else "") + "F%d.%d" % (w, d))
        elif kind in ("E", "D"):
            if d == 0:
                continue
            k = rng.choice([0, 0, 1, 1, rng.randint(1 - d, d + 1)])
            e = rng.choice([0, 0, 0, 1, 2, 3, 4]) if kind == "E" else 0
            out.append(("%dP" % k if k else "") + "%s%d.%d" % (kind, w, d) + ("E%d" % e if e else ""))
        elif kind == "ES":
            e = rng.choice([0, 0, 1, 2, 3])
            out.append("ES%d.%d" % (w, d) + ("E%d" % e if e else ""))
        elif d > 0:
            out.append("G%d.%d" % (w, d))
    return out


def random_check(n, seed):
    checker = os.path.join(tempfile.gettempdir(), "krv_fmt_check_table")
    subprocess.run(["g++", "-std=c++20", "-O2", "-I" + ROOT,
                    os.path.join(HERE, "check_table.cpp"),
                    os.path.join(ROOT, "Prg_GenUtils", "fortran_format.cpp"), "-o", checker],
                   check=True)
    chunk = 20000
    with tempfile.TemporaryDirectory() as tmp:
        exe = build_fmtgen(tmp)
        jobs = []
        for c in range(0, n, chunk):
            rng = random.Random(seed * 1000003 + c)
            vals = [hex64(random_value(rng)) for _ in range(min(chunk, n - c))]
            for descs in FAMILIES + [EDGE_DESC, random_descriptors(rng, 24)]:
                jobs.append(("real", descs, vals))
            ints = [rng.randint(-10 ** rng.randint(0, 18), 10 ** rng.randint(0, 18)) for _ in range(2000)]
            jobs.append(("int", I_DESC, [str(i) for i in ints]))
            jobs.append(("ldi4", [], [str(i) for i in ints if -2 ** 31 <= i < 2 ** 31]))
            jobs.append(("ldi8", [], [str(i) for i in ints]))
            jobs.append(("ld8", [], vals))
            jobs.append(("ld4", [], [random_float_hex(rng) for _ in range(len(vals))]))

        def work(job):
            text = run(exe, *job)
            res = subprocess.run([checker], input=text, capture_output=True, text=True)
            first = job[1][0] if job[1] else ""
            return job[0], "random" if first not in sum(FAMILIES + [EDGE_DESC, I_DESC], []) else first, res.stdout

        total = {}
        with ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
            for mode, first, out in pool.map(work, jobs):
                last = out.strip().splitlines()[-1].split()
                key = mode + ":" + first
                items, bad = int(last[3]), int(last[5])
                t = total.setdefault(key, [0, 0])
                t[0] += items
                t[1] += bad
                if bad:
                    print(out.strip().splitlines()[:10])
        for key, (items, bad) in sorted(total.items()):
            print("%-12s items %10d mismatches %d" % (key, items, bad))
        print("total items %d mismatches %d" % (sum(t[0] for t in total.values()),
                                                sum(t[1] for t in total.values())))


if __name__ == "__main__":
    if len(sys.argv) >= 2 and sys.argv[1] == "table":
        table(sys.argv[2] if len(sys.argv) > 2 else os.path.join(HERE, "..", "fortran_format_cases.txt"))
    elif len(sys.argv) >= 3 and sys.argv[1] == "random":
        random_check(int(sys.argv[2]), int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    else:
        print(__doc__)
        sys.exit(2)
