#pragma once
// What the decoder fuzz targets ask of every picture a decoder gives: a
// format the decoder promises, and every byte written by the decoder (two
// decodes into memory filled with different patterns give the same bytes).
// Each decode runs within a small budget.

#include <QImage>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "platform/imaging/JpegDecoder.h"

namespace fuzzcheck {

inline constexpr std::int64_t kBudget = std::int64_t{64} << 20;

// Traps when `image` is a picture of a format outside `formats`.
inline void RequireFormat(const QImage& image, std::initializer_list<QImage::Format> formats) {
    if (image.isNull())
        return;
    for (const QImage::Format format : formats)
        if (image.format() == format)
            return;
    __builtin_trap();
}

// An allocator whose pictures start with every byte `pattern`.
inline imaging::ImageAllocator Filling(std::uint8_t pattern) {
    return [pattern](int width, int height, QImage::Format format) {
        QImage image(width, height, format);
        if (!image.isNull())
            std::memset(image.bits(), pattern, static_cast<std::size_t>(image.sizeInBytes()));
        return image;
    };
}

// Traps unless `a` and `b` are the same picture byte for byte (or both null).
inline void RequireSame(const QImage& a, const QImage& b) {
    if (a.isNull() != b.isNull())
        __builtin_trap();
    if (a.isNull())
        return;
    if (a.size() != b.size() || a.format() != b.format() || a.sizeInBytes() != b.sizeInBytes() ||
        a.colorTable() != b.colorTable() ||
        std::memcmp(a.constBits(), b.constBits(), static_cast<std::size_t>(a.sizeInBytes())) != 0)
        __builtin_trap();
}

}  // namespace fuzzcheck
