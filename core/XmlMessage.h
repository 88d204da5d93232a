// CXmlMessage: a light handle on one element of the XML document model plus a forward
// read cursor over its children. The element name is the message type, the
// "BuddyID" attribute names the sender.
//
// Writing: a handle built from a name makes a new element and owns it until it is
// handed over - ReleaseElement() (to the sending path or CXmlDocument::SetRoot) or
// AppendChild() into another handle's tree; a handle still owning its element at
// destruction deletes it, so a message that was never sent is not leaked.
// Reading: a handle built on a node or document only points into that tree and must
// not outlive it; the cursor starts at the first child and moves one sibling per
// successful take. Copies are shallow, never own, and their cursors move on their own.
// Reads on an empty handle or past the last child give empty text, null or false.
#pragma once

#include <memory>
#include <string>

class CXmlDocument;
class CXmlNode;

class CXmlMessage
{
public:
    explicit CXmlMessage(const std::string& name);
    CXmlMessage(const std::string& name, const std::string& attributeName, const std::string& attributeValue);
    // Wraps an existing node (may be null: an empty handle); does not own it.
    explicit CXmlMessage(CXmlNode* node);
    // Wraps the root of a parsed document (may be null); does not own it.
    explicit CXmlMessage(const CXmlDocument& document);
    CXmlMessage(const CXmlMessage& other);
    CXmlMessage& operator=(const CXmlMessage& other);
    CXmlMessage(CXmlMessage&& other) noexcept;
    CXmlMessage& operator=(CXmlMessage&& other) noexcept;
    virtual ~CXmlMessage();

    bool IsEmpty() const { return m_Element == nullptr; }
    CXmlNode* GetElement() const { return m_Element; }
    bool OwnsElement() const { return m_Owned != nullptr; }
    // Hands over the element this handle built (null when it owns none); the handle
    // keeps pointing at it for reading.
    std::unique_ptr<CXmlNode> ReleaseElement();

    // Writing; all do nothing on an empty handle.
    // Adds a text node (mapped like any new node) only when the element has no child yet.
    void SetText(const std::string& text);
    void AddAttribute(const std::string& name, const std::string& value);
    // Appends the other handle's element as the last child. When the other handle
    // owns it, ownership moves here (the other keeps pointing at it); otherwise a deep
    // copy is appended, so a node of another tree is never shared.
    void AppendChild(CXmlMessage& other);
    CXmlNode* AppendChildNode(std::unique_ptr<CXmlNode> node);
    // A child element holding one text node, created even for empty text, so the
    // child is written "<name></name>", never "<name/>".
    void AddTextChild(const std::string& name, const std::string& text);
    void AddIntChild(const std::string& name, int number);

    // Reading the element.
    std::string GetName() const;
    // Content of the first child (empty when it is an element or absent).
    std::string GetText() const;
    std::string GetAttribute(const std::string& name) const;

    // Reading at the cursor; names compare exactly.
    std::string GetChildName() const;
    std::string GetChildAttribute(const std::string& name) const;
    bool IsChildNamed(const std::string& name) const;
    // The child at the cursor when it has that name, moving on; else null, staying.
    CXmlNode* TakeChild(const std::string& name);
    // Content of the first child of the child at the cursor when it has that name,
    // moving on; else empty, staying. A missing optional field reads as empty.
    std::string TakeChildText(const std::string& name);

    // The element as a whole document in ISO-8859-1 (bytes written unconverted),
    // ending in CR LF; the handle's tree is not touched. Empty for an empty handle.
    std::string ToString() const;

private:
    CXmlNode* m_Element = nullptr;
    CXmlNode* m_Cursor = nullptr;
    std::unique_ptr<CXmlNode> m_Owned;
};
