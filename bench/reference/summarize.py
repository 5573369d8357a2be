"""Shares and confusion tables over finished simulations, with pandas.

    summarize.py FOLDER... --output DIR

A FOLDER holding cfg.ini is one simulation; otherwise its subfolders holding
cfg.ini are. Writes DIR/Summary/shares.csv and confusion.csv (no figures).
"""

import glob
import os
import re

import numpy as np
import pandas as pd

from common import (arguments, deg_to_px, in_ellipse, in_lrvt, number_text, radii, read_settings,
                    read_targets)

KEYS = ["accuracy", "precision", "radius", "unit"]
CLASSES = ["correct", "false", "notClassified"]


def simulation_folders(given):
    found = []
    for folder in given:
        if os.path.isfile(os.path.join(folder, "cfg.ini")):
            found.append(folder)
        else:
            inside = glob.glob(os.path.join(folder, "*", "cfg.ini"))
            found += sorted(os.path.dirname(f) for f in inside)
    return found


def folder_counts(folder):
    """Counts of (source, found) per participant, radius and unit of one simulation."""
    cfg = read_settings(os.path.join(folder, "cfg.ini"))
    s = cfg["simulationSettings"]
    accuracy, precision = float(s["accuracy"]), float(s["precision"])
    distance = float(s["distanceSim"]) * 10
    rads = list(dict.fromkeys(radii(cfg)))
    targets = read_targets(os.path.join(folder, "targetpoints.csv"))
    ellipse_file = os.path.join(folder, "faceellipse.csv")
    ellipse = None
    if os.path.exists(ellipse_file):
        ellipse = pd.read_csv(ellipse_file)[["centerX", "centerY", "rMin", "rMax"]].iloc[0].tolist()
    result = os.path.join(folder, f"acc{number_text(accuracy)}_prec{number_text(precision)}")
    files = {int(m.group(1)): f for f in glob.glob(os.path.join(result, "vpn*.csv"))
             if (m := re.fullmatch(r"vpn([1-9][0-9]*)\.csv", os.path.basename(f)))}
    columns = {r: f"Found_AOI_rad_{number_text(r)}" for r in rads}

    frames = []
    def add(table, radius, unit):
        frames.append(table.assign(accuracy=accuracy, precision=precision, radius=radius,
                                   unit=unit, sim=folder))
    data = pd.concat({vpn: pd.read_csv(files[vpn], usecols=["Original_AOI", *columns.values()])
                      for vpn in sorted(files)}, names=["vpn"]).reset_index(level=0)
    for r, column in columns.items():
        counts = data.groupby(["vpn", "Original_AOI", column]).size().reset_index(name="count")
        add(counts.set_axis(["vpn", "source", "found", "count"], axis=1), r, "samples")
    fix = pd.read_csv(os.path.join(result, "FixationPoints.csv"), float_precision="round_trip")
    x, y = fix["X"].to_numpy(), fix["Y"].to_numpy()
    inside = in_ellipse(ellipse, x, y)
    for r in rads:
        found = in_lrvt(targets[:4], x, y, deg_to_px(r, distance))
        found = np.where((found == 0) & ~inside, -1, found)
        counts = fix.assign(found=found).groupby(["vpn", "Original_AOI", "found"]).size()
        counts = counts.reset_index(name="count").rename(columns={"Original_AOI": "source"})
        add(counts, r, "fixations")
    participants = pd.MultiIndex.from_product(
        [[accuracy], [precision], rads, ["samples", "fixations"], [folder], sorted(files)],
        names=KEYS + ["sim", "vpn"])
    return pd.concat(frames), participants, (accuracy, precision, len(targets))


def main():
    ap = arguments(__doc__, ["output"])
    ap.add_argument("folders", nargs="+")
    args = ap.parse_args()

    folders = simulation_folders(args.folders)
    if not folders:
        raise SystemExit("no simulation (no cfg.ini) in " + " ".join(args.folders))
    parts = [folder_counts(f) for f in folders]
    counts = pd.concat([p[0] for p in parts], ignore_index=True)
    counts[["source", "found", "vpn"]] = counts[["source", "found", "vpn"]].astype(int)
    everyone = parts[0][1].append([p[1] for p in parts[1:]])
    sources = pd.DataFrame([p[2] for p in parts], columns=["accuracy", "precision", "sources"])
    sources = sources.groupby(["accuracy", "precision"])["sources"].max()

    counts["class"] = np.select([counts.found == counts.source, counts.found > 0],
                                CLASSES[:2], CLASSES[2])
    per = counts.pivot_table(index=KEYS + ["sim", "vpn"], columns="class", values="count",
                             aggfunc="sum", fill_value=0)
    per = per.reindex(index=everyone, columns=CLASSES, fill_value=0)
    per["n"] = per[CLASSES].sum(axis=1)
    groups = per.groupby(KEYS, sort=False)
    shares = groups[CLASSES + ["n"]].sum()
    shares[CLASSES] = shares[CLASSES].div(shares["n"].where(shares["n"] > 0), axis=0)
    shares.insert(0, "participants", groups.size())
    fractions = per[per.n > 0][CLASSES].div(per[per.n > 0].n, axis=0).groupby(KEYS)
    for c in CLASSES:
        shares[c + "Mean"] = fractions[c].mean()
        shares[c + "SD"] = fractions[c].std()
    shares = shares.reset_index()
    shares["unit"] = pd.Categorical(shares["unit"], ["samples", "fixations"])
    shares = shares.sort_values(KEYS)

    rows = []
    for key, group in counts.groupby(KEYS, observed=True):
        n = sources[key[:2]]
        cells = group.groupby(["source", "found"])["count"].sum()
        found = list(range(1, min(n, 4) + 1)) + [0, -1]
        grid = cells.reindex(pd.MultiIndex.from_product([range(1, n + 1), found]), fill_value=0)
        total = grid.groupby(level=0).transform("sum")
        rows.append(pd.DataFrame({"source": grid.index.get_level_values(0),
                                  "found": grid.index.get_level_values(1),
                                  "count": grid.values,
                                  "rowShare": grid.values / total.where(total > 0).values})
                    .assign(**dict(zip(KEYS, key))))
    confusion = pd.concat(rows)
    confusion["unit"] = pd.Categorical(confusion["unit"], ["samples", "fixations"])
    confusion = confusion.sort_values(KEYS, kind="stable")

    out = os.path.join(args.output, "Summary")
    os.makedirs(out, exist_ok=True)
    columns = ["participants", "n", "correct", "false", "notClassified"] + \
        [c + s for c in CLASSES for s in ("Mean", "SD")]
    shares[KEYS + columns].to_csv(os.path.join(out, "shares.csv"), index=False)
    confusion[KEYS + ["source", "found", "count", "rowShare"]].to_csv(
        os.path.join(out, "confusion.csv"), index=False)
    print(out)


if __name__ == "__main__":
    main()
