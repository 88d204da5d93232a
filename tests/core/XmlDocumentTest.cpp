/*
 * These tests pin down how CXmlDocument, CXmlNode and CXmlDocumentReader turn trees into bytes and
 * bytes into trees. The writer tests build a tree with the small helpers, write it and compare the
 * exact output, often reading it back as well. The reader tests supply the same input from memory,
 * through a stream or in pieces, and expect the same tree however it was cut. Two encodings run
 * through it all: that of the file, named in the declaration, and that of the strings in memory.
 * Failed loads must leave a document as it was, and failed saves must write nothing.
 */
#include "core/XmlDocument.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <sstream>

#include <unistd.h>

namespace {

// The default for both encodings in Write. With equal names the strings go out unconverted, so
// tests about layout and escaping are not disturbed by conversion.
const char kLatin1[] = "ISO-8859-1";

std::unique_ptr<CXmlNode> Element(const std::string& name)
{
    return std::make_unique<CXmlNode>(CXmlNode::Element, name);
}

// The text is a Text node below the element, not content of the element itself. It passes through
// the CXmlNode constructor, which maps some control characters; a test that needs the raw bytes
// has to use SetContent.
std::unique_ptr<CXmlNode> TextElement(const std::string& name, const std::string& text)
{
    auto element = Element(name);
    element->AddChild(std::make_unique<CXmlNode>(CXmlNode::Text, "", text));
    return element;
}

// Takes over the tree and returns the document with the final CR LF that SaveToString adds by
// default. A failed save is reported but does not end the test, so the caller then compares
// whatever is in the string.
std::string Write(std::unique_ptr<CXmlNode> root, const std::string& fileEncoding = kLatin1,
    const std::string& memoryEncoding = kLatin1)
{
    CXmlDocument document;
    document.SetRoot(std::move(root));
    document.SetFileEncoding(fileEncoding);
    document.SetMemoryEncoding(memoryEncoding);
    std::string out;
    EXPECT_TRUE(document.SaveToString(out));
    return out;
}

// The line break after the declaration is a plain LF, while a document ends in CR LF.
std::string Declaration(const std::string& encoding)
{
    return "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\n";
}

// Parses and returns the content of the root's first child ("" when absent).
std::string ReadText(const std::string& bytes, const std::string& memoryEncoding = "UTF-8")
{
    CXmlDocument document;
    EXPECT_TRUE(document.LoadFromMemory(bytes.data(), bytes.size(), memoryEncoding)) << document.GetLastError();
    // A load that failed or a root without children gives an empty string instead of a null
    // access; the failed load has already been reported above.
    if (!document.GetRoot() || !document.GetRoot()->GetChildren())
        return "";
    return document.GetRoot()->GetChildren()->GetContent();
}

TEST(XmlDocumentWriter, LayoutOfNestedElementsTextEmptyElementsAndComments)
{
    // Shows the layout rules in one tree: two blanks for each level, an element holding just text
    // on one line, an empty element closed in its own tag, and closing tags aligned with their
    // opening ones.
    auto root = Element("Msg");
    root->AddProperty("a", "1");
    root->AddProperty("b", "two");
    root->AddChild(TextElement("A", "hi"));
    auto b = Element("B");
    b->AddChild(TextElement("C", "x"));
    b->AddChild(Element("D"));
    root->AddChild(std::move(b));
    auto e = Element("E");
    e->AddProperty("k", "v");
    root->AddChild(std::move(e));
    root->AddChild(std::make_unique<CXmlNode>(CXmlNode::Comment, "comment", "note"));
    // 42 is no known node kind. Nothing of the node is written, but its line break and indentation
    // are, which is the line of two blanks in the expected output.
    root->AddChild(std::make_unique<CXmlNode>(42, "other", "never written"));

    EXPECT_EQ(Write(std::move(root)),
        Declaration(kLatin1) +
            "<Msg a=\"1\" b=\"two\">\n"
            "  <A>hi</A>\n"
            "  <B>\n"
            "    <C>x</C>\n"
            "    <D/>\n"
            "  </B>\n"
            "  <E k=\"v\"/>\n"
            "  <!--note-->\n"
            "  \n"
            "</Msg>\r\n");
}

TEST(XmlDocumentWriter, EmptyRootAndFinalLineEndFlag)
{
    CXmlDocument document;
    document.SetRoot(Element("Ping"));
    std::ostringstream with;
    // The flag decides on the closing CR LF alone. Saving does not use up the tree, so the same
    // document is written twice.
    ASSERT_TRUE(document.Save(with, true));
    EXPECT_EQ(with.str(), Declaration("utf-8") + "<Ping/>\r\n");
    std::ostringstream without;
    ASSERT_TRUE(document.Save(without, false));
    EXPECT_EQ(without.str(), Declaration("utf-8") + "<Ping/>");
}

TEST(XmlDocumentWriter, MixedContentKeepsTextInline)
{
    // Line breaks go before elements and not before text. The b element starts a new indented line
    // after "one ", while " three" follows it directly, and the closing tag stays on that line
    // because the last child is text.
    auto root = Element("p");
    root->AddChild(std::make_unique<CXmlNode>(CXmlNode::Text, "", "one "));
    root->AddChild(TextElement("b", "two"));
    root->AddChild(std::make_unique<CXmlNode>(CXmlNode::Text, "", " three"));
    EXPECT_EQ(Write(std::move(root)), Declaration(kLatin1) + "<p>one \n  <b>two</b> three</p>\r\n");
}

TEST(XmlDocumentWriter, EscapesTextAndAttributeValues)
{
    // Text and attribute values have different rules: a quote is escaped in a value alone, and so
    // are tabs and line ends. Written and read forms are listed separately because reading does
    // not always give back the original, as with CR in text.
    struct Case
    {
        const char* value;
        const char* inText;
        const char* inAttribute;
        const char* readText; // what a reader gets back
        const char* readAttribute;
    };
    const Case kCases[] = {
        { "a & b", "a &amp; b", "a &amp; b", "a & b", "a & b" },
        { "<b>", "&lt;b&gt;", "&lt;b&gt;", "<b>", "<b>" },
        // Text the user typed as "&amp;" must arrive as typed.
        { "&amp;", "&amp;amp;", "&amp;amp;", "&amp;", "&amp;" },
        { "&lt;&#65;", "&amp;lt;&amp;#65;", "&amp;lt;&amp;#65;", "&lt;&#65;", "&lt;&#65;" },
        { "say \"hi\"", "say \"hi\"", "say &quot;hi&quot;", "say \"hi\"", "say \"hi\"" },
        { "it's", "it's", "it's", "it's", "it's" },
        // Raw in text (CR reaches readers as LF); in a value raw ones would read back as blanks.
        { "a\tb\nc\rd", "a\tb\nc\rd", "a&#9;b&#10;c&#13;d", "a\tb\nc\nd", "a\tb\nc\rd" },
        // Characters XML cannot carry at all are left out.
        { "a\x01" "b\x08\x0C\x1F" "c\x7F", "abc\x7F", "abc\x7F", "abc\x7F", "abc\x7F" },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        auto root = Element("m");
        root->AddProperty("v", c.value);
        auto text = Element("t");
        text->AddChild(std::make_unique<CXmlNode>(CXmlNode::Text, ""));
        // Set after construction because the constructor would map certain control characters, and
        // the cases need their bytes to reach the writer unchanged.
        text->GetChildren()->SetContent(c.value);
        root->AddChild(std::move(text));
        const std::string written = Write(std::move(root));
        EXPECT_EQ(written,
            Declaration(kLatin1) + "<m v=\"" + c.inAttribute + "\">\n  <t>" + c.inText + "</t>\n</m>\r\n");

        CXmlDocument read;
        ASSERT_TRUE(read.LoadFromMemory(written.data(), written.size(), kLatin1)) << read.GetLastError();
        // Goes from the root to the t element and on to its Text node; the attribute sits on the
        // root itself.
        EXPECT_EQ(read.GetRoot()->GetChildren()->GetChildren()->GetContent(), c.readText);
        EXPECT_EQ(read.GetRoot()->GetPropVal("v", "?"), c.readAttribute);
    }
}

TEST(XmlDocumentWriter, AmpersandsAndQuotesSurviveARoundTrip)
{
    // Holds a bare ampersand and a literal "&amp;" side by side. They are written as "&amp;" and
    // "&amp;amp;", so a writer that spared text already looking escaped would lose the difference.
    const std::string value = "Tom & Jerry &amp; \"friends\" <3 'ok'";
    auto root = TextElement("t", value);
    root->AddProperty("v", value);
    const std::string written = Write(std::move(root), "utf-8", "UTF-8");
    CXmlDocument read;
    ASSERT_TRUE(read.LoadFromMemory(written.data(), written.size(), "UTF-8"));
    EXPECT_EQ(read.GetRoot()->GetChildren()->GetContent(), value);
    EXPECT_EQ(read.GetRoot()->GetPropVal("v", ""), value);
}

TEST(XmlDocumentNode, ConstructorMapsControlCharactersOfProgramTexts)
{
    // The constructor turns 0B into CR LF, 02 into "<" and 03 into ">". That is done for the
    // content alone, so the name keeps its 0B.
    const CXmlNode text(CXmlNode::Text, "\x0B", "one\x0Btwo \x02word\x03");
    EXPECT_EQ(text.GetName(), "\x0B"); // names are not mapped
    EXPECT_EQ(text.GetContent(), "one\r\ntwo <word>");

    CXmlNode later(CXmlNode::Text);
    later.SetContent("a\x0B" "b");
    // SetContent stores what it is given, so the mapping belongs to construction and not to
    // writing.
    EXPECT_EQ(later.GetContent(), "a\x0B" "b");

    const std::string written = Write(TextElement("t", "one\x0Btwo \x02word\x03"));
    // Mapping comes first and escaping second: 02 becomes "<" in the node and "&lt;" in the file,
    // so program text cannot add markup. On reading, the parser turns CR LF into LF, hence the
    // single line feed below.
    EXPECT_EQ(written, Declaration(kLatin1) + "<t>one\r\ntwo &lt;word&gt;</t>\r\n");
    EXPECT_EQ(ReadText(written), "one\ntwo <word>");

    // Unmapped control bytes in a value or set content are left out rather than
    // making the document unreadable.
    auto root = TextElement("t", "");
    root->GetChildren()->SetContent("a\x0B" "b\x02" "c\x03");
    root->AddProperty("v", "x\x0By");
    EXPECT_EQ(Write(std::move(root)), Declaration(kLatin1) + "<t v=\"xy\">abc</t>\r\n");
}

// XML forbids two hyphens in a row inside a comment, and a hyphen right before its end. The writer
// parts them with blanks, so such a comment is changed, not refused.
TEST(XmlDocumentWriter, CommentsNeverHoldDoubleHyphens)
{
    struct Case
    {
        const char* content;
        const char* written;
    };
    // In "---" a blank goes between the hyphens and another after the last one, giving "- - - "
    // between the comment marks. The "<&>" case stays unescaped because a comment knows no
    // references.
    const Case kCases[] = {
        { "plain", "<!--plain-->" },
        { "a--b", "<!--a- -b-->" },
        { "---", "<!--- - - -->" },
        { "ends-", "<!--ends- -->" },
        { "<&>", "<!--<&>-->" },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.content);
        auto root = Element("r");
        root->AddChild(std::make_unique<CXmlNode>(CXmlNode::Comment, "comment", c.content));
        const std::string written = Write(std::move(root));
        EXPECT_EQ(written, Declaration(kLatin1) + "<r>\n  " + c.written + "\n</r>\r\n");
        CXmlDocument read;
        EXPECT_TRUE(read.LoadFromMemory(written.data(), written.size(), kLatin1)) << read.GetLastError();
    }
}

TEST(XmlDocumentWriter, ConvertsBetweenEncodings)
{
    const std::string eAcute = "\xC3\xA9";
    // Not in ISO-8859-1 or US-ASCII but a single byte, 80, in windows-1252, so it shows both the
    // character reference and the direct conversion.
    const std::string euro = "\xE2\x82\xAC";
    struct Case
    {
        const char* name;
        std::string fileEncoding;
        std::string memoryEncoding;
        std::string text;
        std::string written;
    };
    // A character the file encoding lacks becomes a decimal reference: the euro sign is "&#8364;"
    // in Latin-1, and the four bytes F0 9F 98 80 become "&#128512;". With equal names the bytes
    // are copied, so UTF-8 bytes in a document declared as Latin-1 stay two bytes for one letter.
    const Case kCases[] = {
        // Different names: converted (UTF-8 to UTF-8), valid text stays as it is.
        { "utf-8 from UTF-8", "utf-8", "UTF-8", "caf" + eAcute + euro, "caf" + eAcute + euro },
        // A stray 8-bit byte is taken as Latin-1 instead of emptying the text.
        { "stray byte", "utf-8", "UTF-8", "caf\xE9!", "caf" + eAcute + "!" },
        { "same names write bytes", kLatin1, kLatin1, "caf" + eAcute, "caf" + eAcute },
        { "same UTF-8 names", "UTF-8", "UTF-8", "caf" + eAcute, "caf" + eAcute },
        { "repaired even unconverted", "UTF-8", "UTF-8", "caf\xE9!", "caf" + eAcute + "!" },
        { "to Latin-1", kLatin1, "UTF-8", "caf" + eAcute + euro + "<", "caf\xE9&#8364;&lt;" },
        { "to ASCII", "US-ASCII", "UTF-8", "caf" + eAcute, "caf&#233;" },
        { "Latin-1 to UTF-8", "utf-8", kLatin1, "caf\xE9", "caf" + eAcute },
        { "to windows-1252", "windows-1252", "UTF-8", euro + "\xF0\x9F\x98\x80", "\x80&#128512;" },
        { "forbidden code points", "utf-8", "UTF-8", "a\xEF\xBF\xBE" "b", "ab" },
        // Names differing in case name the same set: copied where converting gives every byte back...
        { "iso-8859-1 from ISO-8859-1", "iso-8859-1", kLatin1, "caf\xE9 \x80\xFF", "caf\xE9 \x80\xFF" },
        { "Utf-8 from UTF-8, stray byte", "Utf-8", "UTF-8", "\xE9" + euro + "\xF0\x9F\x98\x80",
            eAcute + euro + "\xF0\x9F\x98\x80" },
        // ...but a byte US-ASCII does not define is still converted, not copied into the document.
        { "us-ascii from US-ASCII", "us-ascii", "US-ASCII", "caf\xE9", "caf&#233;" },
        // Long runs that need nothing are copied whole, with what needs something at their edges.
        { "long runs", "utf-8", "UTF-8", "<" + std::string(20000, 'x') + eAcute + std::string(20000, 'y') + "&",
            "&lt;" + std::string(20000, 'x') + eAcute + std::string(20000, 'y') + "&amp;" },
        { "long runs to Latin-1", kLatin1, "UTF-8", euro + std::string(20000, 'x') + eAcute,
            "&#8364;" + std::string(20000, 'x') + "\xE9" },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto root = TextElement("t", c.text);
        // The same string goes through the attribute path as well. One expected form serves both,
        // so these cases must not contain quotes, tabs or line ends, which the two paths escape
        // differently.
        root->AddProperty("v", c.text);
        const std::string written = Write(std::move(root), c.fileEncoding, c.memoryEncoding);
        EXPECT_EQ(written, Declaration(c.fileEncoding) + "<t v=\"" + c.written + "\">" + c.written + "</t>\r\n");
        CXmlDocument read;
        EXPECT_TRUE(read.LoadFromMemory(written.data(), written.size(), "UTF-8")) << read.GetLastError();
    }
}

TEST(XmlDocumentWriter, UnwritableFileEncodingFallsBackToUtf8)
{
    // UTF-16 would need the markup converted too; the writer says what it writes.
    EXPECT_EQ(Write(TextElement("t", "\xC3\xA9"), "UTF-16", "UTF-8"),
        Declaration("UTF-8") + "<t>\xC3\xA9</t>\r\n");
    // An unknown name falls back in the same way. The declaration has to name UTF-8 too, or a
    // reader would decode the bytes by the wrong name.
    EXPECT_EQ(Write(TextElement("t", "x"), "no-such-encoding", "UTF-8"), Declaration("UTF-8") + "<t>x</t>\r\n");
}

TEST(XmlDocumentWriter, ConvertsNames)
{
    // Names are converted like text: the two bytes C3 A9 become the one byte E9 in both the
    // element and the attribute name.
    auto root = Element("caf\xC3\xA9");
    root->AddProperty("\xC3\xA9t\xC3\xA9", "1");
    EXPECT_EQ(Write(std::move(root), kLatin1, "UTF-8"), Declaration(kLatin1) + "<caf\xE9 \xE9t\xE9=\"1\"/>\r\n");

    // A name read from an ISO-8859-1 document writes back the same way.
    const std::string input = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a\xB5 \xBA\xAA=\"1\"/>";
    // The bytes B5, BA and AA have to pass as name characters in the reader and again in the name
    // check of the writer, or a document that was read could not be saved.
    CXmlDocument document;
    ASSERT_TRUE(document.LoadFromMemory(input.data(), input.size(), "UTF-8"));
    std::string written;
    ASSERT_TRUE(document.SaveToString(written, false));
    // The input has no line break after its declaration while the writer puts one there, so the
    // expected text is the input with an LF inserted after "?>".
    const size_t body = input.find("?>") + 2;
    EXPECT_EQ(written, input.substr(0, body) + "\n" + input.substr(body));
}

// Names cannot be escaped the way text can: a bad one would end the tag or add markup. The save is
// therefore refused as a whole.
TEST(XmlDocumentWriter, RefusesWhatCannotBeWrittenWellFormed)
{
    struct Case
    {
        const char* name;
        std::function<void(CXmlDocument&)> setUp;
    };
    const Case kCases[] = {
        { "no root", [](CXmlDocument&) {} },
        { "blank in element name", [](CXmlDocument& d) { d.SetRoot(Element("a b")); } },
        { "markup in element name", [](CXmlDocument& d) { d.SetRoot(Element("a><x")); } },
        { "empty element name", [](CXmlDocument& d) { d.SetRoot(Element("")); } },
        { "digit first", [](CXmlDocument& d) { d.SetRoot(Element("1a")); } },
        { "attribute name",
            [](CXmlDocument& d) {
                // Written as it stands, this name would come out as two attributes, x and y.
                d.SetRoot(Element("a"));
                d.GetRoot()->AddProperty("x=\"1\" y", "2");
            } },
        { "child name",
            [](CXmlDocument& d) {
                d.SetRoot(Element("a"));
                d.GetRoot()->AddChild(Element("b/"));
            } },
        { "name outside file encoding",
            [](CXmlDocument& d) {
                // Text could carry the euro sign as a character reference, but a name cannot, so
                // Latin-1 has no way to write it.
                d.SetRoot(Element("\xE2\x82\xAC"));
                d.SetFileEncoding(kLatin1);
            } },
        // Its bytes read as Latin-1 would not form a name.
        { "UTF-8 name written unconverted as Latin-1",
            [](CXmlDocument& d) {
                d.SetRoot(Element("caf\xC3\xA9"));
                d.SetFileEncoding(kLatin1);
                d.SetMemoryEncoding(kLatin1);
            } },
        { "quote in encoding name",
            [](CXmlDocument& d) {
                // The quote would end the encoding value inside the declaration. Both encodings
                // get the same name, so the refusal does not depend on a conversion between
                // different sets.
                d.SetRoot(Element("a"));
                d.SetFileEncoding("x\"y");
                d.SetMemoryEncoding("x\"y");
            } },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CXmlDocument document;
        c.setUp(document);
        std::ostringstream out;
        EXPECT_FALSE(document.Save(out, true));
        // Nothing may reach the stream before the whole tree has been found writable, not even the
        // declaration. The "child name" case has a valid root, so checking the root alone would
        // not do.
        EXPECT_TRUE(out.str().empty());
    }
}

TEST(XmlDocumentWriter, SaveToFileNeitherCreatesNorTruncatesWithoutRoot)
{
    // The process id keeps test processes running at the same time from using one another's file.
    const auto path = std::filesystem::temp_directory_path() / ("xml_save_" + std::to_string(::getpid()) + ".xml");
    {
        // The temporary stream is closed at the end of this statement, so the content is on disk
        // before Save and the reading below.
        std::ofstream(path) << "keep";
    }
    CXmlDocument empty;
    // Has to fail before the file is opened for writing, since opening would already truncate it.
    EXPECT_FALSE(empty.Save(path.string()));
    std::ifstream kept(path);
    std::string content((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "keep");

    CXmlDocument document;
    document.SetRoot(TextElement("t", "x"));
    ASSERT_TRUE(document.Save(path.string()));
    CXmlDocument loaded(path.string(), "UTF-8");
    ASSERT_TRUE(loaded.IsOk());
    EXPECT_EQ(loaded.GetRoot()->GetName(), "t");
    // The spelling comes from the declaration in the file, which is the default of a document
    // whose file encoding was never set.
    EXPECT_EQ(loaded.GetFileEncoding(), "utf-8");
    std::filesystem::remove(path);

    // The file has just been removed. A constructor has no result to return, so IsOk is where the
    // failure shows.
    CXmlDocument missing(path.string(), "UTF-8");
    EXPECT_FALSE(missing.IsOk());
}

TEST(XmlDocumentReader, TakesVersionAndEncodingFromTheDeclaration)
{
    struct Case
    {
        const char* name;
        std::string input;
        std::string version;
        // The name as spelled in the declaration, without changing its case. Without a declaration
        // it is "UTF-8", even for the UTF-16 input, where the parser recognises the encoding by
        // the byte order mark; that string needs its explicit length of 18 because of its zero
        // bytes.
        std::string fileEncoding;
        std::string text;
    };
    const Case kCases[] = {
        { "no declaration", "<a>x</a>", "", "UTF-8", "x" },
        { "version only", "<?xml version=\"1.0\"?><a>x</a>", "1.0", "UTF-8", "x" },
        { "lower-case name kept", "<?xml version='1.0' encoding='utf-8'?><a>\xC3\xA9</a>", "1.0", "utf-8",
            "\xC3\xA9" },
        { "Latin-1", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>", "1.0", "ISO-8859-1",
            "\xC3\xA9" },
        { "blanks around equals", "<?xml version = \"1.0\" encoding = \"US-ASCII\"?><a>x</a>", "1.0", "US-ASCII",
            "x" },
        // Not built into the parser: read through a byte table.
        { "windows-1252", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x80</a>", "1.0", "windows-1252",
            "\xE2\x82\xAC" },
        { "latin1 alias", "<?xml version=\"1.0\" encoding=\"latin1\"?><a>\xE9</a>", "1.0", "latin1", "\xC3\xA9" },
        { "UTF-16", std::string("\xFF\xFE<\0a\0>\0x\0<\0/\0a\0>\0", 18), "", "UTF-8", "x" },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::istringstream stream(c.input);
        CXmlDocument document(stream, "UTF-8");
        ASSERT_TRUE(document.IsOk()) << document.GetLastError();
        EXPECT_EQ(document.GetVersion(), c.version);
        EXPECT_EQ(document.GetFileEncoding(), c.fileEncoding);
        EXPECT_EQ(document.GetMemoryEncoding(), "UTF-8");
        EXPECT_EQ(document.GetRoot()->GetChildren()->GetContent(), c.text);
    }
    // A document loaded without declaration still writes a valid one.
    std::istringstream input("<a>x</a>");
    // The loaded version is empty here, as in the first case above, yet the written declaration
    // says 1.0.
    CXmlDocument fresh(input, "UTF-8");
    std::string written;
    ASSERT_TRUE(fresh.SaveToString(written));
    EXPECT_EQ(written, Declaration("UTF-8") + "<a>x</a>\r\n");
}

// The counterpart of the writer's conversion, with one difference: strings in memory have no
// references to fall back on, so a character the memory encoding lacks becomes a question mark.
TEST(XmlDocumentReader, ConvertsIntoTheMemoryEncoding)
{
    const std::string input = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a v=\"\xC3\xA9\">caf\xC3\xA9 \xE2\x82\xAC</a>";
    struct Case
    {
        const char* memoryEncoding;
        std::string text;
        std::string attribute;
    };
    const Case kCases[] = {
        { "UTF-8", "caf\xC3\xA9 \xE2\x82\xAC", "\xC3\xA9" },
        { "utf-8", "caf\xC3\xA9 \xE2\x82\xAC", "\xC3\xA9" },
        { "ISO-8859-1", "caf\xE9 ?", "\xE9" },
        { "windows-1252", "caf\xE9 \x80", "\xE9" },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.memoryEncoding);
        CXmlDocument document;
        ASSERT_TRUE(document.LoadFromMemory(input.data(), input.size(), c.memoryEncoding)) << document.GetLastError();
        // The name is kept as the caller spelled it, "utf-8" included, although it selects the
        // same conversion as "UTF-8".
        EXPECT_EQ(document.GetMemoryEncoding(), c.memoryEncoding);
        EXPECT_EQ(document.GetRoot()->GetChildren()->GetContent(), c.text);
        EXPECT_EQ(document.GetRoot()->GetPropVal("v", ""), c.attribute);
    }
}

// Text made of blanks alone, such as the indentation between elements, creates no node. In other
// text the line breaks at the start are dropped but the blanks after them stay, so "\n\n   kept
// blanks  " is read as "   kept blanks  ".
TEST(XmlDocumentReader, WhitespaceTextAndComments)
{
    const std::string input = "<!-- before root -->\n"
                              "<r>\n"
                              "  <a>\n\n   kept blanks  </a>\n"
                              "  <b>  </b>\n"
                              "  <!-- inside -->\n"
                              "  <c>one<!--x-->two</c>\n"
                              "  <d>line one\r\nline two &amp; more</d>\n"
                              "</r>\n";
    CXmlDocument document;
    ASSERT_TRUE(document.LoadFromMemory(input.data(), input.size(), "UTF-8"));
    // The comment before the root is not among the root's children, so the first child is the a
    // element. The steps below follow the siblings in document order and fail if a whitespace node
    // slips in between.
    const CXmlNode* node = document.GetRoot()->GetChildren();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetName(), "a");
    ASSERT_NE(node->GetChildren(), nullptr);
    EXPECT_EQ(node->GetChildren()->GetKind(), CXmlNode::Text);
    EXPECT_EQ(node->GetChildren()->GetName(), "text");
    EXPECT_EQ(node->GetChildren()->GetContent(), "   kept blanks  ");

    node = node->GetNext();
    EXPECT_EQ(node->GetName(), "b");
    EXPECT_EQ(node->GetChildren(), nullptr);

    node = node->GetNext();
    EXPECT_EQ(node->GetKind(), CXmlNode::Comment);
    EXPECT_EQ(node->GetName(), "comment");
    EXPECT_EQ(node->GetContent(), " inside ");

    node = node->GetNext();
    EXPECT_EQ(node->GetName(), "c");
    // The comment inside c parts its text into two Text nodes with the comment between them. A
    // reader of such an element has to walk the siblings, because the first child holds just
    // "one".
    const CXmlNode* piece = node->GetChildren();
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->GetContent(), "one");
    EXPECT_EQ(piece->GetNext()->GetKind(), CXmlNode::Comment);
    EXPECT_EQ(piece->GetNext()->GetNext()->GetContent(), "two");

    node = node->GetNext();
    // The CR LF has become LF, and the pieces before and after the reference are joined in one
    // node, as the missing sibling on the next line confirms.
    EXPECT_EQ(node->GetChildren()->GetContent(), "line one\nline two & more");
    EXPECT_EQ(node->GetChildren()->GetNext(), nullptr);
    EXPECT_EQ(node->GetNext(), nullptr);
    EXPECT_EQ(node->GetParent(), document.GetRoot());
}

// Sizes just below, at and above a block are where a loop reading block by block may miss the end
// of the input or stop too early.
TEST(XmlDocumentReader, InputOfExactlyOneBlock)
{
    for (size_t size : { CXmlDocument::kBlockSize - 1, CXmlDocument::kBlockSize, CXmlDocument::kBlockSize + 1,
             2 * CXmlDocument::kBlockSize }) {
        SCOPED_TRACE(size);
        const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>";
        const std::string tail = "</a>\r\n";
        // Fills up with x so that the whole input has exactly the wanted size. Head and tail take
        // 48 bytes, so the text is size minus 48.
        const std::string input = head + std::string(size - head.size() - tail.size(), 'x') + tail;
        ASSERT_EQ(input.size(), size);
        std::istringstream stream(input);
        CXmlDocument document(stream, "UTF-8");
        ASSERT_TRUE(document.IsOk()) << document.GetLastError();
        EXPECT_EQ(document.GetRoot()->GetChildren()->GetContent().size(), size - head.size() - tail.size());
    }
}

namespace {

// A piece of text as written in a document and as a reader gives it back in each memory encoding.
struct TextPiece
{
    std::string written;
    std::string utf8;
    std::string latin1;
};

// Text made of randomly drawn pieces, long enough to cross several of the reader's blocks.
struct SplitText
{
    std::string written;
    std::string utf8;
    std::string latin1;
};

// Draws pieces until the written form has at least the given size, growing the three strings in
// step so that they stay versions of one text. The fixed seed gives the same text in every run. At
// least one piece must have a written form that is not empty, or the loop would not end.
SplitText MakeSplitText(const std::vector<TextPiece>& pieces, std::size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    SplitText text;
    while (text.written.size() < size) {
        const TextPiece& piece = pieces[random() % pieces.size()];
        text.written += piece.written;
        text.utf8 += piece.utf8;
        text.latin1 += piece.latin1;
    }
    return text;
}

} // namespace

TEST(XmlDocumentReader, TextSplitByTheParserComesOutWholeAndExact)
{
    const std::vector<TextPiece> lines = {
        { "short line\n", "short line\n", "short line\n" },
        { "x\r\n", "x\n", "x\n" },
        { "\n", "\n", "\n" },
        { "a longer line of words, and another few of them\n", "a longer line of words, and another few of them\n",
            "a longer line of words, and another few of them\n" },
    };
    // The parser may hand over each reference separately from its surroundings, so these texts
    // arrive in very many small parts. The euro sign given by number becomes a question mark in
    // Latin-1, like one given directly.
    const std::vector<TextPiece> references = {
        { "&amp;", "&", "&" },
        { "&lt;", "<", "<" },
        { "&gt;", ">", ">" },
        { "&quot;", "\"", "\"" },
        { "&apos;", "'", "'" },
        { "&#233;", "\xC3\xA9", "\xE9" },
        { "&#x20AC;", "\xE2\x82\xAC", "?" },
        { "&#10;", "\n", "\n" },
        { "y", "y", "y" },
    };
    // Characters of two, three and four bytes, so that block edges fall inside them at every offset.
    const std::vector<TextPiece> multiByte = {
        { "\xC3\xA9", "\xC3\xA9", "\xE9" },
        { "\xE2\x82\xAC", "\xE2\x82\xAC", "?" },
        { "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", "?" },
        { "z", "z", "z" },
    };
    const std::vector<TextPiece> cdata = {
        { "<![CDATA[<b> & </b>]]>", "<b> & </b>", "<b> & </b>" },
        { "plain ", "plain ", "plain " },
        { "&amp;", "&", "&" },
    };
    // Bytes of an ISO-8859-1 document: every one a character of its own.
    std::vector<TextPiece> latin1;
    for (int byte = 0xA0; byte <= 0xFF; ++byte) {
        std::string utf8;
        // Builds the two-byte UTF-8 form by hand: for E9, the upper bits give C3 and the lower six
        // bits give A9. This holds for 80 to 7FF, which covers the range of the loop.
        utf8 += static_cast<char>(0xC0 | (byte >> 6));
        utf8 += static_cast<char>(0x80 | (byte & 0x3F));
        latin1.push_back({ std::string(1, static_cast<char>(byte)), utf8, std::string(1, static_cast<char>(byte)) });
    }
    latin1.push_back({ " & ", " & ", " & " });
    // The document has to carry the ampersand as a reference, while both forms read back keep the
    // bare character.
    latin1.back().written = " &amp; ";

    struct Case
    {
        const char* name;
        // A reference, so the vectors above must stay alive and unchanged while the cases run.
        const std::vector<TextPiece>& pieces;
        const char* encoding;
    };
    const Case kCases[] = {
        { "short lines", lines, "UTF-8" },
        { "entity and character references", references, "UTF-8" },
        { "multi-byte characters", multiByte, "UTF-8" },
        { "CDATA sections", cdata, "UTF-8" },
        { "ISO-8859-1 document", latin1, "ISO-8859-1" },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // More than five blocks of text, so however the elements around it are placed, several
        // block edges fall inside the text.
        const SplitText text = MakeSplitText(c.pieces, 5 * CXmlDocument::kBlockSize + 123, 11);
        const std::string input = std::string("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\"?>\n<r>\n  <t>"
            + text.written + "</t>\n  <!--after-->\n  <u>tail</u>\n</r>\r\n";
        for (const char* memoryEncoding : { "UTF-8", kLatin1 }) {
            SCOPED_TRACE(memoryEncoding);
            // Compares contents: memoryEncoding is a plain pointer, and comparing two of those
            // would compare addresses.
            const std::string& expected = memoryEncoding == std::string("UTF-8") ? text.utf8 : text.latin1;
            // Whole, through a stream, and fed as pieces of awkward sizes.
            std::vector<std::function<bool(CXmlDocument&)>> loads = {
                [&](CXmlDocument& document) {
                    return document.LoadFromMemory(input.data(), input.size(), memoryEncoding);
                },
                [&](CXmlDocument& document) {
                    std::istringstream stream(input);
                    return document.Load(stream, memoryEncoding);
                },
            };
            // Single bytes cut every reference and multi-byte character apart, 7 moves the cuts
            // along from one character to the next, and the two large sizes give the parser long
            // runs at a time.
            for (std::size_t piece : { 1, 7, 8191, 16384 }) {
                // The piece size is captured by value because the function runs after this loop
                // has ended; the captured references outlive the calls.
                loads.push_back([&, piece](CXmlDocument& document) {
                    CXmlDocumentReader reader(memoryEncoding);
                    for (std::size_t offset = 0; offset < input.size(); offset += piece)
                        reader.Feed(input.data() + offset, std::min(piece, input.size() - offset));
                    // No piece was marked as the last, so it is Load that ends the input and takes
                    // the tree out of the reader. The results of Feed can be ignored because Load
                    // also reports an earlier failure.
                    return document.Load(reader);
                });
            }
            for (std::size_t i = 0; i < loads.size(); ++i) {
                SCOPED_TRACE(i);
                CXmlDocument document;
                ASSERT_TRUE(loads[i](document)) << document.GetLastError();
                const CXmlNode* t = document.GetRoot()->GetChildren();
                ASSERT_NE(t->GetChildren(), nullptr);
                EXPECT_EQ(t->GetChildren()->GetNext(), nullptr) << "the text is one node";
                // Compared inside EXPECT_TRUE so that a failure does not print two texts of
                // several blocks each.
                EXPECT_TRUE(t->GetChildren()->GetContent() == expected) << "the text differs";
                const CXmlNode* comment = t->GetNext();
                EXPECT_EQ(comment->GetKind(), CXmlNode::Comment);
                EXPECT_EQ(comment->GetContent(), "after");
                EXPECT_EQ(comment->GetNext()->GetChildren()->GetContent(), "tail");
                EXPECT_EQ(document.GetFileEncoding(), c.encoding);
            }
        }
    }
}

TEST(XmlDocumentReader, LongTokensReadTheSameInAnyPieces)
{
    // A value or comment the parser cannot end for a long time, between ordinary markup.
    const std::string value = MakeSplitText({ { "v", "v", "v" }, { "&amp;", "&", "&" }, { "\xC3\xA9", "\xC3\xA9", "\xE9" } },
        300000, 5).utf8;
    std::string escaped;
    // Of the three pieces just the ampersand needs a reference; the bytes of the accented letter
    // are copied one by one.
    for (char c : value)
        escaped += c == '&' ? std::string("&amp;") : std::string(1, c);
    const std::string comment(250000, 'c');
    const std::string input = "<r a=\"" + escaped + "\"><t>before</t><!--" + comment + "--><t>after</t><u b=\"" + escaped
        + "\"/></r>";
    // From 7 bytes, which takes tens of thousands of calls to get through one value, up to the
    // whole input in a single call.
    for (std::size_t piece : { std::size_t(7), std::size_t(16384), std::size_t(100000), input.size() }) {
        SCOPED_TRACE(piece);
        CXmlDocumentReader reader("UTF-8");
        // Feed has to return true even while a token is still unfinished: false means failure, not
        // a wish for more input.
        for (std::size_t offset = 0; offset < input.size(); offset += piece)
            ASSERT_TRUE(reader.Feed(input.data() + offset, std::min(piece, input.size() - offset)));
        CXmlDocument document;
        ASSERT_TRUE(document.Load(reader)) << document.GetLastError();
        const CXmlNode* root = document.GetRoot();
        EXPECT_TRUE(root->GetPropVal("a", "") == value);
        const CXmlNode* before = root->GetChildren();
        EXPECT_EQ(before->GetChildren()->GetContent(), "before");
        EXPECT_TRUE(before->GetNext()->GetContent() == comment);
        EXPECT_EQ(before->GetNext()->GetNext()->GetChildren()->GetContent(), "after");
        EXPECT_TRUE(before->GetNext()->GetNext()->GetNext()->GetPropVal("b", "") == value);
    }
}

TEST(XmlDocumentReader, PiecesAfterAFailureAreDropped)
{
    CXmlDocumentReader reader("UTF-8");
    EXPECT_TRUE(reader.Feed("<a>", 3));
    // Closes b where a is open. After that even the matching end tag is turned down, because a
    // reader that has failed takes no more input until it is reset.
    EXPECT_FALSE(reader.Feed("</b>", 4));
    EXPECT_TRUE(reader.HasFailed());
    EXPECT_FALSE(reader.Feed("</a>", 4, true));
    CXmlDocument document;
    const std::string good = "<kept/>";
    ASSERT_TRUE(document.LoadFromMemory(good.data(), good.size(), "UTF-8"));
    // Loading from the failed reader leaves the document's earlier tree in place and copies the
    // reader's error message into the document.
    EXPECT_FALSE(document.Load(reader));
    EXPECT_EQ(document.GetRoot()->GetName(), "kept");
    EXPECT_EQ(document.GetLastError(), reader.GetError());
    // Searching backwards from position 0 can match at the start alone, so this checks the
    // beginning of the message and leaves its remainder open.
    EXPECT_EQ(document.GetLastError().rfind("XML parsing error: 'mismatched tag' at line 1", 0), 0u)
        << document.GetLastError();
}

TEST(XmlDocumentReader, OneReaderResetBetweenDocumentsReadsEachAsANewReaderWould)
{
    // A connection reads message after message with one reader (and one hash salt): whatever the
    // document before left behind (a failure, a document cut off, held-back pieces of a long
    // token, another encoding), the next one reads exactly as with a reader of its own.
    const std::string longValue(200000, 'v');
    std::string deep;
    // Runs one time more than kMaxDepth, so the last opening tag is the one that goes too deep.
    for (int i = 0; i <= CXmlDocument::kMaxDepth; ++i)
        deep += "<a>";
    struct Case
    {
        const char* name;
        std::string input;
        bool final;     // the last piece says so (else Load ends the input)
        bool abandoned; // never loaded: the connection ended in the middle
    };
    const Case kCases[] = {
        { "plain", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ConvMsg BuddyID=\"7\"><Msg>hi</Msg></ConvMsg>\r\n",
            true, false },
        { "mismatched", "<a><b></a>", true, false },
        { "Latin-1", Declaration(kLatin1) + "<r v=\"caf\xE9\"><t>na\xEFve &amp; &#8364;</t><!--x--></r>", true, false },
        { "cut off", "<a><b>text", false, false },
        { "long attribute held back", "<r a=\"" + longValue + "\"><t>after</t></r>", false, false },
        { "abandoned inside a long attribute", "<r a=\"" + longValue, false, true },
        { "version 1.1", "<?xml version=\"1.1\"?><again x=\"1\">text</again>", true, false },
        { "abandoned inside an element", Declaration(kLatin1) + "<a><b>caf\xE9", false, true },
        { "nested too deep", deep, true, false },
        { "plain again", "<ConvMsg><Msg>bye</Msg></ConvMsg>", true, false },
    };
    const auto feed = [](CXmlDocumentReader& reader, const Case& c) {
        // Short inputs fit into one piece, while those with the 200000-byte value take more than
        // 200, so the reader is also reset with many pieces of one token behind it.
        const std::size_t piece = 997;
        for (std::size_t offset = 0; offset < c.input.size(); offset += piece) {
            const std::size_t length = std::min(piece, c.input.size() - offset);
            // The last piece is marked as final just in the cases that ask for it. In the others,
            // loaded ones included, the reader does not learn from Feed that the input is over.
            reader.Feed(c.input.data() + offset, length, c.final && offset + length == c.input.size());
        }
    };
    const auto read = [&feed](CXmlDocumentReader& reader, const Case& c, CXmlDocument& document) {
        feed(reader, c);
        return document.Load(reader);
    };
    // Puts version, file encoding and written bytes into one string for the comparison. A document
    // without a root adds no bytes, so after a failed load its version and encoding are still
    // compared.
    const auto written = [](const CXmlDocument& document) {
        std::string bytes;
        if (document.IsOk())
            EXPECT_TRUE(document.SaveToString(bytes));
        return document.GetVersion() + "|" + document.GetFileEncoding() + "|" + bytes;
    };
    for (const char* memoryEncoding : { "UTF-8", kLatin1 }) {
        SCOPED_TRACE(memoryEncoding);
        CXmlDocumentReader reused(memoryEncoding);
        // Set once, before the first document, and not again after Reset. The fresh readers get no
        // such call, so the comparison also requires the salt to leave the result unchanged.
        reused.SetHashSalt(0x5EED5A17);
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            if (c.abandoned) {
                // Reset follows without a Load, so it must discard a half-read document by itself,
                // including a value that has not ended and elements still open.
                feed(reused, c);
                reused.Reset();
                continue;
            }
            // The reference result: a new reader given the same pieces. Failures count as well, so
            // the reused reader has to fail on the same inputs with the same message.
            CXmlDocumentReader fresh(memoryEncoding);
            CXmlDocument expected;
            const bool expectedOk = read(fresh, c, expected);
            CXmlDocument document;
            EXPECT_EQ(read(reused, c, document), expectedOk);
            EXPECT_EQ(document.GetLastError(), expected.GetLastError());
            EXPECT_EQ(reused.GetMemoryEncoding(), memoryEncoding);
            EXPECT_TRUE(written(document) == written(expected));
            reused.Reset();
            EXPECT_FALSE(reused.HasFailed());
        }
    }
}

TEST(XmlDocumentReader, BadInputFailsCleanlyAndKeepsThePreviousRoot)
{
    // Well formed but 100000 levels deep, so the depth is the reason for the refusal and not a
    // missing end tag.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    for (int i = 0; i < 100000; ++i)
        deep += "</a>";
    std::string limit;
    std::string overLimit;
    // Each round wraps the string once more, ending with exactly kMaxDepth nested elements. That
    // is still accepted at the end of the test, while the one extra level in overLimit is refused.
    for (int i = 0; i < CXmlDocument::kMaxDepth; ++i)
        limit = "<a>" + limit + "</a>";
    overLimit = "<a>" + limit + "</a>";
    std::mt19937 random(7);
    std::string noise(4000, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());

    struct Case
    {
        const char* name;
        std::string input;
    };
    const Case kCases[] = {
        { "empty", "" },
        { "truncated", "<?xml version=\"1.0\"?><a><b>text" },
        { "truncated declaration", "<?xml vers" },
        { "mismatched", "<a></b>" },
        { "two roots", "<a/><b/>" },
        { "unknown encoding", "<?xml version=\"1.0\" encoding=\"x-no-such\"?><a/>" },
        { "multi-byte encoding", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><a>\x82\xA0</a>" },
        { "invalid UTF-8", "<a>\xC3\x28</a>" },
        { "overlong UTF-8", "<a>\xC0\xAF</a>" },
        { "forbidden reference", "<a>&#1;</a>" },
        { "undefined entity", "<a>&nbsp;</a>" },
        { "100000 deep", deep },
        { "one over the limit", overLimit },
        { "random bytes", noise },
    };
    std::vector<std::string> diagnostics;
    // Static so that the handler below can use it without capturing anything. It points to a local
    // vector, so the handler has to be removed before the test returns.
    static std::vector<std::string>* sink = nullptr;
    sink = &diagnostics;
    CXmlDocument::SetDiagnosticHandler([](const std::string& text) { sink->push_back(text); });
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CXmlDocument document;
        // Version and encoding differ from the defaults of a new document, so finding them
        // afterwards shows that the failed load neither reset them nor took them from the bad
        // input.
        const std::string good = "<?xml version=\"1.1\" encoding=\"US-ASCII\"?><kept/>";
        ASSERT_TRUE(document.LoadFromMemory(good.data(), good.size(), "UTF-8"));
        EXPECT_FALSE(document.LoadFromMemory(c.input.data(), c.input.size(), kLatin1));
        ASSERT_TRUE(document.IsOk());
        EXPECT_EQ(document.GetRoot()->GetName(), "kept");
        EXPECT_EQ(document.GetVersion(), "1.1");
        EXPECT_EQ(document.GetFileEncoding(), "US-ASCII");
        EXPECT_EQ(document.GetLastError().rfind("XML parsing error: '", 0), 0u) << document.GetLastError();

        std::istringstream stream(c.input);
        CXmlDocument fresh(stream, "UTF-8");
        EXPECT_FALSE(fresh.IsOk());
    }
    CXmlDocument::SetDiagnosticHandler(nullptr);
    // Each case fails twice, once from memory and once through the stream constructor, and each
    // failure reports exactly once: 14 cases give 28 messages. The good loads in between must
    // report nothing.
    EXPECT_EQ(diagnostics.size(), 2 * std::size(kCases));

    CXmlDocument document;
    EXPECT_TRUE(document.LoadFromMemory(limit.data(), limit.size(), "UTF-8")) << document.GetLastError();

    CXmlDocument unknownMemory;
    // The document is fine, but its text could not be delivered in an unknown memory encoding, so
    // the load fails.
    EXPECT_FALSE(unknownMemory.LoadFromMemory("<a/>", 4, "x-no-such"));
}

TEST(XmlDocumentNode, AttributesChildrenAndDeepCopies)
{
    auto root = Element("r");
    // Names are told apart by case, and a repeated name does not replace the earlier value:
    // looking up "id" finds "2", the first of the two, while "ID" matches nothing and yields the
    // default.
    root->AddProperty("Id", "1");
    root->AddProperty("id", "2");
    root->AddProperty("id", "3");
    EXPECT_EQ(root->GetPropVal("id", "none"), "2");
    EXPECT_EQ(root->GetPropVal("ID", "none"), "none");
    std::string value = "untouched";
    // This form reports by its result whether the attribute exists and leaves the caller's string
    // alone when it does not, so a default can be set beforehand.
    EXPECT_FALSE(root->GetPropVal("x", &value));
    EXPECT_EQ(value, "untouched");
    EXPECT_TRUE(root->GetPropVal("Id", &value));
    EXPECT_EQ(value, "1");

    // The tree takes over the node and returns a plain pointer to it, which is good as long as the
    // parent lives. Adding null adds nothing and returns null.
    CXmlNode* child = root->AddChild(TextElement("a", "x"));
    root->AddChild(Element("b"));
    EXPECT_EQ(child->GetParent(), root.get());
    EXPECT_EQ(child->GetNext()->GetName(), "b");
    EXPECT_EQ(root->AddChild(nullptr), nullptr);

    CXmlDocument document;
    document.SetRoot(std::move(root));
    document.SetFileEncoding(kLatin1);
    document.SetVersion("1.0");
    const CXmlDocument copy(document);
    ASSERT_TRUE(copy.IsOk());
    EXPECT_NE(copy.GetRoot(), document.GetRoot());
    std::string original;
    std::string copied;
    ASSERT_TRUE(document.SaveToString(original));
    ASSERT_TRUE(copy.SaveToString(copied));
    EXPECT_EQ(copied, original);
    // The parent links of the copy must lead into the copy. Links left pointing to the original
    // would dangle once that is gone.
    EXPECT_EQ(copy.GetRoot()->GetChildren()->GetParent(), copy.GetRoot());

    // A copied node is not mapped again and stands alone.
    const CXmlNode text(CXmlNode::Text, "", "a\x0B" "b");
    const CXmlNode textCopy(text);
    EXPECT_EQ(textCopy.GetContent(), "a\r\nb");
    // In its tree this node has a parent and a sibling named b. The copy takes neither along,
    // since it belongs to no tree.
    const CXmlNode childCopy(*copy.GetRoot()->GetChildren());
    EXPECT_EQ(childCopy.GetParent(), nullptr);
    EXPECT_EQ(childCopy.GetNext(), nullptr);

    const CXmlDocument empty;
    const CXmlDocument emptyCopy(empty);
    EXPECT_FALSE(emptyCopy.IsOk());
    EXPECT_EQ(emptyCopy.GetFileEncoding(), "utf-8");
    EXPECT_EQ(emptyCopy.GetMemoryEncoding(), "UTF-8");
    EXPECT_EQ(emptyCopy.GetVersion(), "1.0");
}

TEST(XmlDocumentNode, VeryDeepTreesAreCopiedWrittenAndDeletedWithoutRecursion)
{
    // Builds depth + 1 nested elements with one text in the innermost. It keeps a pointer to the
    // tip instead of recursing, so that building cannot run out of stack before the code under
    // test is reached.
    const auto chain = [](int depth) {
        auto root = Element("d");
        CXmlNode* tip = root.get();
        for (int i = 0; i < depth; ++i)
            tip = tip->AddChild(Element("d"));
        tip->AddChild(std::make_unique<CXmlNode>(CXmlNode::Text, "", "end"));
        return root;
    };
    {
        auto deep = chain(100000);
        // The copying here and the destruction of both trees at the end of the block each handle
        // 100001 nested elements. One call per level could exhaust the stack.
        const CXmlNode copy(*deep);
        EXPECT_EQ(copy.GetChildren()->GetChildren()->GetName(), "d");
    }
    // Indentation makes the written form grow with the square of the depth.
    CXmlDocument document;
    // The indentation alone comes to 18 million blanks at this depth, about half before the
    // opening tags and half before the closing ones, so a much deeper chain would not be practical
    // to write.
    document.SetRoot(chain(3000));
    std::string written;
    ASSERT_TRUE(document.SaveToString(written));
    // The innermost element is 3000 levels down and so indented by 6000 blanks, and the closing
    // tag of its parent by 5998. Finding both lines shows that the indentation is right at the
    // deepest point.
    EXPECT_NE(written.find("\n" + std::string(2 * 3000, ' ') + "<d>end</d>\n" + std::string(2 * 2999, ' ') + "</d>"),
        std::string::npos);
    // Too deep to be read back, which the reader reports as an error.
    CXmlDocument read;
    EXPECT_FALSE(read.LoadFromMemory(written.data(), written.size(), "UTF-8"));

    // Long sibling chains and attribute lists are deleted in a loop too.
    auto wide = Element("w");
    for (int i = 0; i < 100000; ++i) {
        wide->AddChild(Element("c"));
        wide->AddProperty("a" + std::to_string(i), "v");
    }
    // Deletes 100000 siblings and as many attributes right here. If each sibling deleted the next
    // one, the calls would nest as deeply as in the chain above.
    wide.reset();
}

} // namespace
