/*
 * Pins down how CXmlMessage writes, reads and shares an XML element. The write tests compare
 * ToString output byte for byte. The read tests walk a parsed CXmlDocument through a handle whose
 * cursor moves forward one child per successful take. The remaining tests follow ownership: a
 * handle either owns its element or points into a tree held elsewhere, and appending or releasing
 * hands the element over while the handle can still reach it.
 */
#include "core/XmlMessage.h"

#include "core/XmlDocument.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Ends in a bare \n, while the expected messages end in \r\n. Being a std::string, it also lets
// the expected values below be joined to literals with +.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";

// Uses EXPECT_TRUE because gtest's ASSERT macros need a function returning void. A failed load is
// therefore reported with the parser's error, and the caller still gets a document back.
CXmlDocument Parse(const std::string& bytes)
{
    CXmlDocument document;
    EXPECT_TRUE(document.LoadFromMemory(bytes.data(), bytes.size(), "ISO-8859-1")) << document.GetLastError();
    return document;
}

TEST(XmlMessage, WrittenForm)
{
    struct Case
    {
        const char* name;
        // Deferred so that each message is built inside the loop, under the trace that names its
        // case.
        std::function<std::string()> build;
        std::string expected;
    };
    const Case kCases[] = {
        { "typing notice",
            [] {
                CXmlMessage message("ConvStat", "BuddyID", "7");
                message.AddTextChild("styp", "typing");
                return message.ToString();
            },
            kDeclaration + "<ConvStat BuddyID=\"7\">\n  <styp>typing</styp>\n</ConvStat>\r\n" },
        { "empty text child is not an empty-element tag",
            [] {
                CXmlMessage message("M");
                // Adding empty text still counts as content, giving <a></a>; an element that was
                // given nothing, such as Extra further down, is written as <Extra/>.
                message.AddTextChild("a", "");
                message.AddIntChild("n", -42);
                return message.ToString();
            },
            kDeclaration + "<M>\n  <a></a>\n  <n>-42</n>\n</M>\r\n" },
        { "no children",
            [] {
                CXmlMessage message("Ping", "BuddyID", "12");
                message.AddAttribute("x", "a\"b");
                return message.ToString();
            },
            kDeclaration + "<Ping BuddyID=\"12\" x=\"a&quot;b\"/>\r\n" },
        { "text of the element itself, set once",
            [] {
                CXmlMessage message("T");
                // The vertical tab is written as \r\n. A hex escape runs on through following hex
                // digits, so it ends properly here because "l" is not one.
                message.SetText("first\x0Bline");
                message.SetText("second");
                return message.ToString();
            },
            kDeclaration + "<T>first\r\nline</T>\r\n" },
        { "SetText after a child changes nothing",
            [] {
                CXmlMessage message("T");
                // With a child present the element already has content, so the later SetText is
                // dropped just as a second SetText is.
                message.AddTextChild("c", "x");
                message.SetText("ignored");
                return message.ToString();
            },
            kDeclaration + "<T>\n  <c>x</c>\n</T>\r\n" },
        { "nested handles",
            [] {
                CXmlMessage message("List");
                CXmlMessage item("Item", "id", "1");
                item.AddTextChild("Name", "a & b");
                message.AppendChild(item);
                // After AppendChild the handle no longer owns the element but still points at it
                // inside the tree, so Late lands under Item in the output.
                item.AddTextChild("Late", "still reaches the tree");
                CXmlMessage extra("Extra");
                message.AppendChildNode(extra.ReleaseElement());
                return message.ToString();
            },
            kDeclaration +
                "<List>\n  <Item id=\"1\">\n    <Name>a &amp; b</Name>\n    <Late>still reaches the tree</Late>\n"
                "  </Item>\n  <Extra/>\n</List>\r\n" },
        { "8-bit text goes out unconverted",
            [] {
                CXmlMessage message("M");
                // The declaration names ISO-8859-1, yet the bytes C3 A9 come out exactly as they
                // went in.
                message.AddTextChild("t", "caf\xC3\xA9");
                return message.ToString();
            },
            kDeclaration + "<M>\n  <t>caf\xC3\xA9</t>\n</M>\r\n" },
        { "empty handle", [] { return CXmlMessage(static_cast<CXmlNode*>(nullptr)).ToString(); }, "" },
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.build(), c.expected);
    }
}

TEST(XmlMessage, ToStringLeavesTheTreeAlone)
{
    CXmlMessage message("M", "BuddyID", "3");
    message.AddTextChild("a", "x");
    const std::string once = message.ToString();
    EXPECT_EQ(message.ToString(), once);
    EXPECT_TRUE(message.OwnsElement());
    // The line breaks and indentation in the output are not stored as nodes: after two writes, "a"
    // is still the sole child.
    EXPECT_EQ(message.GetElement()->GetChildren()->GetNext(), nullptr);
}

class XmlMessageReading : public ::testing::Test
{
protected:
    // Built anew for each test, and must outlive the handles, which point into it. B is left out
    // on purpose, D holds just an element and F holds nothing.
    CXmlDocument m_Document = Parse("<ConvMsg BuddyID=\"9\"><A>1</A><C k=\"v\">3</C><D><E>x</E></D><F/><G>7</G></ConvMsg>");
};

TEST_F(XmlMessageReading, MissingFieldsReadEmptyAndTheCursorWaits)
{
    CXmlMessage message(m_Document);
    EXPECT_EQ(message.GetName(), "ConvMsg");
    EXPECT_EQ(message.GetAttribute("BuddyID"), "9");
    EXPECT_EQ(message.GetAttribute("buddyid"), "");
    EXPECT_EQ(message.GetText(), ""); // the first child is an element
    EXPECT_EQ(message.TakeChildText("A"), "1");
    // A miss returns an empty string and leaves the cursor on C, so an optional field can be asked
    // for without losing the ones after it.
    EXPECT_EQ(message.TakeChildText("B"), "");
    EXPECT_FALSE(message.IsChildNamed("B"));
    EXPECT_TRUE(message.IsChildNamed("C"));
    EXPECT_EQ(message.GetChildName(), "C");
    EXPECT_EQ(message.GetChildAttribute("k"), "v");
    // Names are case-sensitive: "c" does not match, the cursor stays, and the next line can still
    // take C.
    EXPECT_EQ(message.TakeChild("c"), nullptr);
    EXPECT_EQ(message.TakeChildText("C"), "3");
    // An element's content is empty, and the take still moves on.
    EXPECT_EQ(message.TakeChildText("D"), "");
    EXPECT_EQ(message.TakeChildText("F"), "");
    CXmlNode* g = message.TakeChild("G");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(CXmlMessage(g).GetText(), "7");
    // Past the end.
    EXPECT_EQ(message.GetChildName(), "");
    EXPECT_EQ(message.GetChildAttribute("k"), "");
    // Past the end GetChildName gives "", but asking for a child named "" must still say no.
    EXPECT_FALSE(message.IsChildNamed(""));
    EXPECT_EQ(message.TakeChild("G"), nullptr);
    EXPECT_EQ(message.TakeChildText("G"), "");
}

TEST_F(XmlMessageReading, CopiesContinueFromTheSamePositionIndependently)
{
    CXmlMessage message(m_Document);
    message.TakeChildText("A");
    message.TakeChildText("C");
    CXmlMessage copy(message);
    EXPECT_FALSE(copy.OwnsElement());
    EXPECT_EQ(copy.GetChildName(), "D");
    // Taking D moves the copy on to F while the original stays at D. The inner handle has its own
    // cursor, starting at E.
    CXmlMessage inner(copy.TakeChild("D"));
    EXPECT_EQ(inner.TakeChildText("E"), "x");
    EXPECT_EQ(copy.GetChildName(), "F");
    EXPECT_EQ(message.GetChildName(), "D");
    // Starts out owning its own element, which shows that assignment replaces the ownership state
    // as well as the element and cursor.
    CXmlMessage assigned("unused");
    assigned = copy;
    EXPECT_EQ(assigned.GetChildName(), "F");
    EXPECT_FALSE(assigned.OwnsElement());
}

TEST(XmlMessage, EmptyHandlesNeverFail)
{
    CXmlDocument empty;
    CXmlMessage message(empty);
    EXPECT_TRUE(message.IsEmpty());
    message.SetText("x");
    message.AddAttribute("a", "b");
    message.AddTextChild("c", "d");
    message.AddIntChild("e", 1);
    CXmlMessage other("O");
    message.AppendChild(other);
    // An empty handle has nowhere to attach the child, so the child must keep its element.
    EXPECT_TRUE(other.OwnsElement());
    EXPECT_EQ(message.AppendChildNode(std::make_unique<CXmlNode>(CXmlNode::Element, "n")), nullptr);
    EXPECT_EQ(message.GetName(), "");
    EXPECT_EQ(message.GetText(), "");
    EXPECT_EQ(message.GetAttribute("a"), "");
    EXPECT_EQ(message.GetChildName(), "");
    EXPECT_FALSE(message.IsChildNamed("c"));
    EXPECT_EQ(message.TakeChild("c"), nullptr);
    EXPECT_EQ(message.TakeChildText("c"), "");
    EXPECT_EQ(message.ReleaseElement(), nullptr);
    // A handle built for writing has nothing to read yet.
    CXmlMessage fresh("F");
    fresh.AddTextChild("a", "1");
    // Adding children does not place the read cursor on them, so "a" is not visible through the
    // handle that wrote it.
    EXPECT_EQ(fresh.GetChildName(), "");
    EXPECT_EQ(fresh.GetText(), "");
}

TEST(XmlMessage, OwnershipIsHandedOverOnce)
{
    CXmlMessage message("Root", "BuddyID", "1");
    CXmlMessage child("Child");
    message.AppendChild(child);
    EXPECT_FALSE(child.OwnsElement());
    EXPECT_EQ(child.GetElement()->GetParent(), message.GetElement());

    // Appending a tree under itself copies instead of making a cycle.
    CXmlMessage inner(child.GetElement());
    // Root is an ancestor of inner's element, so a copy goes in, giving Root > Child > Root, and
    // message keeps the original.
    inner.AppendChild(message);
    EXPECT_TRUE(message.OwnsElement());
    EXPECT_EQ(inner.GetElement()->GetChildren()->GetName(), "Root");
    message.AppendChild(message);
    // The first child is Child; the copy made by appending message to itself follows it.
    EXPECT_EQ(message.GetElement()->GetChildren()->GetNext()->GetName(), "Root");

    CXmlDocument document;
    document.SetRoot(message.ReleaseElement());
    EXPECT_FALSE(message.OwnsElement());
    EXPECT_EQ(message.GetElement(), document.GetRoot());
    EXPECT_EQ(message.GetName(), "Root"); // still readable through the handle

    // Here child merely points at an element now held by the document. Moving passes that pointer
    // on and empties the source, even though no ownership is involved.
    CXmlMessage moved(std::move(child));
    EXPECT_TRUE(child.IsEmpty());
    EXPECT_EQ(moved.GetName(), "Child");
}

TEST(XmlMessage, ReadsBackWhatItWrites)
{
    CXmlMessage message("ConvMsg", "BuddyID", "42");
    // The control characters do not come back as such: \x0B reads as \n, and \x02 and \x03 read as
    // < and >.
    message.AddTextChild("Text", "Hello\x0Bworld & \x02you\x03 \"x\"");
    message.AddIntChild("Size", 12);
    message.AddTextChild("Empty", "");
    const CXmlDocument document = Parse(message.ToString());
    CXmlMessage read(document);
    EXPECT_EQ(read.GetName(), "ConvMsg");
    EXPECT_EQ(read.GetAttribute("BuddyID"), "42");
    EXPECT_EQ(read.TakeChildText("Text"), "Hello\nworld & <you> \"x\"");
    EXPECT_EQ(read.TakeChildText("Size"), "12");
    // Checked before the take because TakeChildText returns "" for a missing child as well as for
    // an empty one.
    EXPECT_TRUE(read.IsChildNamed("Empty"));
    EXPECT_EQ(read.TakeChildText("Empty"), "");
    EXPECT_EQ(read.GetChildName(), "");
}

} // namespace
