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

}  // namespace tivara
