// The XMP field editor over arbitrary text: no crash and no undefined
// behaviour; with nothing to set the packet comes back as it was, and an
// edited packet edited again does not change.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/imaging/XmpFieldEditor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string packet(reinterpret_cast<const char*>(data), size);
    if (imaging::SetXmpFields(packet, {}) != packet)
        std::abort();
    const std::vector<imaging::XmpFieldValue> fields = {
        {"http://ns.adobe.com/tiff/1.0/", "ImageWidth", "640"},
        {"http://ns.adobe.com/tiff/1.0/", "Software", "A & <B>"},
        {"http://ns.adobe.com/tiff/1.0/", "XResolution", std::nullopt},
        {"http://ns.adobe.com/exif/1.0/", "PixelYDimension", ""},
    };
    const std::string once = imaging::SetXmpFields(packet, fields);
    if (imaging::SetXmpFields(once, fields) != once)
        std::abort();
    return 0;
}
