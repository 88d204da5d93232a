/*
 * Asks a question that loading had to leave open, checking twice that it is due: once before
 * queueing it and again when the queued call runs. Only the user id is carried across the wait;
 * the account, its window and its preferences are looked up again from it, so no captured
 * reference can dangle.
 */
#include "session/LoginKeyQuestion.h"

#include "core/EncryptionPreferences.h"
#include "core/ModalWindows.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"
#include "session/SessionServices.h"

#include <wx/window.h>

namespace {

wxWindow* MainWindowOf(CClientCore& account)
{
    return dynamic_cast<wxWindow*>(GetSessionMainFrame(&account));
}

bool IsQuestionDue(CClientCore& account)
{
    // An account without encryption preferences has no question due.
    const CEncryptionPreferences* encryption = GetEncryptionPreferences(account.GetPreferences());
    return encryption && encryption->IsPrivateKeyQuestionDue();
}

} // namespace

void AskPrivateKeyAfterLogin(CClientCore& account)
{
    wxWindow* window = MainWindowOf(account);
    if (!window || !IsQuestionDue(account))
        return;
    const std::int32_t userId = account.GetUserId();
    CModalWindows::Get().RunWhenNoBoxOfAccountOpen(*window, userId, [userId] {
        // The account may have logged off (and another logged in) while the question waited.
        CClientCore* found = FindClientCore(userId);
        wxWindow* parent = found ? MainWindowOf(*found) : nullptr;
        const auto& makePrompts = GetSessionServices().m_MakeEncryptionPrompts;
        if (!parent || !IsQuestionDue(*found) || !makePrompts)
            return;
        const std::unique_ptr<CEncryptionPrompts> prompts = makePrompts(*found, parent);
        if (prompts)
            GetEncryptionPreferences(found->GetPreferences())->AskPrivateKeyQuestion(*prompts);
    });
}
