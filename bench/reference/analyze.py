"""Classification of a gaze data file against target points, with numpy and pandas.

    analyze.py --gaze FILE --targets FILE --output DIR [--config cfg.ini]
               [--ellipse CX,CY,RX,RY]

Writes DIR/Classification/classified_radius<r>.csv and prints the shares of
correctly, falsely and not classified samples and the table's path.
"""

import os

import pandas as pd

from common import (arguments, deg_to_px, in_ellipse, in_lrvt, number_text, read_settings,
                    read_targets)


def main():
    args = arguments(__doc__, ["gaze", "targets", "output"], ["config", "ellipse"]).parse_args()

    cfg = read_settings(args.config)
    data = cfg["dataSettings"]
    sep = "\t" if data["delimiter"] == r"\t" else data["delimiter"]
    radius_deg = float(cfg["analyzeSettings"]["radiusAnalyze"])
    radius_px = deg_to_px(radius_deg, float(cfg["aoiSettings"]["distanceAOI"]) * 10)
    ellipse = [float(v) for v in args.ellipse.split(",")] if args.ellipse else None

    columns = [data["xColumn"], data["yColumn"], data["originColumn"]]
    gaze = pd.read_csv(args.gaze, sep=sep, usecols=columns, float_precision="round_trip")
    x = gaze[data["xColumn"]].to_numpy(dtype=float)
    y = gaze[data["yColumn"]].to_numpy(dtype=float)
    origin = gaze[data["originColumn"]]
    found = in_lrvt(read_targets(args.targets), x, y, radius_px)
    correct = (found == pd.to_numeric(origin, errors="coerce")).to_numpy()
    falsely = ~correct & (found > 0)
    table = pd.DataFrame({
        "gpX": gaze[data["xColumn"]], "gpY": gaze[data["yColumn"]], "originalAOI": origin,
        "foundAOI": found, "inEllipse": in_ellipse(ellipse, x, y).astype(int),
        "CC": correct.astype(int), "FC": falsely.astype(int),
        "notC": (~correct & ~falsely).astype(int),
    })

    folder = os.path.join(args.output, "Classification")
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, f"classified_radius{number_text(radius_deg)}.csv")
    table.to_csv(path, index=False)
    if len(table):
        for name, column in (("correct", "CC"), ("false", "FC"), ("not classified", "notC")):
            print(f"{name} {table[column].mean() * 100:.1f}%")
    print(path)


if __name__ == "__main__":
    main()
