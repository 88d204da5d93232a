#include "conversations/ChatConsolidatedListCtrl.h"

#include "contacts/ContactWindowServices.h"
#include "conversations/ChatConsolidatedRules.h"
#include "conversations/ChatWindowPlatform.h"
#include "session/ClientCore.h"

#include <wx/imaglist.h>
#include <wx/intl.h>

wxIMPLEMENT_DYNAMIC_CLASS(CChatConsolidatedListCtrl, wxListCtrl);

namespace {

const wxColour kUnreadBackground(255, 102, 51);
constexpr int kImageSide = 16;

} // namespace

CChatConsolidatedListCtrl::CChatConsolidatedListCtrl() = default;

CChatConsolidatedListCtrl::CChatConsolidatedListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                                     const wxSize& size, long style)
    : wxListCtrl(parent, id, position, size, style, wxDefaultValidator, "listCtrl")
{
}

void CChatConsolidatedListCtrl::SetClient(CClientCore& client)
{
    m_Client = &client;
    if (GetColumnCount() == 0)
        InsertColumn(0, _("Contact"), wxLIST_FORMAT_LEFT, ColumnWidth);
    RebuildImageList();
}

void CChatConsolidatedListCtrl::RebuildImageList()
{
    if (!m_Client)
        return;
    const CThemePreferences& theme = m_Client->GetPreferences().m_Theme;
    auto* images = new wxImageList(kImageSide, kImageSide, true, 7);
    // The order is EConversationListImage's.
    for (const wxIcon& icon : {theme.GetOnlineIcon(), theme.GetAwayIcon(), theme.GetOfflineIcon(),
                               theme.GetDetachedIcon(), theme.GetContactTalveraIcon(), theme.GetMessagedIcon(),
                               theme.GetChattyIcon()}) {
        if (icon.IsOk())
            images->Add(icon);
        else
            images->Add(wxBitmap(kImageSide, kImageSide));
    }
    AssignImageList(images, wxIMAGE_LIST_SMALL);
}

long CChatConsolidatedListCtrl::AddConversation(const ContactPtr& contact)
{
    Freeze();
    const long index = InsertItem(0, wxString::FromUTF8(contact->GetAlias()), GetConversationListImage(*contact));
    SetItemPtrData(index, static_cast<wxUIntPtr>(static_cast<std::uint32_t>(contact->GetUserId())));
    Thaw();
    Refresh();
    return index;
}

std::int32_t CChatConsolidatedListCtrl::GetContactId(long index) const
{
    if (index < 0 || index >= GetItemCount())
        return 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(GetItemData(index)));
}

long CChatConsolidatedListCtrl::FindConversation(std::int32_t contactId) const
{
    if (contactId == 0)
        return -1;
    for (long index = 0; index < GetItemCount(); ++index)
        if (GetContactId(index) == contactId)
            return index;
    return -1;
}

void CChatConsolidatedListCtrl::MoveToTop(const ContactPtr& contact)
{
    const long index = FindConversation(contact->GetUserId());
    if (index <= 0)
        return;
    const bool unread = IsUnread(contact->GetUserId());
    Freeze();
    DeleteItem(index);
    AddConversation(contact);
    if (unread)
        MarkUnread(contact->GetUserId());
    Thaw();
}

void CChatConsolidatedListCtrl::RefreshImage(const ContactPtr& contact)
{
    const long index = FindConversation(contact->GetUserId());
    if (index < 0)
        return;
    wxListItem item;
    item.SetId(index);
    item.SetMask(wxLIST_MASK_IMAGE);
    const int image = GetConversationListImage(*contact);
    if (GetItem(item) && item.GetImage() != image)
        SetItemImage(index, image);
}

void CChatConsolidatedListCtrl::SetAlias(const ContactPtr& contact)
{
    const long index = FindConversation(contact->GetUserId());
    if (index >= 0)
        SetItemText(index, wxString::FromUTF8(contact->GetAlias()));
}

void CChatConsolidatedListCtrl::MarkUnread(std::int32_t contactId)
{
    const long index = FindConversation(contactId);
    if (index < 0)
        return;
    SetItemTextColour(index, *wxBLACK);
    SetItemBackgroundColour(index, kUnreadBackground);
}

void CChatConsolidatedListCtrl::ClearUnread(std::int32_t contactId)
{
    const long index = FindConversation(contactId);
    if (index < 0 || !IsUnread(contactId))
        return;
    // The list's own colours: an item's colours cannot be unset.
    SetItemTextColour(index, GetForegroundColour());
    SetItemBackgroundColour(index, GetBackgroundColour());
}

bool CChatConsolidatedListCtrl::IsUnread(std::int32_t contactId) const
{
    const long index = FindConversation(contactId);
    return index >= 0 && GetItemBackgroundColour(index) == kUnreadBackground;
}

long CChatConsolidatedListCtrl::GetSelectedIndex() const
{
    return GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void CChatConsolidatedListCtrl::SelectConversation(long index)
{
    if (index < 0 || index >= GetItemCount())
        return;
    SetItemState(index, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    EnsureVisible(index);
}

bool CChatConsolidatedListCtrl::OnDropFiles(wxCoord x, wxCoord y, const std::vector<std::string>& files)
{
    return m_Client && SendFilesDroppedOnLine(*this, *m_Client, this, x, y, files);
}

bool SendFilesDroppedOnLine(wxListCtrl& list, CClientCore& client, wxWindow* sender, wxCoord x, wxCoord y,
                            const std::vector<std::string>& files)
{
    int flags = 0;
    const long index = list.HitTest(wxPoint(x, y), flags);
    if (index < 0 || !(flags & wxLIST_HITTEST_ONITEM))
        return false;
    const wxString name = list.GetItemText(index);
    if (name.empty())
        return false;
    // By the row's user id: a name may be shared (a stranger in a conference named like a contact).
    const auto userId = static_cast<std::int32_t>(static_cast<std::uint32_t>(list.GetItemData(index)));
    const ContactPtr contact = client.GetContactList().FindContact(userId);
    if (!contact) {
        ShowChatMessageBox(wxGetTopLevelParent(&list), _("Error: Cannot Send File"),
                           wxString::Format(_("%s is not on your contact list. Add %s to your contact list to send a "
                                              "file."),
                                            name, name),
                           wxOK | wxICON_ERROR);
        return false;
    }
    if (const auto& send = GetContactWindowServices().m_SendDroppedFiles)
        send(sender, client, contact, files);
    return true;
}
