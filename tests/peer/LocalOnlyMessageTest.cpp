// Which received messages are forms that only this client builds, and so cannot come from a peer.
#include "core/XmlDocument.h"
#include "peer/PeerMessageCodec.h"

#include <gtest/gtest.h>

namespace {

TEST(LocalOnlyMessage, FormsAPeerNeverSends)
{
    struct Case
    {
        const char* Xml;
        bool LocalOnly;
    };
    const Case kCases[] = {
        {"<ConvMsg><Msg>hi</Msg><Number>1</Number></ConvMsg>", false},
        {"<ConvMsg><Away>out</Away></ConvMsg>", false},
        {"<ConvMsg><Whiteboard Page=\"1\"/></ConvMsg>", false},
        {"<ConvMsg><OffMsg>x</OffMsg><Time>1</Time></ConvMsg>", true},
        {"<ConvMsg><ExtAway>x</ExtAway></ConvMsg>", true},
        {"<ConvMsg><AwayResp>x</AwayResp></ConvMsg>", true},
        // Behind a harmless first child, a reader that looked further would still find it.
        {"<ConvMsg><Msg>hi</Msg><AwayResp>x</AwayResp></ConvMsg>", true},
        {"<ConvMsg><!-- c --><OffMsg>x</OffMsg></ConvMsg>", true},
        {"<FileMsg><RecvFinished>a</RecvFinished></FileMsg>", true},
        {"<FileMsg/>", true},
        {"<ChatRoom ID=\"r\"><OffMsg>x</OffMsg></ChatRoom>", false},
        {"<ConvStat>AwayResp</ConvStat>", false},
        {"<convmsg><OffMsg>x</OffMsg></convmsg>", false},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Xml);
        const std::unique_ptr<CXmlDocument> document = ParsePeerMessage(testCase.Xml, 202);
        ASSERT_TRUE(document);
        EXPECT_EQ(IsLocalOnlyMessage(*document->GetRoot()), testCase.LocalOnly);
    }
}

} // namespace
