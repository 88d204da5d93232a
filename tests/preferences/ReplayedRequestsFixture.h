#pragma once
// The Preferences window whose server requests are replayed: the accounts' server resolves, but
// no request touches the network; the test plays the server (CServerRequest::ReplayInput and the
// like) and reads what a page wrote.
#include "session/ServerRequest.h"
#include "tests/preferences/PreferencesFixture.h"

class ReplayedRequestsFixture : public PreferencesFixture
{
protected:
    void SetUp() override
    {
        PreferencesFixture::SetUp();
        m_Environment.m_Resolve = [](const std::string&, wxIPV4address& address) {
            return address.Hostname("127.0.0.1");
        };
        CServerRequest::SetReplayMode(true);
    }
    void TearDown() override
    {
        PreferencesFixture::TearDown();
        CServerRequest::SetReplayMode(false);
    }
};
