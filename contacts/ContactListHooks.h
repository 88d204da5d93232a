#pragma once
// What the contact list's exchanges with the server hand to the rest of the account: the
// session's notices and failure handling, the contact's direct connection, its open conversation.
// DefaultContactListHooks() gives the program's own; tests give recorders. An absent hook does
// nothing (an absent image check accepts any file that starts like an image). Main thread only.
#include "session/Contact.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CClientCore;
struct ServerNotice;

struct CContactListHooks
{
    // Status 5: the administrator switched the feature off (the session's "Feature Disabled").
    std::function<void(CClientCore& account)> m_FeatureDisabled;
    // Any other failure status, or a lost presence download: the session's lost-server handling.
    std::function<void(CClientCore& account, bool showMessage)> m_ServerFailure;
    // A contact became blocked or always invisible: its direct connection goes.
    std::function<void(CClientCore& account, const ContactPtr& contact)> m_DropConnection;
    // A contact's presence was applied: its open conversation shows it, and says so in a line
    // only when the presence changed (a refresh repeats what is already known).
    std::function<void(CClientCore& account, const ContactPtr& contact, bool changed)> m_PresenceChanged;
    // The record that ends adding a contact goes to the account's own session (EVT_SERVER_NOTIFY,
    // quiet), which applies the new contact's presence.
    std::function<void(CClientCore& account, std::unique_ptr<ServerNotice> record)> m_PostAddedNotice;
    // Whether the bytes of a stored contact icon are a picture the program can show.
    std::function<bool(const std::vector<std::uint8_t>& bytes)> m_IsImage;
};

CContactListHooks DefaultContactListHooks();

// A status other than 0 that the server refused a request with: 5 goes to m_FeatureDisabled,
// any other to m_ServerFailure with `showMessage`.
void ReportRefusedStatus(const CContactListHooks& hooks, CClientCore& account, std::int32_t status,
                         bool showMessage);

// Whether the bytes start like a PNG, JPEG, GIF, BMP or ICO file.
bool LooksLikeImage(const std::vector<std::uint8_t>& bytes);
