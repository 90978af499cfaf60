// Image fields are set in the packet's own text: everything else stays byte
// for byte, whatever a parser would make of it.
#include <gtest/gtest.h>

#include <string>

#include "platform/imaging/XmpFieldEditor.h"

using namespace imaging;

namespace {

constexpr char kTiff[] = "http://ns.adobe.com/tiff/1.0/";

// Packet puts each description inside one fixed header, rdf:RDF wrapper and 64 spaces of padding
// before the end marker. Before and after can then differ only in the description, so any change
// the editor makes elsewhere in the packet fails the comparison.
std::string Packet(const std::string& description) {
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Camera Toolkit 1.0\">\n"
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n" +
           description + "\n </rdf:RDF>\n</x:xmpmeta>\n" + std::string(64, ' ') + "\n<?xpacket end=\"w\"?>";
}

// kNamespaces declares the four prefixes that the top description's attributes and elements use,
// including the exif, xmpMM and stRef ones in kLeftAlone.
const std::string kNamespaces =
    "xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" "
    "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
    "xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\" "
    "xmlns:stRef=\"http://ns.adobe.com/xap/1.0/sType/ResourceRef#\"";

// One edit case: name becomes the test's name, and before and after are the rdf:Description on
// each side of the edit. All fields go to a single SetXmpFields call, and a field whose value is
// std::nullopt is to be removed.
struct EditCase {
    const char* name;
    std::string before, after;  // the rdf:Description
    std::vector<XmpFieldValue> fields;
};

class XmpFieldEdits : public ::testing::TestWithParam<EditCase> {};

// The whole edited packet is compared with the whole expected packet. Quoting, spacing, prefixes
// and the fields not edited must therefore come back unchanged, with only the named fields' text
// replaced.
TEST_P(XmpFieldEdits, ChangeOnlyTheFieldsText) {
    const EditCase& c = GetParam();
    EXPECT_EQ(SetXmpFields(Packet(c.before), c.fields), Packet(c.after));
}

// Fields the edits must not change: an exif element not named in any edit, a structure
// (rdf:parseType="Resource"), an array (rdf:Seq) and a tiff element not named in the edits. Cases
// put it identically in before and after.
const std::string kLeftAlone =
    "<exif:GPSTimeStamp>14:58:24Z</exif:GPSTimeStamp>"
    "<xmpMM:DerivedFrom rdf:parseType=\"Resource\"><stRef:documentID>.</stRef:documentID>"
    "</xmpMM:DerivedFrom><tiff:BitsPerSample><rdf:Seq><rdf:li>8</rdf:li><rdf:li>8</rdf:li>"
    "<rdf:li>8</rdf:li></rdf:Seq></tiff:BitsPerSample><tiff:Compression>6</tiff:Compression>";

// In these cases a value replaces only the attribute's text and keeps its quote character and the
// spaces around '='. The new text is escaped ("Tom's <1>" becomes Tom&apos;s &lt;1&gt;), and the
// field is found by namespace URI even under the prefix t. Removal drops the attribute with its
// leading space, or the whole element. An empty element gains content and a closing tag. Arrays,
// structures, fields of a nested rdf:Description and fields the packet lacks stay untouched; none
// is added.
INSTANTIATE_TEST_SUITE_P(
    Forms, XmpFieldEdits,
    ::testing::Values(
        EditCase{"Attribute",
                 "<rdf:Description rdf:about=\"\" " + kNamespaces +
                     " tiff:ImageWidth=\"4000\" exif:GPSTimeStamp=\"14:58:24Z\"/>",
                 "<rdf:Description rdf:about=\"\" " + kNamespaces +
                     " tiff:ImageWidth=\"1000\" exif:GPSTimeStamp=\"14:58:24Z\"/>",
                 {{kTiff, "ImageWidth", "1000"}}},
        EditCase{"AttributeInSingleQuotesWithAnotherPrefix",
                 "<rdf:Description xmlns:t='http://ns.adobe.com/tiff/1.0/' t:Software = 'Cam &amp; Co'/>",
                 "<rdf:Description xmlns:t='http://ns.adobe.com/tiff/1.0/' t:Software = 'Tom&apos;s &lt;1&gt;'/>",
                 {{kTiff, "Software", "Tom's <1>"}}},
        EditCase{"AttributeRemoved",
                 "<rdf:Description " + kNamespaces + " tiff:XResolution=\"300/1\" tiff:Make=\"X\"/>",
                 "<rdf:Description " + kNamespaces + " tiff:Make=\"X\"/>",
                 {{kTiff, "XResolution", std::nullopt}}},
        EditCase{"Elements",
                 "<rdf:Description " + kNamespaces + ">" + kLeftAlone +
                     "<tiff:ImageLength>3000</tiff:ImageLength><tiff:Software/>"
                     "<tiff:XResolution>72/1</tiff:XResolution></rdf:Description>",
                 "<rdf:Description " + kNamespaces + ">" + kLeftAlone +
                     "<tiff:ImageLength>750</tiff:ImageLength><tiff:Software>Vespera</tiff:Software>"
                     "</rdf:Description>",
                 {{kTiff, "ImageLength", "750"}, {kTiff, "Software", "Vespera"}, {kTiff, "XResolution", std::nullopt}}},
        EditCase{"ArrayOrStructureLeftAsItIs",
                 "<rdf:Description " + kNamespaces + ">" + kLeftAlone + "</rdf:Description>",
                 "<rdf:Description " + kNamespaces + ">" + kLeftAlone + "</rdf:Description>",
                 {{kTiff, "BitsPerSample", "16"}, {"http://ns.adobe.com/xap/1.0/mm/", "DerivedFrom", "x"}}},
        EditCase{"FieldInANestedDescriptionIsNotTopLevel",
                 "<rdf:Description " + kNamespaces +
                     "><xmpMM:History><rdf:Seq><rdf:li><rdf:Description tiff:ImageWidth=\"9\"/></rdf:li></rdf:Seq>"
                     "</xmpMM:History></rdf:Description>",
                 "<rdf:Description " + kNamespaces +
                     "><xmpMM:History><rdf:Seq><rdf:li><rdf:Description tiff:ImageWidth=\"9\"/></rdf:li></rdf:Seq>"
                     "</xmpMM:History></rdf:Description>",
                 {{kTiff, "ImageWidth", "1"}}},
        EditCase{"AbsentFieldIsNotAdded",
                 "<rdf:Description " + kNamespaces + " tiff:Make=\"X\"/>",
                 "<rdf:Description " + kNamespaces + " tiff:Make=\"X\"/>",
                 {{kTiff, "ImageWidth", "1"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Four packets that are not well-formed: the first half of a valid packet, a text that starts with
// bytes that are not UTF-8, a valid packet followed by one dangling byte, and an unclosed element
// with an undeclared prefix. Each must come back byte for byte, with no edit made.
TEST(XmpFieldEditor, PacketsThatAreNotWellFormedUtf8XmlComeBackUnchanged) {
    const std::string valid = Packet("<rdf:Description " + kNamespaces + " tiff:ImageWidth=\"4000\"/>");
    for (const std::string& packet : {valid.substr(0, valid.size() / 2), std::string("\xFF\xFE<x/>"),
                                      valid + std::string("\xC3", 1), std::string("<a tiff:ImageWidth=\"1\">")})
        EXPECT_EQ(SetXmpFields(packet, {{kTiff, "ImageWidth", "1"}}), packet);
}

// The three NUL bytes after the end marker must survive the edit, and the packet before them is
// still edited as usual, from 4000 to 8.
TEST(XmpFieldEditor, TrailingNulsAfterThePacketAreKept) {
    const std::string packet = Packet("<rdf:Description " + kNamespaces + " tiff:ImageWidth=\"4000\"/>");
    const std::string edited = SetXmpFields(packet + std::string(3, '\0'), {{kTiff, "ImageWidth", "8"}});
    EXPECT_EQ(edited, Packet("<rdf:Description " + kNamespaces + " tiff:ImageWidth=\"8\"/>") + std::string(3, '\0'));
}

}  // namespace
