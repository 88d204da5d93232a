#include "core/XmlDocument.h"

#include <expat.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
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
    // Code points below this are the byte of the same value (0x100 for ISO-8859-1, 0x80 for
    // US-ASCII); the map holds the others.
    uint32_t directBelow = 0;
    std::unordered_map<uint32_t, uint8_t> fromUnicode;
    // Printable ASCII, tab, LF and CR are the bytes of the same value both ways (every set the
    // program takes; a table that also gave one of them to a lower byte would not).
    bool keepsAscii = false;

    // The byte for a character, -1 when the set has none.
    int FromUnicode(uint32_t c) const
    {
        if (c < directBelow)
            return static_cast<int>(c);
        if (fromUnicode.empty())
            return -1;
        auto found = fromUnicode.find(c);
        return found != fromUnicode.end() ? found->second : -1;
    }
    // The character of a byte; an undefined byte is taken as the Latin-1 character of the same value.
    uint32_t ToUnicode(unsigned char byte) const
    {
        return toUnicode[byte] >= 0 ? static_cast<uint32_t>(toUnicode[byte]) : byte;
    }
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
    while (charset->directBelow < 256 && table[charset->directBelow] == static_cast<int32_t>(charset->directBelow))
        ++charset->directBelow;
    // The lowest byte wins where two bytes stand for the same character.
    for (int byte = 255; byte >= 0; --byte) {
        const int32_t c = table[byte];
        if (c >= 0 && static_cast<uint32_t>(c) >= charset->directBelow)
            charset->fromUnicode[static_cast<uint32_t>(c)] = static_cast<uint8_t>(byte);
    }
    charset->keepsAscii = true;
    for (int byte : { 0x09, 0x0A, 0x0D })
        charset->keepsAscii = charset->keepsAscii && charset->FromUnicode(static_cast<uint32_t>(byte)) == byte;
    for (int byte = 0x20; byte < 0x7F; ++byte)
        charset->keepsAscii = charset->keepsAscii && charset->FromUnicode(static_cast<uint32_t>(byte)) == byte;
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

// ASCII letters compared without regard to case (names of character sets).
bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) {
        return upper(x) == upper(y);
    });
}

// The sets every document uses, found without a lock or a look-up.
std::shared_ptr<const Charset> BuiltInCharset(const std::string& name)
{
    static const std::shared_ptr<const Charset> utf8 = [] {
        auto charset = std::make_shared<Charset>();
        charset->utf8 = true;
        charset->keepsAscii = true;
        return charset;
    }();
    static const std::shared_ptr<const Charset> latin1 = [] {
        std::array<int32_t, 256> table;
        for (int byte = 0; byte < 256; ++byte)
            table[byte] = byte;
        return MakeTable(table);
    }();
    static const std::shared_ptr<const Charset> ascii = [] {
        std::array<int32_t, 256> table;
        for (int byte = 0; byte < 256; ++byte)
            table[byte] = byte < 0x80 ? byte : -1;
        return MakeTable(table);
    }();
    for (const char* alias : { "UTF-8", "UTF8" })
        if (SameIgnoringCase(name, alias))
            return utf8;
    for (const char* alias : { "ISO-8859-1", "ISO8859-1", "ISO_8859-1", "LATIN1" })
        if (SameIgnoringCase(name, alias))
            return latin1;
    for (const char* alias : { "US-ASCII", "ASCII" })
        if (SameIgnoringCase(name, alias))
            return ascii;
    return nullptr;
}

std::shared_ptr<const Charset> FindCharset(const std::string& name)
{
    if (auto charset = BuiltInCharset(name))
        return charset;
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<const Charset>> known;

    const std::string key = UpperAscii(name);
    if (key.empty())
        return nullptr;
    std::lock_guard<std::mutex> guard(lock);
    auto found = known.find(key);
    if (found != known.end())
        return found->second;
    auto charset = MakeIconvTable(name);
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
uint32_t DecodeUtf8(const char* text, size_t size, size_t& pos, bool* valid = nullptr)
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
    bool ok = length != 0 && pos + length <= size;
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

uint32_t DecodeUtf8(const std::string& text, size_t& pos, bool* valid = nullptr)
{
    return DecodeUtf8(text.data(), text.size(), pos, valid);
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

// Bytes that every supported set writes as themselves: printable ASCII but the markup characters,
// and in text also tab, LF and CR (raw in an attribute value they would read back as blanks).
struct PlainBytes
{
    std::array<bool, 256> content{};
    std::array<bool, 256> attribute{};
};

const PlainBytes& Plain()
{
    static const PlainBytes plain = [] {
        PlainBytes table;
        for (int byte = 0x20; byte < 0x7F; ++byte)
            table.content[byte] = table.attribute[byte] = byte != '<' && byte != '>' && byte != '&';
        table.attribute['"'] = false;
        for (int byte : { '\t', '\n', '\r' })
            table.content[byte] = true;
        return table;
    }();
    return plain;
}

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
        m_Latin1Names = SameIgnoringCase(m_Declared, "ISO-8859-1");
        m_Memory = FindCharset(memoryEncoding);
        m_MemoryUtf8 = m_Memory && m_Memory->utf8;
        // Names that differ only in case ("utf-8", "UTF-8") name the same set. Where converting
        // into it gives back every byte (UTF-8, ISO-8859-1) the text is copied instead; an exact
        // match is copied as it always was, whatever the set.
        m_Unchanged = m_Declared == memoryEncoding
            || (SameIgnoringCase(m_Declared, memoryEncoding) && m_Memory
                && (m_Memory->utf8 || m_Memory->directBelow == 256));
        if (!m_Unchanged) {
            if (!m_Memory)
                return false; // no way to read the text that is to be converted
            m_File = FindCharset(m_Declared);
            if (!m_File) {
                // A set the writer cannot produce (UTF-16, unknown): UTF-8 keeps every character.
                m_Declared = "UTF-8";
                m_File = FindCharset(m_Declared);
                m_Latin1Names = false;
            }
        }
        // Valid characters of the memory text are written as their own bytes.
        m_CopyValid = m_Unchanged || (m_MemoryUtf8 && m_File->utf8);
        m_UsePlain = m_Unchanged || (m_Memory->keepsAscii && m_File->keepsAscii);
        return true;
    }

    void WriteDeclaration()
    {
        // Appended piece by piece: a message is short, and joined temporaries would cost it
        // allocations of their own.
        m_Out += "<?xml version=\"";
        m_Out += m_Version;
        m_Out += "\" encoding=\"";
        m_Out += m_Declared;
        m_Out += "\"?>\n";
    }

    // Names are converted like text, but a name that is not an XML name, or that the
    // file encoding cannot hold, makes the document unwritable.
    bool WriteName(const std::string& name)
    {
        if (name.empty())
            return false;
        for (size_t pos = 0; pos < name.size();) {
            const size_t start = pos;
            bool valid = true;
            const uint32_t c = Decode(name, pos, valid);
            // The parser's own ISO-8859-1 table also takes these three letters.
            const bool latin1Letter = m_Latin1Names && (c == 0xAA || c == 0xB5 || c == 0xBA);
            if (!valid || !(latin1Letter || (start == 0 ? IsNameStartChar(c) : IsNameChar(c)))
                || !Encode(c, name, start, pos, valid))
                return false;
        }
        return true;
    }

    // Runs of bytes that are written as they stand are copied whole; only the others are looked
    // at one character at a time.
    void WriteText(const std::string& text, TextUse use)
    {
        if (use == TextUse::Comment) {
            WriteComment(text);
            return;
        }
        const bool* plain = m_UsePlain
            ? (use == TextUse::Content ? Plain().content.data() : Plain().attribute.data())
            : nullptr;
        const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
        const size_t size = text.size();
        size_t run = 0;
        size_t pos = 0;
        while (pos < size) {
            if (plain && plain[bytes[pos]]) {
                ++pos;
                continue;
            }
            const size_t start = pos;
            bool valid = true;
            const uint32_t c = Decode(text, pos, valid);
            if (m_CopyValid && valid && bytes[start] >= 0x80 && IsXmlChar(c))
                continue;
            m_Out.append(text, run, start - run);
            WriteCharacter(c, text, start, pos, valid, use);
            run = pos;
        }
        m_Out.append(text, run, size - run);
    }

    void Write(const char* text) { m_Out += text; }
    void Indent(int depth)
    {
        m_Out += '\n';
        m_Out.append(static_cast<size_t>(depth) * 2, ' ');
    }

private:
    // One character of memory text at pos, which moves past it. `valid` is false for a byte that
    // does not start a valid UTF-8 sequence (taken as the Latin-1 character of the same value).
    uint32_t Decode(const std::string& text, size_t& pos, bool& valid) const
    {
        if (m_MemoryUtf8)
            return DecodeUtf8(text, pos, &valid);
        const unsigned char byte = static_cast<unsigned char>(text[pos++]);
        valid = true;
        return m_Memory ? m_Memory->ToUnicode(byte) : byte;
    }

    // One character that is not copied with its run: left out, escaped, converted or referenced.
    void WriteCharacter(uint32_t c, const std::string& text, size_t start, size_t end, bool valid, TextUse use)
    {
        if (!IsXmlChar(c))
            return; // cannot appear in a document, not even as a reference
        switch (c) {
        case '<': m_Out += "&lt;"; return;
        case '>': m_Out += "&gt;"; return;
        case '&': m_Out += "&amp;"; return;
        default: break;
        }
        if (use == TextUse::Attribute) {
            switch (c) {
            case '"': m_Out += "&quot;"; return;
            case '\t': m_Out += "&#9;"; return;
            case '\n': m_Out += "&#10;"; return;
            case '\r': m_Out += "&#13;"; return;
            default: break;
            }
        }
        if (!Encode(c, text, start, end, valid)) {
            char reference[16];
            const int length = std::snprintf(reference, sizeof reference, "&#%u;", static_cast<unsigned>(c));
            m_Out.append(reference, static_cast<size_t>(length));
        }
    }

    void WriteComment(const std::string& text)
    {
        bool lastHyphen = false;
        for (size_t pos = 0; pos < text.size();) {
            const size_t start = pos;
            bool valid = true;
            const uint32_t c = Decode(text, pos, valid);
            if (!IsXmlChar(c))
                continue;
            // "--" may not occur inside a comment, nor "-" right before its end.
            if (c == '-' && lastHyphen)
                m_Out += ' ';
            lastHyphen = c == '-';
            if (!Encode(c, text, start, pos, valid))
                m_Out += '?';
        }
        if (lastHyphen)
            m_Out += ' ';
    }

    // Writes the character decoded from text[start, end) in the file encoding; false when that
    // encoding has no byte for it.
    bool Encode(uint32_t c, const std::string& text, size_t start, size_t end, bool valid)
    {
        if (m_Unchanged) {
            // Even unchanged, a stray byte in UTF-8 text is written as the character it was taken for.
            if (valid)
                m_Out.append(text, start, end - start);
            else
                AppendUtf8(m_Out, c);
            return true;
        }
        if (m_File->utf8) {
            AppendUtf8(m_Out, c);
            return true;
        }
        const int byte = m_File->FromUnicode(c);
        if (byte < 0)
            return false;
        m_Out += static_cast<char>(byte);
        return true;
    }

    std::string& m_Out;
    std::string m_Version;
    std::string m_Declared;
    std::shared_ptr<const Charset> m_Memory;
    std::shared_ptr<const Charset> m_File;
    bool m_MemoryUtf8 = false;
    bool m_Unchanged = false;
    bool m_CopyValid = false;
    bool m_UsePlain = false;
    bool m_Latin1Names = false;
};

// What the tree takes written when every character is written as itself, the markup included:
// the writer's string is sized by it once, instead of growing (and copying) as it fills. Escapes
// and references may write more, converting to a single-byte set less.
size_t EstimateWrittenSize(const CXmlNode* root)
{
    size_t size = 64; // declaration, final CR LF
    std::vector<std::pair<const CXmlNode*, size_t>> pending;
    pending.reserve(16);
    pending.emplace_back(root, 0);
    while (!pending.empty()) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        size += 1 + 2 * depth;
        switch (node->GetKind()) {
        case CXmlNode::Element:
            size += 2 * node->GetName().size() + 5 + 1 + 2 * depth;
            for (const CXmlProperty* property = node->GetProperties(); property; property = property->GetNext())
                size += property->GetName().size() + property->GetValue().size() + 4;
            for (const CXmlNode* child = node->GetChildren(); child; child = child->GetNext())
                pending.emplace_back(child, depth + 1);
            break;
        case CXmlNode::Text: size += node->GetContent().size(); break;
        case CXmlNode::Comment: size += node->GetContent().size() + 7; break;
        default: break;
        }
    }
    return size;
}

// Writes the tree without recursion, so that depth costs no stack.
bool WriteTree(CXmlWriter& writer, const CXmlNode* root)
{
    struct Step
    {
        const CXmlNode* node;
        int depth;
        bool closing;
    };
    // Room for a message's usual tree from the start, rather than growing one step at a time.
    std::vector<Step> steps;
    steps.reserve(16);
    steps.push_back({ root, 0, false });
    std::vector<const CXmlNode*> children;
    children.reserve(16);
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

// Maps the control characters the program's own texts use: 0x0B to CR LF, 0x02 to "<", 0x03 to ">".
std::string MapProgramText(const std::string& content)
{
    const auto special = [](char c) { return c == '\x0B' || c == '\x02' || c == '\x03'; };
    auto next = std::find_if(content.begin(), content.end(), special);
    if (next == content.end())
        return content;
    std::string mapped;
    mapped.reserve(content.size() + 16);
    auto run = content.begin();
    for (; next != content.end(); next = std::find_if(run, content.end(), special)) {
        mapped.append(run, next);
        switch (*next) {
        case '\x0B': mapped += "\r\n"; break;
        case '\x02': mapped += '<'; break;
        default: mapped += '>'; break;
        }
        run = next + 1;
    }
    mapped.append(run, content.end());
    return mapped;
}

struct CReadContext
{
    XML_Parser parser = nullptr;
    std::shared_ptr<const Charset> converter; // null: the parser's UTF-8 stays as it is
    std::unique_ptr<CXmlNode> root;
    CXmlNode* current = nullptr;
    // The text node being read and its text so far: the parser hands text over in many pieces
    // (at every line end, reference and block edge), and the node takes it once, when it ends.
    CXmlNode* lastText = nullptr;
    std::string text;
    std::string encoding = "UTF-8";
    std::string version;
    int depth = 0;
    bool tooDeep = false;
    unsigned long events = 0; // handler calls so far

    void AppendConverted(std::string& out, const char* piece, size_t length) const
    {
        if (!converter) {
            out.append(piece, length);
            return;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(piece);
        const uint32_t direct = std::min<uint32_t>(converter->directBelow, 0x80);
        size_t pos = 0;
        while (pos < length) {
            size_t run = pos;
            while (run < length && bytes[run] < direct)
                ++run;
            out.append(piece + pos, run - pos);
            pos = run;
            if (pos == length)
                break;
            const uint32_t c = DecodeUtf8(piece, length, pos);
            // A character the memory encoding has no byte for becomes a question mark
            // rather than emptying the whole piece.
            const int byte = converter->FromUnicode(c);
            out += byte >= 0 ? static_cast<char>(byte) : '?';
        }
    }
    std::string Convert(const char* piece) const
    {
        std::string out;
        AppendConverted(out, piece, std::strlen(piece));
        return out;
    }

    // The text node being read takes its text; called wherever a text ends.
    void EndText()
    {
        if (!lastText)
            return;
        lastText->SetContent(std::move(text));
        text.clear();
        lastText = nullptr;
    }
};

void XMLCALL OnStartElement(void* data, const XML_Char* name, const XML_Char** attributes)
{
    auto* context = static_cast<CReadContext*>(data);
    ++context->events;
    context->EndText();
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
}

void XMLCALL OnEndElement(void* data, const XML_Char*)
{
    auto* context = static_cast<CReadContext*>(data);
    ++context->events;
    context->EndText();
    --context->depth;
    if (context->current)
        context->current = context->current->GetParent();
}

void XMLCALL OnCharacterData(void* data, const XML_Char* text, int length)
{
    auto* context = static_cast<CReadContext*>(data);
    ++context->events;
    if (context->lastText) {
        // Later pieces are appended as they are; only the first went through the node's mapping.
        context->AppendConverted(context->text, text, static_cast<size_t>(length));
        return;
    }
    const bool blank = std::all_of(text, text + length, [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
    });
    if (blank || !context->current)
        return;
    std::string first;
    context->AppendConverted(first, text, static_cast<size_t>(length));
    context->text = MapProgramText(first);
    context->lastText = context->current->AddChild(std::make_unique<CXmlNode>(CXmlNode::Text, "text"));
}

void XMLCALL OnComment(void* data, const XML_Char* text)
{
    auto* context = static_cast<CReadContext*>(data);
    ++context->events;
    context->EndText();
    if (context->current)
        context->current->AddChild(std::make_unique<CXmlNode>(CXmlNode::Comment, "comment", context->Convert(text)));
}

void XMLCALL OnXmlDeclaration(void* data, const XML_Char* version, const XML_Char* encoding, int)
{
    auto* context = static_cast<CReadContext*>(data);
    ++context->events;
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

CXmlNode::CXmlNode(int kind, const std::string& name, const std::string& content)
    : m_Kind(kind), m_Name(name), m_Content(MapProgramText(content))
{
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

// ---------------------------------------------------------------------------

struct CXmlDocumentReader::State
{
    std::string memoryEncoding;
    CReadContext context;
    XML_Parser parser = nullptr;
    std::string error;
    bool failed = false;
    bool finished = false;
    // Takes the bytes of a piece that will not be parsed (after a failure).
    std::vector<char> discard;
    // The parser scans a token it cannot end yet (a long attribute value, comment or tag) from
    // its start again with every piece. Once it has taken kHoldAfter bytes without an event,
    // pieces are held back and handed over when there are as many as it took since its last
    // event, so that the rescans add up to a few times the input, not its square.
    static constexpr size_t kHoldAfter = 4096;
    static constexpr size_t kHoldAtMost = 64 * 1024 * 1024;
    bool holding = false;
    std::string held;
    size_t heldSize = 0;
    size_t sinceEvent = 0;

    // Zero: the parser draws its own, from the system, for every document.
    unsigned long hashSalt = 0;

    void Fail(const std::string& reason, unsigned long line)
    {
        if (!failed)
            error = Diagnostic(reason, line);
        failed = true;
    }

    // The handlers and the salt, on a new parser and again after a reset (which clears them).
    void Configure()
    {
        context.parser = parser;
        XML_SetUserData(parser, &context);
        XML_SetElementHandler(parser, OnStartElement, OnEndElement);
        XML_SetCharacterDataHandler(parser, OnCharacterData);
        XML_SetCommentHandler(parser, OnComment);
        XML_SetXmlDeclHandler(parser, OnXmlDeclaration);
        XML_SetUnknownEncodingHandler(parser, OnUnknownEncoding, nullptr);
        if (hashSalt != 0)
            XML_SetHashSalt(parser, hashSalt);
    }
};

CXmlDocumentReader::CXmlDocumentReader(const std::string& memoryEncoding) : m_State(std::make_unique<State>())
{
    State& state = *m_State;
    state.memoryEncoding = memoryEncoding;
    if (memoryEncoding != "UTF-8" && memoryEncoding != "utf-8") {
        state.context.converter = FindCharset(memoryEncoding);
        if (!state.context.converter) {
            state.Fail("unsupported memory encoding " + memoryEncoding, 0);
            return;
        }
        if (state.context.converter->utf8)
            state.context.converter = nullptr;
    }
    state.parser = XML_ParserCreate(nullptr);
    if (!state.parser) {
        state.Fail("out of memory", 0);
        return;
    }
    state.Configure();
}

void CXmlDocumentReader::SetHashSalt(unsigned long salt)
{
    State& state = *m_State;
    state.hashSalt = salt;
    if (state.parser && salt != 0)
        XML_SetHashSalt(state.parser, salt);
}

void CXmlDocumentReader::Reset()
{
    State& state = *m_State;
    // Without a parser (an unsupported memory encoding) the reader stays failed.
    if (!state.parser)
        return;
    CReadContext fresh;
    fresh.converter = std::move(state.context.converter);
    state.context = std::move(fresh);
    state.error.clear();
    state.failed = false;
    state.finished = false;
    state.holding = false;
    std::string().swap(state.held);
    state.heldSize = 0;
    state.sinceEvent = 0;
    if (!XML_ParserReset(state.parser, nullptr)) {
        state.Fail("the parser cannot be reset", 0);
        return;
    }
    state.Configure();
}

CXmlDocumentReader::~CXmlDocumentReader()
{
    if (m_State->parser)
        XML_ParserFree(m_State->parser);
}

char* CXmlDocumentReader::GetBuffer(std::size_t size)
{
    State& state = *m_State;
    if (!state.failed && !state.finished) {
        if (size > static_cast<std::size_t>(INT_MAX) - state.heldSize) {
            state.Fail("piece too large", 0);
        } else if (state.holding) {
            if (state.held.size() < state.heldSize + size)
                state.held.resize(state.heldSize + size);
            return &state.held[state.heldSize];
        } else if (void* buffer = XML_GetBuffer(state.parser, static_cast<int>(size))) {
            return static_cast<char*>(buffer);
        } else {
            state.Fail("out of memory", XML_GetCurrentLineNumber(state.parser));
        }
    }
    if (state.discard.size() < size)
        state.discard.resize(size);
    return state.discard.data();
}

bool CXmlDocumentReader::Parse(std::size_t size, bool final)
{
    State& state = *m_State;
    if (state.failed || state.finished)
        return false;
    const unsigned long events = state.context.events;
    XML_Status status;
    if (state.holding) {
        state.heldSize += size;
        if (!final && state.heldSize < std::min(state.sinceEvent, State::kHoldAtMost))
            return true;
        size = state.heldSize;
        state.heldSize = 0;
        status = XML_Parse(state.parser, state.held.data(), static_cast<int>(size), final);
    } else {
        status = XML_ParseBuffer(state.parser, static_cast<int>(size), final);
    }
    if (status != XML_STATUS_OK) {
        state.Fail(state.context.tooDeep ? std::string("elements nested too deeply")
                                         : std::string(XML_ErrorString(XML_GetErrorCode(state.parser))),
            XML_GetCurrentLineNumber(state.parser));
        return false;
    }
    state.sinceEvent = state.context.events != events ? 0 : state.sinceEvent + size;
    state.holding = state.sinceEvent >= State::kHoldAfter;
    if (!state.holding && !state.held.empty())
        std::string().swap(state.held);
    if (final) {
        state.finished = true;
        state.context.EndText();
    }
    return true;
}

bool CXmlDocumentReader::Feed(const void* data, std::size_t size, bool final)
{
    char* buffer = GetBuffer(size);
    if (size > 0)
        std::memcpy(buffer, data, size);
    return Parse(size, final);
}

bool CXmlDocumentReader::HasFailed() const
{
    return m_State->failed;
}

const std::string& CXmlDocumentReader::GetMemoryEncoding() const
{
    return m_State->memoryEncoding;
}

bool CXmlDocumentReader::Finish(CXmlDocument& document)
{
    State& state = *m_State;
    if (!state.failed && !state.finished)
        Parse(0, true);
    if (!state.failed && !state.context.root)
        state.Fail("no element found", 0);
    if (state.failed)
        return false;
    if (!state.context.version.empty())
        document.SetVersion(state.context.version);
    if (!state.context.encoding.empty())
        document.SetFileEncoding(state.context.encoding);
    document.SetRoot(std::move(state.context.root));
    return true;
}

const std::string& CXmlDocumentReader::GetError() const
{
    return m_State->error;
}

// ---------------------------------------------------------------------------

bool CXmlDocument::Load(std::istream& stream, const std::string& memoryEncoding)
{
    m_MemoryEncoding = memoryEncoding;
    m_LastError.clear();
    CXmlDocumentReader reader(memoryEncoding);
    // Blocks of kBlockSize straight into the parser's buffer; a short one (possibly empty) is the last.
    for (bool final = false; !final && !reader.HasFailed();) {
        char* buffer = reader.GetBuffer(kBlockSize);
        size_t length = 0;
        if (stream) {
            stream.read(buffer, static_cast<std::streamsize>(kBlockSize));
            length = static_cast<size_t>(stream.gcount());
        }
        final = length < kBlockSize;
        reader.Parse(length, final);
    }
    return Load(reader);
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
    CXmlDocumentReader reader(memoryEncoding);
    const char* bytes = static_cast<const char*>(data);
    for (size_t offset = 0; !reader.HasFailed();) {
        const size_t length = std::min(kBlockSize, size - offset);
        const bool final = length < kBlockSize;
        reader.Feed(bytes + offset, length, final);
        offset += length;
        if (final)
            break;
    }
    return Load(reader);
}

bool CXmlDocument::Load(CXmlDocumentReader& reader)
{
    m_MemoryEncoding = reader.GetMemoryEncoding();
    m_LastError.clear();
    if (reader.Finish(*this))
        return true;
    m_LastError = reader.GetError();
    if (auto handler = g_DiagnosticHandler.load())
        handler(m_LastError);
    return false;
}

namespace {

bool WriteDocument(const CXmlNode& root, const std::string& version, const std::string& fileEncoding,
    const std::string& memoryEncoding, std::string& out, bool finalCrLf)
{
    std::string text;
    CXmlWriter writer(text);
    if (!writer.Prepare(version, fileEncoding, memoryEncoding))
        return false;
    const size_t estimate = EstimateWrittenSize(&root);
    // A little room for escapes, so that a few of them do not double the string.
    text.reserve(estimate + estimate / 64);
    writer.WriteDeclaration();
    if (!WriteTree(writer, &root))
        return false;
    if (finalCrLf)
        text += "\r\n";
    out = std::move(text);
    return true;
}

} // namespace

bool CXmlDocument::SaveToString(std::string& out, bool finalCrLf) const
{
    return m_Root && WriteDocument(*m_Root, m_Version, m_FileEncoding, m_MemoryEncoding, out, finalCrLf);
}

bool CXmlDocument::WriteToString(const CXmlNode& root, const std::string& fileEncoding,
    const std::string& memoryEncoding, std::string& out, bool finalCrLf)
{
    return WriteDocument(root, "1.0", fileEncoding, memoryEncoding, out, finalCrLf);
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
