#pragma once
// The BMP reader: a strict decoder for uncompressed 24-bit and 32-bit images,
// and the file reading around it.

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/picture/Picture.hpp"

// Opening or reading the file failed. what() is exactly
// "PATH: openBinaryFile: KIND (DESCRIPTION)", e.g.
// "images/floor.bmp: openBinaryFile: does not exist (No such file or directory)";
// a directory gives "PATH: openBinaryFile: inappropriate type (is a directory)".
struct IoFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The file was read but is not an accepted BMP image. From readBmpPicture,
// what() is one line: "PATH: not a BMP file: WHAT IS WRONG".
struct BmpFormatError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Accepts a BITMAPFILEHEADER followed by a 40-, 108- or 124-byte info header,
// 1 plane, 24 or 32 bits per pixel, uncompressed (32-bit images may also give
// the standard BGRA bit fields), width > 0, height != 0 (negative: rows stored
// top row first). Every header field is checked against the buffer before it
// is used, so nothing is read past the end and the output is allocated only
// once the pixel rows are known to lie inside the buffer.
// Returns rows top row first; 24-bit pixels get alpha 255, 32-bit pixels keep
// their fourth byte as alpha, and the source is empty. Throws BmpFormatError
// with a message that names the fault (without a path), and
// BitmapMemoryError (without a source) when the pixels do not fit in memory.
[[nodiscard]] std::shared_ptr<const Bitmap> decodeBmp(std::span<const std::uint8_t> bytes);

// Reads the file and decodes it into a bitmap picture of the image's pixel
// size, whose bitmap has the path as its source. Accepts and rejects exactly
// what decodeBmp does with the whole file, but reads only the headers before
// checking them and then no further than the last pixel row, so a refusal
// costs the same whatever the file's size. Throws IoFailure when the file
// cannot be opened or read (a directory or another file that is not a regular
// file counts as one that cannot be opened), BmpFormatError when it is
// rejected, also when it turns out shorter while read than it was when
// opened, and BitmapMemoryError naming the path when the memory that reading
// and decoding the pixels take cannot be had; that is known before any pixel
// row is read.
[[nodiscard]] Picture readBmpPicture(const std::string& path);
