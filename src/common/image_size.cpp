#include "common/image_size.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/file.h"
#include "common/text.h"

namespace tivara {

namespace fs = std::filesystem;

namespace {

class Reader {
  public:
    Reader(std::FILE* in, std::string named) : in_(in), named_(std::move(named)) {}

    std::uint8_t byte() {
        const int c = std::fgetc(in_);
        if (c == EOF) throw broken("ends before its size");
        return static_cast<std::uint8_t>(c);
    }
    std::uint32_t bigEndian(int bytes) {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) value = (value << 8) | byte();
        return value;
    }
    void skip(long bytes) {
        if (std::fseek(in_, bytes, SEEK_CUR) != 0) throw broken("cannot be read");
    }
    FileError broken(const std::string& why) const {
        return FileError("the image " + named_ + " " + why);
    }

  private:
    std::FILE* in_;
    std::string named_;
};

ImageSize pngSize(Reader& in) {
    // After the signature: the length of IHDR, "IHDR", width and height.
    in.skip(4);
    const std::array<std::uint8_t, 4> type{in.byte(), in.byte(), in.byte(), in.byte()};
    if (type != std::array<std::uint8_t, 4>{'I', 'H', 'D', 'R'}) {
        throw in.broken("is a PNG file without its header chunk");
    }
    ImageSize size;
    size.width = in.bigEndian(4);
    size.height = in.bigEndian(4);
    return size;
}

bool startsFrame(std::uint8_t marker) {
    // SOF0 to SOF15 but DHT (C4), JPG (C8) and DAC (CC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
           marker != 0xCC;
}

ImageSize jpegSize(Reader& in) {
    for (;;) {
        if (in.byte() != 0xFF) throw in.broken("is a JPEG file with a broken segment");
        std::uint8_t marker = in.byte();
        while (marker == 0xFF) marker = in.byte();  // fill bytes
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) {
            throw in.broken("is a JPEG file without a frame header before its image data");
        }
        const std::uint32_t length = in.bigEndian(2);
        if (length < 2) throw in.broken("is a JPEG file with a broken segment");
        if (startsFrame(marker)) {
            in.skip(1);  // sample precision
            ImageSize size;
            size.height = in.bigEndian(2);
            size.width = in.bigEndian(2);
            return size;
        }
        in.skip(static_cast<long>(length) - 2);
    }
}

}  // namespace

ImageSize readImageSize(const fs::path& file) {
    const std::string named = inQuotes(pathText(file));
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (!fs::exists(status)) throw FileError("the image " + named + " does not exist");
    if (!fs::is_regular_file(status)) {
        throw FileError("the image " + named + " is not a regular file");
    }
    const FileHandle handle = openFile(file, "rb");
    if (!handle) {
        throw FileError("the image " + named + " cannot be opened: " + std::strerror(errno));
    }
    Reader in(handle.get(), named);
    ImageSize size;
    const std::uint8_t first = in.byte();
    const std::uint8_t second = in.byte();
    if (first == 0x89 && second == 'P') {
        const std::array<std::uint8_t, 6> rest{in.byte(), in.byte(), in.byte(),
                                               in.byte(), in.byte(), in.byte()};
        if (rest != std::array<std::uint8_t, 6>{'N', 'G', '\r', '\n', 0x1A, '\n'}) {
            throw in.broken("is neither a PNG nor a JPEG file");
        }
        size = pngSize(in);
    } else if (first == 0xFF && second == 0xD8) {
        size = jpegSize(in);
    } else {
        throw in.broken("is neither a PNG nor a JPEG file");
    }
    if (size.width <= 0) throw in.broken("gives a width of 0 pixels");
    return size;
}

}  // namespace tivara
