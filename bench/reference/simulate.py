"""Simulated gaze data around the points of a target point file, with numpy and pandas.

    simulate.py --targets FILE --output DIR [--config cfg.ini] [--seed N]

Writes DIR/cfg.ini and DIR/targetpoints.csv (the snapshot), and
DIR/acc<a>_prec<p>/vpn<N>.csv and FixationPoints.csv.
"""

import os
import shutil

import numpy as np
import pandas as pd

from common import (arguments, deg_to_px, in_lrvt, number_text, px_to_deg, radii, read_settings,
                    read_targets)

TOLERANCE = 0.05  # degrees, for the measured accuracy and precision of a cloud


def draw_accuracy(rng, cfg, size):
    s = cfg["simulationSettings"]
    m, sd, k = float(s["accuracy"]), float(s["sd"]), float(s["skew"])
    kind = s["distribution"]
    if kind == "Gamma":
        if k == 0:
            return rng.normal(m, sd, size)
        return m + sd * (rng.gamma(4 / k ** 2, 1.0, size) * k / 2 - 2 / k)
    if kind == "Normal":
        return rng.normal(m, sd, size)
    if kind == "Uniform":
        return rng.uniform(m - sd, m + sd, size)
    raise SystemExit(f"unknown distribution {kind!r}")


def normal_clamp(rng, mean, sd, max_dev, min_value=-np.inf):
    while True:
        x = rng.normal(mean, sd)
        if abs(x - mean) <= max_dev and x >= min_value:
            return x


def one_run(rng, accuracy, precision, direction, targets, samples, distance):
    """x and y of the accepted cloud of every target point: samples × targets each."""
    acc_px, prec_px = deg_to_px(accuracy, distance), deg_to_px(precision, distance)
    xs = np.empty((samples, len(targets)))
    ys = np.empty_like(xs)
    for t, (tx, ty) in enumerate(targets):
        while True:
            rho = rng.uniform(0.9 * acc_px, 1.1 * acc_px)
            direction = rng.uniform(direction - np.pi / 6, direction + np.pi / 6)
            x = rng.normal(tx + np.cos(direction) * rho, prec_px / np.sqrt(2), samples)
            y = rng.normal(ty + np.sin(direction) * rho, prec_px / np.sqrt(2), samples)
            measured_acc = px_to_deg(np.hypot(x.mean() - tx, y.mean() - ty), distance)
            measured_prec = px_to_deg(np.sqrt(x.var() + y.var()), distance)
            if abs(measured_acc - accuracy) <= TOLERANCE and \
                    abs(measured_prec - precision) <= TOLERANCE:
                break
        xs[:, t], ys[:, t] = x, y
    return xs, ys


def main():
    args = arguments(__doc__, ["targets", "output"], ["config", "seed"], seed=int).parse_args()

    cfg = read_settings(args.config)
    targets = read_targets(args.targets)
    s = cfg["simulationSettings"]
    size, runs = int(s["sampleSize"]), int(s["runsPerSample"])
    samples = int(s["fps"]) * int(s["durationSeconds"])
    distance = float(s["distanceSim"]) * 10
    precision = float(s["precision"])
    rad_deg = radii(cfg)
    rad_px = [deg_to_px(r, distance) for r in rad_deg]
    aoi_targets = targets[:4]
    n = len(targets)

    os.makedirs(args.output, exist_ok=True)
    shutil.copyfile(args.targets, os.path.join(args.output, "targetpoints.csv"))
    with open(os.path.join(args.output, "cfg.ini"), "w") as f:
        cfg.write(f)
    name = f"acc{number_text(s['accuracy'])}_prec{number_text(precision)}"
    result = os.path.join(args.output, name)
    os.makedirs(result, exist_ok=True)

    rng = np.random.default_rng(args.seed)
    accuracies = draw_accuracy(rng, cfg, size)
    fixations = []
    for i in range(size):
        vpn = i + 1
        direction = rng.uniform(0, 2 * np.pi)
        acc = accuracies[i]
        while acc <= 0:
            acc = draw_accuracy(rng, cfg, 1)[0]
        prec = normal_clamp(rng, precision, 0.3 * precision, 1.5, 0)
        xs = np.empty((n, runs, samples))
        ys = np.empty_like(xs)
        for r in range(runs):
            run_acc = normal_clamp(rng, acc, 0.15 * acc, 3, 0)
            run_prec = normal_clamp(rng, prec, 0.15 * prec, 1.5, 0)
            x, y = one_run(rng, run_acc, run_prec, direction, targets, samples, distance)
            xs[:, r, :], ys[:, r, :] = x.T, y.T
        x, y = xs.ravel(), ys.ravel()
        table = pd.DataFrame({
            "vpn": float(vpn),
            "run": np.tile(np.repeat(np.arange(1.0, runs + 1), samples), n),
            "X": x, "Y": y,
            "Original_AOI": np.repeat(np.arange(1.0, n + 1), runs * samples),
            "Ellipse": 0.0,
        })
        for deg, px in zip(rad_deg, rad_px):
            codes = in_lrvt(aoi_targets, x, y, px).astype(float)
            table[f"Found_AOI_rad_{number_text(deg)}"] = np.where(codes == 0, -1.0, codes)
        table.to_csv(os.path.join(result, f"vpn{vpn}.csv"), index=False)
        fixations.append(pd.DataFrame({
            "vpn": float(vpn),
            "X": xs.mean(axis=2).mean(axis=1), "Y": ys.mean(axis=2).mean(axis=1),
            "Original_AOI": np.arange(1.0, n + 1),
        }))
    columns = ["vpn", "X", "Y", "Original_AOI"]
    fix = pd.concat(fixations) if fixations else pd.DataFrame(columns=columns)
    fix.sort_values("Original_AOI", kind="stable").to_csv(
        os.path.join(result, "FixationPoints.csv"), index=False)
    print(result)


if __name__ == "__main__":
    main()
