"""What the reference scripts share: settings, visual angle, AOI membership."""

import argparse
import configparser

import numpy as np
import pandas as pd

# The settings the references read, as a cfg.ini without them holds them.
DEFAULTS = {
    "dataSettings": {"delimiter": ",", "xColumn": "X", "yColumn": "Y",
                     "originColumn": "Original_AOI"},
    "aoiSettings": {"radius": "2", "distanceAOI": "131"},
    "simulationSettings": {"sampleSize": "30", "runsPerSample": "10", "accuracy": "0.5",
                           "sd": "0.25", "precision": "0.3", "skew": "0.6", "fps": "120",
                           "durationSeconds": "1", "distribution": "Gamma",
                           "distanceSim": "131"},
    "analyzeSettings": {"radiusAnalyze": "2.0"},
}


def arguments(doc, required, optional=(), **types):
    """A parser of --NAME options, required and optional; types maps names to their types."""
    ap = argparse.ArgumentParser(description=doc.split("\n")[0])
    for name in [*required, *optional]:
        ap.add_argument("--" + name, required=name in required,
                        type=types.get(name.replace("-", "_"), str))
    return ap


def read_settings(path=None):
    """The settings of cfg.ini at path (keys in any letter case), defaults for the rest."""
    cfg = configparser.RawConfigParser()
    cfg.read_dict(DEFAULTS)
    if path is not None:
        with open(path, encoding="utf-8") as f:
            cfg.read_file(f)
    return cfg


def radii(cfg):
    return [float(r) for r in cfg.get("aoiSettings", "radius").split(";")]


def number_text(value):
    """A double as the result files print it: shortest round trip, "2.0" for 2."""
    return repr(float(value))


def mm_to_px(distance):
    return 339165 * distance ** -1.003 / 200


def deg_to_px(degree, distance):
    return np.tan(np.radians(degree)) * distance * mm_to_px(distance)


def px_to_deg(px, distance):
    return np.degrees(np.arctan(px / mm_to_px(distance) / distance))


def in_lrvt(targets, x, y, radius=np.inf):
    """AOI codes of the samples (x, y): the nearest target point, counted from 1
    and the first of equally near ones, when within radius; else 0."""
    d2 = (x[:, None] - targets[None, :, 0]) ** 2 + (y[:, None] - targets[None, :, 1]) ** 2
    if len(targets) == 0:
        return np.zeros(len(x), dtype=np.int64)
    nearest = d2.argmin(axis=1)
    within = d2[np.arange(len(x)), nearest] <= radius ** 2
    return np.where(within, nearest + 1, 0)


def in_ellipse(ellipse, x, y):
    """Inside the axis-parallel face ellipse (cx, cy, radX, radY); its centre is outside."""
    if ellipse is None:
        return np.zeros(len(x), dtype=bool)
    cx, cy, a, b = ellipse
    w = (x - cx) ** 2 * b ** 2 + (y - cy) ** 2 * a ** 2
    return (w <= a ** 2 * b ** 2) & (w != 0)


def read_targets(path):
    """x and y of a target point file: its first two columns."""
    table = pd.read_csv(path, float_precision="round_trip")
    return table.iloc[:, :2].to_numpy(dtype=float).reshape(-1, 2)
