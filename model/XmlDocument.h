#pragma once

#include <QString>

#include <memory>
#include <stdexcept>
#include <string>

#include <pugixml.hpp>

// Raised by a required lookup whose child is missing, and by reading a node that is null.
// The device readers catch it where they count their errors.
class XmlError : public std::runtime_error
{
public:
    explicit XmlError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// A node of a loaded document, seen the way the device readers walk it: every child in
// document order (comments and processing instructions included), element names with
// letter case counted, element text as written.
class XmlNode
{
public:
    XmlNode() = default;
    explicit XmlNode(pugi::xml_node node)
        : m_node(node)
    {
    }

    bool isNull() const { return !m_node; }
    bool isElement() const { return m_node.type() == pugi::node_element; }
    QString name() const;
    // Concatenated text and CDATA children; an element without them gives "".
    QString text() const;
    // The same text as UTF-8 bytes; short texts (numbers) need no allocation.
    std::string textUtf8() const;

    // The first child element of that name; XmlError when there is none.
    XmlNode child(const char* name) const;
    // The first child element of that name; a null node when there is none.
    XmlNode childOptional(const char* name) const;

    int childCount() const;
    // Child node by index in document order; XmlError when out of range.
    XmlNode childAt(int index) const;
    XmlNode firstChild() const { return XmlNode(m_node.first_child()); }
    XmlNode nextSibling() const { return XmlNode(m_node.next_sibling()); }

    pugi::xml_node raw() const { return m_node; }
    bool operator==(const XmlNode& other) const { return m_node == other.m_node; }

private:
    pugi::xml_node m_node;
};

// A whole document loaded from a file or from memory.
class XmlDocument
{
public:
    XmlDocument();
    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    // False when the file cannot be read or is not well-formed XML; errorString() says why.
    bool loadFile(const QString& fileName);
    bool loadData(const QByteArray& data);

    // The document element; a null node before a successful load.
    XmlNode documentElement() const;
    QString errorString() const { return m_error; }

private:
    bool finishLoad(const pugi::xml_parse_result& result, const QString& source);

    std::unique_ptr<pugi::xml_document> m_doc;
    QString m_error;
};
