/*
 * Reads the pixel size of a PNG or JPEG image from its first bytes, and checks whether a JPEG file
 * runs whole to its end marker. readImageSize tells the two formats apart by the signature and
 * then hands a Reader to pngSize or jpegSize. Reader throws FileError naming the image whenever
 * the file ends or cannot be read, so the size parsers need no checks of their own. jpegComplete
 * instead walks every segment and scan through a buffered ByteStream, and answers false at the
 * first break rather than throwing.
 */
#include "common/image_size.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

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
    // Most significant byte first; for example, the bytes 01 02 read with bytes = 2 give 0x0102 =
    // 258.
    std::uint32_t bigEndian(int bytes) {
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) value = (value << 8) | byte();
        return value;
    }
    // Seeks from the current position; a seek past the end can succeed, and the next byte() then
    // reports the early end.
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
        // Every segment must begin with FF; a byte left over from a wrong length ends the search
        // as broken.
        if (in.byte() != 0xFF) throw in.broken("is a JPEG file with a broken segment");
        std::uint8_t marker = in.byte();
        while (marker == 0xFF) marker = in.byte();  // fill bytes
        // TEM (01), RST0–RST7 and SOI (D8) carry no length field, so the next segment follows at
        // once.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;  // no length
        if (marker == 0xD9 || marker == 0xDA) {
            throw in.broken("is a JPEG file without a frame header before its image data");
        }
        // The length counts its own two bytes; for example, 0x0010 means 14 bytes of content,
        // hence the skip of length − 2.
        const std::uint32_t length = in.bigEndian(2);
        if (length < 2) throw in.broken("is a JPEG file with a broken segment");
        if (startsFrame(marker)) {
            in.skip(1);  // sample precision
            ImageSize size;
            // Height comes before width in a frame header, the reverse of PNG.
            size.height = in.bigEndian(2);
            size.width = in.bigEndian(2);
            return size;
        }
        in.skip(static_cast<long>(length) - 2);
    }
}

// Bytes of a file one at a time, through a buffer; -1 at its end.
class ByteStream {
  public:
    explicit ByteStream(std::FILE* in) : in_(in) {}
    int next() {
        // Refills only when the buffer is used up; a refill of zero bytes (end of file or error)
        // stays at -1 on every later call.
        if (at_ == size_) {
            size_ = std::fread(buffer_.data(), 1, buffer_.size(), in_);
            at_ = 0;
            if (size_ == 0) return -1;
        }
        return buffer_[at_++];
    }
    // False when the file ends first.
    bool skip(long bytes) {
        // Buffered bytes are consumed first. The stream's own position is then at the end of the
        // buffer, so the seek covers only the remainder. It stops one byte short and reads that
        // byte, because a seek past the end can succeed; the read proves the file reaches that
        // far.
        for (; bytes > 0 && at_ < size_; --bytes) ++at_;
        return bytes == 0 || (std::fseek(in_, bytes - 1, SEEK_CUR) == 0 && next() >= 0);
    }

  private:
    std::FILE* in_;
    std::array<unsigned char, 65536> buffer_{};
    std::size_t size_ = 0, at_ = 0;
};

// The marker after an FF and its fill bytes; -1 at the end.
int markerAfterFF(ByteStream& in) {
    int marker = in.next();
    while (marker == 0xFF) marker = in.next();
    return marker;
}

// The file must open with SOI (FF D8). It is whole only if the walk reaches EOI (D9) with every
// segment length and every scan inside the file.
bool jpegWhole(ByteStream& in) {
    if (in.next() != 0xFF || in.next() != 0xD8) return false;
    int marker = -1;
    for (;;) {
        if (marker < 0) {
            if (in.next() != 0xFF) return false;
            marker = markerAfterFF(in);
        }
        if (marker < 0) return false;
        if (marker == 0xD9) return true;
        // marker holds a marker already read while scanning image data; taking it out here makes
        // the next turn read a fresh FF.
        const int current = std::exchange(marker, -1);
        if (current == 0x01 || (current >= 0xD0 && current <= 0xD7)) continue;  // no length
        const int high = in.next(), low = in.next();
        const long length = (long{high} << 8) | low;
        // A negative high byte also makes length negative, so checking low < 0 and length < 2
        // covers an end of file inside the length field.
        if (low < 0 || length < 2 || !in.skip(length - 2)) return false;
        if (current != 0xDA) continue;
        // A scan's data: FF 00 is a data byte, FF D0 ... D7 a restart; any
        // other marker ends the scan.
        while (marker < 0) {
            const int c = in.next();
            if (c < 0) return false;
            if (c != 0xFF) continue;
            const int after = markerAfterFF(in);
            if (after < 0) return false;
            if (after != 0x00 && !(after >= 0xD0 && after <= 0xD7)) marker = after;
        }
    }
}

}  // namespace

// A file that cannot be opened reads as incomplete.
bool jpegComplete(const fs::path& file) {
    const FileHandle handle = openFile(file, "rb");
    if (!handle) return false;
    ByteStream in(handle.get());
    return jpegWhole(in);
}

// The kind of file is checked by its status before opening, so a FIFO or device is never read.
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
    // PNG's signature begins 89 'P' and must continue with the six fixed bytes; JPEG's is SOI, FF
    // D8.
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
    // Only the width is checked against zero here.
    if (size.width <= 0) throw in.broken("gives a width of 0 pixels");
    return size;
}

}  // namespace tivara
