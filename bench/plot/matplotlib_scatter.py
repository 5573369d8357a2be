#!/usr/bin/env python3
"""The gaze data figure of `tivara-cli figure` drawn with plain matplotlib, for
comparing their times only (the README, section Development, says how). Not part of the build or
the tests; needs python3-matplotlib.

    matplotlib_scatter.py IMAGE GAZE.csv OUT.png

Draws the image at one figure pixel per image pixel without axes, and over it
every sample of GAZE.csv (columns X, Y, Original_AOI) as a filled circle of
5 square points at transparency 0.5, coloured by source value in hue steps
from #ff0000 by first appearance: what tivara-cli figure draws with the
settings of bench/plot/figure_vs_matplotlib.ini.
"""
import colorsys
import sys
import time

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

image_path, gaze_path, out_path = sys.argv[1:4]
start = time.perf_counter()
data = np.loadtxt(gaze_path, delimiter=",", skiprows=1)
x, y, origin = data[:, 0], data[:, 1], data[:, 2]
read = time.perf_counter()

values, first = np.unique(origin, return_index=True)
order = values[np.argsort(first)]
h, l, s = colorsys.rgb_to_hls(1.0, 0.0, 0.0)
palette = np.array([colorsys.hls_to_rgb((h + i / len(order)) % 1.0, l, s)
                    for i in range(len(order))])
rank = np.empty(len(order), dtype=int)
rank[np.argsort(order)] = np.arange(len(order))
colors = palette[rank[np.searchsorted(values, origin)]]

image = plt.imread(image_path)
height, width = image.shape[:2]
fig = plt.figure(figsize=(width / 100, height / 100), dpi=100)
ax = fig.add_axes([0, 0, 1, 1])
ax.imshow(image)
ax.scatter(x, y, s=5, c=colors, alpha=0.5)
ax.axis("off")
fig.savefig(out_path, dpi=100)
done = time.perf_counter()
print(f"read {read - start:.3f} s, draw and save {done - read:.3f} s", file=sys.stderr)
