// The mass message without its window: the recipients of a selection, the presence boxes, and
// the account's password taken out of what each recipient gets.
#include "conversations/MassMessage.h"
#include "conversations/PasswordCheck.h"
#include "session/ContactList.h"

#include <gtest/gtest.h>

namespace {

// Runs the mass message's recipient, presence and text functions directly, with no window. The
// fixture fills a contact list with four contacts, one in each presence, in two groups, plus a
// third group left empty. The list tests pass selections by group name and alias and compare the
// usernames that come back, order included. The text test needs no list: it hands in its own
// expansion function and checks what is left of the message once the password is out.
enum class EPresence
{
    Online,
    Away,
    Offline,
    Detached
};

class MassMessageTest : public ::testing::Test
{
protected:
    MassMessageTest()
    {
        for (const char* group : {"Friends", "Work", "Empty"})
            m_List.AddGroup(group);
        Add("bob", 202, "Friends", "Bobby", EPresence::Online);
        Add("carol", 303, "Friends", "Carol", EPresence::Away);
        Add("dave", 404, "Work", "Dave", EPresence::Offline);
        Add("erin", 505, "Work", "Erin", EPresence::Detached);
    }

    // The fatal assertion needs a function that returns void, which a constructor is not, so the
    // contacts are added here. On failure it leaves only this call, and the constructor goes on
    // with the next contact.
    void Add(const std::string& name, std::int32_t id, const std::string& group, const std::string& alias,
             EPresence presence)
    {
        const ContactPtr contact =
            m_List.AddContact(name, id, group, alias, false, 'D', 0, false, 'D', 'D', -1, 0);
        ASSERT_TRUE(contact);
        // An away contact is set online first and then away. Offline gets no call at all, so the
        // tests rely on a new contact starting offline.
        if (presence == EPresence::Online || presence == EPresence::Away)
            contact->SetOnline(true, 10);
        if (presence == EPresence::Away)
            contact->SetAway(true, 10, 20);
        if (presence == EPresence::Detached)
            contact->SetDetached(true);
    }

    static std::vector<std::string> Names(const std::vector<ContactPtr>& contacts)
    {
        std::vector<std::string> names;
        for (const ContactPtr& contact : contacts)
            names.push_back(contact->GetUsername());
        return names;
    }

    CContactList m_List{nullptr};
};

TEST_F(MassMessageTest, EveryRecipientOnceInSelectionOrder)
{
    // Groups come first, in the order selected, then aliases, and a contact already taken is
    // skipped. In the third case Work gives dave and erin, Friends adds bob and carol, and both
    // mentions of Dave add nothing. Unknown names are passed over without an error.
    const struct Case
    {
        const char* Name;
        std::vector<std::string> Groups;
        std::vector<std::string> Aliases;
        std::vector<std::string> Expected;
    } kCases[] = {
        {"groups, then contacts by name", {"Work"}, {"Bobby"}, {"dave", "erin", "bob"}},
        {"selected through the group and by name", {"Friends"}, {"Carol", "Bobby"}, {"bob", "carol"}},
        {"two groups that overlap with a name selected twice", {"Work", "Friends"}, {"Dave", "Dave"},
         {"dave", "erin", "bob", "carol"}},
        {"an empty group and names of nobody", {"Empty", "Nowhere"}, {"Nobody", "Erin"}, {"erin"}},
        {"nothing selected", {}, {}, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Names(CollectMassMessageRecipients(m_List, c.Groups, c.Aliases)), c.Expected);
    }
}

TEST_F(MassMessageTest, PresenceBoxesDecideWhoReceivesIt)
{
    const std::vector<std::string> everyone = {"Friends", "Work"};
    const struct Case
    {
        // The values stand in the order online, away, offline, so {true, false, true} leaves out
        // only carol, who is away.
        CMassMessagePresence Boxes;
        std::vector<std::string> Expected;
    } kCases[] = {
        {{false, false, false}, {}},
        {{true, false, false}, {"bob"}},
        {{false, true, false}, {"carol"}},
        // Detached counts as not online.
        {{false, false, true}, {"dave", "erin"}},
        {{true, false, true}, {"bob", "dave", "erin"}},
        {{true, true, true}, {"bob", "carol", "dave", "erin"}},
    };
    for (const Case& c : kCases) {
        // GoogleTest writes a bool as a word here, so a failure in the fifth case is labelled
        // "truefalsetrue".
        SCOPED_TRACE(::testing::Message() << c.Boxes.m_Online << c.Boxes.m_Away << c.Boxes.m_Offline);
        EXPECT_EQ(Names(SelectMassMessageReceivers(m_List, everyone, {}, c.Boxes)), c.Expected);
    }
}

TEST(MassMessageTextTest, ThePasswordGoesAfterExpansionWhateverItsCase)
{
    const auto same = [](const std::string& text) { return text; };
    // "%pw" stands for a macro whose definition is the password.
    const auto macro = [](const std::string& text) {
        // Only the first "%pw" is replaced, which is enough for the one case that uses it. "it is
        // %pw" becomes "it is Secret", and the password "secret" must still match that despite the
        // capital.
        std::string expanded = text;
        const std::size_t at = expanded.find("%pw");
        if (at != std::string::npos)
            expanded.replace(at, 3, "Secret");
        return expanded;
    };
    // Removal has to repeat until nothing matches: taking the middle out of "secsecretret!" leaves
    // "secret!", which a single pass would send. The spaces around a removed word stay, hence the
    // double space in "my  here".
    const struct Case
    {
        const char* Name;
        std::string Typed;
        std::string Password;
        std::function<std::string(const std::string&)> Expand;
        std::string Expected;
    } kCases[] = {
        {"exactly", "my secret here", "secret", same, "my  here"},
        {"in another case", "my SeCrEt here", "secret", same, "my  here"},
        {"every occurrence, also inside words", "secretsecret xsecretx", "secret", same, " xx"},
        {"halves that meet once the middle is gone", "secsecretret!", "secret", same, "!"},
        {"from a macro", "it is %pw", "secret", macro, "it is "},
        {"letters beyond ASCII", "Mein PASSWÖRT ist weg", "passwört", same, "Mein  ist weg"},
        {"text that is no UTF-8", std::string("a\xff") + "SECRET", "secret", same, "a\xff"},
        {"no password", "nothing to hide", "", same, "nothing to hide"},
        {"only the password", "secret", "secret", same, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        const std::string sent = MassMessageText(c.Typed, c.Password, c.Expand);
        EXPECT_EQ(sent, c.Expected);
        // The cleaned text must also pass the check that decides whether a message containing the
        // password may go. An empty password leaves nothing to look for, so that case is skipped.
        if (!c.Password.empty())
            EXPECT_EQ(DecidePasswordSend(0, c.Password, sent), EPasswordSend::Send);
    }
}

} // namespace
