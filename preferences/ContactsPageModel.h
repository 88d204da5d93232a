#pragma once
// What the Contacts page knows and does, without windows: the two contact-list settings the
// server keeps (super buddy, add notifications) as last read or confirmed, and the update
// exchange on one REQ_SETTING_SET connection: records 514 (super buddy), 516 (add notification)
// and 517 (whitelist), each answered by a status before the next goes out.
//
// Every status counts: a value becomes known only when the server accepted its record, a refused
// record ends the exchange (the later records are not sent), and the whitelist reaches the
// account only once record 517 is accepted. The page shows the state and the status line.
#include "session/SettingRecord.h"

#include <cstddef>
#include <cstdint>
#include <optional>

// The page's three boxes as the user left them (an absent box counts as unticked).
struct CContactChoices
{
    bool m_SuperBuddy = false;
    bool m_AddNotification = false;
    bool m_Whitelist = false;
};

class CContactsPageModel
{
public:
    static constexpr std::size_t FetchReplySize = 2;

    enum class EState
    {
        Fetching,    // the first request is under way: nothing can be edited
        Editing,     // the boxes and "Send to Server" are enabled
        Sending,     // an update is under way
        Refused,     // the server refused a record: nothing more until the page opens again
        Unreachable  // the fetch failed: nothing can be edited
    };
    enum class EStatus
    {
        Retrieving,            // Retrieving contact list preferences from server, please wait
        MakeChanges,           // Please make any changes and press "Send to Server" when finished
        Unreachable,           // The server could not be reached, try again later
        Sending,               // Sending contact list preferences to server, please wait
        Succeeded,             // Updating contact list preferences succeeded
        UpdateUnreachable,     // Updating ... failed because the server could not be reached
        UpdateDisabledByAdmin  // Updating ... is disabled by your Talvera Administrator
    };

    // `offersAll`: the whitelist and super-buddy boxes are on the page (no network).
    explicit CContactsPageModel(bool offersAll);

    // The two bytes of REQ_CONTACT_PREFS_GET's reply: super buddy, add notification. Any byte
    // other than 'Y' is taken as 'N'.
    void OnFetched(const std::uint8_t* reply);
    void OnFetchLost();

    // The first record of an update with the choices as shown.
    CSettingRecord StartSend(const CContactChoices& choices);
    // The record whose status is awaited (the first when the connection stands).
    CSettingRecord GetRecordToAnswer() const { return RecordOf(m_Step); }
    // The status that answered the last record: the next record to write, or none when the
    // exchange is over (succeeded or refused; the state tells).
    std::optional<CSettingRecord> OnStatus(std::int32_t status);
    // The connection ended (or could not start) before the last status.
    void OnSendLost();
    // The whitelist choice once the server accepted it, handed over once.
    std::optional<bool> TakeAcceptedWhitelist();

    // The shown choices differ from what the server (or, for the whitelist, the account) holds;
    // only while the page can be edited, since otherwise nothing could be sent.
    bool HasUnsentChanges(const CContactChoices& shown, bool accountWhitelist) const;

    EState GetState() const { return m_State; }
    EStatus GetStatus() const { return m_Status; }
    bool OffersAll() const { return m_OffersAll; }
    // 'Y', 'N', or 0 while unknown.
    char GetServerSuperBuddy() const { return m_ServerSuperBuddy; }
    char GetServerAddNotification() const { return m_ServerAddNotification; }

private:
    CSettingRecord RecordOf(int step) const;

    const bool m_OffersAll;
    EState m_State = EState::Fetching;
    EStatus m_Status = EStatus::Retrieving;
    char m_ServerSuperBuddy = 0;
    char m_ServerAddNotification = 0;
    CContactChoices m_Sending;
    int m_Step = 0; // the record awaiting its status: 0 (514), 1 (516), 2 (517)
    std::optional<bool> m_AcceptedWhitelist;
};
