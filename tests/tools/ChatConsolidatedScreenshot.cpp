// Opens the grouped conversation window with three conversations (one unread, "&Roll" leading
// from one to the next), the Mass Message window or the Interface Selection Wizard, and saves a
// picture of it. Run under Xvfb by scripts/screenshot-grouped-window.sh:
// chat-consolidated-screenshot grouped|mass|wizard <out.png>
#include "conversations/ChatConsolidatedDlg.h"
#include "conversations/ConversationEvents.h"
#include "conversations/InterfaceWizardDlg.h"
#include "conversations/MassMessageDlg.h"
#include "core/ChatTextCtrl.h"
#include "core/XmlDocument.h"
#include "layouts/ChatConsolidatedLayouts.h"
#include "layouts/MassMessageLayouts.h"
#include "session/ClientCore.h"
#include "tests/tools/ScreenshotAccount.h"
#include "tests/tools/WindowPicture.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>

#include <memory>

namespace {

// An element as Bob's connection would hand it to the window.
void Deliver(CChatConsolidatedDlg& window, std::int32_t sender, const std::string& text, int number)
{
    // The text goes into the markup as it stands, so a sample containing "<" or "&" has to be
    // passed in already escaped.
    const std::string xml = "<ConvMsg><Msg>" + text + "</Msg><Number>" + std::to_string(number) + "</Number></ConvMsg>";
    auto document = std::make_unique<CXmlDocument>();
    document->LoadFromMemory(xml.data(), xml.size(), "UTF-8");
    CSessionEvent event(EVT_XML_MESSAGE, sender);
    event.SetPayload(std::move(document));
    // ProcessEvent() runs the window's handler before it returns. That is why the event can live
    // on the stack, and why messages take effect in the order of the Deliver() calls.
    window.GetEventHandler()->ProcessEvent(event);
}

class CScreenshotApp : public CWindowPictureApp
{
protected:
    const char* GetUsage() const override { return "chat-consolidated-screenshot grouped|mass|wizard"; }

    wxTopLevelWindow* OpenWindow(const wxString& kind) override
    {
        // Kept in a member because the windows opened below work on this account long after
        // OpenWindow() has returned.
        m_Account = MakeScreenshotAccount("alice", "secret", 7);
        CClientCore& account = *m_Account;
        std::array<std::uint8_t, 16> everything{};
        everything[0] = 1;
        account.SetFeatureMask(everything);
        CContactList& list = account.GetContactList();
        list.AddGroup("Friends");
        list.AddGroup("Work");
        // Returns the contact so that a conversation can be opened with it. Erin's result is
        // dropped: she stands in the list but gets no conversation.
        const auto add = [&](const std::string& name, std::int32_t id, const std::string& group,
                             const std::string& alias, bool online) {
            ContactPtr contact = list.AddContact(name, id, group, alias, false, 'D', 0, false, 'D', 'D', -1, 0);
            contact->SetOnline(online, 2);
            return contact;
        };
        const ContactPtr bob = add("bob", 8, "Friends", "Bobby", true);
        const ContactPtr carol = add("carol", 9, "Friends", "Carol", true);
        carol->SetAway(true, 2, 100);
        const ContactPtr dave = add("dave", 10, "Work", "Dave", false);
        add("erin", 11, "Work", "Erin", true);

        if (kind == "wizard") {
            auto* wizard = new CInterfaceWizardDlg(account, nullptr);
            wizard->Show();
            return wizard;
        }
        if (kind == "mass") {
            CMassMessageDlg* window = ShowMassMessageDlg(&account, nullptr);
            // SetStringSelection() picks an entry by its text, so the names used here have to
            // match a group and a contact added above.
            window->GetGroupList()->SetStringSelection("Friends");
            window->GetContactList()->SetStringSelection("Dave");
            window->GetPresenceBox(ID_MASS_ONLINE)->SetValue(true);
            window->GetPresenceBox(ID_MASS_AWAY)->SetValue(true);
            window->GetMessageCtrl()->SetValue("The meeting moves to four o'clock, room 2.");
            return window;
        }
        if (kind != "grouped")
            return nullptr;
        // Switched on before any message is delivered, so that the answer to Dave already runs
        // under this setting.
        account.GetPreferences().m_Chat.SetRoll(true);
        for (const ContactPtr& contact : {bob, carol, dave})
            OpenGroupedConversation(&account, contact, true, true, nullptr);
        // Looked up after the loop because the result is dereferenced at once: a grouped window
        // has to exist by then.
        CChatConsolidatedDlg* window = FindGroupedWindow(account);
        // Dave's question answered: Roll then leads to whoever writes next.
        Deliver(*window, 10, "Are the slides ready?", 1);
        window->GetInputCtrl()->SetValue("Yes, on the share since this morning.");
        // Stands in for a click on the Send button. It has to come after the text is set and
        // before Bob and Carol write, or Dave's question would not be the one answered first.
        wxCommandEvent send(wxEVT_BUTTON, ID_GROUPED_SEND);
        window->GetEventHandler()->ProcessEvent(send);
        Deliver(*window, 8, "Lunch at noon?", 1);
        Deliver(*window, 9, "I'm away until two, call me after.", 1);
        window->SetSize(520, 420);
        return window;
    }

    // DeletePendingObjects() runs the destructors of windows that Destroy() has only queued,
    // instead of leaving them to the next idle turn of the event loop.
    void Release() override
    {
        // The windows go before their account: they say goodbye to their conversations.
        DeletePendingObjects();
        m_Account.reset();
    }

private:
    std::unique_ptr<CClientCore> m_Account;
};

} // namespace

// Tells wxWidgets how to create the application object but defines no main(), which is why one
// follows.
wxIMPLEMENT_APP_NO_MAIN(CScreenshotApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
