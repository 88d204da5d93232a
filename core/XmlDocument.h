// The program's XML document model: a tree of element, text and comment nodes with
// ordered attributes, read through expat and written in one exact byte form.
//
// The written form is a wire format: peers parse what Save produces. It is the
// declaration line ("<?xml version="..." encoding="..."?>" and LF), the root element,
// each child element on its own line indented two blanks per depth, an element whose
// children are only text on one line, and (with the flag set, as every caller does)
// CR LF after the root's end tag.
//
// Ownership: a document owns its root, a node owns its children and its attribute
// chain, never its next sibling. Trees are handed over as std::unique_ptr. Nothing
// here takes a lock: a document or tree is used by one thread at a time, and a
// worker thread that parsed one hands it over whole.
//
// Text in memory is 8-bit text in the document's memory encoding (usually "UTF-8"
// or "ISO-8859-1"); the file encoding is what the declaration names and what text
// is converted to on writing.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>

class CXmlProperty
{
public:
    CXmlProperty(const std::string& name, const std::string& value);
    // Deletes the rest of the chain too (iteratively).
    ~CXmlProperty();
    CXmlProperty(const CXmlProperty&) = delete;
    CXmlProperty& operator=(const CXmlProperty&) = delete;

    const std::string& GetName() const { return m_Name; }
    const std::string& GetValue() const { return m_Value; }
    void SetValue(const std::string& value) { m_Value = value; }
    CXmlProperty* GetNext() const { return m_Next; }

private:
    friend class CXmlNode;

    std::string m_Name;
    std::string m_Value;
    CXmlProperty* m_Next = nullptr; // owned
};

class CXmlNode
{
public:
    // Node kinds as stored; the writer writes nothing for any other number.
    enum Kind : int { Element = 1, Text = 3, Comment = 8 };

    // The content is mapped: byte 0x0B becomes CR LF, 0x02 "<" and 0x03 ">" (the
    // control characters the program's own texts use for these). The name is not.
    explicit CXmlNode(int kind, const std::string& name = std::string(), const std::string& content = std::string());
    // Deep copy without mapping; the copy has no parent and no next sibling.
    CXmlNode(const CXmlNode& other);
    CXmlNode& operator=(const CXmlNode&) = delete;
    // Deletes the subtree and the attributes without recursion, so any depth is safe.
    ~CXmlNode();

    int GetKind() const { return m_Kind; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetContent() const { return m_Content; }
    void SetContent(const std::string& content) { m_Content = content; } // not mapped
    void SetContent(std::string&& content) { m_Content = std::move(content); }
    CXmlProperty* GetProperties() const { return m_Properties; }
    CXmlNode* GetParent() const { return m_Parent; }
    CXmlNode* GetChildren() const { return m_Children; }
    CXmlNode* GetNext() const { return m_Next; }

    // Appends at the end of the children and returns the child (null for null).
    CXmlNode* AddChild(std::unique_ptr<CXmlNode> child);
    // Appends at the end of the attributes; duplicates are not checked.
    void AddProperty(const std::string& name, const std::string& value);

    // First attribute whose name matches exactly (case counts), else the default.
    std::string GetPropVal(const std::string& name, const std::string& defaultValue) const;
    // Whether it exists; sets *value only when found.
    bool GetPropVal(const std::string& name, std::string* value) const;

private:
    int m_Kind;
    std::string m_Name;
    std::string m_Content;
    CXmlProperty* m_Properties = nullptr; // owned chain
    CXmlNode* m_Parent = nullptr;
    CXmlNode* m_Children = nullptr; // owned chain
    CXmlNode* m_Next = nullptr;
    // Tails of the two chains, so that appending stays linear for large input.
    CXmlProperty* m_LastProperty = nullptr;
    CXmlNode* m_LastChild = nullptr;
};

class CXmlDocumentReader;

class CXmlDocument
{
public:
    // Nesting deeper than this is refused by the reader (a parse error).
    static constexpr int kMaxDepth = 256;
    // The reader hands the parser blocks of this size; a shorter one is the last.
    static constexpr std::size_t kBlockSize = 8192;

    // Empty: version "1.0", file encoding "utf-8", memory encoding "UTF-8", no root.
    CXmlDocument();
    // Loads; on failure the document has no root (IsOk is false).
    CXmlDocument(const std::string& fileName, const std::string& memoryEncoding);
    CXmlDocument(std::istream& stream, const std::string& memoryEncoding);
    // Version, both encodings and a deep copy of the root.
    CXmlDocument(const CXmlDocument& other);
    CXmlDocument& operator=(const CXmlDocument&) = delete;
    ~CXmlDocument();

    // Reads the whole stream. On a parse error the previous root, version and file
    // encoding are kept, GetLastError tells why, and false is returned.
    bool Load(std::istream& stream, const std::string& memoryEncoding);
    // A file that cannot be opened reads as empty input, which is a parse error.
    bool Load(const std::string& fileName, const std::string& memoryEncoding);
    bool LoadFromMemory(const void* data, std::size_t size, const std::string& memoryEncoding);
    // Takes what a reader read (ending its input first), with the reader's memory encoding;
    // fails like the loads above.
    bool Load(CXmlDocumentReader& reader);

    // Writes the document; false (and nothing written) without a root or when the
    // tree cannot be written well-formed (an invalid element or attribute name, or a
    // name the file encoding cannot hold).
    bool Save(std::ostream& stream, bool finalCrLf) const;
    // Saves with the final CR LF; the file is only opened when there is something to write.
    bool Save(const std::string& fileName) const;
    // The written form as bytes; false like Save.
    bool SaveToString(std::string& out, bool finalCrLf = true) const;
    // The bytes a document of version "1.0" with these encodings and this root would save, the
    // tree staying its owner's (nothing is copied); false like Save.
    static bool WriteToString(const CXmlNode& root, const std::string& fileEncoding,
        const std::string& memoryEncoding, std::string& out, bool finalCrLf = true);

    bool IsOk() const { return m_Root != nullptr; }
    CXmlNode* GetRoot() const { return m_Root; }
    // Deletes the old root and takes the new one (which may be null).
    void SetRoot(std::unique_ptr<CXmlNode> root);
    // Hands the root over; the document is then empty.
    std::unique_ptr<CXmlNode> DetachRoot();

    const std::string& GetVersion() const { return m_Version; }
    void SetVersion(const std::string& version) { m_Version = version; }
    const std::string& GetFileEncoding() const { return m_FileEncoding; }
    void SetFileEncoding(const std::string& encoding) { m_FileEncoding = encoding; }
    const std::string& GetMemoryEncoding() const { return m_MemoryEncoding; }
    void SetMemoryEncoding(const std::string& encoding) { m_MemoryEncoding = encoding; }

    // Something that must live as long as the document (a receiving connection's hold on what
    // awaits display, peer/DisplayBacklog.h); a copy of the document holds nothing.
    void SetHold(std::shared_ptr<void> hold) { m_Hold = std::move(hold); }
    std::shared_ptr<void> TakeHold() { return std::move(m_Hold); }

    // "XML parsing error: '<reason>' at line <n>" of the last failed load, else empty.
    const std::string& GetLastError() const { return m_LastError; }
    // Receives the diagnostic of every failed load (the program routes it to its
    // debug log); null by default. Set once at start-up, before any thread parses.
    using DiagnosticHandler = void (*)(const std::string& text);
    static void SetDiagnosticHandler(DiagnosticHandler handler);

private:
    std::string m_Version;
    std::string m_FileEncoding;
    std::string m_MemoryEncoding;
    CXmlNode* m_Root = nullptr; // owned
    std::string m_LastError;
    std::shared_ptr<void> m_Hold;
};

// Reads a document from bytes handed over in pieces of any size as they come (the peer framing
// hands over each block as it is restored); the tree is the same as from loading them at once.
// The bytes go straight into the parser's buffer: GetBuffer, fill, Parse.
class CXmlDocumentReader
{
public:
    // Text in the tree is in the memory encoding, as with CXmlDocument::Load.
    explicit CXmlDocumentReader(const std::string& memoryEncoding);
    ~CXmlDocumentReader();
    CXmlDocumentReader(const CXmlDocumentReader&) = delete;
    CXmlDocumentReader& operator=(const CXmlDocumentReader&) = delete;

    // Room for the next `size` bytes, valid until the next call. After a failure it is scratch
    // room whose bytes are dropped.
    char* GetBuffer(std::size_t size);
    // Parses the `size` bytes just put into the buffer; `final` marks the end of the input.
    // False once the input cannot be a document.
    bool Parse(std::size_t size, bool final);
    // GetBuffer, copy and Parse in one.
    bool Feed(const void* data, std::size_t size, bool final = false);
    // Ready for another document, as if new (same memory encoding and salt), but with the parser
    // and its buffers kept: readers of many small documents save making a parser for each.
    void Reset();
    // The salt of the parser's hash tables (which keeps crafted names from colliding) instead of
    // one the parser draws from the system for every document; non-zero. Kept across Reset.
    void SetHashSalt(unsigned long salt);
    bool HasFailed() const;
    const std::string& GetMemoryEncoding() const;
    // "XML parsing error: '<reason>' at line <n>" once the input cannot be a document.
    const std::string& GetError() const;

private:
    friend class CXmlDocument;
    // Ends the input (when no final piece came) and hands the tree, with the declaration's
    // version and encoding, to the document. False, the document untouched, when the input is
    // not a document.
    bool Finish(CXmlDocument& document);

    struct State;
    std::unique_ptr<State> m_State;
};
