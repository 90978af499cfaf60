#include "platform/imaging/PngDecoder.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include <png.h>

namespace imaging {

namespace {

struct MemoryFile {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at;
};

void ReadMemory(png_structp png, png_bytep out, png_size_t wanted) {
    auto* file = static_cast<MemoryFile*>(png_get_io_ptr(png));
    if (wanted > file->size - file->at)
        png_error(png, "read past the end of the file");
    std::memcpy(out, file->data + file->at, wanted);
    file->at += wanted;
}

// Errors end the decode by jumping back to the guard that is reading;
// neither they nor warnings are printed.
[[noreturn]] void Fail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void Quiet(png_structp, png_const_charp) {}

// What libpng tells of the picture before its rows are read.
struct PngLayout {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    bool alpha = false;  // an alpha channel or a tRNS chunk
};

// Reads the header and sets libpng's transformations: everything expanded
// to RGB and alpha (a filler of full alpha where the file has none), 8-bit
// pixels in the byte order of a 32-bit QRgb word, 16-bit samples in the
// machine's order.
void ReadHeader(png_structp png, png_infop info, PngLayout& layout) {
    png_read_info(png, info);
    int colourType = 0, interlace = 0;
    png_get_IHDR(png, info, &layout.width, &layout.height, &layout.depth, &colourType, &interlace, nullptr, nullptr);
    layout.alpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    if (layout.depth == 16) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        png_set_swap(png);
#endif
        png_set_filler(png, 0xFFFF, PNG_FILLER_AFTER);
    } else {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        png_set_bgr(png);
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
#else
        png_set_filler(png, 0xFF, PNG_FILLER_BEFORE);
        png_set_swap_alpha(png);
#endif
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
}

// libpng reports errors by jumping back to here: nothing in these frames
// has a destructor to skip.
bool ReadHeaderGuarded(png_structp png, png_infop info, PngLayout& layout) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    ReadHeader(png, info, layout);
    return true;
}

bool ReadRowsGuarded(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

// What is left of the decode's budget: libpng's own blocks and the picture
// are taken from it.
class Allowance {
public:
    explicit Allowance(std::uint64_t budget) : left_(budget) {}

    bool Take(std::uint64_t bytes) {
        if (bytes > left_)
            return false;
        left_ -= bytes;
        return true;
    }
    void Give(std::uint64_t bytes) { left_ += bytes; }

private:
    std::uint64_t left_;
};

// libpng's memory functions. Every block it asks for is taken from the
// allowance, or refused when it does not fit: a text chunk that declares
// 2 GB would otherwise be allocated whole before its bytes are found
// missing (libpng only warns that it exceeds png_set_chunk_malloc_max).
// libpng skips a text chunk it gets no memory for and fails the decode for
// anything else. Each block keeps its size in front of it, so that freeing
// it gives back what it took.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);
static_assert(kBlockHeader >= sizeof(png_alloc_size_t));

png_voidp AllocateWithinBudget(png_structp png, png_alloc_size_t size) {
    auto* allowance = static_cast<Allowance*>(png_get_mem_ptr(png));
    if (size > std::numeric_limits<std::size_t>::max() - kBlockHeader || !allowance->Take(size + kBlockHeader))
        return nullptr;
    auto* block = static_cast<std::uint8_t*>(std::malloc(size + kBlockHeader));
    if (block == nullptr) {
        allowance->Give(size + kBlockHeader);
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    return block + kBlockHeader;
}

void FreeWithinBudget(png_structp png, png_voidp pointer) {
    if (pointer == nullptr)
        return;
    auto* block = static_cast<std::uint8_t*>(pointer) - kBlockHeader;
    png_alloc_size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    static_cast<Allowance*>(png_get_mem_ptr(png))->Give(size + kBlockHeader);
    std::free(block);
}

struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    explicit PngReader(Allowance& allowance) {
        png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, Fail, Quiet, &allowance, AllocateWithinBudget,
                                       FreeWithinBudget);
        if (png != nullptr)
            info = png_create_info_struct(png);
    }
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
};

}  // namespace

QImage DecodePng(std::span<const std::uint8_t> data, std::int64_t memoryBudget, const ImageAllocator& allocate) {
    if (data.empty() || memoryBudget <= 0)
        return {};
    // Outlives the reader, whose last blocks go back to it.
    Allowance allowance(static_cast<std::uint64_t>(memoryBudget));
    PngReader reader(allowance);
    if (reader.png == nullptr || reader.info == nullptr)
        return {};
    MemoryFile file{data.data(), data.size(), 0};
    png_set_read_fn(reader.png, &file, ReadMemory);
    // libpng's own allocations (chunks, decompressed text, its row buffers)
    // are held to the budget too, with the picture's: by the allowance, and
    // by the limit libpng itself puts on what a chunk inflates to.
    png_set_chunk_malloc_max(reader.png, static_cast<png_alloc_size_t>(memoryBudget));
    PngLayout layout;
    if (!ReadHeaderGuarded(reader.png, reader.info, layout))
        return {};
    const std::int64_t pixelBytes = layout.depth == 16 ? 8 : 4;
    constexpr png_uint_32 kMaxSide = 0x7FFFFFFF;
    if (layout.width == 0 || layout.height == 0 || layout.width > kMaxSide || layout.height > kMaxSide ||
        std::int64_t{layout.width} > memoryBudget / pixelBytes / std::int64_t{layout.height})
        return {};
    if (png_get_rowbytes(reader.png, reader.info) != static_cast<png_size_t>(layout.width * pixelBytes))
        return {};
    if (!allowance.Take(static_cast<std::uint64_t>(layout.width) * static_cast<std::uint64_t>(pixelBytes) *
                        layout.height))
        return {};
    const QImage::Format format = layout.depth == 16 ? (layout.alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64)
                                                     : (layout.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    QImage image = allocate(static_cast<int>(layout.width), static_cast<int>(layout.height), format);
    if (image.isNull())
        return {};
    std::vector<png_bytep> rows(layout.height);
    for (png_uint_32 y = 0; y < layout.height; ++y)
        rows[y] = image.scanLine(static_cast<int>(y));
    if (!ReadRowsGuarded(reader.png, reader.info, rows.data()))
        return {};
    return image;
}

}  // namespace imaging
