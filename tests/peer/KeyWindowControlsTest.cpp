// The key fingerprint control, the "Load Private Key" dialog and the key display window.
#include "KeyWindowFixture.h"

#include "core/KeyFiles.h"
#include "layouts/PeerLayouts.h"
#include "peer/KeyDisplayFrame.h"
#include "peer/KeyFingerprintCtrl.h"
#include "peer/LoadPrivateKeyDlg.h"

#include <wx/frame.h>
#include <wx/textctrl.h>

#include <sys/stat.h>

using namespace KeyWindowTest;

namespace {

// A SHA-1 digest has 20 bytes, written as two hex digits each, hence 40 characters. Lower-case
// digits are refused, so "DA39..." can pass and "da39..." cannot.
bool IsUpperHex40(const wxString& text)
{
    if (text.length() != 40)
        return false;
    for (wxUniChar c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// Known text and digest pairs, checked against both the control and the free function
// KeyFingerprint. The row for the empty text must stay first, because the test of a fresh control
// reads row 0.
struct FingerprintCase
{
    const char* Key;
    const char* Fingerprint;
};

// SHA-1 of the text's bytes; the empty text has a fingerprint too.
const FingerprintCase kFingerprintCases[] = {
    {"", "DA39A3EE5E6B4B0D3255BFEF95601890AFD80709"},
    {"abc", "A9993E364706816ABA3E25717850C26C9CD0D89D"},
    {"The quick brown fox jumps over the lazy dog", "2FD4E1C67A2D28FCED849EE1BB76E7391B93EB12"},
};

class KeyWindowControlsTest : public CKeyWindowFixture
{
protected:
    void SetUp() override
    {
        CKeyWindowFixture::SetUp();
        // Parent of the controls and dialogs under test. Destroying it in TearDown destroys its
        // child controls too, so the tests create those with new and do not track them.
        m_Host = Track(new wxFrame(nullptr, wxID_ANY, "host"));
    }
    wxFrame* m_Host = nullptr;
};

TEST_F(KeyWindowControlsTest, FingerprintIsUpperCaseSha1OfTheBoxText)
{
    auto* control = new CKeyFingerprintCtrl(m_Host, wxID_ANY);
    // A fresh control already shows the empty text's fingerprint.
    EXPECT_EQ(control->GetFingerprint(), kFingerprintCases[0].Fingerprint);
    for (const FingerprintCase& c : kFingerprintCases) {
        SCOPED_TRACE(c.Key);
        control->SetKey(c.Key);
        EXPECT_EQ(control->GetFingerprint(), c.Fingerprint);
        EXPECT_TRUE(IsUpperHex40(control->GetFingerprint()));
        EXPECT_EQ(KeyFingerprint(c.Key), c.Fingerprint);
    }
    // Setting the same text twice keeps a fingerprint that matches it.
    control->SetKey("abc");
    control->SetKey("abc");
    EXPECT_EQ(control->GetFingerprint(), "A9993E364706816ABA3E25717850C26C9CD0D89D");
}

TEST_F(KeyWindowControlsTest, FingerprintDependsOnLineBreaksAndFollowsTyping)
{
    auto* control = new CKeyFingerprintCtrl(m_Host, wxID_ANY);
    control->SetEditable(true);
    control->SetKey("AAAA\nBBBB");
    // The line break is part of the hashed bytes: "AAAA\nBBBB" has 9 of them and the CR LF form
    // has 10, so the digests differ. The same key must have the same line breaks wherever
    // fingerprints are compared.
    const wxString withLf = control->GetFingerprint();
    EXPECT_NE(KeyFingerprint("AAAA\r\nBBBB"), std::string(withLf.utf8_str()));
    // Typed or pasted text goes through the box's own change event.
    control->GetKeyBox()->Clear();
    control->GetKeyBox()->WriteText("pasted key");
    EXPECT_EQ(control->GetKey(), "pasted key");
    EXPECT_EQ(std::string(control->GetFingerprint().utf8_str()), KeyFingerprint("pasted key"));
}

TEST_F(KeyWindowControlsTest, FingerprintControlCanBeMadeByName)
{
    // Creation by name works through the wxWidgets class registry and the default constructor, and
    // gives null for a class that is not registered there. The object has no parent to delete it,
    // so the test does.
    wxObject* made = wxCreateDynamicObject("CKeyFingerprintCtrl");
    ASSERT_NE(made, nullptr);
    EXPECT_NE(wxDynamicCast(made, wxPanel), nullptr);
    delete made;
}

TEST_F(KeyWindowControlsTest, LoadPrivateKeyPasteBrowseAndCancel)
{
    std::vector<std::string> browseResults = {"", "FILE-KEY"};
    int browses = 0;
    // The key is the return value and the path an out parameter, which is left alone when the key
    // is empty, as after a cancel. The lambda refers to locals of this test, so Browse must not be
    // clicked once the body has ended; TearDown puts the earlier chooser back.
    GetKeyWindowDialogs().m_ChoosePrivateKeyFile = [&](wxWindow*, std::int32_t userId, wxString& file) {
        EXPECT_EQ(userId, kUserId);
        const std::string key = browseResults.at(browses++);
        if (!key.empty())
            file = "/keys/private.txt";
        return key;
    };
    auto* dialog = new CLoadPrivateKeyDlg(kUserId, m_Host);
    m_Windows.emplace_back(dialog);

    // Pasted: handed over as it is, with no file.
    dialog->GetKeyControl()->GetKeyBox()->WriteText("PASTED");
    EXPECT_EQ(dialog->GetPrivateKey(), "PASTED");
    EXPECT_EQ(std::string(dialog->GetKeyControl()->GetFingerprint().utf8_str()), KeyFingerprint("PASTED"));
    EXPECT_TRUE(dialog->GetKeyFile().empty());

    // A Browse the user gave up leaves everything as it was.
    Click(dialog, ID_KEY_BROWSE_PRIVATE);
    EXPECT_EQ(dialog->GetPrivateKey(), "PASTED");
    EXPECT_TRUE(dialog->GetKeyFile().empty());

    Click(dialog, ID_KEY_BROWSE_PRIVATE);
    EXPECT_EQ(dialog->GetPrivateKey(), "FILE-KEY");
    EXPECT_EQ(dialog->GetKeyFile(), "/keys/private.txt");
    EXPECT_EQ(browses, 2);

    // OK ends the modal run and keeps the key.
    wxTheApp->CallAfter([dialog] { Click(dialog, ID_KEY_OK); });
    // ShowModal blocks until the dialog ends, so the click is queued beforehand and runs inside
    // the modal event loop. Clicked after this line it would never come. The dialog object
    // survives the modal run and is used again below.
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_EQ(dialog->GetPrivateKey(), "FILE-KEY");

    // Cancel empties the key before the dialog ends.
    wxTheApp->CallAfter([dialog] { Click(dialog, ID_KEY_CANCEL); });
    // This second run starts with "FILE-KEY" and its path still in the dialog, so both being empty
    // afterwards is the work of Cancel.
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    EXPECT_TRUE(dialog->GetPrivateKey().empty());
    EXPECT_TRUE(dialog->GetKeyFile().empty());
}

struct ShowKeyCase
{
    const char* Name;
    bool WithContact;
    const char* StoredKey;
    bool IsPublic;
    const char* Title;
    const char* Caption;
    const char* FileName;
    const char* ShownKey;
    bool ReceivedIcons;
    unsigned Mode;
};

// With a contact, the window shows the contact's received key, and StoredKey only decides the
// icons: they are the received ones when it is empty. The last row passes IsPublic as false and
// still expects the public title, file name and mode, so a contact outweighs that flag.
const ShowKeyCase kShowKeyCases[] = {
    {"own private", false, "PRIVATE", false, "Private Key", "Your private key:", "PrivateKey.txt", "PRIVATE", false,
     0600},
    {"own public", false, "PUBLIC", true, "Public Key", "Your public key:", "PublicKey.txt", "PUBLIC", false, 0644},
    {"contact, none stored", true, "", true, "Bobby Tables's Public Key", "Bobby Tables's public key:",
     "PublicKey.txt", "RECEIVED-KEY\nLINE2", true, 0644},
    {"contact, stored", true, "STORED", false, "Bobby Tables's Public Key", "Bobby Tables's public key:",
     "PublicKey.txt", "RECEIVED-KEY\nLINE2", false, 0644},
};

TEST_F(KeyWindowControlsTest, ShowKeyTitlesAndSaving)
{
    // The mask is process-wide and would change the modes checked below: under 077, a file created
    // with 0644 would get 0600. It is fixed for the loop and put back after it.
    const mode_t previousMask = ::umask(022);
    for (const ShowKeyCase& c : kShowKeyCases) {
        SCOPED_TRACE(c.Name);
        std::vector<wxString> asked;
        const std::string target = m_Root + "/" + c.FileName;
        GetKeyWindowDialogs().m_ChooseSaveFile = [&](wxWindow*, const wxString& title, const wxString& name,
                                                     const wxString& wildcard) {
            asked = {title, name, wildcard};
            return wxString::FromUTF8(target);
        };
        std::optional<CKeyContact> contact;
        if (c.WithContact)
            contact = Contact();
        auto* frame = Track(new CShowKeyFrame(kUserId, contact, m_Host, c.StoredKey, c.IsPublic));
        EXPECT_EQ(frame->GetTitle(), c.Title);
        EXPECT_EQ(LabelOf(frame, ID_KEY_SHOW_CAPTION), c.Caption);
        EXPECT_EQ(frame->GetKeyControl()->GetKey(), wxString::FromUTF8(c.ShownKey));
        EXPECT_EQ(frame->ShowsReceivedIcons(), c.ReceivedIcons);
        EXPECT_EQ(frame->GetDefaultFileName(), c.FileName);

        // An existing file is emptied first.
        std::ofstream(target) << "an older and much longer text than any key here";
        Click(frame, ID_KEY_SAVE);
        ASSERT_EQ(asked.size(), 3u);
        EXPECT_EQ(asked[0], "Save Key");
        EXPECT_EQ(asked[1], c.FileName);
        EXPECT_EQ(asked[2], "Text Files (*.txt)|*.txt");
        // The file must hold the bytes of the key and nothing more: no added line end, and no rest
        // of the 47 older characters behind a shorter key.
        EXPECT_EQ(ReadFile(target), c.ShownKey);
        // The older file was created with 0666 less the mask 022, which is 0644. For the private
        // key the save must therefore bring an existing file down to 0600; a mode given only at
        // creation would not do that.
        EXPECT_EQ(FilePermissions(target), c.Mode);
        EXPECT_TRUE(m_Boxes.empty());
        // Close(true) cannot be vetoed, and Settle lets the deletion happen before the next pass
        // opens its window.
        frame->Close(true);
        Settle();
    }
    ::umask(previousMask);
}

TEST_F(KeyWindowControlsTest, ShowKeySaveFailureIsReported)
{
    GetKeyWindowDialogs().m_ChooseSaveFile = [&](wxWindow*, const wxString&, const wxString&, const wxString&) {
        return wxString::FromUTF8(m_Root + "/no/such/folder/PublicKey.txt");
    };
    auto* frame = Track(new CShowKeyFrame(kUserId, std::nullopt, m_Host, "PUBLIC", true));
    Click(frame, ID_KEY_SAVE);
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes[0].Caption, "Error: Could Not Save Key");

    // Cancelling the chooser writes and shows nothing.
    GetKeyWindowDialogs().m_ChooseSaveFile = [](wxWindow*, const wxString&, const wxString&, const wxString&) {
        return wxString();
    };
    Click(frame, ID_KEY_SAVE);
    // The one box is still that of the failed save above.
    EXPECT_EQ(m_Boxes.size(), 1u);
}

} // namespace
