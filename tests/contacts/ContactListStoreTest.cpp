// The stored copy of the contact list in a temporary settings file: its numbering, the values of
// a contact, the limits and defaults when reading, the timestamps, and the contact icons.
#include "ContactListFixture.h"

#include <fstream>

namespace {

// The settings file's values as "path=value" lines, for the keys asked about.
std::string ReadValue(wxConfigBase& config, const std::string& path)
{
    // A key that does not exist gives "<missing>", so a test can tell it from a key that holds an
    // empty text. Numbers are compared as text too, for example "5000".
    wxString value;
    return config.Read(wxString::FromUTF8(path), &value) ? value.utf8_string() : std::string("<missing>");
}

} // namespace

// Wraps saving and loading so that each test works on the account's part of the settings file and
// can then start over with Reopen, as a new run of the program would.
class StoreTest : public ContactListFixture
{
protected:
    wxConfigBase& Node()
    {
        // The tests expect what is saved through this node below "/alice", the account's own group
        // in the file.
        wxConfigBase* config = m_Account->GetUserConfig();
        return *config;
    }
    bool Save()
    {
        const bool saved = m_Controller->SaveContactList(Node());
        // A wxConfig object has one current path for all its users, and a save works below the
        // account's group. Going back to the root keeps a later relative path from being resolved
        // there.
        m_Config->SetPath("/");
        return saved;
    }
    bool Load(bool attributesOnly)
    {
        const bool loaded = m_Controller->LoadStoredList(Node(), attributesOnly);
        m_Config->SetPath("/");
        return loaded;
    }
    // A fresh account and controller over the same settings file.
    void Reopen() { MakeAccount(false); }
};

TEST_F(StoreTest, GroupsAndContactsAreNumberedInListOrder)
{
    // Groups are numbered from 10 and contacts from 100. The contact number runs on through all
    // groups, so "c" in the third group is 102, and the empty group takes number 11 but no contact
    // number. Populate hands out user ids from 1000, which gives "c" 1002.
    Populate({{"First", {"a", "b"}}, {"Empty", {}}, {"Third", {"c"}}});
    // The list timestamp must not be 0, or the groups and contacts would not be written at all, as
    // the next test shows.
    List().SetListTimestamp(5000);
    List().SetGroupsTimestamp(6000);
    m_View.SetExpanded(1, false);
    ASSERT_TRUE(Save());

    // Letters are stored as their character codes, so visibility 'D' is "68". The last row checks
    // that "c" is not filed under the empty group before its own.
    const struct Case
    {
        std::string Path;
        std::string Value;
    } kCases[] = {
        {"/alice/ListStyle", "14"},
        {"/alice/ContactListTimestamp", "5000"},
        {"/alice/ContactGroupsTimestamp", "6000"},
        {"/alice/Contact List/10/GroupName", "First"},
        {"/alice/Contact List/10/100/Username", "a"},
        {"/alice/Contact List/10/101/Username", "b"},
        {"/alice/Contact List/11/GroupName", "Empty"},
        {"/alice/Contact List/12/GroupName", "Third"},
        {"/alice/Contact List/12/102/Username", "c"},
        {"/alice/Contact List/12/102/UserID", "1002"},
        {"/alice/Contact List/12/102/Visibility", "68"},
        {"/alice/Contact List/12/102/UTCOffsetMinutes", "-1"},
        {"/alice/Contact List/11/Expanded", "0"},
        {"/alice/Contact List/10/Expanded", "1"},
        {"/alice/Contact List/11/102/Username", "<missing>"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ReadValue(*m_Config, c.Path), c.Value) << c.Path;
}

TEST_F(StoreTest, AListNeverSynchronisedWritesOnlyTheThreeValues)
{
    Populate({{"Old", {"kept"}}});
    List().SetListTimestamp(5000);
    List().SetGroupsTimestamp(5000);
    ASSERT_TRUE(Save());

    Reopen();
    // "New" would also be written as group 10 and replace "Old", so the name stored under 10 tells
    // whether the list was written.
    Populate({{"New", {"other"}}});
    List().SetGroupsTimestamp(7000); // the list timestamp stays 0
    ASSERT_TRUE(Save());
    EXPECT_EQ(ReadValue(*m_Config, "/alice/ContactListTimestamp"), "0");
    EXPECT_EQ(ReadValue(*m_Config, "/alice/ContactGroupsTimestamp"), "7000");
    // The older copy stays.
    EXPECT_EQ(ReadValue(*m_Config, "/alice/Contact List/10/GroupName"), "Old");
}

TEST_F(StoreTest, EveryValueOfAContactComesBack)
{
    // The values set below differ from the defaults where they can, because a value that was never
    // stored would otherwise look as if it had come back.
    Populate({{"Friends", {"bob"}}});
    const ContactPtr bob = List().FindContact(1000);
    m_Controller->RenameRecord(bob, "Bobby");
    bob->SetVisibility('I');
    bob->SetAutoReceive('Y');
    bob->SetFileSharing('A');
    // As a plain number this is 4261521600, above 2147483647, so storing it through a signed
    // 32-bit value would change it.
    bob->SetAddress(0xFE01A8C0, true); // 192.168.1.254: above the int32 range as a number
    bob->SetUtcOffsetMinutes(-300);
    bob->SetIconTimestamp(0);
    // Wins and losses get different numbers, and the alert flags below alternate, so that
    // neighbours read in the wrong order are noticed.
    bob->SetConquestWins(3);
    bob->SetConquestLosses(4);
    bob->SetAlertSettings(true, false, true, false, "/sounds/ding.wav");
    bob->SetDisablePopups(true);
    List().SetListTimestamp(5000);
    List().SetGroupsTimestamp(5000);
    ASSERT_TRUE(Save());

    Reopen();
    ASSERT_TRUE(Load(false));
    const ContactPtr back = List().FindContact(1000);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetUsername(), "bob");
    EXPECT_EQ(back->GetAlias(), "Bobby");
    EXPECT_EQ(back->GetVisibility(), 'I');
    EXPECT_EQ(back->GetAutoReceive(), 'Y');
    EXPECT_EQ(back->GetFileSharing(), 'A');
    EXPECT_EQ(back->GetAddress(), 0xFE01A8C0u);
    EXPECT_TRUE(back->IsSameExternal());
    EXPECT_EQ(back->GetUtcOffsetMinutes(), -300);
    EXPECT_EQ(back->GetConquestWins(), 3);
    EXPECT_EQ(back->GetConquestLosses(), 4);
    EXPECT_EQ(back->GetAlertSettings(), (CContactAlertSettings{true, false, true, false, "/sounds/ding.wav"}));
    EXPECT_TRUE(back->GetDisablePopups());
    EXPECT_EQ(m_View.Labels(), (std::vector<std::string>{"G:Friends", "Bobby"}));
    EXPECT_EQ(List().GetListTimestamp(), 5000);
    // Loading adds groups and contacts through the same list, but must not leave it marked as
    // changed.
    EXPECT_FALSE(List().IsModified());
    // After a load the selection is on the group's own record, not on a contact.
    EXPECT_EQ(m_View.m_Selected, m_Controller->GetOrder().FindGroup("Friends"));
}

TEST_F(StoreTest, StoredTextsAreCutAndMissingValuesTakeDefaults)
{
    // The values are written by hand instead of through Save, so texts longer than the limits and
    // contacts with few values can be offered to the reader.
    m_Config->Write("/alice/ContactListTimestamp", 5000L);
    m_Config->Write("/alice/ContactGroupsTimestamp", 5000L);
    m_Config->Write("/alice/Contact List/10/GroupName", wxString(40, 'g'));
    m_Config->Write("/alice/Contact List/10/100/UserID", 77L);
    m_Config->Write("/alice/Contact List/10/100/Username", wxString(20, 'u'));
    m_Config->Write("/alice/Contact List/10/100/Alias", wxString(40, 'a'));
    m_Config->Write("/alice/Contact List/10/101/UserID", 78L);
    m_Config->Write("/alice/Contact List/10/101/Username", "plain");
    // 73 is the character code of 'I', so this one value is stored while the contact's others take
    // their defaults.
    m_Config->Write("/alice/Contact List/10/101/Visibility", 73L);
    // No user id: skipped.
    m_Config->Write("/alice/Contact List/10/102/Username", "nobody");
    m_Config->SetPath("/");

    ASSERT_TRUE(Load(false));
    // The limits are not alike: a group name keeps 32 of its 40 letters and a username 16 of 20,
    // but an alias only 31 of 40.
    ASSERT_EQ(m_Controller->GetGroupNames(), std::vector<std::string>{std::string(32, 'g')});
    const ContactPtr cut = List().FindContact(77);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->GetUsername(), std::string(16, 'u'));
    EXPECT_EQ(cut->GetAlias(), std::string(31, 'a'));
    const ContactPtr plain = List().FindContact(78);
    ASSERT_TRUE(plain);
    // A contact with no stored alias is shown under its username.
    EXPECT_EQ(plain->GetAlias(), "plain");
    EXPECT_EQ(plain->GetVisibility(), 'I');
    EXPECT_EQ(plain->GetAutoReceive(), 'D');
    EXPECT_EQ(plain->GetFileSharing(), 'D');
    EXPECT_EQ(plain->GetUtcOffsetMinutes(), -1);
    EXPECT_EQ(plain->GetAddress(), 0u);
    EXPECT_EQ(plain->GetAlertSettings(), CContactAlertSettings());
    // The count takes in users 77 and 78 only: the entry without a user id is skipped, and the own
    // and the system contact are not counted.
    EXPECT_EQ(List().CountContacts(), 2);
    // The own and the system contact are there after every load.
    EXPECT_TRUE(List().FindContact(kAlice));
    EXPECT_TRUE(List().FindContact(5));
}

TEST_F(StoreTest, AFullLoadReadsNothingWhenTheMemoryIsAsNew)
{
    Populate({{"Stored", {"x"}}});
    List().SetListTimestamp(5000);
    List().SetGroupsTimestamp(5000);
    ASSERT_TRUE(Save());

    Reopen();
    // With both timestamps equal to the stored ones, the load takes the memory to be up to date.
    // It returns true although it read nothing, so true does not mean that groups were added.
    List().SetListTimestamp(5000);
    List().SetGroupsTimestamp(5000);
    EXPECT_TRUE(Load(false));
    EXPECT_TRUE(m_Controller->GetGroupNames().empty());
    EXPECT_TRUE(List().FindContact(5));

    // An empty store: no group, false.
    m_Config->DeleteAll();
    Reopen();
    EXPECT_FALSE(Load(false));
}

TEST_F(StoreTest, AFullLoadOverAListInMemoryStartsFromEmpty)
{
    Populate({{"Stored", {"x", "y"}}});
    List().SetListTimestamp(5000);
    List().SetGroupsTimestamp(5000);
    ASSERT_TRUE(Save());

    // Another copy of the list is in memory (older), holding one of the same users.
    Reopen();
    // The list in memory keeps timestamps of 0, so the stored copy with 5000 is newer and gets
    // read.
    Populate({{"Memory", {"y"}}});
    // Populate starts at 1000 each time, so this "y" has the id that the stored copy gives to "x".
    // The record is kept by user id and not by name: after the load the same object stands for
    // "x".
    const ContactPtr y = List().FindContact(1000);
    ASSERT_TRUE(Load(false));
    EXPECT_EQ(m_Controller->GetGroupNames(), std::vector<std::string>{"Stored"});
    EXPECT_EQ(List().CountContacts(), 2);
    // A window that held the contact keeps seeing the same record.
    EXPECT_EQ(List().FindContact(1000), y);
    EXPECT_EQ(m_View.Labels(), (std::vector<std::string>{"G:Stored", "x", "y"}));
}

TEST_F(StoreTest, ExpandedStatesComeBackInDisplayOrder)
{
    Populate({{"A", {"a"}}, {"B", {"b"}}});
    List().SetListTimestamp(5000);
    List().SetGroupsTimestamp(5000);
    // Only the first group is closed, so states that came back in the wrong order or as defaults
    // would differ from {false, true}.
    m_View.SetExpanded(0, false);
    ASSERT_TRUE(Save());
    Reopen();
    ASSERT_TRUE(Load(false));
    EXPECT_EQ(m_View.GetExpandedStates(), (std::vector<bool>{false, true}));
}

TEST_F(StoreTest, ContactIconsAreReadOnlyFromInsideTheIconFolder)
{
    const std::string folder = m_Folder.File("icons");
    std::filesystem::create_directories(folder);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // anything reads it. Binary mode keeps the line-end bytes in the picture's signature as they
    // are.
    auto writeFile = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    };
    // Only the eight signature bytes are those of a real PNG. Bob's icon is accepted all the same,
    // so the load does not decode the picture.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "rest of a picture";
    writeFile(folder + "/bob.png", png);
    writeFile(folder + "/junk.png", "not a picture");
    // A file next to the icon folder that a crafted username would reach.
    writeFile(m_Folder.File("secret.png"), png);

    // The preferences belong to the account, so they have to be set again after Reopen and before
    // the load.
    const auto configure = [&] {
        CBuddyIconsPreferences& prefs = m_Account->GetPreferences().m_BuddyIcons;
        prefs.m_StoreIcons = true;
        prefs.m_IconStore = wxString::FromUTF8(folder);
    };
    configure();
    // From inside the icon folder, "../secret" plus ".png" leads to the file beside it. That file
    // has a valid signature, so only the check of the path can keep it out.
    Populate({{"A", {"bob", "junk", "../secret", "nobody"}}});
    for (const ContactPtr& contact : List().GetGroupContacts("A"))
        contact->SetIconTimestamp(4242);
    List().SetListTimestamp(5000);
    List().SetGroupsTimestamp(5000);
    ASSERT_TRUE(Save());

    Reopen();
    configure();
    ASSERT_TRUE(Load(false));
    const struct Case
    {
        std::string Username;
        bool HasIcon;
    } kCases[] = {{"bob", true}, {"junk", false}, {"../secret", false}, {"nobody", false}};
    for (const Case& c : kCases) {
        const ContactPtr contact = List().FindContactByUsername(c.Username, false);
        ASSERT_TRUE(contact) << c.Username;
        EXPECT_EQ(contact->HasOwnIcon(), c.HasIcon) << c.Username;
        // Without a picture held here the icon is asked for again.
        EXPECT_EQ(contact->GetIconTimestamp(), c.HasIcon ? 4242 : 0) << c.Username;
    }
    EXPECT_EQ(List().FindContactByUsername("bob", false)->GetIcon(), std::vector<std::uint8_t>(png.begin(), png.end()));
}

TEST_F(StoreTest, ListStyleIsReadThroughTheSameRule)
{
    // The stored 9 is not taken over as it stands but becomes 30, while 6 further down stays 6.
    m_Config->Write("/alice/ListStyle", 9L);
    m_Controller->ReadListStyle(Node());
    m_Config->SetPath("/");
    EXPECT_EQ(m_Controller->GetListStyle(), 30);
    // With no stored value the current style stays, so the reader must not fall back to a default
    // here.
    m_Config->DeleteEntry("/alice/ListStyle");
    m_Controller->SetListStyle(6);
    m_Controller->ReadListStyle(Node());
    m_Config->SetPath("/");
    EXPECT_EQ(m_Controller->GetListStyle(), 6);
}
