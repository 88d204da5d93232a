/*
 * Runs window code against a replaced platform object that is shared by the whole process. SetUp
 * points its functions at members of the fixture, then builds the manager. A test queues its
 * answers and choices first, drives a window with Click or Key, and afterwards reads the recorded
 * boxes, choosers, recipients and engine entries. Because those functions capture the fixture,
 * TearDown has to get rid of the windows and restore the platform before the members go away.
 */
#pragma once
// The file-transfer windows under Xvfb: an account "alice" (user id 100) that is logged in
// nowhere, her File Transfer Manager over a fake engine, the contact bob, and the desktop
// replaced: message boxes and choosers answer from lists the test fills, and what would go to a
// contact is recorded.
#include "TransferModelFixture.h"

#include "core/XmlMessage.h"
#include "session/ClientCore.h"
#include "support/EventPump.h"
#include "transfer/FileTransferManager.h"
#include "transfer/IncomingFileDlg.h"
#include "transfer/SendFileDlg.h"
#include "transfer/TransferPlatform.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/memconf.h>
#include <wx/textctrl.h>

#include <deque>

struct CShownBox
{
    std::string Caption;
    std::string Text;
    long Style = 0;
};

class TransferWindowFixture : public ::testing::Test
{
public:
    static constexpr std::int32_t kAccountId = 100;

    void SetUp() override
    {
        m_Folder = m_Temp.MakeFolder("files");
        CClientCoreEnvironment environment;
        environment.m_Config = &m_Config;
        // Every host lookup fails at once, so no test depends on a name server.
        environment.m_Resolve = [](const std::string&, wxIPV4address&) { return false; };
        m_Account = std::make_unique<CClientCore>("alice", "Secret9", true, false, "login.invalid", 0, true, 10, 120,
                                                  environment);
        // No login takes place that could supply the id, so it is set by hand.
        m_Account->SetUserId(kAccountId);
        // The tests keep many transfers open at once; the queue has tests of its own.
        m_Account->GetPreferences().m_FileTransfer.m_MaxUploads = 0;
        m_Account->GetPreferences().m_FileTransfer.m_MaxDownloads = 0;
        m_Bob = std::make_shared<CContact>(202, "bob", "Bobby", 'D', 0, false, 'D', 'D', -1, 0);
        m_Bob->SetOnline(true, 0);

        CFileTransferPlatform& platform = GetFileTransferPlatform();
        // The clock stands still until a test changes m_Now, which makes rates and elapsed times
        // exact.
        platform.m_Now = [this] { return m_Now; };
        platform.m_MakeTimer = [this](std::function<void()> fire) {
            return std::make_unique<CFakeChatTimer>(m_Timers, std::move(fire));
        };
        // Each box takes one answer, in the order shown. With none queued it returns wxOK, so a
        // test that expects a yes/no question must queue wxYES or wxNO beforehand.
        platform.m_MessageBox = [this](wxWindow*, const wxString& caption, const wxString& text, long style) {
            m_Boxes.push_back({caption.utf8_string(), text.utf8_string(), style});
            if (m_Answers.empty())
                return wxOK;
            const int answer = m_Answers.front();
            m_Answers.pop_front();
            return answer;
        };
        platform.m_ChooseOpenFile = [this](wxWindow*, const wxString& title, const wxString& folder,
                                           const wxString& name, const wxString&) {
            m_Choosers.push_back(title.utf8_string() + "|" + folder.utf8_string() + "|" + name.utf8_string());
            return NextChoice();
        };
        platform.m_ChooseSaveFile = [this](wxWindow*, const wxString& title, const wxString& folder,
                                           const wxString& name, const wxString& suffix, const wxString& filter) {
            m_Choosers.push_back(title.utf8_string() + "|" + folder.utf8_string() + "|" + name.utf8_string() + "|" +
                                 suffix.utf8_string() + "|" + filter.utf8_string());
            // Stands for something that happens while the chooser is open, such as a transfer
            // ending. The function is moved out and the member cleared before the call, so it runs
            // once, even if it opens another chooser itself, and it may install a successor. The
            // explicit nullptr is needed because a moved-from std::function has no specified
            // value.
            if (m_WhileChoosing) {
                auto once = std::move(m_WhileChoosing);
                m_WhileChoosing = nullptr;
                once();
            }
            return NextChoice();
        };
        // The message is destroyed when this returns; only the recipient's user id is kept.
        platform.m_Send = [this](CClientCore&, const ContactPtr& contact, std::unique_ptr<CXmlMessage>) {
            m_Sent.push_back(contact->GetUserId());
        };

        auto engine = std::make_unique<CFakeTransferEngine>();
        // Taken before the move, after which the local pointer is null. The manager's side owns
        // the engine, so m_Engine must not be deleted here or used once the engine is gone.
        m_Engine = engine.get();
        m_Manager = new CFileTransferManager(*m_Account, std::move(engine));
        m_Model = m_Manager->GetModel();
    }

    // The order matters. Destroy defers deleting a top-level window to idle time, so Settle has to
    // run before the platform and the account go, as the manager was built on a reference to that
    // account. Resetting the platform keeps its functions from pointing into a dead fixture during
    // the next test.
    void TearDown() override
    {
        for (wxWindow* window : wxTopLevelWindows)
            window->Destroy();
        Settle();
        GetFileTransferPlatform() = CFileTransferPlatform();
        m_Account.reset();
    }

    // The idle pass is what deletes windows waiting after Destroy; the pumping then gives queued
    // events 30 ms to arrive.
    static void Settle()
    {
        if (wxTheApp)
            wxTheApp->ProcessIdle();
        TestSupport::PumpFor(std::chrono::milliseconds(30));
    }

    // An empty queue yields an empty string, which is also what wxWidgets file selectors return
    // when the user cancels.
    wxString NextChoice()
    {
        if (m_Choices.empty())
            return wxString();
        const std::string next = m_Choices.front();
        m_Choices.pop_front();
        return wxString::FromUTF8(next);
    }

    std::string MakeFile(const std::string& name, std::uint64_t size)
    {
        const std::string path = m_Folder + "/" + name;
        // EXPECT is used because ASSERT returns without a value and so compiles only in void
        // functions.
        EXPECT_TRUE(FileTransferTest::WriteTestFile(path, size));
        return path;
    }

    // The event goes straight to the button's handler and, being a command event, travels on to
    // its parents. The button's enabled state is not consulted, so a test has to check that
    // separately. A failed ASSERT leaves this method but not the calling test.
    static void Click(wxWindow* window, int id)
    {
        wxWindow* button = window->FindWindow(id);
        ASSERT_TRUE(button) << id;
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    // A key as the window's char hook sees it first.
    static void Key(wxWindow* window, int code, bool control = false, bool shift = false)
    {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = code;
        key.SetControlDown(control);
        key.SetShiftDown(shift);
        key.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(key);
    }

    std::vector<std::string> Captions() const
    {
        std::vector<std::string> captions;
        for (const CShownBox& box : m_Boxes)
            captions.push_back(box.Caption);
        return captions;
    }

    // Offers that reached the engine, with their descriptions.
    std::vector<std::string> Offers() const
    {
        // Entries that are not sending are passed over. The rest read like "a.txt: holiday", in
        // the order of the engine's container.
        std::vector<std::string> offers;
        for (const auto& [id, entry] : m_Engine->m_Entries)
            if (entry.m_Sending)
                offers.push_back(LastPathComponent(entry.m_Transfer->GetPath()) + ": " +
                                 entry.m_Transfer->m_Header.m_Description);
        return offers;
    }

    template <class Window>
    static std::vector<Window*> OpenWindows()
    {
        std::vector<Window*> found;
        // A destroyed window stays in wxTopLevelWindows until idle time, so those being deleted
        // are left out; otherwise a dialog just closed would still count as open.
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* typed = dynamic_cast<Window*>(window); typed && !typed->IsBeingDeleted())
                found.push_back(typed);
        return found;
    }

    FileTransferTest::CTempFolder m_Temp;
    std::string m_Folder;
    // Declared before m_Account, which was given its address, so that it is destroyed after the
    // account.
    wxMemoryConfig m_Config;
    std::unique_ptr<CClientCore> m_Account;
    ContactPtr m_Bob;
    CFakeTransferEngine* m_Engine = nullptr;
    CFileTransferManager* m_Manager = nullptr;
    CFileTransferModel* m_Model = nullptr;
    std::int64_t m_Now = 1700000000;
    CChatTimers m_Timers;
    std::vector<CShownBox> m_Boxes;
    std::deque<int> m_Answers;
    std::deque<std::string> m_Choices;
    std::vector<std::string> m_Choosers;
    std::function<void()> m_WhileChoosing;
    std::vector<std::int32_t> m_Sent;
};
