// Reads arbitrary bytes as an XML document; whatever reads must write, read back
// and agree with the first reading, else the run aborts.
//
// Agreement allows for what the written form changes by design: text gains the
// indentation of the element that follows it, and CR in text reaches readers as LF.
// Attribute values, names and comments must come back byte for byte.
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Fail(const char* what, const std::string& detail)
{
    FuzzFail("XmlReaderFuzz", what, detail);
}

// Depth is bounded by the reader's nesting limit.
bool SameTree(const CXmlNode* a, const CXmlNode* b, std::string& why)
{
    if (a->GetKind() != b->GetKind() || a->GetName() != b->GetName()) {
        why = "node <" + a->GetName() + "> became <" + b->GetName() + ">";
        return false;
    }
    if (a->GetKind() == CXmlNode::Text ? NormalXmlText(a->GetContent()) != NormalXmlText(b->GetContent())
                                        : a->GetContent() != b->GetContent()) {
        why = "content [" + a->GetContent() + "] became [" + b->GetContent() + "]";
        return false;
    }
    const CXmlProperty* pa = a->GetProperties();
    const CXmlProperty* pb = b->GetProperties();
    for (; pa && pb; pa = pa->GetNext(), pb = pb->GetNext()) {
        if (pa->GetName() != pb->GetName() || pa->GetValue() != pb->GetValue()) {
            why = "attribute " + pa->GetName() + "=[" + pa->GetValue() + "] became " + pb->GetName() + "=["
                + pb->GetValue() + "]";
            return false;
        }
    }
    if (pa || pb) {
        why = "attribute count differs in <" + a->GetName() + ">";
        return false;
    }
    const CXmlNode* ca = a->GetChildren();
    const CXmlNode* cb = b->GetChildren();
    for (; ca && cb; ca = ca->GetNext(), cb = cb->GetNext())
        if (!SameTree(ca, cb, why))
            return false;
    if (ca || cb) {
        why = "child count differs in <" + a->GetName() + ">";
        return false;
    }
    return true;
}

bool HasOnlyAsciiNames(const CXmlNode* node)
{
    for (unsigned char c : node->GetName())
        if (c >= 0x80)
            return false;
    for (const CXmlProperty* p = node->GetProperties(); p; p = p->GetNext())
        for (unsigned char c : p->GetName())
            if (c >= 0x80)
                return false;
    for (const CXmlNode* child = node->GetChildren(); child; child = child->GetNext())
        if (child->GetKind() == CXmlNode::Element && !HasOnlyAsciiNames(child))
            return false;
    return true;
}

void RoundTrip(const uint8_t* data, size_t size, const std::string& memoryEncoding)
{
    CXmlDocument first;
    if (!first.LoadFromMemory(data, size, memoryEncoding))
        return;
    std::string written;
    if (!first.SaveToString(written)) {
        // Only a name the memory encoding could not hold (read as "?") may stop the writer.
        if (memoryEncoding == "UTF-8")
            Fail("a document that was read could not be written", "");
        return;
    }
    CXmlDocument second;
    if (!second.LoadFromMemory(written.data(), written.size(), memoryEncoding))
        Fail("the written form does not read back", second.GetLastError() + "\n" + written);
    std::string why;
    if (!SameTree(first.GetRoot(), second.GetRoot(), why))
        Fail("the written form reads back differently", why + "\n" + written);

    // The message form goes out unconverted as ISO-8859-1; read the same way it must
    // give back the very same bytes.
    CXmlMessage message(first);
    const std::string text = message.ToString();
    if (text.empty()) {
        if (HasOnlyAsciiNames(first.GetRoot()))
            Fail("a message with plain names could not be written", "");
        return;
    }
    CXmlDocument third;
    if (!third.LoadFromMemory(text.data(), text.size(), "ISO-8859-1"))
        Fail("the message form does not read back", third.GetLastError() + "\n" + text);
    if (!SameTree(first.GetRoot(), third.GetRoot(), why))
        Fail("the message form reads back differently", why + "\n" + text);

    // The cursor walks every child once.
    CXmlMessage reader(second);
    size_t taken = 0;
    while (reader.TakeChild(reader.GetChildName()))
        ++taken;
    size_t children = 0;
    for (const CXmlNode* child = second.GetRoot()->GetChildren(); child; child = child->GetNext())
        ++children;
    if (taken != children)
        Fail("the cursor skipped children", "");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RoundTrip(data, size, "UTF-8");
    RoundTrip(data, size, "ISO-8859-1");
    return 0;
}
