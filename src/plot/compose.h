#pragma once
// One figure written offscreen: the image, the view, the AOI drawings with the
// face ellipse and the gaze data layer, composed as the window composes them
// and saved by extension. Needs a QApplication (the figure module makes one).

#include <QImage>
#include <QString>
#include <filesystem>
#include <functional>

#include "plot/figure_data.h"

namespace tivara {

// Files count 96 dots per inch: a marker of 36 square points is 8 pixels wide.
inline constexpr double kFileDotsPerInch = 96.0;
// Raster files are refused beyond this many pixels on a side.
inline constexpr int kMaxRasterSide = 20000;

// An image file as stored, pixels unrotated (the image frame of every other
// tool); a null image when it cannot be read, with the reason in `why`.
QImage readImageFile(const QString& path, QString* why = nullptr);

class Figure;

// The one place where figures for files are made: an offscreen figure at 96
// dots per inch, filled by `draw`, fitted to one canvas pixel per image pixel
// (Figure::fitForFile with `view`) and saved by the extension of `output`.
// Throws what `draw` throws, PlotError for a figure too large at `scale` and
// FigureSaveError.
void writeOffscreenFigure(const std::function<void(Figure&)>& draw, const ViewSettings& view,
                          const std::filesystem::path& output, double scale);

// The figure of the window for a request. Never throws: a failure is in the
// outcome's error, and no file is left.
FigureOutcome writeFigure(FigureRequest request);

}  // namespace tivara
