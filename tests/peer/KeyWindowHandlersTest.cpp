// The dispatcher's identity-key handlers as InstallKeyWindowHandlers fills them.
#include "KeyWindowFixture.h"

#include "core/KeyFiles.h"
#include "peer/IncorrectKeyDlg.h"
#include "peer/KeyFingerprintCtrl.h"
#include "peer/ReceivedKeyDlg.h"
#include "session/ClientCore.h"
#include "session/ContactList.h"
#include "session/DispatchHandlers.h"

#include <wx/toplevel.h>

using namespace KeyWindowTest;

namespace {

// Adds a real CClientCore beside the fake account of the base. Each has its own encryption group,
// and the handlers are given the real account, so these tests set the key store on
// m_AccountEncryption and not on m_Encryption.
class KeyWindowHandlersTest : public CKeyWindowFixture
{
protected:
    void SetUp() override
    {
        CKeyWindowFixture::SetUp();
        // Must come before the install call, which fills the same global table; otherwise TearDown
        // would put the test's handlers back.
        m_SavedHandlers = GetDispatchHandlers();
        InstallKeyWindowHandlers();
        m_Environment.m_Config = m_Config.get();
        m_Environment.m_PreferenceContext = &m_Context;
        m_Account = std::make_unique<CClientCore>("me", "secret", false, false, "login.test", 3, true, 10, 120,
                                                  m_Environment);
        m_Account->SetUserId(kUserId);
        auto group = std::make_unique<CEncryptionPreferences>(m_Context, m_Account->GetCryptoKeys(),
                                                              [] { return 1024; });
        m_AccountEncryption = group.get();
        m_Account->GetPreferences().SetEncryptionGroup(std::move(group));
        m_Account->GetContactList().AddContact("bob", 42, "Friends", "Bobby Tables", false, 'D', 0, false, 'D', 'D',
                                               -1, 0);
        m_Contact = m_Account->GetContactList().FindContact(42);
        ASSERT_TRUE(m_Contact);
        m_Contact->SetPublicKey("PRESENTED");
    }

    void TearDown() override
    {
        // The base goes first because it destroys the windows, and they should go while the
        // contact and the account still exist.
        CKeyWindowFixture::TearDown();
        GetDispatchHandlers() = m_SavedHandlers;
        m_Contact.reset();
        m_Account.reset();
    }

    template <class T> T* FindOpen()
    {
        // The tests take no window from the handlers, so it is looked up by type among the open
        // top-level windows. One that is already being deleted is passed over, as it may linger
        // until an idle pass. A match is tracked for TearDown, and the first one wins.
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* found = dynamic_cast<T*>(window); found && !found->IsBeingDeleted()) {
                m_Windows.emplace_back(found);
                return found;
            }
        return nullptr;
    }

    CClientCoreEnvironment m_Environment;
    std::unique_ptr<CClientCore> m_Account;
    CEncryptionPreferences* m_AccountEncryption = nullptr;
    ContactPtr m_Contact;
    CDispatchHandlers m_SavedHandlers;
};

TEST_F(KeyWindowHandlersTest, ReceivedKeyIsCachedWhenAStoreIsSet)
{
    m_AccountEncryption->SetPublicKeyStore(wxString::FromUTF8(m_Store));
    CDispatchHandlers& handlers = GetDispatchHandlers();
    EXPECT_EQ(handlers.m_GetPublicKeyPath(*m_Account, *m_Contact), KeyPath());
    EXPECT_TRUE(handlers.m_ReadStoredPublicKey(*m_Account, *m_Contact).empty());
    handlers.m_OpenReceivedKeyWindow(nullptr, *m_Account, m_Contact);
    // With a store set, the key is on disk as soon as the handler returns, before the window is
    // closed. The read through the handler was empty above and gives "PRESENTED" below because of
    // this write.
    EXPECT_EQ(ReadFile(KeyPath()), "PRESENTED");
    auto* window = FindOpen<CReceivedKeyFrame>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetStorePathLabel(), nullptr);
    EXPECT_EQ(handlers.m_ReadStoredPublicKey(*m_Account, *m_Contact), "PRESENTED");
}

TEST_F(KeyWindowHandlersTest, WithoutAStoreTheWindowAsksForOne)
{
    CDispatchHandlers& handlers = GetDispatchHandlers();
    EXPECT_TRUE(handlers.m_GetPublicKeyPath(*m_Account, *m_Contact).empty());
    EXPECT_FALSE(handlers.m_GetKeyAlertSettings(*m_Account).m_ShownKeyNoStore);
    handlers.m_SetShownKeyNoStore(*m_Account);
    EXPECT_TRUE(handlers.m_GetKeyAlertSettings(*m_Account).m_ShownKeyNoStore);
    // The flag set just above does not keep this handler from opening the window; a caller that
    // wants to show it only once has to look at the flag itself.
    handlers.m_OpenReceivedKeyWindow(nullptr, *m_Account, m_Contact);
    auto* window = FindOpen<CReceivedKeyFrame>();
    ASSERT_NE(window, nullptr);
    EXPECT_NE(window->GetStorePathLabel(), nullptr);
}

TEST_F(KeyWindowHandlersTest, IncorrectKeyWindowShowsStoredAndPresentedKeys)
{
    m_AccountEncryption->SetPublicKeyStore(wxString::FromUTF8(m_Store));
    // Written with CR LF, read back with LF.
    ASSERT_TRUE(WriteKeyFile(KeyPath(), "OLD\r\nKEY", EKeyFileKind::PublicKey));
    // Only the presented key is passed in. The stored one is read from the file by the handler,
    // which turns the 8 bytes of "OLD\r\nKEY" into the 7 of "OLD\nKEY". This matters for the
    // fingerprints, which change with the line breaks.
    GetDispatchHandlers().m_OpenIncorrectKeyWindow(nullptr, *m_Account, m_Contact, "PRESENTED");
    auto* window = FindOpen<CIncorrectKeyDlg>();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetReceivedKeyControl()->GetKey(), "PRESENTED");
    EXPECT_EQ(window->GetStoredKeyControl()->GetKey(), "OLD\nKEY");
}

} // namespace
