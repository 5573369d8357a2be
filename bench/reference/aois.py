"""The LRVT outlines of the AOIs around target points as JSON, with scipy and shapely.

    aois.py --targets FILE --json OUT [--config cfg.ini] [--radius-px R]

Each AOI is its target point's circle intersected with its Voronoi cell; the
JSON holds the centre markers and one closed outline per AOI and radius.
"""

import json

import numpy as np
from scipy.spatial import Voronoi
from shapely.geometry import Point, Polygon

from common import arguments, deg_to_px, radii, read_settings, read_targets


def voronoi_cells(points):
    """The Voronoi cell of every point, closed off by four far points around them."""
    span = np.ptp(points, axis=0).max() + 1
    far = points.mean(axis=0) + 100 * span * np.array([[-1, -1], [1, -1], [1, 1], [-1, 1]])
    vor = Voronoi(np.vstack([points, far]))
    return [Polygon(vor.vertices[vor.regions[vor.point_region[i]]]) for i in range(len(points))]


def aoi_outlines(points, radius):
    if len(points) == 0:
        return []
    return [Point(p).buffer(radius, resolution=500).intersection(cell)
            for p, cell in zip(points, voronoi_cells(points))]


def main():
    args = arguments(__doc__, ["targets", "json"], ["config", "radius-px"],
                     radius_px=float).parse_args()

    cfg = read_settings(args.config)
    aoi = cfg["aoiSettings"]
    points = read_targets(args.targets)
    distance = float(aoi["distanceAOI"]) * 10
    px = [args.radius_px] if args.radius_px else [deg_to_px(r, distance) for r in radii(cfg)]
    size = int(aoi.get("centerSize", "5"))
    drawings = []
    for radius in px:
        primitives = [{"kind": "markers", "x": points[:, 0].tolist(), "y": points[:, 1].tolist(),
                       "marker": "+", "size": size, "edgeWidth": size / 3,
                       "color": aoi.get("colorCenterpoints", "#000000")}]
        for outline in aoi_outlines(points, radius):
            if outline.is_empty:
                continue
            x, y = outline.exterior.xy
            primitives.append({"kind": "line", "x": list(x), "y": list(y),
                               "color": aoi.get("color", "#000000"),
                               "width": float(aoi.get("lineWidth", "1"))})
        drawings.append({"radiusPx": radius, "primitives": primitives})
    out = {"primitives": drawings[0]["primitives"]} if len(drawings) == 1 else {"radii": drawings}
    with open(args.json, "w") as f:
        json.dump(out, f)


if __name__ == "__main__":
    main()
