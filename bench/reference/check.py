"""Checks that Tivara and a reference agree where they must.

    check.py simulate TIVARA_RESULT REF_RESULT TARGETS   same files, rows and columns;
                                                         similar measured accuracy/precision
    check.py aois TIVARA_JSON REF_JSON                   same AOIs, the same outlines
    check.py analyze TIVARA_TABLE TIVARA_OUT REF_TABLE REF_OUT
                                                         same shares and foundAOI
    check.py summarize TIVARA_SUMMARY REF_SUMMARY        same tables within 1e-12 (the
                                                         reference's columns)

Prints one line per check; exits with 1 when one fails.
"""

import json
import os
import sys

import numpy as np
import pandas as pd
from scipy.stats import ks_2samp
from shapely.geometry import MultiLineString, MultiPoint

from common import px_to_deg, read_settings, read_targets

failed = False


def report(ok, what):
    global failed
    failed = failed or not ok
    print(("ok    " if ok else "FAIL  ") + what)


def measured(result, targets, distance):
    """Per participant: the mean measured accuracy and precision of its clouds, degrees."""
    rows = []
    for name in sorted(f for f in os.listdir(result) if f.startswith("vpn")):
        data = pd.read_csv(os.path.join(result, name), usecols=["run", "X", "Y", "Original_AOI"])
        clouds = data.groupby(["run", "Original_AOI"])
        mean, var = clouds[["X", "Y"]].mean(), clouds[["X", "Y"]].var(ddof=0)
        t = targets[mean.index.get_level_values("Original_AOI").astype(int) - 1]
        acc = px_to_deg(np.hypot(mean.X - t[:, 0], mean.Y - t[:, 1]), distance)
        prec = px_to_deg(np.sqrt(var.X + var.Y), distance)
        rows.append((acc.mean(), prec.mean()))
    return np.array(rows).reshape(-1, 2)


def check_simulate(tivara, ref, targets_file):
    names = sorted(os.listdir(tivara))
    report(names == sorted(os.listdir(ref)), f"the same {len(names)} files")
    rows = {}
    for name in names:
        a, b = pd.read_csv(os.path.join(tivara, name)), pd.read_csv(os.path.join(ref, name))
        if list(a.columns) != list(b.columns) or len(a) != len(b):
            report(False, f"{name}: columns {list(a.columns)} and {list(b.columns)}, "
                          f"rows {len(a)} and {len(b)}")
            return
        rows[name] = len(a)
    report(True, "the same columns and row counts in every file: "
                 f"{rows.get('vpn1.csv')} rows in vpn1.csv, "
                 f"{rows.get('FixationPoints.csv')} in FixationPoints.csv")
    distance = float(read_settings()["simulationSettings"]["distanceSim"]) * 10
    targets = read_targets(targets_file)
    ma, mb = measured(tivara, targets, distance), measured(ref, targets, distance)
    for i, what in enumerate(("accuracy", "precision")):
        p = ks_2samp(ma[:, i], mb[:, i]).pvalue
        qa, qb = np.quantile(ma[:, i], [0.1, 0.5, 0.9]), np.quantile(mb[:, i], [0.1, 0.5, 0.9])
        report(p > 0.001, f"participants' measured {what}: deciles 1/5/9 Tivara "
                          f"{np.round(qa, 3)} reference {np.round(qb, 3)}, KS p = {p:.2f}")


def outline_points(primitives, step=0.25):
    """Points along every line primitive, at most step apart."""
    points = []
    for p in primitives:
        if p["kind"] != "line" or len(p["x"]) < 2:
            continue
        xy = np.column_stack([p["x"], p["y"]])
        for a, b in zip(xy[:-1], xy[1:]):
            k = max(1, int(np.ceil(np.hypot(*(b - a)) / step)))
            points.append(a + (b - a) * np.arange(k)[:, None] / k)
        points.append(xy[-1:])
    return np.vstack(points)


def lines(primitives):
    return MultiLineString([list(zip(p["x"], p["y"])) for p in primitives
                            if p["kind"] == "line" and len(p["x"]) > 1])


def check_aois(tivara_json, ref_json):
    t = json.load(open(tivara_json))["primitives"]
    r = json.load(open(ref_json))["primitives"]
    centres = {(x, y) for p in t if p["kind"] == "markers" for x, y in zip(p["x"], p["y"])}
    outlines = [p for p in r if p["kind"] == "line"]
    closed = all(p["x"][0] == p["x"][-1] and p["y"][0] == p["y"][-1] for p in outlines)
    report(len(centres) == len(outlines) and closed,
           f"{len(centres)} AOIs drawn by Tivara, {len(outlines)} closed outlines by the reference")
    far = max(MultiPoint(outline_points(t)).hausdorff_distance(lines(r)),
              MultiPoint(outline_points(r)).hausdorff_distance(lines(t)))
    report(far < 0.5, f"every drawn line lies on the other's outlines within {far:.2g} px")


def shares(printed):
    return [line for line in open(printed).read().splitlines() if "%" in line]


def check_analyze(tivara_table, tivara_out, ref_table, ref_out):
    report(shares(tivara_out) == shares(ref_out), "shares " + ", ".join(shares(tivara_out)))
    a, b = pd.read_csv(tivara_table), pd.read_csv(ref_table)
    report(len(a) == len(b) and (a.foundAOI == b.foundAOI).all(),
           f"foundAOI of {len(a)} samples identical")
    same = open(tivara_table, "rb").read() == open(ref_table, "rb").read()
    print(f"      classified tables {'byte-identical' if same else 'differ in bytes'}")


def check_summarize(tivara, ref):
    for name in ("shares.csv", "confusion.csv"):
        a = pd.read_csv(os.path.join(tivara, name))
        b = pd.read_csv(os.path.join(ref, name))
        # Tivara's later columns (radiusPx, radiusSpan, hitRate, falseAlarmRate) the
        # reference leaves out; it is held to the ones it writes, in their order.
        if list(b.columns) == list(a.columns[:len(b.columns)]):
            a = a[b.columns]
        if list(a.columns) != list(b.columns) or a.shape != b.shape:
            report(False, f"{name}: shapes {a.shape} and {b.shape}")
            continue
        num = a.select_dtypes("number").columns
        text_same = a.drop(columns=num).equals(b.drop(columns=num))
        gaps_same = a[num].isna().equals(b[num].isna())
        diff = (a[num] - b[num]).abs().max().max()
        report(text_same and gaps_same and diff <= 1e-12,
               f"{name}: {len(a)} rows, largest difference {diff:.2g}")


if __name__ == "__main__":
    checks = {"simulate": check_simulate, "aois": check_aois, "analyze": check_analyze,
              "summarize": check_summarize}
    if len(sys.argv) < 2 or sys.argv[1] not in checks:
        sys.exit(__doc__)
    checks[sys.argv[1]](*sys.argv[2:])
    sys.exit(1 if failed else 0)
