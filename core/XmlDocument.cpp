#include "core/XmlDocument.h"

#include <expat.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <istream>
#include <map>
#include <mutex>
#include <ostream>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Character sets. Besides UTF-8 only single-byte sets that keep ASCII in place
// are supported: the markup is written as ASCII, and expat's table interface for
// unknown encodings takes one character per byte.

struct Charset
{
    bool utf8 = false;
    std::array<int32_t, 256> toUnicode{}; // -1 where the byte is not defined
    std::unordered_map<uint32_t, uint8_t> fromUnicode;
};

std::string UpperAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

std::shared_ptr<const Charset> MakeTable(const std::array<int32_t, 256>& table)
{
    auto charset = std::make_shared<Charset>();
    charset->toUnicode = table;
    for (int byte = 255; byte >= 0; --byte)
        if (table[byte] >= 0)
            charset->fromUnicode[static_cast<uint32_t>(table[byte])] = static_cast<uint8_t>(byte);
    return charset;
}

// Each byte converted on its own, as the parser's byte table needs it.
std::shared_ptr<const Charset> MakeIconvTable(const std::string& name)
{
    iconv_t cd = iconv_open("UTF-32LE", name.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    std::array<int32_t, 256> table;
    table.fill(-1);
    table[0] = 0;
    for (int byte = 1; byte < 256; ++byte) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char in[1] = { static_cast<char>(byte) };
        unsigned char out[16];
        char* inPtr = in;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t inLeft = 1;
        size_t outLeft = sizeof(out);
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0)
            continue;
        if (sizeof(out) - outLeft != 4)
            continue;
        uint32_t c = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
        if (c <= 0xFFFF && (c < 0xD800 || c > 0xDFFF))
            table[byte] = static_cast<int32_t>(c);
    }
    iconv_close(cd);
    // The markup characters must be themselves, or neither writer nor parser can work.
    for (int byte : { 0x09, 0x0A, 0x0D })
        if (table[byte] != byte)
            return nullptr;
    for (int byte = 0x20; byte < 0x7F; ++byte)
        if (table[byte] != byte)
            return nullptr;
    return MakeTable(table);
}

std::shared_ptr<const Charset> FindCharset(const std::string& name)
{
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<const Charset>> known;

    const std::string key = UpperAscii(name);
    if (key.empty())
        return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    auto found = known.find(key);
    if (found != known.end())
        return found->second;

    std::shared_ptr<const Charset> charset;
    if (key == "UTF-8" || key == "UTF8") {
        auto utf8 = std::make_shared<Charset>();
        utf8->utf8 = true;
        charset = utf8;
    } else if (key == "ISO-8859-1" || key == "ISO8859-1" || key == "ISO_8859-1" || key == "LATIN1") {
        std::array<int32_t, 256> table;
        for (int byte = 0; byte < 256; ++byte)
            table[byte] = byte;
        charset = MakeTable(table);
    } else if (key == "US-ASCII" || key == "ASCII") {
        std::array<int32_t, 256> table;
        for (int byte = 0; byte < 256; ++byte)
            table[byte] = byte < 0x80 ? byte : -1;
        charset = MakeTable(table);
    } else {
        charset = MakeIconvTable(name);
    }
    // Only names that resolve are kept, and only so many: outside input names them.
    if (charset && known.size() < 64)
        known.emplace(key, charset);
    return charset;
}

// ---------------------------------------------------------------------------
// UTF-8 and XML characters.

// Decodes the character at pos. A byte that does not start a valid sequence is
// taken as the Latin-1 character of the same value (8-bit text in a UTF-8 string),
// so nothing is lost.
uint32_t DecodeUtf8(const std::string& text, size_t& pos, bool* valid = nullptr)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    size_t length = 0;
    uint32_t c = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
        ++pos;
        if (valid)
            *valid = true;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    }
    bool ok = length != 0 && pos + length <= text.size();
    for (size_t i = 1; ok && i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80)
            ok = false;
        else
            c = (c << 6) | (byte(pos + i) & 0x3F);
    }
    ok = ok && c >= minimum && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    if (valid)
        *valid = ok;
    if (!ok) {
        ++pos;
        return lead;
    }
    pos += length;
    return c;
}

void AppendUtf8(std::string& out, uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The characters XML 1.0 allows in a document at all, even as references.
bool IsXmlChar(uint32_t c)
{
    return c == 0x09 || c == 0x0A || c == 0x0D || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsNameStartChar(uint32_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || (c >= 0xC0 && c <= 0xD6)
        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
        || (c >= 0x37F && c <= 0x1FFF) || c == 0x200C || c == 0x200D || (c >= 0x2070 && c <= 0x218F)
        || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(uint32_t c)
{
    return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || c == 0x203F || c == 0x2040;
}

bool IsEncodingNameSyntax(const std::string& name)
{
    if (name.empty() || !((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
            || c == '-';
    });
}

bool IsVersionSyntax(const std::string& version)
{
    return !version.empty() && std::all_of(version.begin(), version.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == '.';
    });
}

// ---------------------------------------------------------------------------
// Writer.

enum class TextUse { Content, Attribute, Comment };

class CXmlWriter
{
public:
    CXmlWriter(std::string& out) : m_Out(out) {}

    // Decides the conversion; false when the document cannot be written at all.
    bool Prepare(const std::string& version, const std::string& fileEncoding, const std::string& memoryEncoding)
    {
        m_Version = IsVersionSyntax(version) ? version : "1.0";
        m_Declared = fileEncoding.empty() ? "UTF-8" : fileEncoding;
        if (!IsEncodingNameSyntax(m_Declared))
            return false;
        m_Latin1Names = UpperAscii(m_Declared) == "ISO-8859-1";
        m_Memory = FindCharset(memoryEncoding);
        m_Unchanged = m_Declared == memoryEncoding;
        if (m_Unchanged)
            return true;
        if (!m_Memory)
            return false; // no way to read the text that is to be converted
        m_File = FindCharset(m_Declared);
        if (!m_File) {
            // A set the writer cannot produce (UTF-16, unknown): UTF-8 keeps every character.
            m_Declared = "UTF-8";
            m_File = FindCharset(m_Declared);
            m_Latin1Names = false;
        }
        return true;
    }

    void WriteDeclaration()
    {
        m_Out += "<?xml version=\"" + m_Version + "\" encoding=\"" + m_Declared + "\"?>\n";
    }

    // Names are converted like text, but a name that is not an XML name, or that the
    // file encoding cannot hold, makes the document unwritable.
    bool WriteName(const std::string& name)
    {
        if (name.empty())
            return false;
        for (size_t pos = 0; pos < name.size();) {
            bool valid = true;
            const bool first = pos == 0;
            const uint32_t c = Decode(name, pos, &valid);
            // The parser's own ISO-8859-1 table also takes these three letters.
            const bool latin1Letter = m_Latin1Names && (c == 0xAA || c == 0xB5 || c == 0xBA);
            if (!valid || !(latin1Letter || (first ? IsNameStartChar(c) : IsNameChar(c))) || !Encode(c))
                return false;
        }
        return true;
    }

    void WriteText(const std::string& text, TextUse use)
    {
        m_LastHyphen = false;
        for (size_t pos = 0; pos < text.size();) {
            const uint32_t c = Decode(text, pos, nullptr);
            if (!IsXmlChar(c))
                continue; // cannot appear in a document, not even as a reference
            if (use == TextUse::Comment) {
                // "--" may not occur inside a comment, nor "-" right before its end.
                if (c == '-' && m_LastHyphen)
                    m_Out += ' ';
                m_LastHyphen = c == '-';
                if (!Encode(c))
                    m_Out += '?';
                continue;
            }
            switch (c) {
            case '<': m_Out += "&lt;"; continue;
            case '>': m_Out += "&gt;"; continue;
            case '&': m_Out += "&amp;"; continue;
            default: break;
            }
            if (use == TextUse::Attribute) {
                // Raw ones would reach the reader as blanks (attribute value normalisation).
                switch (c) {
                case '"': m_Out += "&quot;"; continue;
                case '\t': m_Out += "&#9;"; continue;
                case '\n': m_Out += "&#10;"; continue;
                case '\r': m_Out += "&#13;"; continue;
                default: break;
                }
            }
            if (!Encode(c))
                m_Out += "&#" + std::to_string(c) + ";";
        }
        if (use == TextUse::Comment && m_LastHyphen)
            m_Out += ' ';
    }

    void Write(const char* text) { m_Out += text; }
    void Indent(int depth)
    {
        m_Out += '\n';
        m_Out.append(static_cast<size_t>(depth) * 2, ' ');
    }

private:
    // One character of memory text. Unchanged text keeps its bytes, but UTF-8 is
    // still decoded so that stray bytes and forbidden characters can be dealt with.
    uint32_t Decode(const std::string& text, size_t& pos, bool* valid)
    {
        m_Raw.clear();
        const size_t start = pos;
        uint32_t c;
        if (m_Memory && m_Memory->utf8) {
            bool ok = true;
            c = DecodeUtf8(text, pos, &ok);
            if (valid)
                *valid = ok;
            if (ok)
                m_Raw.assign(text, start, pos - start);
            else
                AppendUtf8(m_Raw, c);
        } else {
            const unsigned char byte = static_cast<unsigned char>(text[pos++]);
            m_Raw.assign(1, static_cast<char>(byte));
            c = byte;
            if (m_Memory && m_Memory->toUnicode[byte] >= 0)
                c = static_cast<uint32_t>(m_Memory->toUnicode[byte]);
            if (valid)
                *valid = true;
        }
        return c;
    }

    // Writes the character just decoded in the file encoding; false when that
    // encoding has no byte for it.
    bool Encode(uint32_t c)
    {
        if (m_Unchanged) {
            m_Out += m_Raw;
            return true;
        }
        if (m_File->utf8) {
            AppendUtf8(m_Out, c);
            return true;
        }
        auto found = m_File->fromUnicode.find(c);
        if (found == m_File->fromUnicode.end())
            return false;
        m_Out += static_cast<char>(found->second);
        return true;
    }

    std::string& m_Out;
    std::string m_Version;
    std::string m_Declared;
    std::shared_ptr<const Charset> m_Memory;
    std::shared_ptr<const Charset> m_File;
    bool m_Unchanged = false;
    bool m_Latin1Names = false;
    bool m_LastHyphen = false;
    std::string m_Raw;
};

// Writes the tree without recursion, so that depth costs no stack.
bool WriteTree(CXmlWriter& writer, const CXmlNode* root)
{
    struct Step
    {
        const CXmlNode* node;
        int depth;
        bool closing;
    };
    std::vector<Step> steps{ { root, 0, false } };
    std::vector<const CXmlNode*> children;
    while (!steps.empty()) {
        const Step step = steps.back();
        steps.pop_back();
        const CXmlNode* node = step.node;
        if (step.closing) {
            const CXmlNode* last = node->GetChildren();
            while (last->GetNext())
                last = last->GetNext();
            if (last->GetKind() != CXmlNode::Text)
                writer.Indent(step.depth);
            writer.Write("</");
            writer.WriteName(node->GetName());
            writer.Write(">");
            continue;
        }
        if (node != root && node->GetKind() != CXmlNode::Text)
            writer.Indent(step.depth);
        switch (node->GetKind()) {
        case CXmlNode::Element:
            writer.Write("<");
            if (!writer.WriteName(node->GetName()))
                return false;
            for (const CXmlProperty* property = node->GetProperties(); property; property = property->GetNext()) {
                writer.Write(" ");
                if (!writer.WriteName(property->GetName()))
                    return false;
                writer.Write("=\"");
                writer.WriteText(property->GetValue(), TextUse::Attribute);
                writer.Write("\"");
            }
            if (!node->GetChildren()) {
                writer.Write("/>");
                break;
            }
            writer.Write(">");
            steps.push_back({ node, step.depth, true });
            children.clear();
            for (const CXmlNode* child = node->GetChildren(); child; child = child->GetNext())
                children.push_back(child);
            for (auto child = children.rbegin(); child != children.rend(); ++child)
                steps.push_back({ *child, step.depth + 1, false });
            break;
        case CXmlNode::Text:
            writer.WriteText(node->GetContent(), TextUse::Content);
            break;
        case CXmlNode::Comment:
            writer.Write("<!--");
            writer.WriteText(node->GetContent(), TextUse::Comment);
            writer.Write("-->");
            break;
        default:
            break;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Reader.

std::atomic<CXmlDocument::DiagnosticHandler> g_DiagnosticHandler{ nullptr };

struct CReadContext
{
    XML_Parser parser = nullptr;
    std::shared_ptr<const Charset> converter; // null: the parser's UTF-8 stays as it is
    std::unique_ptr<CXmlNode> root;
    CXmlNode* current = nullptr;
    CXmlNode* lastText = nullptr;
    std::string encoding = "UTF-8";
    std::string version;
    int depth = 0;
    bool tooDeep = false;

    std::string Convert(const char* text, size_t length) const
    {
        std::string utf8(text, length);
        if (!converter)
            return utf8;
        std::string out;
        out.reserve(utf8.size());
        for (size_t pos = 0; pos < utf8.size();) {
            const uint32_t c = DecodeUtf8(utf8, pos);
            auto found = converter->fromUnicode.find(c);
            // A character the memory encoding has no byte for becomes a question mark
            // rather than emptying the whole piece.
            out += found != converter->fromUnicode.end() ? static_cast<char>(found->second) : '?';
        }
        return out;
    }
    std::string Convert(const char* text) const { return Convert(text, std::strlen(text)); }
};

void XMLCALL OnStartElement(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto* context = static_cast<CReadContext*>(data);
    if (++context->depth > CXmlDocument::kMaxDepth) {
        context->tooDeep = true;
        XML_StopParser(context->parser, XML_FALSE);
        return;
    }
    auto node = std::make_unique<CXmlNode>(CXmlNode::Element, context->Convert(name));
    for (const XML_Char** attribute = attributes; attribute[0] && attribute[1]; attribute += 2)
        node->AddProperty(context->Convert(attribute[0]), context->Convert(attribute[1]));
    CXmlNode* element = node.get();
    if (!context->root)
        context->root = std::move(node);
    else if (context->current)
        context->current->AddChild(std::move(node));
    else
        return; // a second root is a parse error anyway; do not keep it
    context->current = element;
    context->lastText = nullptr;
}

void XMLCALL OnEndElement(void* data, const XML_Char*)
{
    auto* context = static_cast<CReadContext*>(data);
    --context->depth;
    if (context->current)
        context->current = context->current->GetParent();
    context->lastText = nullptr;
}

void XMLCALL OnCharacterData(void* data, const XML_Char* text, int length)
{
    auto* context = static_cast<CReadContext*>(data);
    if (context->lastText) {
        context->lastText->SetContent(context->lastText->GetContent() + context->Convert(text, length));
        return;
    }
    const bool blank = std::all_of(text, text + length, [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    });
    if (blank || !context->current)
        return;
    context->lastText = context->current->AddChild(
        std::make_unique<CXmlNode>(CXmlNode::Text, "text", context->Convert(text, length)));
}

void XMLCALL OnComment(void* data, const XML_Char* text)
{
    auto* context = static_cast<CReadContext*>(data);
    if (context->current)
        context->current->AddChild(std::make_unique<CXmlNode>(CXmlNode::Comment, "comment", context->Convert(text)));
    context->lastText = nullptr;
}

void XMLCALL OnXmlDeclaration(void* data, const XML_Char* version, const XML_Char* encoding, int)
{
    auto* context = static_cast<CReadContext*>(data);
    if (version)
        context->version = version;
    if (encoding)
        context->encoding = encoding;
}

int XMLCALL OnUnknownEncoding(void*, const XML_Char* name, XML_Encoding* info)
{
    const auto charset = FindCharset(name);
    if (!charset || charset->utf8)
        return XML_STATUS_ERROR;
    for (int byte = 0; byte < 256; ++byte)
        info->map[byte] = charset->toUnicode[byte];
    info->map[0] = 0;
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

std::string Diagnostic(const std::string& reason, unsigned long line)
{
    return "XML parsing error: '" + reason + "' at line " + std::to_string(line);
}

} // namespace

// ---------------------------------------------------------------------------

CXmlProperty::CXmlProperty(const std::string& name, const std::string& value) : m_Name(name), m_Value(value) {}

CXmlProperty::~CXmlProperty()
{
    CXmlProperty* next = m_Next;
    while (next) {
        CXmlProperty* following = next->m_Next;
        next->m_Next = nullptr;
        delete next;
        next = following;
    }
}

// ---------------------------------------------------------------------------

CXmlNode::CXmlNode(int kind, const std::string& name, const std::string& content) : m_Kind(kind), m_Name(name)
{
    m_Content.reserve(content.size());
    for (char c : content) {
        switch (c) {
        case '\x0B': m_Content += "\r\n"; break;
        case '\x02': m_Content += '<'; break;
        case '\x03': m_Content += '>'; break;
        default: m_Content += c; break;
        }
    }
}

CXmlNode::CXmlNode(const CXmlNode& other) : m_Kind(other.m_Kind), m_Name(other.m_Name), m_Content(other.m_Content)
{
    for (const CXmlProperty* property = other.m_Properties; property; property = property->m_Next)
        AddProperty(property->m_Name, property->m_Value);
    // Pairs of (node to copy, parent of the copy), taken first child first.
    std::vector<std::pair<const CXmlNode*, CXmlNode*>> pending;
    const auto queueChildren = [&pending](const CXmlNode* source, CXmlNode* target) {
        const size_t mark = pending.size();
        for (const CXmlNode* child = source->m_Children; child; child = child->m_Next)
            pending.emplace_back(child, target);
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(mark), pending.end());
    };
    queueChildren(&other, this);
    while (!pending.empty()) {
        auto [source, parent] = pending.back();
        pending.pop_back();
        auto copy = std::make_unique<CXmlNode>(source->m_Kind, source->m_Name);
        copy->m_Content = source->m_Content;
        for (const CXmlProperty* property = source->m_Properties; property; property = property->m_Next)
            copy->AddProperty(property->m_Name, property->m_Value);
        CXmlNode* added = parent->AddChild(std::move(copy));
        queueChildren(source, added);
    }
}

CXmlNode::~CXmlNode()
{
    delete m_Properties;
    CXmlNode* children = m_Children;
    m_Children = nullptr;
    m_LastChild = nullptr;
    if (!children)
        return;
    // Detach every queued node's children before deleting it, so no destructor
    // below recurses.
    std::vector<CXmlNode*> pending;
    for (CXmlNode* node = children; node; node = node->m_Next)
        pending.push_back(node);
    while (!pending.empty()) {
        CXmlNode* node = pending.back();
        pending.pop_back();
        for (CXmlNode* child = node->m_Children; child; child = child->m_Next)
            pending.push_back(child);
        node->m_Children = nullptr;
        node->m_LastChild = nullptr;
        delete node;
    }
}

CXmlNode* CXmlNode::AddChild(std::unique_ptr<CXmlNode> child)
{
    if (!child)
        return nullptr;
    CXmlNode* node = child.release();
    node->m_Parent = this;
    node->m_Next = nullptr;
    if (m_LastChild)
        m_LastChild->m_Next = node;
    else
        m_Children = node;
    m_LastChild = node;
    return node;
}

void CXmlNode::AddProperty(const std::string& name, const std::string& value)
{
    auto* property = new CXmlProperty(name, value);
    if (m_LastProperty)
        m_LastProperty->m_Next = property;
    else
        m_Properties = property;
    m_LastProperty = property;
}

std::string CXmlNode::GetPropVal(const std::string& name, const std::string& defaultValue) const
{
    std::string value;
    return GetPropVal(name, &value) ? value : defaultValue;
}

bool CXmlNode::GetPropVal(const std::string& name, std::string* value) const
{
    for (const CXmlProperty* property = m_Properties; property; property = property->m_Next) {
        if (property->m_Name == name) {
            if (value)
                *value = property->m_Value;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------

CXmlDocument::CXmlDocument() : m_Version("1.0"), m_FileEncoding("utf-8"), m_MemoryEncoding("UTF-8") {}

CXmlDocument::CXmlDocument(const std::string& fileName, const std::string& memoryEncoding)
{
    Load(fileName, memoryEncoding);
}

CXmlDocument::CXmlDocument(std::istream& stream, const std::string& memoryEncoding)
{
    Load(stream, memoryEncoding);
}

CXmlDocument::CXmlDocument(const CXmlDocument& other)
    : m_Version(other.m_Version), m_FileEncoding(other.m_FileEncoding), m_MemoryEncoding(other.m_MemoryEncoding)
{
    if (other.m_Root)
        m_Root = new CXmlNode(*other.m_Root);
}

CXmlDocument::~CXmlDocument()
{
    delete m_Root;
}

void CXmlDocument::SetRoot(std::unique_ptr<CXmlNode> root)
{
    delete m_Root;
    m_Root = root.release();
}

std::unique_ptr<CXmlNode> CXmlDocument::DetachRoot()
{
    std::unique_ptr<CXmlNode> root(m_Root);
    m_Root = nullptr;
    return root;
}

void CXmlDocument::SetDiagnosticHandler(DiagnosticHandler handler)
{
    g_DiagnosticHandler = handler;
}

namespace {

// Runs the parser over what read() delivers, kBlockSize bytes at a time; a short
// block (possibly empty) is the final one.
bool ParseBlocks(CReadContext& context, const std::function<size_t(char*, size_t)>& read, std::string& error)
{
    XML_Parser parser = XML_ParserCreate(nullptr);
    if (!parser) {
        error = Diagnostic("out of memory", 0);
        return false;
    }
    context.parser = parser;
    XML_SetUserData(parser, &context);
    XML_SetElementHandler(parser, OnStartElement, OnEndElement);
    XML_SetCharacterDataHandler(parser, OnCharacterData);
    XML_SetCommentHandler(parser, OnComment);
    XML_SetXmlDeclHandler(parser, OnXmlDeclaration);
    XML_SetUnknownEncodingHandler(parser, OnUnknownEncoding, nullptr);

    std::vector<char> block(CXmlDocument::kBlockSize);
    bool ok = true;
    for (;;) {
        const size_t length = read(block.data(), block.size());
        const bool final = length < block.size();
        if (XML_Parse(parser, block.data(), static_cast<int>(length), final) != XML_STATUS_OK) {
            const std::string reason = context.tooDeep ? std::string("elements nested too deeply")
                                                       : std::string(XML_ErrorString(XML_GetErrorCode(parser)));
            error = Diagnostic(reason, XML_GetCurrentLineNumber(parser));
            ok = false;
            break;
        }
        if (final)
            break;
    }
    XML_ParserFree(parser);
    context.parser = nullptr;
    return ok && context.root;
}

} // namespace

static bool LoadWith(CXmlDocument& document, const std::string& memoryEncoding,
    const std::function<size_t(char*, size_t)>& read, std::string& error)
{
    CReadContext context;
    if (memoryEncoding != "UTF-8" && memoryEncoding != "utf-8") {
        context.converter = FindCharset(memoryEncoding);
        if (!context.converter) {
            error = Diagnostic("unsupported memory encoding " + memoryEncoding, 0);
            return false;
        }
        if (context.converter->utf8)
            context.converter = nullptr;
    }
    if (!ParseBlocks(context, read, error)) {
        if (error.empty())
            error = Diagnostic("no element found", 0);
        return false;
    }
    if (!context.version.empty())
        document.SetVersion(context.version);
    if (!context.encoding.empty())
        document.SetFileEncoding(context.encoding);
    document.SetRoot(std::move(context.root));
    return true;
}

bool CXmlDocument::Load(std::istream& stream, const std::string& memoryEncoding)
{
    m_MemoryEncoding = memoryEncoding;
    m_LastError.clear();
    const auto read = [&stream](char* buffer, size_t size) -> size_t {
        if (!stream)
            return 0;
        stream.read(buffer, static_cast<std::streamsize>(size));
        return static_cast<size_t>(stream.gcount());
    };
    if (LoadWith(*this, memoryEncoding, read, m_LastError))
        return true;
    if (auto handler = g_DiagnosticHandler.load())
        handler(m_LastError);
    return false;
}

bool CXmlDocument::Load(const std::string& fileName, const std::string& memoryEncoding)
{
    std::ifstream file(std::filesystem::u8path(fileName), std::ios::binary);
    return Load(file, memoryEncoding);
}

bool CXmlDocument::LoadFromMemory(const void* data, std::size_t size, const std::string& memoryEncoding)
{
    m_MemoryEncoding = memoryEncoding;
    m_LastError.clear();
    const char* bytes = static_cast<const char*>(data);
    size_t offset = 0;
    const auto read = [&](char* buffer, size_t wanted) -> size_t {
        const size_t length = std::min(wanted, size - offset);
        if (length)
            std::memcpy(buffer, bytes + offset, length);
        offset += length;
        return length;
    };
    if (LoadWith(*this, memoryEncoding, read, m_LastError))
        return true;
    if (auto handler = g_DiagnosticHandler.load())
        handler(m_LastError);
    return false;
}

bool CXmlDocument::SaveToString(std::string& out, bool finalCrLf) const
{
    if (!m_Root)
        return false;
    std::string text;
    CXmlWriter writer(text);
    if (!writer.Prepare(m_Version, m_FileEncoding, m_MemoryEncoding))
        return false;
    writer.WriteDeclaration();
    if (!WriteTree(writer, m_Root))
        return false;
    if (finalCrLf)
        text += "\r\n";
    out = std::move(text);
    return true;
}

bool CXmlDocument::Save(std::ostream& stream, bool finalCrLf) const
{
    std::string text;
    if (!SaveToString(text, finalCrLf))
        return false;
    stream.write(text.data(), static_cast<std::streamsize>(text.size()));
    return static_cast<bool>(stream);
}

bool CXmlDocument::Save(const std::string& fileName) const
{
    std::string text;
    if (!SaveToString(text, true))
        return false;
    std::ofstream file(std::filesystem::u8path(fileName), std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    return static_cast<bool>(file);
}
