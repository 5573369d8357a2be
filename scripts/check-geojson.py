#!/usr/bin/python3
"""Opens a GeoJSON file of AOI polygons as a GIS program would and prints the
number of features and, for each, its AOI number, name, radius, area in square
pixels and what shapely says of the polygon.

Needs Python's json and shapely: on Debian, apt-get install python3-shapely
(Debian's own python3, hence the first line).

Usage: scripts/check-geojson.py FILE.geojson [--count N]

Ends with status 1 when the file cannot be read as GeoJSON, a polygon is not
valid or its exterior ring is not counter-clockwise (in the file's own
numbers, as RFC 7946 wants), or the number of features is not N.
"""

import argparse
import json
import sys

from shapely.geometry import shape


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("file")
    parser.add_argument("--count", type=int, help="the number of features expected")
    args = parser.parse_args()

    try:
        with open(args.file, encoding="utf-8") as f:
            doc = json.load(f)
        features = doc["features"]
    except (OSError, ValueError, KeyError, TypeError) as e:
        print(f"{args.file}: not a GeoJSON FeatureCollection: {e}", file=sys.stderr)
        return 1

    print(f"{args.file}: {len(features)} features; {doc.get('properties', {})}")
    print("number\tname\tradius_deg\tradius_px\tarea_px2\tpolygon")
    failed = False
    for feature in features:
        p = feature.get("properties") or {}
        geometry = feature.get("geometry")
        if geometry is None:
            area, verdict = 0.0, "empty"
        else:
            polygon = shape(geometry)
            area = polygon.area
            if not polygon.is_valid:
                verdict, failed = "NOT VALID", True
            elif not polygon.exterior.is_ccw:
                verdict, failed = "NOT COUNTER-CLOCKWISE", True
            else:
                verdict = "valid"
        print(f"{p.get('number')}\t{p.get('name')}\t{p.get('radius_deg')}\t"
              f"{p.get('radius_px')}\t{area:.2f}\t{verdict}")

    if args.count is not None and len(features) != args.count:
        print(f"{args.file}: {len(features)} features, not {args.count}", file=sys.stderr)
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
