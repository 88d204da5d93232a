/*
 * Builds and reads XML messages through handles that point at one node of a document tree. A
 * handle made from a name owns its new element until that is released or appended elsewhere, while
 * one made from a node or document only borrows it. Writing goes through the element pointer and
 * sequential reading through a separate cursor, so adding children does not move the reading
 * position. Handing an element over clears the ownership but not the pointer, which then stays
 * usable only while the new owner keeps the tree.
 */
#include "core/XmlMessage.h"

#include "core/XmlDocument.h"

CXmlMessage::CXmlMessage(const std::string& name)
    : m_Owned(std::make_unique<CXmlNode>(CXmlNode::Element, name))
{
    // Set in the body because m_Element is declared before m_Owned and would be initialised first,
    // from a pointer not yet built. The cursor stays null, so children added later cannot be taken
    // through this handle; wrap the node in a new handle to read them.
    m_Element = m_Owned.get();
}

CXmlMessage::CXmlMessage(const std::string& name, const std::string& attributeName, const std::string& attributeValue)
    : CXmlMessage(name)
{
    m_Element->AddProperty(attributeName, attributeValue);
}

CXmlMessage::CXmlMessage(CXmlNode* node) : m_Element(node), m_Cursor(node ? node->GetChildren() : nullptr) {}

CXmlMessage::CXmlMessage(const CXmlDocument& document) : CXmlMessage(document.GetRoot()) {}

CXmlMessage::CXmlMessage(const CXmlMessage& other) : m_Element(other.m_Element), m_Cursor(other.m_Cursor) {}

CXmlMessage& CXmlMessage::operator=(const CXmlMessage& other)
{
    // Without this test, assigning a handle to itself would delete the element it still points at.
    if (this != &other) {
        m_Owned.reset();
        m_Element = other.m_Element;
        m_Cursor = other.m_Cursor;
    }
    return *this;
}

// The node keeps its address when ownership moves, so the copied pointers stay valid. The source
// is emptied and then reads as an empty handle.
CXmlMessage::CXmlMessage(CXmlMessage&& other) noexcept
    : m_Element(other.m_Element), m_Cursor(other.m_Cursor), m_Owned(std::move(other.m_Owned))
{
    other.m_Element = nullptr;
    other.m_Cursor = nullptr;
}

CXmlMessage& CXmlMessage::operator=(CXmlMessage&& other) noexcept
{
    if (this != &other) {
        m_Owned = std::move(other.m_Owned);
        m_Element = other.m_Element;
        m_Cursor = other.m_Cursor;
        other.m_Element = nullptr;
        other.m_Cursor = nullptr;
    }
    return *this;
}

CXmlMessage::~CXmlMessage() = default;

std::unique_ptr<CXmlNode> CXmlMessage::ReleaseElement()
{
    return std::move(m_Owned);
}

void CXmlMessage::SetText(const std::string& text)
{
    if (m_Element && !m_Element->GetChildren())
        m_Element->AddChild(std::make_unique<CXmlNode>(CXmlNode::Text, std::string(), text));
}

void CXmlMessage::AddAttribute(const std::string& name, const std::string& value)
{
    if (m_Element)
        m_Element->AddProperty(name, value);
}

void CXmlMessage::AppendChild(CXmlMessage& other)
{
    // An empty handle on either side leaves both unchanged.
    if (!m_Element || !other.m_Element)
        return;
    // Moving an element under itself or under one of its own descendants would make
    // a cycle; such a request gets a copy instead.
    bool ancestor = false;
    // The walk starts at the target itself and climbs to the root. If A holds B and A is appended
    // to B, the second step finds A, and B receives a copy of A made before the new child is
    // attached.
    for (const CXmlNode* node = m_Element; node && !ancestor; node = node->GetParent())
        ancestor = node == other.m_Element;
    // A second append of the same handle finds m_Owned null and therefore adds a copy.
    if (other.m_Owned && !ancestor)
        m_Element->AddChild(std::move(other.m_Owned));
    else
        m_Element->AddChild(std::make_unique<CXmlNode>(*other.m_Element));
}

CXmlNode* CXmlMessage::AppendChildNode(std::unique_ptr<CXmlNode> node)
{
    if (!m_Element)
        return nullptr;
    // On an empty handle the early return above lets the unique_ptr delete the node, so the caller
    // has lost it either way.
    return m_Element->AddChild(std::move(node));
}

void CXmlMessage::AddTextChild(const std::string& name, const std::string& text)
{
    if (!m_Element)
        return;
    auto child = std::make_unique<CXmlNode>(CXmlNode::Element, name);
    child->AddChild(std::make_unique<CXmlNode>(CXmlNode::Text, std::string(), text));
    m_Element->AddChild(std::move(child));
}

void CXmlMessage::AddIntChild(const std::string& name, int number)
{
    AddTextChild(name, std::to_string(number));
}

std::string CXmlMessage::GetName() const
{
    return m_Element ? m_Element->GetName() : std::string();
}

std::string CXmlMessage::GetText() const
{
    if (!m_Element || !m_Element->GetChildren())
        return std::string();
    return m_Element->GetChildren()->GetContent();
}

std::string CXmlMessage::GetAttribute(const std::string& name) const
{
    return m_Element ? m_Element->GetPropVal(name, std::string()) : std::string();
}

std::string CXmlMessage::GetChildName() const
{
    return m_Cursor ? m_Cursor->GetName() : std::string();
}

std::string CXmlMessage::GetChildAttribute(const std::string& name) const
{
    return m_Cursor ? m_Cursor->GetPropVal(name, std::string()) : std::string();
}

bool CXmlMessage::IsChildNamed(const std::string& name) const
{
    return m_Cursor && m_Cursor->GetName() == name;
}

CXmlNode* CXmlMessage::TakeChild(const std::string& name)
{
    // A null cursor fails this test, so the steps below can dereference it. Fields must be taken
    // in document order: with children A, B, asking for B first gives null and stays at A.
    if (!IsChildNamed(name))
        return nullptr;
    CXmlNode* child = m_Cursor;
    m_Cursor = m_Cursor->GetNext();
    return child;
}

std::string CXmlMessage::TakeChildText(const std::string& name)
{
    // The cursor has moved past a matching child even when that child is empty, so an empty result
    // does not tell whether anything was taken.
    const CXmlNode* child = TakeChild(name);
    if (!child || !child->GetChildren())
        return std::string();
    return child->GetChildren()->GetContent();
}

std::string CXmlMessage::ToString() const
{
    if (!m_Element)
        return std::string();
    CXmlDocument document;
    // The document deletes its root, so it gets a deep copy and the handle's own tree survives.
    document.SetRoot(std::make_unique<CXmlNode>(*m_Element));
    // Same name on both sides: the bytes go out as they are.
    document.SetMemoryEncoding("ISO-8859-1");
    document.SetFileEncoding("ISO-8859-1");
    std::string text;
    document.SaveToString(text, true);
    return text;
}
