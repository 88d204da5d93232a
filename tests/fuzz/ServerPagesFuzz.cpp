// Plays the server's side of the Preferences window's three server pages, and the user's, from the
// input. Byte 0: bits 0-1 the page (0 Contacts, 1 Contacts on a network, 2 Password, 3 Offline
// E-mail), bit 2 the account starts whitelisted. The rest is a script of chunks
// [control][length][bytes] (a length of 0 takes the rest); control bits 0-1: 0 the bytes arrive,
// 1 the user acts, 2 the connection stands, 3 the request is lost; bits 2-7 pick the open request,
// oldest first. A user's act is picked by its first byte: "Send to Server", tick a box, type the
// other bytes into a field, pick a radio choice, leave the page and open it again, or commit and
// reload it (an export). Requests are replayed (CServerRequest::SetReplayMode): nothing touches the
// network.
//
// Whatever comes: no crash or read past a field (ASan), no success text unless every status of that
// exchange was 0 (or, for the password, no refusal), the whitelist reaches the account only through
// an exchange whose three statuses were 0, texts stay within their fields, and the password record
// deciphers to the typed password.
#include "core/CryptoKeys.h"
#include "core/ErrorMessage.h"
#include "layouts/ServerPreferencesLayouts.h"
#include "preferences/ContactsPage.h"
#include "preferences/OfflineEmailPage.h"
#include "preferences/PasswordPage.h"
#include "preferences/PreferencesPrompts.h"
#include "session/ClientCore.h"
#include "session/RequestHeader.h"
#include "session/ServerRequest.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzSessionKey.h"
#include "tests/fuzz/SessionReplay.h"

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/memconf.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Both accounts are created with this password and every run sets it again, so a change that
// succeeded in one input cannot leak into the next.
constexpr char kPassword[] = "secret";

void Check(bool condition, const char* what)
{
    FuzzCheck("ServerPagesFuzz", condition, what);
}

// Built once and shared by all inputs: the wx run-time, the accounts and an empty panel for the
// pages. Whatever a run changes here is still changed for the next one unless the run resets it.
struct CWorld
{
    CWorld()
    {
        // The GUI run-time has to be up before the frame and panel below can be created.
        SessionReplay::Initialise();
        // A dialog would wait for a user who is not there, so each question is answered yes at
        // once and each error message is dropped.
        GetPreferencesPrompts().m_AskYesNo = [](wxWindow*, const wxString&, const wxString&, long) { return true; };
        SetErrorMessageHandler([](wxWindow*, const wxString&, const wxString&) {});
        CClientCoreEnvironment environment;
        environment.m_Config = &m_Config;
        environment.m_Resolve = [](const std::string&, wxIPV4address& address) {
            return address.Hostname("127.0.0.1");
        };
        // The order matters: index 0 is the account on network 0 and index 1 the one on network 3,
        // and the run picks them by index.
        for (std::int32_t network : {0, 3}) {
            auto account = std::make_unique<CClientCore>("alice", kPassword, false, false, "login.test", network, true,
                                                         10, 120, environment);
            account->SetUserId(100);
            // The password record is later deciphered with FuzzSessionKeys(), so the account needs
            // the fixed session key.
            account->GetCryptoKeys().SetSessionKey(std::string(kFuzzSessionKey));
            m_Accounts.push_back(std::move(account));
        }
        m_Frame = new wxFrame(nullptr, wxID_ANY, "fuzz");
        m_Host = new wxPanel(m_Frame, wxID_ANY);
    }

    wxMemoryConfig m_Config;
    std::vector<std::unique_ptr<CClientCore>> m_Accounts;
    wxFrame* m_Frame = nullptr;
    wxPanel* m_Host = nullptr;
};

CWorld& World()
{
    // Deliberately never deleted, so no window or account is destroyed during static destruction
    // at exit.
    static CWorld* world = new CWorld();
    return *world;
}

// One input's play on one page. Each chunk is a step: note the status line and whitelist, let the
// user or the server act, compare, then run the queued events. What the server sent and what the
// user typed is recorded beside the page, so that the checks do not depend on the page's own
// account of it.
class CRun
{
public:
    CRun(int kind, bool whitelisted) : m_Kind(kind), m_World(World())
    {
        m_Account = m_World.m_Accounts[kind == 1 ? 1 : 0].get();
        // The account outlives the run, so its password and whitelist flag are set before the page
        // is built on it.
        m_Account->SetPassword(kPassword);
        m_Account->SetWhitelist(whitelisted);
        OpenPage();
    }
    ~CRun()
    {
        ClosePage();
        // Requests closed with the page are deleted here, so the next input does not start with
        // them waiting.
        SessionReplay::RunQueued();
    }

    void Play(const std::uint8_t* data, std::size_t size)
    {
        // The script goes on when no request is open, since a later act may open one. For example
        // [1][1][0] presses the send button, and a following [0][4][0 0 0 0] delivers a status of
        // 0 to the request this opened.
        SessionReplay::ForEachChunk(data, size, [this](std::uint8_t control, const std::uint8_t* first,
                                                       std::size_t length) {
            PlayChunk(control, Bytes(first, first + length));
            return true;
        });
    }

private:
    void PlayChunk(std::uint8_t control, const Bytes& bytes)
    {
        // Taken before the step, so that only a change made by this very chunk is judged.
        const std::string before = StatusLine();
        const bool whitelistBefore = m_Account->IsWhitelist();
        // Stays null unless bytes arrive in this step, so a success shown after a user's act, a
        // connection or a loss fails the check.
        CServerRequest* fed = nullptr;
        if ((control & 3) == 1) {
            Act(bytes);
        } else {
            const std::vector<CServerRequest*> open = ListOpenRequests();
            if (open.empty())
                return;
            // The modulo keeps any control byte valid: 8 gives index 2, which with two open
            // requests wraps to the first.
            CServerRequest* request = open[(control >> 2) % open.size()];
            if ((control & 3) == 0) {
                // Recorded before the request sees them, because the reply may complete inside
                // ReplayInput, and appended because a status may be split over several chunks.
                m_Fed[request].insert(m_Fed[request].end(), bytes.begin(), bytes.end());
                fed = request;
                request->ReplayInput(bytes.data(), bytes.size());
            } else if ((control & 3) == 2) {
                request->ReplayConnection();
            } else {
                request->ReplayLost();
            }
            CheckPasswordRecord(*request);
        }
        CheckOutcome(before, whitelistBefore, fed);
        CheckFields();
        // Requests closed now are deleted at idle time; their bytes go with them.
        const std::vector<CServerRequest*> open = ListOpenRequests();
        // Done before the queued events run: once a request is deleted, a new one could get the
        // same address and would inherit the old bytes. The loop has no step of its own, as erase
        // already returns the next entry.
        for (auto entry = m_Fed.begin(); entry != m_Fed.end();)
            entry = std::find(open.begin(), open.end(), entry->first) == open.end() ? m_Fed.erase(entry)
                                                                                     : std::next(entry);
        SessionReplay::RunQueued();
    }

    bool IsPassword() const { return m_Kind == 2; }
    bool IsEmail() const { return m_Kind == 3; }

    // Expects the previous page to be closed. The old controls and sizer go first, so that a
    // search by id finds only the new page's controls. The page is pushed as the panel's event
    // handler, which is how command events rising from the controls reach it.
    void OpenPage()
    {
        wxWindow* host = m_World.m_Host;
        host->DestroyChildren();
        host->SetSizer(nullptr, true);
        if (IsPassword())
            m_Page = std::make_unique<CPasswordPage>(*m_Account, host);
        else if (IsEmail())
            m_Page = std::make_unique<COfflineEmailPage>(*m_Account, host);
        else
            m_Page = std::make_unique<CContactsPage>(*m_Account, host);
        host->PushEventHandler(m_Page.get());
    }
    void ClosePage()
    {
        if (!m_Page)
            return;
        // The page must leave the panel's handler chain before it is destroyed, or the chain would
        // keep a dangling pointer.
        m_World.m_Host->RemoveEventHandler(m_Page.get());
        m_Page.reset();
        Check(CountOpenRequests() == 0, "a page that went left its request open");
    }

    // Empty when the page has no status label, which never equals one of the success texts.
    std::string StatusLine() const
    {
        auto* label = wxDynamicCast(m_World.m_Host->FindWindow(ID_SERVER_PAGE_STATUS), wxStaticText);
        return label ? label->GetLabel().utf8_string() : std::string();
    }

    void Click(int id)
    {
        wxWindow* button = m_World.m_Host->FindWindow(id);
        // A disabled button is left alone, as a real user could not press it.
        if (!button || !button->IsEnabled())
            return;
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }

    void Act(const Bytes& bytes)
    {
        if (bytes.empty())
            return;
        // The second byte does double duty: it picks the control and is also the first byte of the
        // text, so typing drops it again below.
        const std::uint8_t pick = bytes.size() > 1 ? bytes[1] : 0;
        std::string text(bytes.begin() + 1, bytes.end());
        wxWindow* host = m_World.m_Host;
        switch (bytes[0] % 6) {
        case 0:
            Click(IsPassword() ? ID_PASSWORD_PAGE_SEND : ID_SERVER_PAGE_SEND);
            break;
        case 1: {
            static const int kBoxes[] = {ID_CONTACTS_PAGE_NOTIFY, ID_CONTACTS_PAGE_WHITELIST,
                                         ID_CONTACTS_PAGE_SUPER_BUDDY, ID_OFFLINE_EMAIL_ENABLE};
            const int id = IsEmail() ? ID_OFFLINE_EMAIL_ENABLE : kBoxes[pick % 3];
            auto* box = wxDynamicCast(host->FindWindow(id), wxCheckBox);
            if (!box || !box->IsEnabled())
                break;
            // SetValue sends no event by itself, so the click is sent by hand for the page to
            // notice the change.
            box->SetValue(!box->GetValue());
            wxCommandEvent click(wxEVT_CHECKBOX, id);
            click.SetEventObject(box);
            click.SetInt(box->GetValue());
            box->GetEventHandler()->ProcessEvent(click);
            break;
        }
        case 2: {
            static const int kPasswordFields[] = {ID_PASSWORD_PAGE_CURRENT, ID_PASSWORD_PAGE_NEW,
                                                  ID_PASSWORD_PAGE_CONFIRM};
            static const int kEmailFields[] = {ID_OFFLINE_EMAIL_RECIPIENT, ID_OFFLINE_EMAIL_SENDER,
                                               ID_OFFLINE_EMAIL_SUBJECT, ID_OFFLINE_EMAIL_MAX_DAILY,
                                               ID_OFFLINE_EMAIL_COUNT};
            // For the password page, bytes 2, 4, "abc" type "abc" into the new password (4 % 3 is
            // 1). A pick of 0 or 6 enters the real current password, while 3 puts the script's
            // bytes in that field. On a page without the chosen field nothing happens.
            const int id = IsPassword() ? kPasswordFields[pick % 3] : kEmailFields[pick % 5];
            auto* field = wxDynamicCast(host->FindWindow(id), wxTextCtrl);
            if (!field || !field->IsEnabled())
                break;
            // The current password, now and then, so that the new fields open.
            if (id == ID_PASSWORD_PAGE_CURRENT && pick % 2 == 0)
                text = kPassword;
            else if (!text.empty())
                text.erase(0, 1);
            // Latin-1 turns each byte into one character, so no input fails to convert, and the
            // explicit size keeps zero bytes.
            field->SetValue(wxString(text.data(), wxConvISO8859_1, text.size()));
            // Read back from the field rather than taken from the script, so that it is what the
            // control really holds.
            if (IsPassword())
                m_Typed[id] = field->GetValue().utf8_string();
            break;
        }
        case 3: {
            // The low bit picks the radio box and the rest the choice: 5 means the format box and
            // choice 2, modulo the number of choices.
            const int id = pick % 2 ? ID_OFFLINE_EMAIL_FORMAT : ID_OFFLINE_EMAIL_WHOSE;
            auto* radio = wxDynamicCast(host->FindWindow(id), wxRadioBox);
            if (radio && radio->IsEnabled())
                radio->SetSelection(static_cast<int>(pick / 2 % radio->GetCount()));
            break;
        }
        case 4:
            // The page is closed whatever Validate answers.
            m_Page->Validate(false);
            ClosePage();
            // Both records belong to the page that went: its requests are closed and the new
            // page's fields have not been typed into.
            m_Fed.clear();
            m_Typed.clear();
            SessionReplay::RunQueued();
            OpenPage();
            break;
        default:
            m_Page->CommitAndReload();
            break;
        }
    }

    // A success only after statuses of 0 (the password page: after none of its refusals).
    void CheckOutcome(const std::string& before, bool whitelistBefore, CServerRequest* fed)
    {
        const std::string after = StatusLine();
        // Reads the status at that position from all the bytes fed so far, or -1 while its four
        // bytes are incomplete. After 8 bytes, positions 0 and 1 can be read and position 2 gives
        // -1.
        const auto statusAt = [this, fed](std::size_t index) {
            const Bytes& bytes = m_Fed[fed];
            return bytes.size() >= 4 * (index + 1) ? GetLittleInt32(bytes.data() + 4 * index) : -1;
        };
        // A success text left standing from an earlier step does not count again; only a change to
        // one does.
        const bool succeeded = after != before && (after == "Updating contact list preferences succeeded" ||
                                                   after == "Updating your offline email preferences succeeded" ||
                                                   after == "Password Change Successful");
        if (succeeded) {
            Check(fed != nullptr, "success without an answer");
            if (IsPassword()) {
                const std::int32_t status = statusAt(0);
                // Here -1 means that no whole status has arrived; any value other than these four
                // is accepted as success.
                Check(status != 5 && status != 6 && status != 16 && status != -1, "success after a refusal");
            } else {
                // The contacts page needs three zero statuses, so its success takes at least 12
                // bytes.
                const std::size_t statuses = IsEmail() ? 1 : 3;
                for (std::size_t i = 0; i < statuses; ++i)
                    Check(statusAt(i) == 0, "success after a refusal");
            }
        }
        if (m_Account->IsWhitelist() != whitelistBefore) {
            // Only page 0 may change the flag, and only while bytes arrive; the account on network
            // 3 must keep its own.
            Check(!IsPassword() && !IsEmail() && m_Kind == 0 && fed, "the whitelist changed without an update");
            for (std::size_t i = 0; i < 3; ++i)
                Check(statusAt(i) == 0, "the whitelist changed after a refusal");
        }
        if (IsPassword() && after == "Password Change Successful" && succeeded)
            Check(m_Account->GetPassword() == m_Typed[ID_PASSWORD_PAGE_NEW], "the account has another password");
    }

    // The record deciphers to the new password as typed, zero-filled.
    void CheckPasswordRecord(const CServerRequest& request)
    {
        // Until the header and 20 bytes more are written there is no whole record to judge.
        if (!IsPassword() || request.GetWritten().size() < CRequestHeader::Size + 20)
            return;
        const Bytes body(request.GetWritten().begin() + CRequestHeader::Size, request.GetWritten().end());
        // The guard above already rules out a shorter body, so this catches a longer one.
        Check(body.size() == 20, "the password record is not 20 bytes");
        const auto plain = FuzzSessionKeys().DecryptBuffer(body.data(), body.size());
        Check(plain.has_value(), "the password record does not decipher");
        // This is the latest text typed, so the comparison holds only if the new password field
        // has not changed since the record was written.
        const std::string typed = m_Typed[ID_PASSWORD_PAGE_NEW];
        Check(typed.size() <= 20, "a password of more than 20 bytes went out");
        Bytes expected(typed.begin(), typed.end());
        // "abc" is expected as its 3 bytes followed by 17 zeros.
        expected.resize(20, 0);
        Check(*plain == expected, "the password record is not the typed password");
    }

    void CheckFields()
    {
        if (!IsEmail())
            return;
        const auto* page = dynamic_cast<const COfflineEmailPage*>(m_Page.get());
        const COfflineEmailRecord& known = page->GetServerRecord();
        // The limits count characters, not UTF-8 bytes: a sender of 32 accented letters may take
        // 64 bytes and still fits.
        Check(wxString::FromUTF8(known.m_Sender).length() <= 32 && wxString::FromUTF8(known.m_Subject).length() <= 32 &&
                  wxString::FromUTF8(known.m_Recipient).length() <= 64,
              "a text longer than its field");
        Check(known.m_MaxPerDay >= 0 && known.m_MaxPerDay <= 9999 && known.m_Count >= 0 && known.m_Count <= 9999,
              "a number outside 0 to 9999");
    }

    const int m_Kind;
    CWorld& m_World;
    // Owned by the world, not by the run.
    CClientCore* m_Account = nullptr;
    std::unique_ptr<CPreferencesPage> m_Page;
    // Everything each open request has been sent, keyed by its address; entries are dropped as
    // soon as the request is no longer open.
    std::map<CServerRequest*, Bytes> m_Fed;
    // The password page's texts by control id; a field never typed into reads as empty.
    std::map<int, std::string> m_Typed;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // A first byte of 6, for example, opens the password page (6 & 3 is 2) on a whitelisted
    // account.
    CRun run(data[0] & 3, (data[0] & 4) != 0);
    run.Play(data + 1, size - 1);
    return 0;
}
