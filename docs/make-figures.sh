#!/usr/bin/env bash
# Makes the README's figures in docs/ with tivara-cli figure and aois, from the
# sample face and the stand-in landmark program. Usage: docs/make-figures.sh [TIVARA_CLI]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cli=$(realpath "${1:-$here/build/src/cli/tivara-cli}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$here/tests/fixtures/face.png" .
cp -r "$here/tests/fixtures/landmarks" lm

settings() {  # title, AOI colour, radius
    cat > cfg.ini <<CFG
[generalSettings]
title = $1

[settings]
image = face.png
openface = lm/FaceLandmarkImg

[aoiSettings]
radius = $3
color = $2
colorcenterpoints = $2
colorellipse = #00bfff
linewidth = 2
centersize = 9

[dataSettings]
color = #ff0000
alpha = 0.4
size = 4
CFG
}
quiet() { "$@" 2> >(grep -v "lacks .* settings" >&2); }

settings "AOIs at 1° and 2°" "#ffd700" "1;2"
quiet "$cli" figure --targets "$here/tests/fixtures/lrvt/face_targets.csv" \
    --out "$here/docs/figure-aois-1-2deg.png"

# The four face landmarks with the face ellipse, as "OpenFace AOIs" draws them; the
# snapshot it prints holds the landmarks as target points.
settings "OpenFace AOIs with the face ellipse" "#ffd700" "2"
snapshot=$(quiet "$cli" aois --openface face.png --output snapshots \
    --png "$here/docs/figure-openface-ellipse.png")
cp "$snapshot/targetpoints.csv" four.csv

# One virtual participant's samples, coloured by the AOI they were aimed at.
"$cli" simulate --targets four.csv --seed 7 --output sim > /dev/null 2>&1
settings "Gaze data by targeted AOI over the AOIs" "#ffffff" "2"
quiet "$cli" figure --targets four.csv --gaze sim/*/acc*/vpn1.csv \
    --out "$here/docs/figure-gaze-by-aoi.png"

# The same face looked at less accurately (1°), each sample coloured by the AOI
# it falls in (--by-found-aoi), the AOIs named in a target point file x,y,name.
awk -F, 'BEGIN { split("LeftEye,RightEye,Nose,Mouth", n, ",") }
         NR == 1 { print "X,Y,Name"; next } { print $1 "," $2 "," n[NR - 1] }' four.csv > named.csv
settings "Gaze data by the AOI looked at" "#ffffff" "2"
sed -i 's/^color = #ff0000$/color = #000000/' cfg.ini  # samples in no AOI in black
printf '\n[simulationSettings]\naccuracy = 1\n' >> cfg.ini
"$cli" simulate --targets named.csv --seed 7 --output found > /dev/null 2>&1
quiet "$cli" figure --targets named.csv --gaze found/*/acc*/vpn1.csv --by-found-aoi \
    --out "$here/docs/figure-gaze-by-found-aoi.png" > /dev/null

# The LRVT pictures: eyes, nose and mouth of the sample face at 2°, and 30
# random target points (docs/random30-targets.csv) at 45 pixels on a white canvas.
cat > lrvt.ini <<CFG
[generalSettings]
title =
axis = 0

[settings]
image = face.png
CFG
quiet "$cli" aois --config lrvt.ini --targets four.csv --png "$here/docs/lrvt-face.png"
sed -i '/^\[settings\]/,$d' lrvt.ini
quiet "$cli" aois --config lrvt.ini --targets "$here/docs/random30-targets.csv" --radius-px 45 \
    --png "$here/docs/lrvt-random30.png"
