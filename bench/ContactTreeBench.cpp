// The contact tree with 200 contacts in eight groups, every presence: a full rebuild against a
// bare wxTreeCtrl filled with the same items (labels and images, groups expanded) in the same
// run, and one step refresh (a contact's presence changed) beside them. Both trees live in one
// shown frame and are timed the same way: frozen while filled, thawed and painted at once.
// Needs a display (xvfb-run -a build/bench/contact_tree_bench).
//
// Usage: contact_tree_bench [rounds]   (default 200)
#include "bench/BenchWindows.h"
#include "contacts/BuddyListCtrl.h"
#include "contacts/ContactListController.h"
#include "session/ClientCore.h"
#include "support/ContactListSeed.h"

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/init.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Converts through a floating-point duration, so fractions survive: 1500 microseconds give 1.5,
// where a whole-millisecond cast would give 1.
double Milliseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::milli>(duration).count();
}

// Fills the list through the controller, group by group. The ids run on across groups: Group 0
// holds 1000 to 1024 and Group 7 holds 1175 to 1199. main() relies on this when it looks up
// contact 1004.
void Populate(CContactListController& controller, CClientCore& account)
{
    std::int32_t id = 1000;
    for (int g = 0; g < 8; ++g) {
        const std::string group = "Group " + std::to_string(g);
        controller.AddGroup(group);
        for (int k = 0; k < 25; ++k, ++id) {
            const std::string name = "contact" + std::to_string(id);
            controller.AddContact(name, id, group, "Contact " + std::to_string(id), id % 11 == 0 ? 'B' : 'D', 0,
                                  false, 'D', 'D', -1, 0);
        }
    }
    // The loops leave id at 1200, so id - 1 is 1199, the last contact added.
    TestSupport::SetEveryPresence(account, 1000, id - 1, 1700000000);
}

// The same items into a plain tree: what the rebuild costs at the least.
void BareFill(wxTreeCtrl& tree, const std::vector<ContactPtr>& shown)
{
    tree.Freeze();
    const wxTreeItemId root = tree.GetRootItem();
    tree.DeleteChildren(root);
    wxTreeItemId group;
    std::vector<wxTreeItemId> expand;
    for (const ContactPtr& record : shown) {
        const int image = GetItemImageIndex(*record);
        if (CContactOrderList::IsGroupRecord(*record)) {
            // A group record must come before its contacts, since each contact is appended under
            // the group seen last.
            group = tree.AppendItem(root, wxString::FromUTF8(record->GetAlias()), image, image);
            expand.push_back(group);
        } else {
            tree.AppendItem(group, wxString::FromUTF8(record->GetAlias()), image, image);
        }
    }
    for (const wxTreeItemId& item : expand)
        tree.Expand(item);
    tree.Thaw();
    tree.Refresh(true);
    // Paints now instead of at the next pass of the event loop, so the painting falls inside the
    // measured time.
    tree.Update();
}

// Returns the mean time of one call in milliseconds. The work runs rounds + 1 times, the first of
// them untimed, so work that flips a state has flipped it once before the clock starts. rounds
// must be at least 1.
template <class Work>
double Average(int rounds, Work work)
{
    work(); // warms caches and lays the items out once
    const auto start = Clock::now();
    for (int i = 0; i < rounds; ++i)
        work();
    return Milliseconds(Clock::now() - start) / rounds;
}

} // namespace

int main(int argc, char** argv)
{
    // A zero, negative or non-numeric argument becomes one round, which keeps Average() from
    // dividing by zero.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    if (!StartWindowToolkit(argv[0])) {
        std::fprintf(stderr, "no display: run under xvfb-run -a\n");
        return 2;
    }
    int result = 0;
    {
        CClientCoreEnvironment environment;
        environment.m_Resolve = [](const std::string&, wxIPV4address&) { return false; };
        CClientCore account("bench", "pw", true, false, "login.invalid", 0, true, 10, 120, environment);
        account.SetUserId(7);

        auto* frame = new wxFrame(nullptr, wxID_ANY, "contact tree bench", wxDefaultPosition, wxSize(520, 700));
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        const long style = wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_HIDE_ROOT | wxSUNKEN_BORDER;
        auto* tree = new CBuddyListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
        auto* bare = new wxTreeCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, style);
        sizer->Add(tree, 1, wxEXPAND);
        sizer->Add(bare, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();

        auto controller = std::make_unique<CContactListController>(account, nullptr);
        CContactListController* list = controller.get();
        tree->SetController(std::move(controller));
        Populate(*list, account);
        list->SetListStyle(30);
        auto* images = new wxImageList(16, 16, true, 7);
        // The same images at the same positions, because BareFill() uses the index from
        // GetItemImageIndex() on this tree.
        for (int i = 0; i < 7; ++i)
            images->Add(tree->GetImageList()->GetBitmap(i));
        bare->AssignImageList(images);
        bare->AddRoot("Contact List");
        wxTheApp->ProcessIdle();

        const std::vector<ContactPtr> shown = list->GetShownRecords();
        const double rebuild = Average(rounds, [&] { tree->RefreshTree(REFRESH_FULL); });
        const double fill = Average(rounds, [&] { BareFill(*bare, shown); });
        const ContactPtr changing = account.GetContactList().FindContact(1004);
        bool online = false;
        const double step = Average(rounds, [&] {
            // Flipping on each call gives every refresh a real change; setting the same value
            // again could leave nothing to redraw.
            online = !online;
            changing->SetOnline(online, 1700000000);
            list->RefreshContact(changing, false);
            tree->Update();
        });
        // The shown records include the groups as well as the contacts, so with nothing filtered
        // out both sides count 8 + 200 = 208.
        const bool sameItems = tree->GetItemsInOrder().size() == shown.size();

        std::printf("contact tree, %zu items (200 contacts, 8 groups), %d rounds\n", shown.size(), rounds);
        std::printf("  bare wxTreeCtrl fill        %8.3f ms\n", fill);
        std::printf("  full rebuild                %8.3f ms  (%.2f x the bare fill; goal within 2 x)\n", rebuild,
                    rebuild / fill);
        std::printf("  one step refresh            %8.3f ms  (%.2f x the bare fill)\n", step, step / fill);
        if (!sameItems) {
            std::printf("  the tree does not show every record\n");
            result = 1;
        }
        // Destroy() only queues the frame; the idle pass deletes it, and with it the tree that was
        // given the controller. That has to happen inside this block, while the account the
        // controller was built on still exists, and before wxEntryCleanup().
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    wxEntryCleanup();
    return result;
}
