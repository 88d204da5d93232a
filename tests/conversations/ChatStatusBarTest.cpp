// The conversation status bar with real controls: its fields, the symbols' tool tips for every
// state, and the key window that a click on the key symbol opens for each pair of stored and
// received keys.
#include "ChatWindowFixture.h"

#include "core/ClickableBitmap.h"
#include "core/EncryptionPreferences.h"
#include "peer/IncorrectKeyDlg.h"
#include "peer/KeyDisplayFrame.h"
#include "peer/MissingKeyDlg.h"

#include <wx/filename.h>
#include <wx/generic/statbmpg.h>

using TestSupport::PumpFor;

namespace {

class ChatStatusBarTest : public ChatWindowFixture
{
protected:
    void SetUp() override
    {
        // The fixture's set-up runs first, because MakeBar needs the account, and the frame is
        // made after it.
        ChatWindowFixture::SetUp();
        m_Frame = new wxFrame(nullptr, wxID_ANY, "bar");
    }

    // Makes the bar a child of the current m_Frame and shows the frame, so that the fields have
    // real sizes. A test that needs a second bar has to put a new frame into m_Frame first.
    CChatStatusBar* MakeBar(bool oneToOne)
    {
        auto* bar = new CChatStatusBar(m_Frame, *m_Account, oneToOne);
        m_Frame->SetStatusBar(bar);
        m_Frame->Show();
        return bar;
    }

    // Clicks the key symbol; the top-level windows that opened because of it.
    std::vector<wxWindow*> ClickKey(CChatStatusBar* bar)
    {
        // The windows open before the click are remembered, and only what is new afterwards
        // counts. The bar's own frame and leftovers of the fixture therefore never appear in the
        // result.
        const std::vector<wxWindow*> before(wxTopLevelWindows.begin(), wxTopLevelWindows.end());
        // The event is handed directly to the symbol, so the mouse pointer need not be moved. Its
        // event object names the symbol as the thing that was clicked.
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetEventObject(bar->GetKeyIcon());
        bar->GetKeyIcon()->GetEventHandler()->ProcessEvent(press);
        PumpFor(std::chrono::milliseconds(20));
        std::vector<wxWindow*> opened;
        // Windows already waiting for deletion stay in the toolkit's list for a while, so they are
        // left out.
        for (wxWindow* window : wxTopLevelWindows)
            if (std::find(before.begin(), before.end(), window) == before.end() && !window->IsBeingDeleted())
                opened.push_back(window);
        return opened;
    }

    wxFrame* m_Frame = nullptr;
    CPreferenceContext m_Context;
};

TEST_F(ChatStatusBarTest, OneToOneBarsShowThreeSymbolsAndConferenceBarsOnlyTheKey)
{
    CChatStatusBar* single = MakeBar(true);
    // Field 0 is for the text, and the three behind it have fixed widths of 32, 32 and 48 for the
    // typing, connection and key symbols.
    EXPECT_EQ(single->GetFieldsCount(), 4);
    EXPECT_EQ(single->GetStatusWidth(1), 32);
    EXPECT_EQ(single->GetStatusWidth(2), 32);
    EXPECT_EQ(single->GetStatusWidth(3), 48);
    EXPECT_TRUE(single->GetTypingIcon());
    EXPECT_TRUE(single->GetConnectionIcon());
    // -1 means that no connection state has been set yet; the real states begin at 0.
    EXPECT_EQ(single->GetConnectionState(), -1);
    // Each symbol stands inside its field.
    for (const auto& [icon, field] : {std::pair<wxWindow*, int>{single->GetTypingIcon(), 1},
                                      {single->GetConnectionIcon(), 2}, {single->GetKeyIcon(), 3}}) {
        wxRect rect;
        ASSERT_TRUE(single->GetFieldRect(field, rect));
        EXPECT_TRUE(rect.Contains(icon->GetRect().GetTopLeft())) << field;
    }

    // MakeBar works on m_Frame, so the first frame is set aside here and destroyed by hand at the
    // end, when m_Frame no longer points to it.
    wxFrame* other = m_Frame;
    m_Frame = new wxFrame(nullptr, wxID_ANY, "room");
    CChatStatusBar* room = MakeBar(false);
    EXPECT_EQ(room->GetFieldsCount(), 2);
    EXPECT_FALSE(room->GetTypingIcon());
    EXPECT_FALSE(room->GetConnectionIcon());
    // No contact yet: a click on the key opens nothing.
    EXPECT_TRUE(ClickKey(room).empty());
    other->Destroy();
}

TEST_F(ChatStatusBarTest, SymbolsTellTheirStateInTheirToolTips)
{
    CChatStatusBar* bar = MakeBar(true);
    // Values outside 1 to 5 are tested too: 0 and -3 give the plain text, while 9 gives the same
    // text as 2.
    const struct KeyCase
    {
        int State;
        const char* Tip;
    } kKeys[] = {
        {0, "128-bit Blowfish Encryption"},
        {-3, "128-bit Blowfish Encryption"},
        {1, "128-bit Blowfish Encryption (Public key not received)"},
        {2, "128-bit Blowfish Encryption (My public key used)"},
        {3, "128-bit Blowfish Encryption (Public key received)"},
        {4, "128-bit Blowfish Encryption (Public key matches stored)"},
        {5, "128-bit Blowfish Encryption (Public key doesn't match)"},
        {9, "128-bit Blowfish Encryption (My public key used)"},
    };
    for (const KeyCase& c : kKeys) {
        bar->SetKeyState(c.State);
        // The bar keeps the number it was given, even where the tool tip falls back to another
        // state's text.
        EXPECT_EQ(bar->GetKeyState(), c.State);
        EXPECT_EQ(bar->GetKeyIcon()->GetToolTipText(), c.Tip) << c.State;
    }

    const struct ConnectionCase
    {
        int State;
        const char* Tip;
    } kConnections[] = {{0, "Directly connected"}, {1, "Not currently connected"}, {2, "Cannot directly connect"}};
    for (const ConnectionCase& c : kConnections) {
        bar->SetConnectionState(c.State);
        EXPECT_EQ(bar->GetConnectionState(), c.State);
        EXPECT_EQ(bar->GetConnectionIcon()->GetToolTipText(), c.Tip);
    }

    const struct TypingCase
    {
        int State;
        const char* Tip;
    } kTyping[] = {
        {1, "Bobby is typing"},
        {2, "Bobby stopped typing"},
        {3, "Bobby is looking elsewhere"},
        {4, "Bobby is viewing the conversation"},
        {5, "Bobby reopened the conversation"},
        {6, "Bobby closed the conversation"},
        {0, "No Notifications"},
    };
    // State 0 comes last, so "No Notifications" has to replace the text of state 6 and is not just
    // what the bar began with.
    for (const TypingCase& c : kTyping) {
        EXPECT_EQ(bar->SetTypingState(m_Bob, c.State), c.Tip);
        EXPECT_EQ(bar->GetTypingIcon()->GetToolTipText(), c.Tip);
    }
    // A state the bar does not know is kept, but shows nothing new.
    bar->SetTypingState(m_Bob, 1);
    // The empty return value tells the caller that there is nothing to show, while the symbol
    // keeps the tip of state 1 set just before.
    EXPECT_EQ(bar->SetTypingState(m_Bob, 7), "");
    EXPECT_EQ(bar->GetTypingState(), 7);
    EXPECT_EQ(bar->GetTypingIcon()->GetToolTipText(), "Bobby is typing");
    // Without a contact there are no notifications to show.
    EXPECT_EQ(bar->SetTypingState(nullptr, 1), "No Notifications");
}

TEST_F(ChatStatusBarTest, TheKeySymbolOpensTheWindowThatFitsTheKeys)
{
    const wxString store = m_Folder.Path().string() + "/keys";
    ASSERT_TRUE(wxFileName::Mkdir(store));
    auto encryption = std::make_unique<CEncryptionPreferences>(m_Context, m_Account->GetCryptoKeys(), [] { return 1024; });
    encryption->SetPublicKeyStore(store);
    // The plain pointer is taken before the move. The preferences own the object from then on, and
    // the test goes on using it through this pointer.
    CEncryptionPreferences* keys = encryption.get();
    m_Account->GetPreferences().SetEncryptionGroup(std::move(encryption));

    const struct Case
    {
        const char* Name;
        std::string Stored;
        std::string Received;
        const char* Opens; // the class name of the window, or empty
    } kCases[] = {
        {"no keys at all", "", "", ""},
        {"a key received, none stored", "", "received key", "CShowKeyFrame"},
        {"a key stored, none received", "stored key", "", "CMissingKeyDlg"},
        {"two different keys", "stored key", "received key", "CIncorrectKeyDlg"},
        {"the same key", "stored key", "stored key", "CShowKeyFrame"},
    };
    CChatStatusBar* bar = MakeBar(true);
    // This gives the bar its contact. Without one a click on the key symbol opens nothing, and
    // every row would look like the first.
    bar->SetTypingState(m_Bob, 0);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        const wxString stored = wxString::FromUTF8(keys->GetContactPublicKeyPath("bob", 0));
        // The stored key is a file that outlives the row, so the one from the row before is
        // removed. Otherwise a row with no stored key would still find one.
        if (wxFileName::FileExists(stored))
            wxRemoveFile(stored);
        if (!c.Stored.empty()) {
            ASSERT_TRUE(keys->WriteContactPublicKey("bob", 0, c.Stored));
        }
        // Checks the preparation itself: a key can be read back exactly when the row has one, so a
        // wrong window below cannot be blamed on the store.
        ASSERT_EQ(keys->ReadContactPublicKey("bob", 0).empty(), c.Stored.empty());
        m_Bob->SetPublicKey(c.Received);
        const std::vector<wxWindow*> opened = ClickKey(bar);
        if (std::string(c.Opens).empty()) {
            EXPECT_TRUE(opened.empty());
            continue;
        }
        ASSERT_EQ(opened.size(), 1u);
        const std::string kind = c.Opens;
        // All windows come back as plain wxWindow pointers, so the class is found by a cast. Two
        // rows expect the same class: a key with none stored, and a key equal to the stored one.
        const bool right = (kind == "CShowKeyFrame" && dynamic_cast<CShowKeyFrame*>(opened[0])) ||
                           (kind == "CMissingKeyDlg" && dynamic_cast<CMissingKeyDlg*>(opened[0])) ||
                           (kind == "CIncorrectKeyDlg" && dynamic_cast<CIncorrectKeyDlg*>(opened[0]));
        EXPECT_TRUE(right) << opened[0]->GetLabel();
        opened[0]->Destroy();
        PumpFor(std::chrono::milliseconds(10));
    }
    // A click elsewhere on the bar opens nothing.
    m_Bob->SetPublicKey("received key");
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetEventObject(bar);
    const std::size_t windows = wxTopLevelWindows.size();
    bar->GetEventHandler()->ProcessEvent(press);
    PumpFor(std::chrono::milliseconds(10));
    EXPECT_EQ(wxTopLevelWindows.size(), windows);
}

} // namespace
