#pragma once
// One figure written offscreen: the image, the view, the AOI drawings with the
// face ellipse and the gaze data layer, composed as the window composes them
// and saved by extension. Needs a QApplication (the figure module makes one).

#include <QImage>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "plot/figure_data.h"

namespace tivara {

// Files count 96 dots per inch: a marker of 36 square points is 8 pixels wide.
inline constexpr double kFileDotsPerInch = 96.0;
// Raster files are refused beyond this many pixels on a side.
inline constexpr int kMaxRasterSide = 20000;

// The memory one decoded image may take, in MiB: a quarter of the memory
// budget (common/memory.h), at least 256 and at most 1024, so that a
// 36-megapixel photo (140 MiB) reads on any machine and the figure's copies of
// the largest image still fit.
int imageReadLimitMiB(std::uint64_t budget);

// An image file as stored, pixels unrotated (the image frame of every other
// tool); a null image when it cannot be read, with the reason in `why`: also
// for an image larger than imageReadLimitMiB, and for a JPEG file cut short,
// which the decoder would fill grey.
QImage readImageFile(const QString& path, QString* why = nullptr);

class Figure;

// The one place where figures for files are made: an offscreen figure at 96
// dots per inch, filled by `draw`, fitted to one canvas pixel per image pixel
// (Figure::fitForFile with `view`) and saved by the extension of `output`.
// Throws what `draw` throws, PlotError for a figure too large at `scale` and
// FigureSaveError. Returns fitForFile's note of a downscaled view.
std::string writeOffscreenFigure(const std::function<void(Figure&)>& draw, const ViewSettings& view,
                                 const std::filesystem::path& output, double scale);

// The figure of the window for a request. Never throws: a failure is in the
// outcome's error, and no file is left.
FigureOutcome writeFigure(FigureRequest request);

}  // namespace tivara
