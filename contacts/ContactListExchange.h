#pragma once
// What one contact-list request of CContactListController keeps with it (the request's
// attachment): its target, counters and the window that hears how it ends. Private to the
// controller's sources.
#include "contacts/ContactListController.h"

#include "session/ClientCore.h"

#include <wx/config.h>
#include <wx/weakref.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CContactListController::CExchange
{
    std::int32_t m_Code = 0;
    bool m_LocksTree = false;
    bool m_HoldsDrawing = false; // until it ends, the tree is not drawn
    bool m_Ended = false;
    // Uploads: the window told how the upload ended.
    wxWeakRef<wxEvtHandler> m_Sink;
    // Removal and visibility: the contact or group record asked about, and the letter.
    ContactPtr m_Target;
    std::string m_GroupName;
    char m_Letter = 0;
    // Downloads: the count is read, items still to come, what the download met.
    bool m_CountRead = false;
    std::int32_t m_Outstanding = 0;
    std::int32_t m_Announced = 0;
    bool m_SawNoPosition = false;
    bool m_CutShort = false;
    // Visibility of a group: the first status was taken.
    bool m_FirstStatusTaken = false;
    // Upload of the contacts: the records as they stood when the connection came, and where the
    // pages have got to.
    std::vector<ContactPtr> m_Upload;
    std::size_t m_UploadNext = 0;
    std::int32_t m_GroupIndex = -1;
    std::int32_t m_Position = 0;
    std::int32_t m_Written = 0;
    bool m_LastPageSent = false;
};

template <class Action>
bool CContactListController::WithUserConfig(Action action)
{
    wxConfigBase* config = m_Account.GetUserConfig();
    if (!config)
        return false;
    const bool result = action(*config);
    config->SetPath("/");
    return result;
}
