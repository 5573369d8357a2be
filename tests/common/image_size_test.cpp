// The face image's pixel size from its PNG or JPEG header.

#include "common/image_size.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/file.h"
#include "test_files.h"
#include "throws.h"

namespace tivara {
namespace {

namespace fs = std::filesystem;
using test::mentions;
using test::thrownMessage;
using test::writeAll;

std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (const int v : values) out += static_cast<char>(v);
    return out;
}

// A JPEG head: an APP0 segment, fill bytes, a DHT segment (no frame header,
// though in the C0 ... CF range) and a baseline frame 450 × 510.
const std::string kJpeg =
    bytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x06, 'J', 'F', 'I', 'F', 0xFF, 0xFF, 0xC4, 0x00, 0x03,
           0x00, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0xFE, 0x01, 0xC2, 0x03});

TEST(ImageSize, PngAndJpegHeaders) {
    const ImageSize png = readImageSize(fs::path(TIVARA_FIXTURES_DIR) / "face.png");
    EXPECT_EQ(png.width, 450);
    EXPECT_EQ(png.height, 510);

    test::TempDir dir;
    writeAll(dir / "face.jpg", kJpeg);
    const ImageSize jpeg = readImageSize(dir / "face.jpg");
    EXPECT_EQ(jpeg.width, 450);
    EXPECT_EQ(jpeg.height, 510);
}

TEST(ImageSize, WhatIsNoReadableImageIsNamedWithWhy) {
    test::TempDir dir;
    const std::string png = test::readAll(fs::path(TIVARA_FIXTURES_DIR) / "face.png");
    writeAll(dir / "short.png", png.substr(0, 20));
    writeAll(dir / "notes.png", "X,Y\n1,2\n");
    writeAll(dir / "scan.jpg", bytes({0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02}));
    writeAll(dir / "zero.jpg", kJpeg.substr(0, 23) + bytes({0x00, 0x00, 0x03}));
    fs::create_directory(dir / "folder.png");
    const struct {
        const char* name;
        const char* says;
    } cases[] = {
        {"missing.png", "missing.png\" does not exist"},
        {"folder.png", "folder.png\" is not a regular file"},
        {"short.png", "short.png\" ends before its size"},
        {"notes.png", "notes.png\" is neither a PNG nor a JPEG file"},
        {"scan.jpg", "without a frame header before its image data"},
        {"zero.jpg", "zero.jpg\" gives a width of 0 pixels"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(mentions(thrownMessage<FileError>([&] { readImageSize(dir / c.name); }),
                             c.says));
    }
}

// A truncated JPEG decoded grey with only a warning from the decoder.
TEST(ImageSize, AJpegIsCompleteOnlyUpToItsOwnEndMarker) {
    const std::string head = bytes({0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x04, 0x00, 0x01});
    // Scan data with a stuffed FF 00, a restart marker and fill bytes.
    const std::string scan =
        bytes({0xFF, 0xDA, 0x00, 0x03, 0x01, 0x12, 0xFF, 0x00, 0x34, 0xFF, 0xD0, 0x56});
    const std::string end = bytes({0xFF, 0xFF, 0xD9});
    // An embedded thumbnail with its own end marker.
    const std::string thumbnail =
        bytes({0xFF, 0xE1, 0x00, 0x08, 0xFF, 0xD8, 0x00, 0x00, 0xFF, 0xD9});
    const std::string progressive = scan + bytes({0xFF, 0xC4, 0x00, 0x03, 0x07}) + scan;
    const struct {
        const char* name;
        std::string content;
        bool complete;
    } cases[] = {
        {"whole", head + scan + end, true},
        {"trailer after the end marker", head + scan + end + "motion photo", true},
        {"two scans", head + progressive + end, true},
        {"cut in the scan data", head + scan, false},
        {"cut after a stuffed byte", head + scan.substr(0, 8), false},
        {"cut in a segment", head + scan.substr(0, 3), false},
        {"only the thumbnail ends", head + thumbnail + scan, false},
        {"thumbnail and the image end", head + thumbnail + scan + end, true},
        {"a segment length below 2", head + bytes({0xFF, 0xE0, 0x00, 0x01}) + end, false},
        {"no JPEG", "X,Y\n", false},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        writeAll(dir / "image.jpg", c.content);
        EXPECT_EQ(jpegComplete(dir / "image.jpg"), c.complete) << c.name;
    }
    EXPECT_FALSE(jpegComplete(dir / "missing.jpg"));
    // A JPEG larger than the reader's buffer, cut short and whole.
    const std::string large = head + scan + std::string(200000, 'a');
    writeAll(dir / "large.jpg", large);
    EXPECT_FALSE(jpegComplete(dir / "large.jpg"));
    writeAll(dir / "large.jpg", large + end);
    EXPECT_TRUE(jpegComplete(dir / "large.jpg"));
}

}  // namespace
}  // namespace tivara
