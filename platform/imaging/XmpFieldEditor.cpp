#include "platform/imaging/XmpFieldEditor.h"

#include <algorithm>

#include <QString>
#include <QXmlStreamReader>

namespace imaging {

namespace {

constexpr char kRdfNamespace[] = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// A replacement of the text in [begin, end), in UTF-16 units of the packet.
struct TextEdit {
    qsizetype begin;
    qsizetype end;
    QString text;
};

struct ElementName {
    QString namespaceUri;
    QString name;
};

bool Is(const ElementName& element, const char* namespaceUri, const char* name) {
    return element.namespaceUri == QLatin1String(namespaceUri) && element.name == QLatin1String(name);
}

const XmpFieldValue* FieldNamed(const std::vector<XmpFieldValue>& fields, QStringView namespaceUri, QStringView name) {
    for (const XmpFieldValue& field : fields)
        if (namespaceUri == QLatin1String(field.namespaceUri) && name == QLatin1String(field.name))
            return &field;
    return nullptr;
}

// Escaped for an element's text or an attribute in either kind of quotes.
QString Escaped(const std::string& value) {
    return QString::fromStdString(value).toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&apos;"));
}

bool IsXmlSpace(QChar c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The attributes of a well-formed start tag that starts at `tagBegin`, each
// with the span of its text (from the space before its name to its closing
// quote) and of its value.
struct AttributeSpan {
    QString qualifiedName;
    qsizetype begin, valueBegin, valueEnd, end;
};

std::vector<AttributeSpan> AttributeSpans(const QString& text, qsizetype tagBegin, qsizetype tagEnd) {
    std::vector<AttributeSpan> spans;
    qsizetype at = tagBegin + 1;
    while (at < tagEnd && !IsXmlSpace(text[at]) && text[at] != '>' && text[at] != '/')
        ++at;  // the element's name
    for (;;) {
        const qsizetype begin = at;
        while (at < tagEnd && IsXmlSpace(text[at]))
            ++at;
        if (at >= tagEnd || text[at] == '>' || text[at] == '/')
            return spans;
        const qsizetype nameBegin = at;
        while (at < tagEnd && !IsXmlSpace(text[at]) && text[at] != '=')
            ++at;
        const QString name = text.mid(nameBegin, at - nameBegin);
        while (at < tagEnd && text[at] != '"' && text[at] != '\'')
            ++at;
        if (at >= tagEnd)
            return spans;
        const QChar quote = text[at];
        const qsizetype valueBegin = ++at;
        while (at < tagEnd && text[at] != quote)
            ++at;
        if (at >= tagEnd)
            return spans;
        spans.push_back({name, begin, valueBegin, at, at + 1});
        ++at;
    }
}

// The edits of the fields written as attributes of a top-level description.
void EditAttributes(const QString& text, qsizetype tagBegin, qsizetype tagEnd, const QXmlStreamAttributes& attributes,
                    const std::vector<XmpFieldValue>& fields, std::vector<TextEdit>& edits) {
    const std::vector<AttributeSpan> spans = AttributeSpans(text, tagBegin, tagEnd);
    for (const QXmlStreamAttribute& attribute : attributes) {
        const XmpFieldValue* field = FieldNamed(fields, attribute.namespaceUri(), attribute.name());
        if (!field)
            continue;
        const auto span = std::find_if(spans.begin(), spans.end(), [&](const AttributeSpan& s) {
            return s.qualifiedName == attribute.qualifiedName();
        });
        if (span == spans.end())
            continue;
        if (field->value)
            edits.push_back({span->valueBegin, span->valueEnd, Escaped(*field->value)});
        else
            edits.push_back({span->begin, span->end, QString()});
    }
}

// A field written as an element while it is being read.
struct OpenField {
    const XmpFieldValue* field = nullptr;
    qsizetype elementBegin = 0, contentBegin = 0;
    QString qualifiedName;
    bool plainText = true;
};

// Whether the innermost open element is a top-level rdf:Description, whose
// children are the packet's properties.
bool IsTopDescription(const std::vector<ElementName>& open) {
    return open.size() >= 2 && Is(open.back(), kRdfNamespace, "Description") &&
           Is(open[open.size() - 2], kRdfNamespace, "RDF");
}

// The edit of a field written as an element of plain text that ends at
// `elementEnd`.
TextEdit FieldEdit(const QString& text, const OpenField& property, qsizetype elementEnd) {
    if (!property.field->value)
        return {property.elementBegin, elementEnd, QString()};
    const QString value = Escaped(*property.field->value);
    const bool selfClosing = text[property.contentBegin - 2] == QLatin1Char('/');
    if (selfClosing)
        return {property.elementBegin, elementEnd, QStringLiteral("<%1>%2</%1>").arg(property.qualifiedName, value)};
    return {property.contentBegin, text.lastIndexOf(QLatin1String("</"), elementEnd - 1), value};
}

}  // namespace

std::string SetXmpFields(const std::string& packet, const std::vector<XmpFieldValue>& fields) {
    QString text = QString::fromStdString(packet);
    if (text.toStdString() != packet)
        return packet;  // not UTF-8
    // Trailing bytes after the last tag (NULs a TIFF tag may carry) are
    // kept, not parsed.
    QXmlStreamReader reader(text.left(text.lastIndexOf(QLatin1Char('>')) + 1));
    std::vector<ElementName> open;
    std::vector<TextEdit> edits;
    OpenField property;
    while (!reader.atEnd()) {
        reader.readNext();
        // The reader's offset is just past the token (or one further, when
        // it looked ahead); a tag's '<' is found back from there, as neither
        // text nor attribute values hold one.
        const qsizetype tokenEnd = reader.characterOffset();
        if (reader.isStartElement()) {
            const qsizetype tagBegin = text.lastIndexOf(QLatin1Char('<'), tokenEnd - 1);
            const ElementName element{reader.namespaceUri().toString(), reader.name().toString()};
            property.plainText = false;  // matters only inside an open field
            if (Is(element, kRdfNamespace, "Description") && !open.empty() && Is(open.back(), kRdfNamespace, "RDF"))
                EditAttributes(text, tagBegin, tokenEnd, reader.attributes(), fields, edits);
            if (IsTopDescription(open))
                property = {FieldNamed(fields, element.namespaceUri, element.name), tagBegin, tokenEnd,
                            reader.qualifiedName().toString(), reader.attributes().isEmpty()};
            open.push_back(element);
        } else if (reader.isEndElement()) {
            open.pop_back();
            if (property.field && IsTopDescription(open)) {
                if (property.plainText)
                    edits.push_back(FieldEdit(text, property, tokenEnd));
                property = {};
            }
        } else if (!reader.isCharacters()) {
            property.plainText = false;  // a comment or an instruction inside
        }
    }
    if (reader.hasError())
        return packet;
    std::sort(edits.begin(), edits.end(), [](const TextEdit& a, const TextEdit& b) { return a.begin > b.begin; });
    for (const TextEdit& edit : edits)
        text.replace(edit.begin, edit.end - edit.begin, edit.text);
    return text.toStdString();
}

}  // namespace imaging
