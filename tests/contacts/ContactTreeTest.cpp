// The contact tree as a real control: step refreshes against what a fresh rebuild shows, hover
// tooltips, the context menu's states, renaming through the label editor, drag and drop, the
// removal flows with the Remove Group Confirmation, the custom away submenu, the tray's contact
// menu and dropped files.
#include "MainWindowFixture.h"

#include "contacts/ContactTooltip.h"
#include "contacts/ContactWindowEvents.h"
#include "contacts/RemoveGroupDlg.h"
#include "core/AwayMessageStore.h"
#include "session/RequestCodes.h"
#include "support/WindowFocus.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <random>

namespace {

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

// What one item shows.
struct CItemLook
{
    std::string Label;
    int Image = 0;
    bool Italic = false;
    bool Bold = false;
    bool Expanded = false; // groups with items under them only

    // The tests compare whole vectors of looks, so a look shows up as different as soon as one
    // field differs. A new field has to be added here as well, or a tree that gets it wrong would
    // still compare equal.
    bool operator==(const CItemLook& other) const
    {
        return Label == other.Label && Image == other.Image && Italic == other.Italic && Bold == other.Bold &&
               Expanded == other.Expanded;
    }
};

// GoogleTest finds this operator by argument lookup and prints readable items when two vectors
// differ. Flags appear only when set: an expanded group "Work" with image 2 prints as "Work/2/+",
// and an italic contact "anna" with image 5 as "anna/5/i".
std::ostream& operator<<(std::ostream& out, const CItemLook& look)
{
    return out << look.Label << "/" << look.Image << (look.Italic ? "/i" : "") << (look.Bold ? "/b" : "")
               << (look.Expanded ? "/+" : "");
}

class ContactTreeTest : public MainWindowFixture
{
protected:
    // The items as the tree shows them.
    std::vector<CItemLook> Actual()
    {
        std::vector<CItemLook> looks;
        CBuddyListCtrl* tree = Tree();
        for (const wxTreeItemId& item : tree->GetItemsInOrder()) {
            CItemLook look;
            look.Label = tree->GetItemText(item).utf8_string();
            look.Image = tree->GetItemImage(item);
            const wxFont font = tree->GetItemFont(item);
            // An item without a font of its own can give back an invalid font, on which GetStyle
            // must not be called. Such an item counts as upright.
            look.Italic = font.IsOk() && font.GetStyle() == wxFONTSTYLE_ITALIC;
            look.Bold = tree->IsBold(item);
            // The test for children comes first so that an empty group reads as not expanded
            // whatever state the control keeps for it. Expected() makes the same choice, and the
            // two must agree on it.
            look.Expanded = tree->ItemHasChildren(item) && tree->IsExpanded(item);
            looks.push_back(look);
        }
        return looks;
    }

    // What a fresh full rebuild shows: the shown records, their images and fonts, and every group
    // with contacts under it expanded.
    std::vector<CItemLook> Expected()
    {
        std::vector<CItemLook> looks;
        const std::vector<ContactPtr> shown = Controller()->GetShownRecords();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const CContact& record = *shown[i];
            CItemLook look;
            look.Label = record.GetAlias();
            look.Image = GetItemImageIndex(record);
            // Group records take neither italic nor bold here, so a group whose item came out in
            // either font would fail the comparison.
            const bool group = CContactOrderList::IsGroupRecord(record);
            look.Italic = !group && GetItemFont(record) == EItemFont::Italic;
            look.Bold = !group && GetItemFont(record) == EItemFont::Bold;
            // The shown records are a flat list with each group before its contacts, so a group
            // has contacts under it when the next record is not a group. For Family, anna, Work,
            // Empty this gives true for Family and false for Work and Empty. The bounds test must
            // stay in front, because the last record has no successor.
            look.Expanded = group && i + 1 < shown.size() && !CContactOrderList::IsGroupRecord(*shown[i + 1]);
            looks.push_back(look);
        }
        return looks;
    }

    // Drags the item of one record onto the item of another, as the tree's drag events do.
    void Drag(const ContactPtr& dragged, const ContactPtr& drop)
    {
        // The events are made by hand and handled synchronously, so no pointer is needed and the
        // dragging state can be checked between the two. Both items are looked up from their
        // records at the moment of use, which keeps the helper independent of item ids from before
        // an earlier refresh.
        wxTreeEvent begin(wxEVT_TREE_BEGIN_DRAG, Tree(), Tree()->FindItem(dragged));
        Tree()->GetEventHandler()->ProcessEvent(begin);
        EXPECT_TRUE(Tree()->IsDragging());
        wxTreeEvent end(wxEVT_TREE_END_DRAG, Tree(), Tree()->FindItem(drop));
        Tree()->GetEventHandler()->ProcessEvent(end);
        EXPECT_FALSE(Tree()->IsDragging());
    }

    // Sends the key wrapped in a tree event, the form in which wxWidgets reports keys pressed in a
    // tree control. No item is given, so the tests call Select() first to decide what the key acts
    // on.
    void PressKey(int key)
    {
        wxKeyEvent keyEvent(wxEVT_KEY_DOWN);
        keyEvent.m_keyCode = key;
        wxTreeEvent event(wxEVT_TREE_KEY_DOWN, Tree());
        event.SetKeyEvent(keyEvent);
        Tree()->GetEventHandler()->ProcessEvent(event);
    }

    // The context menu of the record; the caller owns it.
    std::unique_ptr<wxMenu> ContextMenu(const ContactPtr& record)
    {
        // BuildContextMenu() takes no record and works from the selection, so selecting must come
        // first. The menu shows the states at the time of building; after a change a test has to
        // ask for a new one.
        Select(record);
        return std::unique_ptr<wxMenu>(Tree()->BuildContextMenu());
    }

    // Runs a menu command on the record without opening a menu. The selection names the target,
    // and `checked` travels as the event's int, which is where wxCommandEvent::IsChecked() reads
    // the new state of a check item. Plain items can leave it at false.
    void MenuCommand(const ContactPtr& record, int id, bool checked = false)
    {
        Select(record);
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetInt(checked ? 1 : 0);
        Tree()->GetEventHandler()->ProcessEvent(event);
    }

    // Server data of alice: the groups and the contacts (ids from 2000) with their letters.
    void ServeList(const std::vector<std::string>& groups, const std::vector<TestSupport::ServerContact>& contacts)
    {
        m_Service.SetGroups(kAlice, groups);
        m_Service.SetContacts(kAlice, contacts);
    }

    // Runs `drive` on the Remove Group Confirmation once it is shown modally.
    void WhenRemoveGroupDlgShows(std::function<void(CRemoveGroupDlg&)> drive)
    {
        wxTheApp->CallAfter([this, drive] {
            CRemoveGroupDlg* dialog = Tree()->GetRemoveGroupDlg();
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->IsModal());
            drive(*dialog);
        });
    }

    // The button's handler has run by the time this returns. The id must belong to a child of the
    // dialog, because the window found is used without a check.
    static void Press(wxDialog& dialog, int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(dialog.FindWindow(id));
        dialog.FindWindow(id)->GetEventHandler()->ProcessEvent(event);
    }
    // SetValue() changes the box without sending an event, so the click's event is sent
    // separately. It carries the value as its int for handlers that ask the event rather than the
    // box.
    static void Tick(wxCheckBox* box, bool value)
    {
        box->SetValue(value);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetInt(value);
        event.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(event);
    }
};

} // namespace

TEST_F(ContactTreeTest, RandomChangesThroughStepRefreshesShowWhatAFreshRebuildShows)
{
    // One window serves all four seeds, so each later run starts from the groups, contacts and
    // list style the run before it left.
    OpenDetached(Groups({{"Family", {"anna", "bruno", "clara"}}, {"Work", {"david", "elena"}}, {"Empty", {}}}));
    for (unsigned seed : {1u, 7u, 42u, 1234u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        // The standard fixes the sequence of mt19937 but not the results of its distributions, so
        // a plain remainder keeps a failing seed repeatable on every platform. `count` must not be
        // zero.
        const auto pick = [&random](std::size_t count) { return static_cast<std::size_t>(random() % count); };
        std::int32_t nextId = 5000;
        int nextGroup = 0;
        CContactList& list = m_Account->GetContactList();
        for (int step = 0; step < 150; ++step) {
            // The lists are taken anew at each step because the step before may have added,
            // removed or reordered records. They come from the full order and not from the shown
            // records, so contacts hidden by the filter or the list style are changed too.
            std::vector<ContactPtr> contacts;
            std::vector<ContactPtr> records(Controller()->GetOrder().GetRecords().begin(),
                                            Controller()->GetOrder().GetRecords().end());
            for (const ContactPtr& record : records)
                if (!CContactOrderList::IsGroupRecord(*record))
                    contacts.push_back(record);
            const std::vector<std::string> groups = Controller()->GetGroupNames();
            // Of the ten values, 3 to 5 all lead to a presence change, which makes it three times
            // as likely as each other action. The value 9 falls through to the filter.
            const std::size_t action = pick(10);
            // Without contacts the step adds one whatever was drawn, since the branches below pick
            // from `contacts` and a pick from an empty list would divide by zero.
            if (action == 0 || contacts.empty()) {
                const std::string name = "user" + std::to_string(nextId);
                Controller()->AddContact(name, nextId++, groups[pick(groups.size())], name, 'D', 0, false, 'D', 'D',
                                         -1, 0);
            } else if (action == 1) {
                Controller()->RemoveContact(contacts[pick(contacts.size())]->GetAlias());
            } else if (action == 2) {
                // The dragged record may be a group or a contact, as it comes from `records`,
                // while the target is a contact. The pick can also name the same contact twice, so
                // a move onto itself is covered.
                Controller()->MoveContact(records[pick(records.size())], contacts[pick(contacts.size())]);
            } else if (action <= 5) {
                const ContactPtr contact = contacts[pick(contacts.size())];
                // A fixed time keeps the run independent of the clock.
                const std::int32_t now = 1700000000;
                // No case sets all of the flags, so what earlier steps left on the contact takes
                // part in the result. Case 0, for example, does not clear an earlier away, and
                // only case 3 touches the detached flag.
                switch (pick(5)) {
                case 0:
                    contact->SetChatty(false);
                    contact->SetOnline(true, now);
                    break;
                case 1:
                    contact->SetAway(true, now, now + 5);
                    break;
                case 2:
                    contact->SetAway(false, now, 0);
                    contact->SetChatty(true);
                    contact->SetOnline(true, now);
                    break;
                case 3:
                    contact->SetChatty(false);
                    contact->SetAway(false, now, 0);
                    contact->SetOnline(false, now);
                    contact->SetDetached(pick(2) == 0);
                    break;
                default:
                    contact->SetAway(false, now, 0);
                    contact->SetOnline(false, now);
                    break;
                }
                Controller()->RefreshContact(contact, false);
            } else if (action == 6) {
                // A visibility the server agreed to, as the controller applies it.
                const ContactPtr contact = contacts[pick(contacts.size())];
                static const char kLetters[] = {'D', 'V', 'I', 'B'};
                contact->SetVisibility(kLetters[pick(4)]);
                Tree()->UpdateItem(contact);
                Controller()->RefreshContact(contact, true);
            } else if (action == 7) {
                // Starting with three groups, the run adds until there are six and removes only
                // from then on. So `groups` is not empty when a new contact needs one, and the
                // list cannot grow without limit.
                if (groups.size() < 6)
                    Controller()->AddGroup("Group " + std::to_string(nextGroup++));
                else if (groups.size() > 1)
                    Controller()->RemoveGroup(groups[pick(groups.size())], groups[0]);
            } else if (action == 8) {
                static const int kStyles[] = {2, 6, 10, 14, 30};
                Controller()->SetListStyle(kStyles[pick(5)]);
            } else {
                static const char* const kFilters[] = {"", "", "a", "user 5", " ", "zz"};
                // The filters range from text found in names such as anna to "zz", which occurs in
                // no name used here and so leaves no contact that matches.
                Controller()->SetFilter(kFilters[pick(6)]);
            }
            // Comparing after each step, and stopping at the first difference, points at the
            // action that broke the tree. Later steps would only carry the same error along.
            ASSERT_EQ(Actual(), Expected()) << "after step " << step << ", action " << action;
        }
        // Guards against a run that ended with nothing in the list, where the comparisons would
        // have had little to compare.
        EXPECT_GT(list.CountContacts(), 0);
        // The next seed starts unfiltered.
        Controller()->SetFilter("");
    }
}

TEST_F(ContactTreeTest, HoverTooltipIsBuiltOnceAndRefusedWhileLockedOrDragging)
{
    CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"anna", "bruno"}}}));
    // A fixed size leaves room for the items, so that anna has a place on the screen to point at.
    window->SetSize(300, 400);
    window->Show();
    window->Raise();
    // The pointer is moved onto the window where the X server shows it.
    ASSERT_TRUE(PumpUntil([&] { return TestSupport::IsShownAtServer(*window); }));
    const wxTreeItemId anna = Tree()->FindItem(Contact("anna"));
    wxRect rect;
    // GetBoundingRect() fails for an item that is not visible, and the rectangle would then be of
    // no use. The last argument limits it to the label.
    ASSERT_TRUE(Tree()->GetBoundingRect(anna, rect, true));
    // The point lies 4 pixels inside the label and at half its height, away from the edges shared
    // with neighbouring items. The simulator wants screen coordinates, while the rectangle is in
    // those of the tree.
    const wxPoint inside = Tree()->ClientToScreen(rect.GetPosition() + wxPoint(4, rect.GetHeight() / 2));
    wxUIActionSimulator mouse;
    mouse.MouseMove(inside);
    // The pointer moves, and the motion comes back, through the display server.
    ASSERT_TRUE(PumpUntil([&] { return wxGetMousePosition() == inside; })) << "the test display moves the pointer";

    // The generic tree asks when the pointer comes onto an item.
    EXPECT_TRUE(PumpUntil([&] { return Tree()->GetTooltipBuilds() > 0; }));
    const int afterHover = Tree()->GetTooltipBuilds();
    EXPECT_EQ(afterHover, 1) << "the tree's tooltip request reaches the handler";
    // Repeats the tree's request without moving the pointer, which still rests on anna. The event
    // is returned by value so that the caller can read the tip and the permission the handler left
    // in it.
    const auto ask = [&] {
        wxTreeEvent request(wxEVT_TREE_ITEM_GETTOOLTIP, Tree(), anna);
        Tree()->GetEventHandler()->ProcessEvent(request);
        return request;
    };
    wxTreeEvent again = ask();
    EXPECT_TRUE(again.IsAllowed());
    EXPECT_EQ(again.GetToolTip(), "Not recently online, view status/profile");
    EXPECT_EQ(Tree()->GetTooltipBuilds(), afterHover) << "hovering twice builds once";

    // While locked nothing is built and the shown tip stays.
    Tree()->UpdateItem(Contact("anna"));
    // The update just before makes the next request due for a build. The unchanged count therefore
    // shows that the lock refused it; without the update it could equally come from the text
    // already built.
    Tree()->Enable(false);
    ask();
    EXPECT_EQ(Tree()->GetTooltipBuilds(), afterHover);
    Tree()->Enable(true);
    ask();
    EXPECT_EQ(Tree()->GetTooltipBuilds(), afterHover + 1) << "a changed item builds again";

    // An item not under the pointer gets an empty tip.
    wxTreeEvent other(wxEVT_TREE_ITEM_GETTOOLTIP, Tree(), Tree()->FindItem(Contact("bruno")));
    Tree()->GetEventHandler()->ProcessEvent(other);
    EXPECT_TRUE(other.GetToolTip().empty());
}

TEST(ContactTooltip, TextsByPresence)
{
    // Replaces the formatting of times by a plain "t" and the number, which keeps the expected
    // texts free of time zone and locale and shows which of the stored times was used. For the
    // away contact it is the last argument, 200, and not 100.
    const auto at = [](std::int32_t seconds) { return wxString::Format("t%d", static_cast<int>(seconds)); };
    struct Case
    {
        const char* name;
        std::function<void(CContact&)> set;
        const char* text;
    };
    const Case kCases[] = {
        {"away", [](CContact& c) { c.SetAway(true, 100, 200); }, "Bob away since t200"},
        {"chatty", [](CContact& c) {
             c.SetOnline(true, 300);
             c.SetChatty(true);
         }, "Bob is chatty, online since t300"},
        {"online", [](CContact& c) { c.SetOnline(true, 300); }, "Bob online since t300"},
        {"never", [](CContact& c) { c.SetOnlineTime(1); }, "Not recently online, view status/profile"},
        {"last seen", [](CContact& c) { c.SetOnlineTime(400); }, "Bob last online t400"},
        {"custom away", [](CContact& c) {
             c.SetOnline(true, 300);
             // The message is longer than the tooltip takes. The expected text holds fewer than
             // the 70 characters set here and ends without an ellipsis.
             c.SetCustomAwayMessage(std::string(70, 'x'));
         }, "Bob online since t300. Custom Away: xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
    };
    for (const Case& c : kCases) {
        // Each case gets a new contact, since the setters would otherwise build on the state of
        // the case before.
        CContact contact(202, "bob", "Bob", 'D', 0, false, 'D', 'D', -1, 0);
        c.set(contact);
        EXPECT_EQ(BuildContactTooltip(&contact, {}, at).utf8_string(), c.text) << c.name;
    }
    const ContactPtr group = CContactOrderList::MakeGroupRecord("Work");
    // The numbers come from the counts passed in, as the group record made here knows nothing
    // about contacts.
    EXPECT_EQ(BuildContactTooltip(group.get(), {5, 2}, at), "5 contacts in Work, 2 online");
    EXPECT_TRUE(BuildContactTooltip(nullptr, {}, at).empty());
}

TEST_F(ContactTreeTest, ContextMenuStatesForContactMixedGroupEmptyGroupAndDetached)
{
    ServeList({"Friends", "Empty"}, {{2000, "bob", "Bob", 'V', 0, 0}, {2001, "carol", "Carol", 'I', 0, 1}});
    Open(false);
    // Both contacts get the same sharing letter, but only Bob has his alerts disabled and the
    // visibilities differ. The group's menu below can then show a shared value next to mixed ones.
    m_Account->GetContactList().FindContact(2000)->SetFileSharing('Y');
    m_Account->GetContactList().FindContact(2001)->SetFileSharing('Y');
    m_Account->GetContactList().FindContact(2000)->SetDisablePopups(true);

    const std::unique_ptr<wxMenu> contact = ContextMenu(Contact("Bob"));
    EXPECT_TRUE(contact->IsChecked(ID_CONTACT_VISIBILITY_VISIBLE));
    EXPECT_TRUE(contact->IsChecked(ID_CONTACT_DISABLE_ALERTS));
    EXPECT_TRUE(contact->IsEnabled(ID_CONTACT_STATUS_PROFILE));
    EXPECT_TRUE(contact->IsEnabled(ID_CONTACT_REMOVE));
    // Username "bob" and alias "Bob" differ in case alone, which is enough to offer the restoring.
    EXPECT_TRUE(contact->IsEnabled(ID_CONTACT_RESTORE_NAME)) << "the alias differs from the username";
    EXPECT_FALSE(contact->IsEnabled(ID_CONTACT_RESET_CONNECTION)) << "no connection yet";

    const std::unique_ptr<wxMenu> mixed = ContextMenu(Group("Friends"));
    for (int id : {ID_CONTACT_VISIBILITY_DEFAULT, ID_CONTACT_VISIBILITY_VISIBLE, ID_CONTACT_VISIBILITY_INVISIBLE,
                   ID_CONTACT_VISIBILITY_BLOCKED, ID_CONTACT_DISABLE_ALERTS})
        EXPECT_FALSE(mixed->IsChecked(id)) << id << ": the contacts differ";
    EXPECT_TRUE(mixed->IsChecked(ID_CONTACT_SHARING_ENABLED)) << "the letter both share";
    // The test sets no receive letter, so both contacts share the one they start with.
    EXPECT_TRUE(mixed->IsChecked(ID_CONTACT_RECEIVE_DEFAULT));
    EXPECT_FALSE(mixed->IsEnabled(ID_CONTACT_VIEW_LOG));
    EXPECT_TRUE(mixed->IsEnabled(ID_CONTACT_VISIBILITY));

    const std::unique_ptr<wxMenu> empty = ContextMenu(Group("Empty"));
    for (int id : {ID_CONTACT_INVITE, ID_CONTACT_VISIBILITY, ID_CONTACT_SHARING, ID_CONTACT_RECEIVE, ID_CONTACT_AWAY,
                   ID_CONTACT_DISABLE_ALERTS, ID_CONTACT_CUSTOM_ALERT})
        EXPECT_FALSE(empty->IsEnabled(id)) << id;

    m_Account->SetDetached(true);
    // The menu is built again because the one from before keeps the states it was built with.
    const std::unique_ptr<wxMenu> detached = ContextMenu(Contact("Bob"));
    EXPECT_FALSE(detached->IsEnabled(ID_CONTACT_REMOVE));
    EXPECT_FALSE(detached->IsEnabled(ID_CONTACT_DIRECTORY));
    m_Account->SetDetached(false);

    // Open conferences become invitation items from 13000.
    GetContactWindowServices().m_GetConferenceNames = [](CClientCore&) {
        return std::vector<std::string>{"Lunch & Learn", "Standup"};
    };
    std::vector<std::string> invited;
    GetContactWindowServices().m_InviteToNamedConference =
        [&](CClientCore&, const std::string& room, const std::vector<ContactPtr>& contacts) {
            invited.push_back(room + ":" + std::to_string(contacts.size()));
        };
    // Built after the two services are replaced, as the conference names are asked for while
    // building.
    const std::unique_ptr<wxMenu> withRooms = ContextMenu(Contact("Bob"));
    ASSERT_NE(withRooms->FindItem(ID_CONTACT_CONFERENCE_FIRST + 1), nullptr);
    // A single ampersand in a wxWidgets menu label marks the access key, so the one in the room's
    // name is doubled to be shown as a character.
    EXPECT_EQ(withRooms->GetLabel(ID_CONTACT_CONFERENCE_FIRST).utf8_string(), "Lunch && Learn");
    MenuCommand(Contact("Bob"), ID_CONTACT_CONFERENCE_FIRST + 1);
    // The id's distance from the first one is the index into the names: 13001 minus 13000 gives 1,
    // which is "Standup". The number after the colon is the count of invited contacts.
    EXPECT_EQ(invited, std::vector<std::string>{"Standup:1"});
}

TEST_F(ContactTreeTest, RenamingInPlace)
{
    std::vector<std::int32_t> changed;
    std::vector<std::string> renamedGroups;
    GetContactWindowServices().m_NotifyContactChanged = [&](CClientCore&, std::int32_t id) { changed.push_back(id); };
    GetContactWindowServices().m_NotifyGroupRenamed = [&](CClientCore&, const std::string& from,
                                                          const std::string& to) {
        renamedGroups.push_back(from + ">" + to);
    };
    CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"bob", "carol"}}, {"Work", {"dave"}}}));
    window->Show();
    struct Case
    {
        std::string record;
        bool group;
        std::string label;
        bool accepted;
    };
    // The cases build on each other: an accepted label is the name under which a later case finds
    // the record. The order therefore matters. The two long labels mark the limit, with 31
    // characters accepted and 32 refused.
    const Case kCases[] = {
        {"bob", false, "Bob", true},                       // its own name in another case
        {"Bob", false, "carol", false},                    // another contact's name
        {"Bob", false, std::string(31, 'b'), true},
        {std::string(31, 'b'), false, std::string(32, 'c'), false},
        {"carol", false, " carol2", false},                // leading blank
        {"carol", false, "", false},
        {"Friends", true, "Work", false},                  // another group's name
        {"Friends", true, "Pals", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        // The record is looked up by its present name, but the pointer is kept. After the rename
        // the old name would no longer find it, while FindItem(record) still does.
        const ContactPtr record = c.group ? Group(c.record) : Contact(c.record);
        ASSERT_TRUE(record);
        const std::string before = record->GetAlias();
        Select(record);
        Tree()->EditSelectedLabel();
        wxTextCtrl* editor = Tree()->GetEditControl();
        ASSERT_NE(editor, nullptr) << "Rename starts the editor";
        editor->SetValue(wxString::FromUTF8(c.label));
        // The false says that the edit is not cancelled, so the new text goes through the handler
        // that accepts or refuses it.
        Tree()->EndEditLabel(Tree()->FindItem(record), false);
        // Gives work that the tree puts off until the next events, such as removing the editor,
        // time to finish before the next case starts one.
        PumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(record->GetAlias(), c.accepted ? c.label : before);
        // The record and the item are checked separately, since a refused edit must also put the
        // old label back into the tree.
        EXPECT_EQ(Tree()->GetItemText(Tree()->FindItem(record)).utf8_string(), c.accepted ? c.label : before);
    }
    // The two accepted contact names, "Bob" and the one of 31 characters, are reported here. The
    // group's rename goes through the other notification, and refused edits are reported in
    // neither.
    EXPECT_EQ(changed.size(), 2u);
    EXPECT_EQ(renamedGroups, std::vector<std::string>{"Friends>Pals"});
    EXPECT_TRUE(m_Account->GetContactList().HasGroup("Pals"));
    EXPECT_FALSE(m_Account->GetContactList().HasGroup("Friends"));

    // An edit that a click on an unfocused tree starts is refused.
    Tree()->SetFocusFromKbd();
    wxTreeEvent begin(wxEVT_TREE_BEGIN_LABEL_EDIT, Tree(), Tree()->FindItem(Contact("dave")));
    window->SetFocus();
    Tree()->GetEventHandler()->ProcessEvent(begin);
    // Whether SetFocus() takes the focus off the tree depends on the window system, so the
    // permission is compared with the real focus and not with a fixed value.
    EXPECT_EQ(wxWindow::FindFocus() == Tree(), begin.IsAllowed());
}

TEST_F(ContactTreeTest, DraggingContactsAndGroups)
{
    OpenDetached(Groups({{"A", {"a1", "a2", "a3"}}, {"B", {"b1"}}, {"C", {}}}));
    struct Case
    {
        const char* dragged;
        const char* drop;
        std::vector<std::string> order;
    };
    // Each order is the whole tree after the drag and also the start of the next case, so cases
    // cannot be rearranged or left out on their own.
    const Case kCases[] = {
        // Onto a group: first in that group.
        {"a3", "G:B", {"G:A", "a1", "a2", "G:B", "a3", "b1", "G:C"}},
        // Onto the item just above its own place: nothing moves.
        {"a2", "a1", {"G:A", "a1", "a2", "G:B", "a3", "b1", "G:C"}},
        // Behind a contact of another group.
        {"a1", "b1", {"G:A", "a2", "G:B", "a3", "b1", "a1", "G:C"}},
        // A group onto one of its own contacts or onto the group before it: unchanged.
        {"G:B", "b1", {"G:A", "a2", "G:B", "a3", "b1", "a1", "G:C"}},
        {"G:B", "a2", {"G:A", "a2", "G:B", "a3", "b1", "a1", "G:C"}},
        // Onto the next group: behind it.
        {"G:A", "G:B", {"G:B", "a3", "b1", "a1", "G:A", "a2", "G:C"}},
    };
    // A search from the end that may begin only at position 0 is a test for the prefix. "G:B" is
    // looked up as group "B", and "b1" as a contact.
    const auto record = [this](const std::string& name) {
        return name.rfind("G:", 0) == 0 ? Group(name.substr(2)) : Contact(name);
    };
    for (const Case& c : kCases) {
        Drag(record(c.dragged), record(c.drop));
        EXPECT_EQ(Labels(), c.order) << c.dragged << " onto " << c.drop;
        EXPECT_EQ(Actual(), Expected());
    }
    // The third case put a1 into B, and moving the groups afterwards must not change that. This
    // asks the contact list itself and not the tree.
    EXPECT_EQ(m_Account->GetContactList().GetGroupNameOfAlias("a1", false), "B");
}

TEST_F(ContactTreeTest, DraggingIntoAnAllInvisibleGroupAsksTheServerForInvisible)
{
    // Group index 1 puts carol and dave into Hidden, so all its contacts are invisible, while bob
    // starts in Open with the default letter.
    ServeList({"Open", "Hidden"}, {{2000, "bob", "bob", 'D', 0, 0},
                                   {2001, "carol", "carol", 'I', 1, 0},
                                   {2002, "dave", "dave", 'I', 1, 1}});
    Open(false);
    Drag(Contact("bob"), Contact("carol"));
    // The letter changes only after the server has answered, so the test has to keep events
    // running.
    ASSERT_TRUE(PumpUntil([&] { return Contact("bob")->GetVisibility() == 'I'; }));
    EXPECT_EQ(m_Server.CountHeaders(REQ_CONTACT_VISIBILITY_BY_ID), 1);
    const auto contacts = m_Service.GetContacts(kAlice);
    // The client's copy could be right while the server was told something else, so the stored
    // contact is checked too.
    EXPECT_EQ(std::find_if(contacts.begin(), contacts.end(), [](const auto& c) { return c.UserId == 2000; })->Visibility,
              'I');
    // Bob lands behind carol, which makes the items Open, Hidden, carol, bob, dave and puts him at
    // index 3.
    EXPECT_TRUE(Actual()[3].Italic) << "the moved contact shows in italics: " << Actual()[3];
}

TEST_F(ContactTreeTest, RemovingGroupsAndContacts)
{
    ServeList({"Friends", "Work", "Empty"},
              {{2000, "bob", "bob", 'D', 0, 0}, {2001, "carol", "carol", 'D', 0, 1}, {2002, "dave", "dave", 'D', 1, 0}});
    Open(false);

    // An empty group goes without a question and without the server.
    Select(Group("Empty"));
    // No driver is queued for the dialog here. If a confirmation did come up, nothing would end it
    // and the test would not go on.
    PressKey(WXK_DELETE);
    EXPECT_FALSE(Group("Empty"));
    EXPECT_EQ(m_Server.CountHeaders(REQ_GROUP_REMOVE), 0);

    // Cancel leaves everything.
    WhenRemoveGroupDlgShows([](CRemoveGroupDlg& dialog) { Press(dialog, wxID_CANCEL); });
    Tree()->RemoveGroupWithConfirmation("Friends");
    EXPECT_TRUE(Group("Friends"));

    // Moving: the contacts go to the chosen group, nothing goes to the server.
    WhenRemoveGroupDlgShows([](CRemoveGroupDlg& dialog) {
        EXPECT_EQ(dialog.GetTargetChoice()->GetStringSelection(), "Friends");
        EXPECT_EQ(dialog.GetTargetChoice()->GetCount(), 1u) << "the removed group is not offered";
        Press(dialog, ID_REMOVE_GROUP_REMOVE);
    });
    // The Backspace key removes a selected group just as Delete does.
    Select(Group("Work"));
    PressKey(WXK_BACK);
    EXPECT_FALSE(Group("Work"));
    // The moved contact comes after those already in the target group.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"G:Friends", "bob", "carol", "dave"}));
    EXPECT_EQ(m_Server.CountHeaders(REQ_GROUP_REMOVE), 0);

    // The only group cannot go.
    Tree()->RemoveGroupWithConfirmation("Friends");
    EXPECT_EQ(ErrorCaptions(), std::vector<std::string>{"Error: Cannot Remove Only Group"});

    // Deleting the contacts with the group goes through the server with their user ids.
    ASSERT_TRUE(Controller()->AddGroup("Spare"));
    WhenRemoveGroupDlgShows([](CRemoveGroupDlg& dialog) {
        Tick(dialog.GetMoveBox(), false);
        EXPECT_FALSE(dialog.GetTargetChoice()->IsEnabled());
        Press(dialog, ID_REMOVE_GROUP_REMOVE);
    });
    Tree()->RemoveGroupWithConfirmation("Friends");
    // Unlike the move above, this removal waits for the server, so the group is still there when
    // the call returns.
    ASSERT_TRUE(PumpUntil([&] { return !Group("Friends"); }));
    // The server notes what the client wrote once the connection is over, maybe after the client
    // took in the answer.
    ASSERT_TRUE(PumpUntil([&] { return !m_Service.GetWrites(REQ_GROUP_REMOVE).empty(); }));
    ASSERT_EQ(m_Service.GetWrites(REQ_GROUP_REMOVE).size(), 1u);
    EXPECT_TRUE(m_Service.GetContacts(kAlice).empty());
    EXPECT_EQ(Labels(), std::vector<std::string>{"G:Spare"});
}

TEST_F(ContactTreeTest, RemovingAContactAsksTheServerAndDetachedItIsRefused)
{
    ServeList({"Friends"}, {{2000, "bob", "bob", 'D', 0, 0}, {2001, "carol", "carol", 'D', 0, 1}});
    Open(false);
    Select(Contact("bob"));
    PressKey(WXK_DELETE);
    // The lock is set while the key is handled, before the answer can be processed, so it can be
    // checked without waiting.
    EXPECT_FALSE(Tree()->IsEnabled()) << "locked until the server answers";
    ASSERT_TRUE(PumpUntil([&] { return Tree()->IsEnabled(); }));
    EXPECT_EQ(Labels(), (std::vector<std::string>{"G:Friends", "carol"}));
    EXPECT_EQ(m_Server.CountHeaders(REQ_CONTACT_REMOVE), 1);

    m_Account->SetDetached(true);
    MenuCommand(Contact("carol"), ID_CONTACT_REMOVE);
    EXPECT_EQ(ErrorCaptions(), std::vector<std::string>{"Error: Cannot Remove Contact"});
    // A visibility change cannot reach the server either.
    MenuCommand(Contact("carol"), ID_CONTACT_VISIBILITY_BLOCKED);
    // The captions collect over the whole test, so the first error is still in the list.
    EXPECT_EQ(ErrorCaptions(), (std::vector<std::string>{"Error: Cannot Remove Contact", "Connection Error"}));
    // The letter is not applied ahead of the server's agreement, so a request that fails leaves
    // nothing to undo.
    EXPECT_EQ(Contact("carol")->GetVisibility(), 'D');
    // The count is still the one from bob's removal, so the refused one sent nothing.
    EXPECT_EQ(m_Server.CountHeaders(REQ_CONTACT_REMOVE), 1);
}

TEST(RemoveGroupDlg, MoveBoxChoiceAndAnswers)
{
    const std::vector<std::string> names = {"Friends", "Work", "Family"};
    // A value that is no group name shows whether the dialog wrote to it. Cancelling must leave it
    // alone.
    std::string answer = "untouched";
    CRemoveGroupDlg dialog(nullptr, "Work", names, &answer, nullptr);
    wxChoice* choice = dialog.GetTargetChoice();
    ASSERT_EQ(choice->GetCount(), 2u);
    EXPECT_EQ(choice->GetString(0), "Friends");
    EXPECT_EQ(choice->GetString(1), "Family");
    EXPECT_TRUE(dialog.GetMoveBox()->GetValue());
    // Choosing the second entry and not the first makes it visible below if unticking the box or
    // closing the dialog resets the choice.
    choice->SetSelection(1);

    wxTheApp->CallAfter([&dialog] {
        wxCheckBox* box = dialog.GetMoveBox();
        box->SetValue(false);
        // The int of a new command event is 0, which stands for an unticked box, so it is set only
        // for the event that ticks it again.
        wxCommandEvent off(wxEVT_CHECKBOX, box->GetId());
        off.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(off);
        EXPECT_FALSE(dialog.GetTargetChoice()->IsEnabled());
        box->SetValue(true);
        wxCommandEvent on(wxEVT_CHECKBOX, box->GetId());
        on.SetInt(1);
        on.SetEventObject(box);
        box->GetEventHandler()->ProcessEvent(on);
        EXPECT_TRUE(dialog.GetTargetChoice()->IsEnabled());
        EXPECT_EQ(dialog.GetTargetChoice()->GetStringSelection(), "Family") << "the earlier choice comes back";
        wxCommandEvent cancel(wxEVT_BUTTON, wxID_CANCEL);
        cancel.SetEventObject(dialog.FindWindow(wxID_CANCEL));
        dialog.FindWindow(wxID_CANCEL)->GetEventHandler()->ProcessEvent(cancel);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(answer, "untouched");

    // The same dialog is shown a second time. Its box is ticked and "Family" is still chosen from
    // the first round, so pressing Remove is enough to give that answer.
    wxTheApp->CallAfter([&dialog] {
        wxCommandEvent remove(wxEVT_BUTTON, ID_REMOVE_GROUP_REMOVE);
        remove.SetEventObject(dialog.FindWindow(ID_REMOVE_GROUP_REMOVE));
        dialog.FindWindow(ID_REMOVE_GROUP_REMOVE)->GetEventHandler()->ProcessEvent(remove);
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(answer, "Family");
}

TEST_F(ContactTreeTest, CustomAwayMessagesOfContactsAndGroups)
{
    std::vector<std::string> editors;
    // The editor services are replaced by ones that write down their arguments, so no editor opens
    // and the test plays its part further down.
    GetContactWindowServices().m_ShowAwayMessageEditor = [&](CClientCore&, wxWindow*, const std::string& title) {
        editors.push_back("new:" + title);
    };
    GetContactWindowServices().m_EditAwayMessage = [&](CClientCore&, wxWindow*, const std::string& title,
                                                       const std::string& text) {
        editors.push_back("edit:" + title + ":" + text);
    };
    OpenDetached(Groups({{"Friends", {"bob", "carol"}}, {"Solo", {"dave"}}}));
    CAwayMessageStore& store = m_Account->GetPreferences().m_AwayMessages;
    // Added out of alphabetical order on purpose of the check below: with "Meeting" first, an item
    // order that followed the adding would give the wrong message.
    ASSERT_TRUE(store.Add("Meeting", "In a meeting"));
    ASSERT_TRUE(store.Add("Lunch", "Out for lunch"));

    // Sorted by title, "Lunch" is item 12000.
    MenuCommand(Group("Friends"), ID_MAIN_SAVED_AWAY_FIRST);
    EXPECT_EQ(Contact("bob")->GetAwayTitle(), "Lunch");
    EXPECT_EQ(Contact("carol")->GetCustomAwayMessage(), "Out for lunch");
    const std::unique_ptr<wxMenu> group = ContextMenu(Group("Friends"));
    EXPECT_TRUE(group->IsChecked(ID_MAIN_SAVED_AWAY_FIRST));
    EXPECT_TRUE(group->IsEnabled(ID_CONTACT_AWAY_EDIT));
    // The group's message has a saved title, so it is ticked under that title and not as a typed
    // one.
    EXPECT_FALSE(group->IsChecked(ID_CONTACT_AWAY_NEW));

    // A contact's own message from the editor.
    MenuCommand(Contact("dave"), ID_CONTACT_AWAY_NEW);
    // The record is remembered while the editor is open, because the text arrives later in an
    // event that does not name the contact.
    EXPECT_EQ(Tree()->GetAwayTarget(), Contact("dave"));
    auto* event = new CSessionEvent(EVT_AWAY_MESSAGES_CHANGED);
    event->SetPayload(std::make_unique<CAwayMessage>("", "Gone fishing", 0, 0));
    // wxQueueEvent() takes ownership of the event, so it must be created with new and not be
    // deleted or used afterwards. It is handled later, hence the wait.
    wxQueueEvent(Tree(), event);
    ASSERT_TRUE(PumpUntil([&] { return !Contact("dave")->GetCustomAwayMessage().empty(); }));
    EXPECT_EQ(Contact("dave")->GetCustomAwayMessage(), "Gone fishing");
    // The target is dropped once the message has arrived, so a later event of this kind does not
    // change dave again.
    EXPECT_FALSE(Tree()->GetAwayTarget());
    const std::unique_ptr<wxMenu> dave = ContextMenu(Contact("dave"));
    EXPECT_TRUE(dave->IsChecked(ID_CONTACT_AWAY_NEW)) << "typed, not saved";
    MenuCommand(Contact("dave"), ID_CONTACT_AWAY_EDIT);
    EXPECT_EQ(editors, (std::vector<std::string>{"new:", "edit::Gone fishing"}));

    // Group members with different messages share no title: nothing to edit, but all can be
    // cleared.
    Contact("carol")->SetCustomAwayMessage("other");
    const std::unique_ptr<wxMenu> differing = ContextMenu(Group("Friends"));
    EXPECT_FALSE(differing->IsEnabled(ID_CONTACT_AWAY_EDIT));
    EXPECT_FALSE(differing->IsChecked(ID_MAIN_SAVED_AWAY_FIRST));
    MenuCommand(Group("Friends"), ID_CONTACT_AWAY_CLEAR);
    EXPECT_TRUE(Contact("bob")->GetCustomAwayMessage().empty());
    EXPECT_TRUE(Contact("carol")->GetCustomAwayMessage().empty());

    MenuCommand(Contact("dave"), ID_CONTACT_AWAY_CLEAR);
    EXPECT_TRUE(Contact("dave")->GetCustomAwayMessage().empty());
    EXPECT_FALSE(m_Account->GetContactList().IsModified()) << "local settings are no change for the server";
}

TEST_F(ContactTreeTest, LocalLettersAndCopyName)
{
    OpenDetached(Groups({{"Friends", {"bob", "carol"}}}));
    // A command on a group goes to each contact under it, as the two sharing letters below show.
    // Those after it are given to single contacts.
    MenuCommand(Group("Friends"), ID_CONTACT_SHARING_AUTO);
    MenuCommand(Contact("bob"), ID_CONTACT_RECEIVE_DISABLED);
    MenuCommand(Contact("carol"), ID_CONTACT_DISABLE_ALERTS, true);
    EXPECT_EQ(Contact("bob")->GetFileSharing(), 'A');
    EXPECT_EQ(Contact("carol")->GetFileSharing(), 'A');
    EXPECT_EQ(Contact("bob")->GetAutoReceive(), 'N');
    EXPECT_TRUE(Contact("carol")->GetDisablePopups());
    EXPECT_FALSE(m_Account->GetContactList().IsModified());

    Contact("bob")->SetAlias("Bobby");
    // SetAlias() was called on the record without the controller, so the item is brought up to
    // date by hand before the menu command.
    Tree()->UpdateItem(Contact("Bobby"));
    MenuCommand(Contact("Bobby"), ID_CONTACT_COPY_NAME);
    // Another program can hold the clipboard, and then the check is left out. Close() belongs
    // inside the branch because it may follow only a successful Open().
    if (wxTheClipboard->Open()) {
        wxTextDataObject text;
        EXPECT_TRUE(wxTheClipboard->GetData(text));
        EXPECT_EQ(text.GetText(), "bob") << "the username, not the display name";
        wxTheClipboard->Close();
    }
}

TEST_F(ContactTreeTest, TrayContactMenuAndDroppedFiles)
{
    std::vector<std::string> sent;
    GetContactWindowServices().m_SendDroppedFiles = [&](wxWindow*, CClientCore&, const ContactPtr& contact,
                                                        const std::vector<std::string>& files) {
        sent.push_back(contact->GetAlias() + ":" + std::to_string(files.size()));
    };
    CBuddyListDlg* window = OpenDetached(Groups({{"Friends", {"bob", "carol"}}, {"Away", {"dave"}}, {"None", {}}}));
    Contact("dave")->SetAway(true, 100, 200);
    // The style shows online and offline contacts but not those who are away. This hides dave, so
    // Away has no contact to show and None has none at all; of three groups one is left in the
    // menu.
    Controller()->SetListStyle(LIST_STYLE_ONLINE | LIST_STYLE_OFFLINE);

    std::vector<ContactPtr> records;
    std::unique_ptr<wxMenu> menu(window->BuildContactMenu(records, 12100));
    ASSERT_EQ(menu->GetMenuItemCount(), 1u) << "groups without shown contacts are left out";
    // The records are filled in the order of the items, so an item's id minus 12100 is its index
    // here: 12101 is index 1, carol.
    EXPECT_EQ(records, (std::vector<ContactPtr>{Contact("bob"), Contact("carol")}));
    EXPECT_EQ(menu->GetLabel(12101), "carol");

    window->Show();
    // The tree needs to be laid out before its items have rectangles.
    PumpFor(std::chrono::milliseconds(50));
    wxRect rect;
    ASSERT_TRUE(Tree()->GetBoundingRect(Tree()->FindItem(Contact("carol")), rect, true));
    wxArrayString files;
    files.Add("/tmp/a.txt");
    files.Add("/tmp/b.txt");
    // The position is in the tree's own coordinates, as GetBoundingRect() gives them, and needs no
    // conversion to the screen.
    EXPECT_TRUE(Tree()->OnDropFiles(rect.x + 2, rect.y + rect.height / 2, files));
    ASSERT_TRUE(Tree()->GetBoundingRect(Tree()->FindItem(Group("Friends")), rect, true));
    // A group is no target for files. The drop is refused, and `sent` keeps the one entry for
    // carol with its two files.
    EXPECT_FALSE(Tree()->OnDropFiles(rect.x + 2, rect.y + rect.height / 2, files));
    EXPECT_EQ(sent, std::vector<std::string>{"carol:2"});
}
