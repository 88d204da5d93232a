#pragma once
// One conversation model with the contact "bob" (202, alias "Bobby") of the account "alice", a
// clock the test sets, the account's state in a settings record the test changes, and every
// element the model sends written down as "<queue flag> <element>".
#include "conversations/ConversationModel.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "peer/PeerMessageCodec.h"
#include "tests/session/DispatcherFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class ConversationModelFixture : public ::testing::Test
{
public:
    static constexpr std::int32_t kBobId = 202;

    ConversationModelFixture()
    {
        m_Settings.m_OwnUsername = "alice";
        m_Settings.m_PeerConnected = true;
        Make(CConversationVariant::Single());
    }

    void Make(CConversationVariant variant, std::int32_t contactId = kBobId)
    {
        m_Contact = std::make_shared<CContact>(contactId, "bob", "Bobby", 'D', 0, false, 'D', 'D', -1, 0);
        m_Model = std::make_unique<CConversationModel>(m_Contact, variant, Environment());
    }

    CConversationEnvironment Environment()
    {
        CConversationEnvironment environment;
        environment.m_Now = [this] { return m_Now; };
        environment.m_Send = [this](std::unique_ptr<CXmlMessage> message, bool queue) {
            m_Sent.push_back(std::string(queue ? "q " : "- ") + DispatchTest::Describe(*message->GetElement()));
            m_SentXml.push_back(message->ToString());
        };
        environment.m_ReadSettings = [this] { return m_Settings; };
        environment.m_ExpandOutgoing = [this](const std::string& text) { return m_Expand ? m_Expand(text) : text; };
        environment.m_ExpandIncoming = [](const std::string& text) { return "[" + text + "]"; };
        environment.m_CheckPassword = [this](const std::string&) { return m_Password; };
        environment.m_HasContactNamed = [](const std::string& name) { return name == "carol"; };
        return environment;
    }

    // The element as the connection from bob hands it over.
    CConversationEffects Receive(const std::string& xml)
    {
        std::unique_ptr<CXmlDocument> document = ParsePeerMessage(xml, kBobId);
        EXPECT_TRUE(document) << xml;
        return document ? m_Model->Receive(*document->GetRoot()) : CConversationEffects();
    }

    CConversationEffects ReceiveText(const std::string& text, const std::string& number)
    {
        return Receive("<ConvMsg><Msg>" + text + "</Msg><Number>" + number + "</Number></ConvMsg>");
    }

    // Sends through the checks, as a window does once they pass.
    CSendCheck Send(const std::string& text)
    {
        CSendCheck check = m_Model->CheckSend(text);
        if (check.m_Result == CSendCheck::Send)
            m_LastSend = m_Model->SendText(check.m_Text);
        return check;
    }

    std::vector<std::string> TakeSent()
    {
        std::vector<std::string> sent;
        sent.swap(m_Sent);
        return sent;
    }

    ContactPtr m_Contact;
    std::unique_ptr<CConversationModel> m_Model;
    CConversationSettings m_Settings;
    std::int64_t m_Now = 1700000000;
    std::vector<std::string> m_Sent;
    std::vector<std::string> m_SentXml;
    EPasswordSend m_Password = EPasswordSend::Send;
    std::function<std::string(const std::string&)> m_Expand;
    CConversationEffects m_LastSend;
};
