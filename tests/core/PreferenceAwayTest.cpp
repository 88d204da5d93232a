/*
 * Checks how away settings and away messages behave in memory and how they survive being written
 * to and read from a wxConfigBase. The settings tests mainly put raw text or a filled object into
 * temporary settings and then look at what Load gives a fresh object. The message tests drive a
 * CAwayMessageStore whose time comes from a counter instead of the system clock, so creation and
 * update times can be predicted and changes ordered. Two of them also check that the config's
 * current path is back at the root after Save or Load.
 */
#include "core/AwayPreferences.h"
#include "PreferenceTestSupport.h"

#include <gtest/gtest.h>

using PreferenceTest::CTempSettings;

namespace {

// A clock that ticks one second per reading, so every change gets a new time.
class CTickingClock
{
public:
    explicit CTickingClock(wxInt32 start) : m_Now(std::make_shared<wxInt32>(start)) {}
    AwayClock Get() const
    {
        // The lambda copies the shared pointer, not the number, so each function handed out
        // advances the same counter and stays usable after the CTickingClock is gone. The
        // post-increment returns the old value: a clock started at 1000 gives 1000, then 1001.
        auto now = m_Now;
        return [now] { return (*now)++; };
    }
    wxInt32 Peek() const { return *m_Now; }

private:
    std::shared_ptr<wxInt32> m_Now;
};

class AwayPreferencesTest : public ::testing::Test
{
protected:
    // Writes text straight to the config, past Save, so that a test can plant values the class
    // itself might not write. The leading slash makes the path absolute, whatever group is
    // current.
    void Store(const wxString& key, const wxString& value)
    {
        m_Settings.Get().Write("/Away Preferences/" + key, value);
    }

    CTempSettings m_Settings;
};

TEST_F(AwayPreferencesTest, EmptyStoreGivesDefaults)
{
    CAwayPreferences away;
    away.Load(m_Settings.Get());
    EXPECT_EQ(away.GetSorting(), 1);
    EXPECT_FALSE(away.IsHideWhenAway());
    EXPECT_FALSE(away.IsComeOutOfAway());
    EXPECT_FALSE(away.IsAwayIdle());
    EXPECT_EQ(away.GetAwayIdleMinutes(), 10);
    EXPECT_EQ(away.GetAwayIdleMessage(), "");
    EXPECT_FALSE(away.IsAwayScreenSaver());
    EXPECT_TRUE(away.IsTellIdle());
    EXPECT_TRUE(away.IsShowAwayDlg());
}

// Each field is set to something other than its default, so a key that Save or Load forgets shows
// up as a default value. The 999 minutes are also the highest value Load accepts, so they come
// back uncorrected.
TEST_F(AwayPreferencesTest, RoundTripKeepsEveryKey)
{
    CAwayPreferences saved;
    saved.m_Sorting = 3;
    saved.SetHideWhenAway(true);
    saved.SetComeOutOfAway(true);
    saved.m_AwayIdle = true;
    saved.m_AwayIdleMinutes = 999;
    // wxConfigBase can expand environment references such as $NAME when it reads text. The user's
    // message has to come back exactly as typed.
    saved.m_AwayIdleMessage = "Out for $LUNCH 100%";
    saved.m_AwayScreenSaver = true;
    saved.m_TellIdle = false;
    saved.m_ShowAwayDlg = false;
    saved.Save(m_Settings.Get());
    m_Settings.Reopen();

    CAwayPreferences loaded;
    loaded.Load(m_Settings.Get());
    EXPECT_EQ(loaded.GetSorting(), 3);
    EXPECT_TRUE(loaded.IsHideWhenAway());
    EXPECT_TRUE(loaded.IsComeOutOfAway());
    EXPECT_TRUE(loaded.IsAwayIdle());
    EXPECT_EQ(loaded.GetAwayIdleMinutes(), 999);
    EXPECT_EQ(loaded.GetAwayIdleMessage(), "Out for $LUNCH 100%");
    EXPECT_TRUE(loaded.IsAwayScreenSaver());
    EXPECT_FALSE(loaded.IsTellIdle());
    EXPECT_FALSE(loaded.IsShowAwayDlg());
    // Counts entries through all groups: one for each of the nine fields set above. A new stored
    // field needs this number raised and a line in both halves of the test.
    EXPECT_EQ(m_Settings.Get().GetNumberOfEntries(true), 9u);
}

// Two different corrections are at work. A number outside the range moves to the nearest limit, so
// 5000 minutes become 999 and -7 become 1, while text that is no number gives the default, so
// "ten" becomes 10. For Sorting the lower limit and the default are both 1, so only the minutes
// tell the two rules apart.
TEST_F(AwayPreferencesTest, StoredNumbersAreCorrected)
{
    struct Case
    {
        const char* m_Key;
        const char* m_Stored;
        int m_Expected;
    };
    const Case kCases[] = {
        {"Sorting", "0", 1},
        {"Sorting", "9", 3},
        {"Sorting", "2", 2},
        {"Sorting", "two", 1},
        {"AwayIdleMinutes", "0", 1},
        {"AwayIdleMinutes", "5000", 999},
        {"AwayIdleMinutes", "-7", 1},
        {"AwayIdleMinutes", "ten", 10},
    };
    for (const Case& c : kCases) {
        Store(c.m_Key, c.m_Stored);
        CAwayPreferences away;
        away.Load(m_Settings.Get());
        const int loaded = wxString(c.m_Key) == "Sorting" ? away.GetSorting() : away.GetAwayIdleMinutes();
        EXPECT_EQ(loaded, c.m_Expected) << c.m_Key << "=" << c.m_Stored;
        // Empties the settings so that the next case sees its own key and nothing left by this
        // one.
        m_Settings.Get().DeleteAll();
    }
}

// Clearing the message also switches the idle setting off, so the two change together.
TEST_F(AwayPreferencesTest, ClearIdleMessage)
{
    CAwayPreferences away;
    away.m_AwayIdle = true;
    away.m_AwayIdleMessage = "Lunch";
    away.ClearIdleMessage();
    EXPECT_FALSE(away.IsAwayIdle());
    EXPECT_EQ(away.GetAwayIdleMessage(), "");
}

class AwayMessageStoreTest : public ::testing::Test
{
protected:
    // Has to be declared before m_Store: members are initialised in declaration order, and the
    // store's initialiser calls m_Clock.Get().
    CTickingClock m_Clock{1000};
    CAwayMessageStore m_Store{m_Clock.Get()};
    CTempSettings m_Settings;
};

// A creation time of 0 counts as not set, and then the given update time of 1 is replaced too: the
// message takes readings 1000 and 1001. With 5 and 6 both times are kept and the clock isn't read.
// The refused empty title and text don't read it either, which is why the accepted change gets
// 1002.
TEST_F(AwayMessageStoreTest, MessageTimes)
{
    const CAwayMessage fresh("t", "m", 0, 1, m_Clock.Get());
    EXPECT_EQ(fresh.GetCreated(), 1000);
    EXPECT_EQ(fresh.GetUpdated(), 1001);
    CAwayMessage kept("t", "m", 5, 6, m_Clock.Get());
    EXPECT_EQ(kept.GetCreated(), 5);
    EXPECT_FALSE(kept.SetTitle(""));
    EXPECT_FALSE(kept.SetMessage(""));
    EXPECT_EQ(kept.GetUpdated(), 6);
    EXPECT_TRUE(kept.SetMessage("new"));
    EXPECT_EQ(kept.GetMessage(), "new");
    EXPECT_EQ(kept.GetUpdated(), 1002);
}

// Titles are the keys: they must be non-empty and unique, and they are compared with case, so
// "Lunch" and "lunch" are two messages.
TEST_F(AwayMessageStoreTest, AddUpdateRemove)
{
    EXPECT_TRUE(m_Store.Add("Lunch", "At lunch"));
    EXPECT_FALSE(m_Store.Add("Lunch", "Other"));
    EXPECT_FALSE(m_Store.Add("", "No title"));
    EXPECT_TRUE(m_Store.Add("lunch", "Case differs"));
    EXPECT_EQ(m_Store.GetCount(), 2u);
    EXPECT_EQ(m_Store.Find("Lunch")->GetMessage(), "At lunch");

    EXPECT_FALSE(m_Store.Update("Dinner", "x"));
    const wxInt32 updated = m_Store.Find("Lunch")->GetUpdated();
    // True means that the title was found, not that something changed. The empty text is ignored,
    // and both the old text and the update time stay.
    EXPECT_TRUE(m_Store.Update("Lunch", ""));
    EXPECT_EQ(m_Store.Find("Lunch")->GetMessage(), "At lunch");
    EXPECT_EQ(m_Store.Find("Lunch")->GetUpdated(), updated);
    EXPECT_TRUE(m_Store.Update("Lunch", "Back at two"));
    EXPECT_EQ(m_Store.Find("Lunch")->GetMessage(), "Back at two");

    EXPECT_FALSE(m_Store.Remove("Dinner"));
    EXPECT_TRUE(m_Store.Remove("Lunch"));
    EXPECT_EQ(m_Store.Find("Lunch"), nullptr);
    EXPECT_EQ(m_Store.Find(""), nullptr);
    m_Store.Clear();
    EXPECT_EQ(m_Store.GetCount(), 0u);
}

TEST_F(AwayMessageStoreTest, Rename)
{
    struct Case
    {
        const char* m_Old;
        const char* m_New;
        bool m_Result;
    };
    const Case kCases[] = {
        {"", "x", false},
        {"Lunch", "", false},
        {"Dinner", "x", false},
        {"Lunch", "Meeting", false}, // another message's title
        {"Lunch", "Lunch", true},
        {"Lunch", "Brunch", true},
    };
    for (const Case& c : kCases) {
        m_Store.Clear();
        m_Store.Add("Lunch", "At lunch");
        m_Store.Add("Meeting", "In a meeting");
        // The pointer is kept across Rename on purpose. A rename must move the existing record to
        // its new key, not replace it with a copy, or pointers held by callers would dangle.
        CAwayMessage* record = m_Store.Find("Lunch");
        const wxInt32 updated = record->GetUpdated();
        EXPECT_EQ(m_Store.Rename(c.m_Old, c.m_New), c.m_Result) << c.m_Old << " -> " << c.m_New;
        EXPECT_EQ(m_Store.GetCount(), 2u);
        EXPECT_EQ(m_Store.Find("Meeting")->GetMessage(), "In a meeting");
        // Renaming a message to its own title succeeds and also renews the update time. A refused
        // rename leaves key, record and time untouched.
        if (c.m_Result) {
            // The same record, filed under its new title.
            EXPECT_EQ(m_Store.Find(c.m_New), record);
            EXPECT_EQ(record->GetTitle(), c.m_New);
            EXPECT_GT(record->GetUpdated(), updated);
        } else {
            EXPECT_EQ(m_Store.Find("Lunch"), record);
            EXPECT_EQ(record->GetUpdated(), updated);
        }
    }
}

// Order 1 sorts by title without regard to case; with case, "Banana" would come before "apple".
// Order 2 goes by creation and order 3 by last update, both oldest first. Unknown orders such as 0
// and 7 fall back to titles.
TEST_F(AwayMessageStoreTest, Sorting)
{
    m_Store.Add("cherry", "3");
    m_Store.Add("apple", "1");
    m_Store.Add("Banana", "2");
    m_Store.Add("apple pie", "4");
    // Makes apple the most recently updated message though it was the second created. Without this
    // step orders 2 and 3 would give the same list.
    m_Store.Update("apple", "changed");

    auto titles = [](const std::vector<CAwayMessage*>& messages) {
        wxString joined;
        for (const CAwayMessage* message : messages)
            joined += message->GetTitle() + ",";
        return joined;
    };
    struct Case
    {
        int m_Order;
        const char* m_Expected;
    };
    const Case kCases[] = {
        {1, "apple,apple pie,Banana,cherry,"},
        {0, "apple,apple pie,Banana,cherry,"},
        {7, "apple,apple pie,Banana,cherry,"},
        {2, "cherry,apple,Banana,apple pie,"},
        {3, "cherry,Banana,apple pie,apple,"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(titles(m_Store.GetSorted(c.m_Order)), c.m_Expected) << "order " << c.m_Order;
}

TEST_F(AwayMessageStoreTest, SaveRenumbersAndDropsRemoved)
{
    wxConfigBase& config = m_Settings.Get();
    // Plants a group that the store never loaded. Save has to clear the old groups before writing,
    // or this one would come back as a message at the next Load.
    config.Write("/Away Messages/7/Title", "Stale");
    m_Store.Add("Lunch", "At lunch", 50, 60);
    m_Store.Add("Meeting", "In a meeting");
    m_Store.Add("Gone", "x");
    m_Store.Remove("Gone");
    m_Store.Save(config);
    EXPECT_EQ(config.GetPath(), "");
    // GetNumberOfGroups counts in the current group, so the test has to step into it and return to
    // the root afterwards. The saved messages are numbered from 100 without a gap for the removed
    // one.
    config.SetPath("/Away Messages");
    EXPECT_EQ(config.GetNumberOfGroups(), 2u);
    EXPECT_TRUE(config.HasGroup("100"));
    EXPECT_TRUE(config.HasGroup("101"));
    EXPECT_FALSE(config.HasGroup("7"));
    config.SetPath("/");
    m_Settings.Reopen();

    CAwayMessageStore loaded(m_Clock.Get());
    loaded.Load(m_Settings.Get());
    ASSERT_EQ(loaded.GetCount(), 2u);
    const CAwayMessage* lunch = loaded.Find("Lunch");
    ASSERT_NE(lunch, nullptr);
    EXPECT_EQ(lunch->GetMessage(), "At lunch");
    EXPECT_EQ(lunch->GetCreated(), 50);
    EXPECT_EQ(lunch->GetUpdated(), 60);
    EXPECT_NE(loaded.Find("Meeting"), nullptr);
}

TEST_F(AwayMessageStoreTest, LoadOddStoredMessages)
{
    wxConfigBase& config = m_Settings.Get();
    // Any non-empty group name counts; the first of two equal titles wins.
    config.Write("/Away Messages/a/Title", "Lunch");
    config.Write("/Away Messages/a/Message", "first $HOME");
    config.Write("/Away Messages/a/Created", 70L);
    config.Write("/Away Messages/b/Title", "Lunch");
    config.Write("/Away Messages/b/Message", "second");
    // No times: both become the load time. No title: listed and saved, never found.
    config.Write("/Away Messages/c/Message", "untitled");
    config.Write("/Away Messages/d/Title", "Times");
    config.Write("/Away Messages/d/Created", "not a number");
    m_Store.Load(config);
    // Four groups give three messages: a, c and d. Group b is dropped because its title is already
    // taken.
    EXPECT_EQ(m_Store.GetCount(), 3u);
    ASSERT_NE(m_Store.Find("Lunch"), nullptr);
    EXPECT_EQ(m_Store.Find("Lunch")->GetMessage(), "first $HOME");
    EXPECT_EQ(m_Store.Find("Lunch")->GetCreated(), 70);
    // Only the creation time was stored for this message, so the update time comes from the clock,
    // which starts at 1000. The unreadable creation time of "Times" is treated like a missing one.
    EXPECT_GE(m_Store.Find("Lunch")->GetUpdated(), 1000);
    EXPECT_GE(m_Store.Find("Times")->GetCreated(), 1000);
    EXPECT_EQ(m_Store.Find(""), nullptr);
    // Find returns null for an empty title, so the untitled message has to be looked up in the
    // sorted list.
    bool untitledListed = false;
    for (const CAwayMessage* message : m_Store.GetSorted(1))
        untitledListed |= message->GetTitle().empty() && message->GetMessage() == "untitled";
    EXPECT_TRUE(untitledListed);

    m_Store.Save(config);
    config.SetPath("/Away Messages");
    EXPECT_EQ(config.GetNumberOfGroups(), 3u);
    config.SetPath("/");
    // The one way to get rid of an untitled message.
    EXPECT_TRUE(m_Store.Remove(""));
}

TEST_F(AwayMessageStoreTest, LoadWithoutGroupAddsNothing)
{
    m_Store.Load(m_Settings.Get());
    EXPECT_EQ(m_Store.GetCount(), 0u);
    EXPECT_EQ(m_Settings.Get().GetPath(), "");
}

} // namespace
