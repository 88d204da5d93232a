/*
 * Logs a session in for window tests and replaces the process-wide peer functions, error box
 * handler and clock with lambdas that read or fill members of the fixture. A test sets
 * m_Connected, m_Unreachable or m_Now, acts on a window through Click or ClickLink, and then reads
 * labels, texts or the recorded vectors. The lambdas capture the fixture itself, so TearDown
 * destroys the windows first, then puts the saved hooks back, and ends the session last.
 */
#pragma once
// The presence windows under Xvfb with a real account: "Alice" (101) logged in to the test server,
// whose contact service answers the windows' requests, with "bob" (202, online) and "carol" (303,
// offline) on her list. What the windows would send to a contact's client, the error boxes they
// show and the links they open are recorded. Every window still open is destroyed after a test.
#include "core/ChatTextCtrl.h"
#include "contacts/PresenceWindowSupport.h"
#include "contacts/StatusProfileDlg.h"
#include "core/AccountServices.h"
#include "core/ErrorMessage.h"
#include "core/XmlMessage.h"
#include "session/AccountServicesBinding.h"
#include "support/FakeLauncher.h"
#include "support/TestServerContacts.h"
#include "tests/session/SessionFixture.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

#include <memory>
#include <string>
#include <vector>

struct CErrorBox
{
    std::string Caption;
    std::string Text;
};

struct CSentToContact
{
    std::int32_t ContactId = 0;
    std::string Name;
    std::string Text;
};

class PresenceWindowFixture : public SessionFixture
{
protected:
    static constexpr std::int32_t kAlice = 101;
    static constexpr std::int32_t kBob = 202;
    static constexpr std::int32_t kCarol = 303;

    void SetUp() override
    {
        SessionFixture::SetUp();
        m_Server.AddUser({"carol", "pw", kCarol, {}});
        // Longer than the program's own bound: a slow answer on a busy machine is no lost request.
        CServerRequest::SetDefaultTimeout(std::chrono::seconds(30));
        // Copied before its members are replaced below, so that TearDown can restore the whole
        // object with one assignment.
        m_SavedPeer = CStatusProfileDlg::Peer();
        // The flag is read at each call, so a test can change it while a window is open.
        CStatusProfileDlg::Peer().m_IsConnected = [this](const CClientCore&, const CContact&) { return m_Connected; };
        CStatusProfileDlg::Peer().m_IsUnreachable = [this](const CClientCore&, const CContact&) {
            return m_Unreachable;
        };
        // The message belongs to this lambda and is freed when it returns, so the parts a test
        // compares are copied out here.
        CStatusProfileDlg::Peer().m_Send = [this](CClientCore&, const ContactPtr& contact,
                                                  std::unique_ptr<CXmlMessage> message) {
            m_SentToContact.push_back({contact->GetUserId(), message->GetName(), message->GetText()});
        };
        m_SavedErrorHandler = SetErrorMessageHandler([this](wxWindow*, const wxString& caption, const wxString& text) {
            m_ErrorBoxes.push_back({caption.utf8_string(), text.utf8_string()});
        });
        m_SavedClock = PresenceClock();
        PresenceClock() = [this] { return m_Now; };
        InstallAccountServices();

        m_Session = MakeSession("Alice", "wonderland", m_Status);
        ASSERT_TRUE(Login(m_Session, m_Status));
        ASSERT_EQ(m_Status.Count(EVT_LOGGED_IN), 1);
        CContactList& list = Account().GetContactList();
        list.AddGroup("Friends");
        m_BobContact = list.AddContact("bob", kBob, "Friends", "Bobby", false, 'D', 0x0300007F, false, 'D', 'D', 60, 0);
        m_CarolContact = list.AddContact("carol", kCarol, "Friends", "Carol", false, 'D', 0, false, 'D', 'D', -1, 0);
        ASSERT_TRUE(m_BobContact && m_CarolContact);
        // With m_Now at 1700000000 this puts Bob's sign-on 100000000 seconds in the past, the same
        // in every run.
        m_BobContact->SetOnline(true, 1600000000);
    }

    void TearDown() override
    {
        // Windows go first because they may still use the contacts, the hooks and the session
        // released below.
        DestroyAllWindows();
        m_BobContact.reset();
        m_CarolContact.reset();
        PresenceClock() = m_SavedClock;
        SetErrorMessageHandler(m_SavedErrorHandler);
        CStatusProfileDlg::Peer() = m_SavedPeer;
        GetAccountServices() = CAccountServices();
        SessionFixture::TearDown();
    }

    CClientCore& Account() { return *m_Session->GetClientCore(); }

    static void DestroyAllWindows()
    {
        // Destroy on a top-level window normally only schedules the deletion, so the list can be
        // walked here; Settle then lets the deletion happen.
        for (wxWindow* window : wxTopLevelWindows)
            window->Destroy();
        Settle();
    }

    static void Settle()
    {
        // Idle processing is where wxWidgets deletes the objects scheduled for destruction; the
        // short pump after it handles events that this gives rise to.
        if (wxTheApp)
            wxTheApp->ProcessIdle();
        TestSupport::PumpFor(std::chrono::milliseconds(30));
    }

    // Handles the click before returning, without the mouse or the event queue. A missing button
    // fails the test but only leaves this function; the caller goes on.
    static void Click(wxWindow* window, int id)
    {
        wxWindow* button = window->FindWindow(id);
        ASSERT_TRUE(button) << id;
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    // A missing control, or one of another type, gives "(none)", which a test can tell from an
    // empty label.
    static std::string LabelOf(wxWindow* window, int id)
    {
        auto* label = wxDynamicCast(window->FindWindow(id), wxStaticText);
        return label ? label->GetLabel().utf8_string() : std::string("(none)");
    }

    static std::string TextOf(wxWindow* window, int id)
    {
        auto* text = wxDynamicCast(window->FindWindow(id), wxTextCtrl);
        return text ? RemoveWordBreaks(text->GetValue()).utf8_string() : std::string("(none)");
    }

    // A link click in a read-only text as the control reports it: the text from start to end.
    static void ClickLink(wxTextCtrl* text, long start, long end, wxEventType button = wxEVT_LEFT_DOWN)
    {
        wxMouseEvent mouse(button);
        wxTextUrlEvent event(text->GetId(), mouse, start, end);
        event.SetEventObject(text);
        text->GetEventHandler()->ProcessEvent(event);
    }

    // Windows already scheduled for destruction can still be in the list and are left out. The
    // dynamic_cast also counts classes derived from T.
    template <class T>
    static int CountWindows()
    {
        int count = 0;
        for (wxWindow* window : wxTopLevelWindows)
            count += dynamic_cast<T*>(window) != nullptr && !window->IsBeingDeleted();
        return count;
    }

    TestSupport::CTestContactService m_Service{m_Server};
    CStatusRecorder m_Status;
    CServerSession* m_Session = nullptr;
    ContactPtr m_BobContact;
    ContactPtr m_CarolContact;
    bool m_Connected = false;
    bool m_Unreachable = false;
    std::time_t m_Now = 1700000000;
    std::vector<CSentToContact> m_SentToContact;
    std::vector<CErrorBox> m_ErrorBoxes;
    CFakeLauncher m_Launcher;
    // Declared after m_Launcher because it refers to it: members are destroyed in reverse order,
    // so the scope ends while the launcher still exists.
    CFakeLauncher::CScope m_LauncherScope{m_Launcher};

private:
    CStatusProfilePeer m_SavedPeer;
    CErrorMessageHandler m_SavedErrorHandler;
    std::function<std::time_t()> m_SavedClock;
};
