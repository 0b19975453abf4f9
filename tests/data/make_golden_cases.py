#!/usr/bin/python3
"""Random in-range batch settings for the golden comparison of solver results.

Usage: make_golden_cases.py COUNT SEED > cases.csv
Both systems, both modes; values drawn inside the window's ranges with the number of
decimals people type (0 to 4), so that the solver sees ordinary and awkward inputs alike.
"""
import random
import sys

SYSTEMS = ["Ethanol-Water System", "Methanol-Isopropanol System"]
MODES = ["Lab Simulation", "Design Simulation"]

# (stages, R, RP, zF, F_Lh, TF) as in the input range tables; efficiency is 50..60 throughout.
DESIGN = [(5, 50), (0.5, 5), (10, 1000), (0.1, 0.8), (40, 1000), (10, 70)]
LAB = {
    SYSTEMS[0]: [(5, 10), (0.5, 3.5), (10, 60), (0.1, 0.6), (15, 100), (20, 49)],
    SYSTEMS[1]: [(5, 10), (0.7, 4), (13, 36), (0.2, 0.7), (28, 83), (10, 50)],
}


def value(rng, lo, hi, decimals):
    v = round(rng.uniform(lo, hi), decimals)
    v = min(max(v, lo), hi)
    return f"{v:.{decimals}f}" if decimals else str(int(round(v)))


def main():
    count, seed = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    print("system,mode,F_Lh,zF,TF,R,Na,RP,Qreb_eff_set")
    for i in range(count):
        system = SYSTEMS[i % 2]
        mode = MODES[(i // 2) % 2]
        r = DESIGN if mode == MODES[1] else LAB[system]
        na = rng.randint(*r[0])
        R = value(rng, *r[1], rng.randint(1, 3))
        RP = value(rng, *r[2], rng.randint(0, 1))
        zF = value(rng, *r[3], rng.randint(2, 4))
        F = value(rng, *r[4], rng.randint(0, 1))
        TF = value(rng, *r[5], rng.randint(0, 1))
        eff = value(rng, 50, 60, rng.randint(0, 1))
        print(f"{system},{mode},{F},{zF},{TF},{R},{na},{RP},{eff}")


main()
