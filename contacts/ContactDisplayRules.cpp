/*
 * Decides which records the contact tree shows, with which image and font, and which single repair
 * brings the tree closer to the wanted list. PlanTreeRefreshStep walks the present items and the
 * wanted records side by side and returns at the first difference, handing over to PlanGroupStep
 * when only groups matter. Nothing here changes the tree or keeps state; a step is a value for the
 * caller to apply. When no simple repair fits, the answer is a full rebuild.
 */
#include "contacts/ContactDisplayRules.h"

#include "contacts/ContactOrderList.h"

#include <algorithm>
#include <sstream>

namespace {

// Upper case for ASCII and the Latin-1 letters (two-byte UTF-8 sequences C3 A0..BE, without the
// division sign C3 B7); everything else stays as it is.
std::string UpperCase(const std::string& text)
{
    std::string upper = text;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        const auto byte = static_cast<unsigned char>(upper[i]);
        // Upper case lies 0x20 below lower case in both ranges, so the length never changes: "é"
        // is C3 A9 and becomes C3 89, "É". The range stops at BE because the capital of "ÿ" (C3
        // BF) lies outside Latin-1.
        if (byte >= 'a' && byte <= 'z') {
            upper[i] = static_cast<char>(byte - 'a' + 'A');
        } else if (byte == 0xC3 && i + 1 < upper.size()) {
            const auto next = static_cast<unsigned char>(upper[i + 1]);
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7)
                upper[i + 1] = static_cast<char>(next - 0x20);
            ++i;
        }
    }
    return upper;
}

bool IsGroup(const ContactPtr& record)
{
    return record && CContactOrderList::IsGroupRecord(*record);
}

CTreeRefreshStep Step(CTreeRefreshStep::EAction action, const ContactPtr& record)
{
    CTreeRefreshStep step;
    step.m_Action = action;
    step.m_Record = record;
    return step;
}

// An insertion of shown[index], placed among the records before it (which the items agree with).
CTreeRefreshStep Insertion(const std::vector<ContactPtr>& shown, std::size_t index)
{
    // The last group before the index becomes the parent of a contact, or the predecessor of a
    // group. For shown G1, a, b, G2 an insertion of b gets parent G1 and goes behind a, a gets no
    // predecessor and becomes the first child, and G2 goes behind G1 at the root.
    CTreeRefreshStep step = Step(CTreeRefreshStep::EAction::Insert, shown[index]);
    step.m_Image = GetItemImageIndex(*shown[index]);
    ContactPtr previousGroup;
    for (std::size_t i = 0; i < index; ++i) {
        if (IsGroup(shown[i]))
            previousGroup = shown[i];
    }
    if (IsGroup(shown[index])) {
        step.m_After = previousGroup;
        return step;
    }
    if (!previousGroup)
        return Step(CTreeRefreshStep::EAction::FullRebuild, nullptr); // a contact outside any group
    step.m_Parent = previousGroup;
    if (index > 0 && !IsGroup(shown[index - 1]))
        step.m_After = shown[index - 1];
    return step;
}

// Compares the group records of both lists in order and ignores contacts. Items A, B, C against
// shown A, C differ at index 1, and the next item is C, so B is deleted. Items A, C against shown
// A, B, C differ there too, but no item follows C, so B is inserted behind A.
CTreeRefreshStep PlanGroupStep(const std::vector<CTreeItemState>& items, const std::vector<ContactPtr>& shown)
{
    std::vector<ContactPtr> itemGroups;
    for (const CTreeItemState& item : items) {
        if (!item.m_Record)
            return Step(CTreeRefreshStep::EAction::FullRebuild, nullptr);
        if (IsGroup(item.m_Record))
            itemGroups.push_back(item.m_Record);
    }
    std::vector<ContactPtr> shownGroups;
    std::copy_if(shown.begin(), shown.end(), std::back_inserter(shownGroups), IsGroup);
    const std::size_t common = std::min(itemGroups.size(), shownGroups.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (itemGroups[i] == shownGroups[i])
            continue;
        if (i + 1 < itemGroups.size() && itemGroups[i + 1] == shownGroups[i])
            return Step(CTreeRefreshStep::EAction::Delete, itemGroups[i]);
        CTreeRefreshStep step = Step(CTreeRefreshStep::EAction::Insert, shownGroups[i]);
        step.m_Image = IMAGE_GROUP;
        step.m_After = i > 0 ? shownGroups[i - 1] : nullptr;
        return step;
    }
    // All common positions agree at this point, so the first surplus group sits at index
    // shownGroups.size(). One is deleted per call.
    if (itemGroups.size() > shownGroups.size())
        return Step(CTreeRefreshStep::EAction::Delete, itemGroups[shownGroups.size()]);
    // A missing group at the end, or no difference: the full rebuild shows it.
    return Step(CTreeRefreshStep::EAction::FullRebuild, nullptr);
}

} // namespace

int NormalizeListStyle(int flags)
{
    // 15 has the lowest bit set and becomes 30, while 14 passes through unchanged. The result 30
    // contains the online, away and offline flags.
    return (flags & 1) != 0 ? 30 : flags;
}

bool MatchesFilter(const std::string& name, const std::string& filter)
{
    const std::string upperName = UpperCase(name);
    std::istringstream words(UpperCase(filter));
    std::string word;
    // Words may match anywhere in the name and in any order: "le an" matches "Ann Lee". Doubled
    // blanks yield empty words, which are skipped.
    while (std::getline(words, word, ' ')) {
        if (!word.empty() && upperName.find(word) == std::string::npos)
            return false;
    }
    return true;
}

bool IsContactShown(const CContact& record, int listStyle, const std::string& filter, bool useFilter)
{
    if (CContactOrderList::IsGroupRecord(record))
        return true;
    // An active filter returns before the visibility and presence tests, so it can bring up
    // contacts that the list style would hide.
    if (useFilter && !filter.empty())
        return MatchesFilter(record.GetAlias(), filter) || MatchesFilter(record.GetUsername(), filter);
    if (record.GetVisibility() == 'B')
        return (listStyle & LIST_STYLE_OFFLINE) != 0;
    bool shown = false;
    if ((listStyle & LIST_STYLE_ONLINE) != 0 && record.IsOnline())
        shown = true;
    // Assigns rather than adds: for an away contact the away flag replaces the result of the
    // online test, so with the online flag alone it ends up hidden here. The offline test below
    // can only add.
    if (record.IsAway())
        shown = (listStyle & LIST_STYLE_AWAY) != 0;
    if ((listStyle & LIST_STYLE_OFFLINE) != 0 && !record.IsOnline())
        shown = true;
    return shown;
}

// The first matching test wins, so the order is the priority: a blocked contact looks offline
// whatever its presence, and an away contact that is also chatty shows the away image.
int GetItemImageIndex(const CContact& record)
{
    if (CContactOrderList::IsGroupRecord(record))
        return IMAGE_GROUP;
    if (record.GetUserId() == 5)
        return IMAGE_SYSTEM_CONTACT;
    if (record.GetVisibility() == 'B')
        return IMAGE_OFFLINE;
    if (record.IsAway())
        return IMAGE_AWAY;
    if (record.IsChatty())
        return IMAGE_CHATTY;
    if (record.IsOnline())
        return IMAGE_ONLINE;
    if (record.IsDetached())
        return IMAGE_DETACHED;
    return IMAGE_OFFLINE;
}

EItemFont GetItemFont(const CContact& record)
{
    switch (record.GetVisibility()) {
    case 'I':
        return EItemFont::Italic;
    case 'B':
        return EItemFont::Bold;
    default:
        return EItemFont::Normal;
    }
}

CTreeRefreshStep PlanTreeRefreshStep(int mode, const std::vector<CTreeItemState>& items,
                                     const std::vector<ContactPtr>& shown)
{
    using EAction = CTreeRefreshStep::EAction;
    if (mode == REFRESH_ONE_GROUP)
        return PlanGroupStep(items, shown);
    if (mode != REFRESH_ONE_CONTACT && mode != REFRESH_TWO_CONTACTS)
        return Step(EAction::FullRebuild, nullptr);
    const std::size_t common = std::min(items.size(), shown.size());
    for (std::size_t i = 0; i < common; ++i) {
        const ContactPtr& record = items[i].m_Record;
        if (!record)
            return Step(EAction::FullRebuild, nullptr);
        if (record != shown[i]) {
            // Looking one item ahead tells a removed record from a new one. A swap takes two
            // steps: items A, B against shown B, A first delete A, and the next plan inserts A
            // behind B.
            if (i + 1 < items.size() && items[i + 1].m_Record == shown[i])
                return Step(EAction::Delete, record);
            return Insertion(shown, i);
        }
        const int image = GetItemImageIndex(*record);
        // Images are compared only where the records already agree, and a difference further up
        // the list is repaired first.
        if (items[i].m_Image != image) {
            CTreeRefreshStep step = Step(EAction::SetImage, record);
            step.m_Image = image;
            return step;
        }
    }
    // Every common position matches, so the first missing record is the one at index items.size().
    if (shown.size() > items.size())
        return Insertion(shown, items.size());
    if (items.size() > shown.size()) {
        if (!items[shown.size()].m_Record)
            return Step(EAction::FullRebuild, nullptr);
        return Step(EAction::Delete, items[shown.size()].m_Record);
    }
    return Step(EAction::FullRebuild, nullptr);
}
