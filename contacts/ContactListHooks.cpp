/*
 * Connects the contact list to the rest of the program through a set of replaceable functions.
 * DefaultContactListHooks fills the set with the program's own actions, which look up the
 * conversation service or the session only when called. ReportRefusedStatus chooses which hook
 * hears of a refused request and accepts empty ones.
 */
#include "contacts/ContactListHooks.h"

#include "contacts/ContactWindowServices.h"
#include "session/RequestCodes.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"

#include <cstring>

CContactListHooks DefaultContactListHooks()
{
    CContactListHooks hooks;
    hooks.m_FeatureDisabled = [](CClientCore& account) { ReportFeatureDisabled(&account); };
    hooks.m_ServerFailure = [](CClientCore& account, bool showMessage) { ReportServerFailure(&account, showMessage); };
    hooks.m_DropConnection = [](CClientCore& account, const ContactPtr& contact) {
        DropPeerConnection(&account, contact.get());
    };
    hooks.m_PresenceChanged = [](CClientCore& account, const ContactPtr& contact, bool changed) {
        if (const auto& notify = GetContactWindowServices().m_NotifyConversationPresence)
            notify(account, contact, changed);
    };
    hooks.m_PostAddedNotice = [](CClientCore& account, std::unique_ptr<ServerNotice> record) {
        // With no session for the account the notice is dropped, and the unique_ptr frees it.
        if (CServerSession* session = FindSession(&account))
            PostPayloadEvent(static_cast<wxEvtHandler*>(session), EVT_SERVER_NOTIFY, std::move(record), 1);
    };
    hooks.m_IsImage = LooksLikeImage;
    return hooks;
}

void ReportRefusedStatus(const CContactListHooks& hooks, CClientCore& account, std::int32_t status,
                         bool showMessage)
{
    // A disabled feature is not passed on as a server failure, even when its own hook is empty.
    if (status == REQUEST_STATUS_FEATURE_DISABLED) {
        if (hooks.m_FeatureDisabled)
            hooks.m_FeatureDisabled(account);
    } else if (hooks.m_ServerFailure) {
        hooks.m_ServerFailure(account, showMessage);
    }
}

bool LooksLikeImage(const std::vector<std::uint8_t>& bytes)
{
    struct Signature
    {
        const char* m_Bytes;
        std::size_t m_Length;
    };
    // Lengths are given because a signature may contain zero bytes, where strlen would stop.
    static const Signature kSignatures[] = {
        {"\x89PNG\r\n\x1a\n", 8}, {"\xFF\xD8\xFF", 3}, {"GIF87a", 6}, {"GIF89a", 6}, {"BM", 2}, {"\0\0\1\0", 4},
    };
    for (const Signature& signature : kSignatures) {
        // The size test keeps memcmp inside short input: "GIF8" has four bytes and matches
        // nothing.
        if (bytes.size() >= signature.m_Length && std::memcmp(bytes.data(), signature.m_Bytes, signature.m_Length) == 0)
            return true;
    }
    return false;
}
