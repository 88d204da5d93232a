#pragma once
// The account's macros: short names that stand for longer texts, and the expansion of macros
// and variables in text that leaves the client.
//
// Text is UTF-8 in std::string. Names are compared exactly (case matters). The table owns its
// macros; renaming keeps the macro object, so a pointer from Find stays valid until the macro
// is removed, replaced or the table cleared.
//
// "Macros" settings group: one sub-group per macro, numbered "100", "101", ... without gaps in
// the table's order, each with the text keys "Name" and "Definition". Times are not stored.

#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/PreferenceGroup.h"

#include <wx/event.h>

class CMacro
{
public:
    // A time of 0 means now.
    CMacro(std::string name, std::string definition, std::int64_t created = 0, std::int64_t updated = 0);
    virtual ~CMacro() = default;

    const std::string& GetName() const { return m_Name; }
    const std::string& GetDefinition() const { return m_Definition; }
    std::int64_t GetCreated() const { return m_Created; }
    std::int64_t GetUpdated() const { return m_Updated; }

    // Both refuse an empty text (false, nothing changes); otherwise the updated time is now.
    bool SetName(const std::string& name);
    bool SetDefinition(const std::string& definition);

private:
    std::string m_Name;
    std::string m_Definition;
    std::int64_t m_Created;
    std::int64_t m_Updated;
};

// What ExpandVariables puts into the text; the caller fills it from the account and contact.
struct CMacroVariables
{
    struct CContactNames
    {
        std::string m_UserName; // "%na"
        std::string m_Alias;    // "%al"
    };
    std::optional<CContactNames> m_Contact; // none: "%na" and "%al" stay
    std::string m_ExternalIp;               // "%ip", dotted decimal
    std::string m_OwnUserName;              // replaces a leading "/me "
    std::time_t m_LoginTime = 0;            // "%lt"
    std::time_t m_Now = 0;                  // "%da", "%ti", "%cd:"; 0 = the current time
};

class CMacroTable : public CPreferenceGroup
{
public:
    using CMacroMap = std::map<std::string, std::unique_ptr<CMacro>>;

    explicit CMacroTable(const CPreferenceContext& context);

    wxString GetGroupName() const override { return "Macros"; }
    void ResetDefaults() override { Clear(); }
    // Adds the stored macros to the table (it is not cleared first); a repeated name keeps
    // the first one.
    bool Load(wxConfigBase& config) override;
    // Replaces the whole "Macros" group, renumbering from "100".
    bool Save(wxConfigBase& config) const override;

    // False when the name is empty or taken.
    bool Add(const std::string& name, const std::string& definition);
    // False when absent; an empty definition leaves the old one.
    bool Set(const std::string& name, const std::string& definition);
    // False, table unchanged, when a name is empty or the old one is absent. The macro object
    // moves to the new name; one already stored there is replaced.
    bool Rename(const std::string& oldName, const std::string& newName);
    bool Remove(const std::string& name);
    CMacro* Find(const std::string& name);
    const CMacro* Find(const std::string& name) const;
    void Clear() { m_Macros.clear(); }
    size_t GetCount() const { return m_Macros.size(); }
    // In name order; the preferences page lists and edits it.
    const CMacroMap& GetMap() const { return m_Macros; }

    // The text with every macro name replaced by its (expanded) definition. Names are
    // replaced wherever they occur, also inside words; a macro met again inside its own
    // expansion is removed there. Longer names are tried first, so "abc" wins over "ab".
    std::string ExpandMacros(const std::string& text) const;

    // The text with the variables of outgoing text replaced: "%na", "%al" (with a contact),
    // "%ip", "%da", "%ti", "%lt", a leading "/me " (with replaceMe) and "%cd:yyyy/mm/dd"
    // countdowns (with a contact or with countdown). With a limit, a result longer than `limit`
    // bytes is cut there with a marker (CutWithMarker), and the work stays within the limit too.
    static std::string ExpandVariables(const std::string& text, const CMacroVariables& variables, bool replaceMe,
                                       bool countdown, size_t limit = std::string::npos);

    // The countdown text for a "yyyy/mm/dd" date seen at `now`: "1 day", "7 days", "0 days",
    // "-1 day", "-12 days"; "unknown days" for a date that does not parse. Besides "/" the
    // separators "-" and "." are accepted.
    static std::string FormatCountdown(const std::string& date, std::time_t now);

private:
    std::string Expand(const std::string& text, const std::vector<const CMacro*>& order,
                       std::vector<const CMacro*>& expanding) const;

    CMacroMap m_Macros;
};

// EVT_MACROS_CHANGED: the New Macro window hands a new macro to the window that opened it (the
// "Macros" preferences page), which adds it to the table. Queued, id 0; the receiver takes the
// macro with TakeMacro and owns it from then on (a macro nobody takes goes with the event).
class CMacroEvent : public wxCommandEvent
{
public:
    explicit CMacroEvent(wxEventType type = wxEVT_NULL, std::unique_ptr<CMacro> macro = nullptr);
    wxEvent* Clone() const override { return new CMacroEvent(*this); }
    // The macro, once; null afterwards and in every copy of the event.
    std::unique_ptr<CMacro> TakeMacro();

private:
    // Shared by the copies that queuing makes; the one owner sits in it.
    std::shared_ptr<std::unique_ptr<CMacro>> m_Macro;
};

wxDECLARE_EVENT(EVT_MACROS_CHANGED, CMacroEvent);
