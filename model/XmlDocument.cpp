/*
 * Wraps pugixml for the device readers: XmlDocument owns the parsed tree and loads it from a file
 * or a buffer with comments and processing instructions kept, while XmlNode is a light handle into
 * that tree that reads names and text and finds children. Required lookups throw XmlError where
 * the child or the node itself is missing. Each load first resets the tree, so nodes taken from a
 * document are only good until it is reloaded or destroyed.
 */
#include "model/XmlDocument.h"

#include <QFile>

namespace {

// Comments and processing instructions are kept as nodes: a reader that walks every child of an element
// (the PIC16 RAM list makes a range of each, a comment included) sees them where the file has them.
constexpr unsigned int kParseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;

// Device definitions are a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxFileSize = 64 * 1024 * 1024;

}

QString XmlNode::name() const
{
    return QString::fromUtf8(m_node.name());
}

namespace {

bool isText(pugi::xml_node n)
{
    return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
}

}

QString XmlNode::text() const
{
    // Most elements hold one text child: convert it directly.
    const pugi::xml_node first = m_node.first_child();
    // A single text child is converted without building a result; a single child of another kind,
    // such as a comment, gives "" as the loop would.
    if (first && !first.next_sibling())
        return isText(first) ? QString::fromUtf8(first.value()) : QString();
    QString result;
    for (pugi::xml_node n = m_node.first_child(); n; n = n.next_sibling()) {
        // Comments and processing instructions between text pieces are skipped, so "a<!--x-->b"
        // reads "ab".
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            result += QString::fromUtf8(n.value());
    }
    return result;
}

std::string XmlNode::textUtf8() const
{
    std::string result;
    // No single-child shortcut here; the bytes are appended as pugixml holds them, with no
    // conversion.
    for (pugi::xml_node n = m_node.first_child(); n; n = n.next_sibling()) {
        if (isText(n))
            result += n.value();
    }
    return result;
}

XmlNode XmlNode::child(const char* name) const
{
    // childOptional already throws on a null node, so a missing parent and a missing child both
    // end in XmlError, with different messages.
    XmlNode found = childOptional(name);
    if (found.isNull())
        throw XmlError(QStringLiteral("Node \"%1\" not found").arg(QString::fromUtf8(name)));
    return found;
}

XmlNode XmlNode::childOptional(const char* name) const
{
    // Looking up in a null node is an error, not another null node, so a chain of lookups stops at
    // the first gap.
    if (!m_node)
        throw XmlError(QStringLiteral("Lookup of \"%1\" in a missing node").arg(QString::fromUtf8(name)));
    return XmlNode(m_node.child(name));
}

int XmlNode::childCount() const
{
    int count = 0;
    for (pugi::xml_node n = m_node.first_child(); n; n = n.next_sibling())
        ++count;
    return count;
}

XmlNode XmlNode::childAt(int index) const
{
    int i = 0;
    // A linear walk, so reading every child by index costs time quadratic in their count;
    // firstChild and nextSibling walk them in one pass.
    for (pugi::xml_node n = m_node.first_child(); n; n = n.next_sibling(), ++i) {
        if (i == index)
            return XmlNode(n);
    }
    throw XmlError(QStringLiteral("Child index %1 out of bounds").arg(index));
}

XmlDocument::XmlDocument()
    : m_doc(std::make_unique<pugi::xml_document>())
{
}

XmlDocument::~XmlDocument() = default;

bool XmlDocument::loadFile(const QString& fileName)
{
    // The old tree goes first, so after any failed load documentElement() is a null node.
    m_doc->reset();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Cannot open \"%1\": %2").arg(fileName, file.errorString());
        return false;
    }
    // The size is checked before reading, so an oversized file is never read into memory.
    if (file.size() > kMaxFileSize) {
        m_error = QStringLiteral("\"%1\" is too large for an XML document").arg(fileName);
        return false;
    }
    const QByteArray data = file.readAll();
    // load_buffer copies the bytes into the document, so data may go away when this returns.
    return finishLoad(m_doc->load_buffer(data.constData(), size_t(data.size()), kParseOptions), fileName);
}

bool XmlDocument::loadData(const QByteArray& data)
{
    m_doc->reset();
    // "<memory>" takes the place of a file name in error messages.
    return finishLoad(m_doc->load_buffer(data.constData(), size_t(data.size()), kParseOptions),
                      QStringLiteral("<memory>"));
}

bool XmlDocument::finishLoad(const pugi::xml_parse_result& result, const QString& source)
{
    if (!result) {
        // The offset counts bytes from the start of the buffer that was parsed.
        m_error = QStringLiteral("%1: %2 at offset %3")
                      .arg(source, QString::fromUtf8(result.description()))
                      .arg(qlonglong(result.offset));
        m_doc->reset();
        return false;
    }
    // A parse that reports success but leaves no element is refused as well.
    if (!m_doc->document_element()) {
        m_error = QStringLiteral("%1: no document element").arg(source);
        return false;
    }
    m_error.clear();
    return true;
}

XmlNode XmlDocument::documentElement() const
{
    return XmlNode(m_doc->document_element());
}
