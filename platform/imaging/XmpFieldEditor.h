#pragma once
// Sets simple properties of an XMP packet in the packet's own text. Nothing
// else is touched: the wrapper, the padding, the toolkit name, every other
// property and the way each one is written stay byte for byte, so a value
// that a parser would normalise (a time without a date, a reference of ".")
// reaches the saved file as the source has it.

#include <optional>
#include <string>
#include <vector>

namespace imaging {

struct XmpFieldValue {
    const char* namespaceUri;
    const char* name;
    std::optional<std::string> value;  // none: the property goes
};

// Each field found as a property of a top-level rdf:Description, written
// as an attribute or as an element holding plain text, gets its value (or
// goes). A field the packet does not have is not added; one written as an
// array, a structure or a resource is left as it is. A packet that is not
// well-formed UTF-8 XML is returned unchanged.
std::string SetXmpFields(const std::string& packet, const std::vector<XmpFieldValue>& fields);

}  // namespace imaging
