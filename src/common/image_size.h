#pragma once
// The pixel size of a face image, read from the header of its PNG or JPEG
// file without decoding it: the command line learns it without Qt Gui.

#include <filesystem>

namespace tivara {

struct ImageSize {
    long long width = 0;
    long long height = 0;  // 0 in a JPEG whose height follows the first scan
};

// The size as the image reader shows the image: as stored, no orientation tag
// applied. Throws FileError naming the file for one that cannot be read, is no
// regular file, is neither PNG nor JPEG, or whose header ends early or gives
// no width.
ImageSize readImageSize(const std::filesystem::path& file);

// Whether a JPEG file holds its image whole: every segment and every scan's
// data up to the end-of-image marker. The JPEG decoder only warns of a file
// cut short and fills the missing rows grey. An end marker inside a segment
// (an embedded thumbnail's) does not count; what follows the image's own end
// marker (a camera's trailer, a motion photo's video) is not looked at. False
// too for a file that cannot be read.
bool jpegComplete(const std::filesystem::path& file);

}  // namespace tivara
