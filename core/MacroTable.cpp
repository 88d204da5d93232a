#include "core/MacroTable.h"

#include "core/TextConversions.h"

#include <algorithm>
#include <cstdio>

#include <wx/confbase.h>

#include "core/PreferenceReading.h"

namespace
{

std::int64_t Now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

// Replaces every occurrence left to right; inserted text is not searched again. Building stops
// once the result is past `limit` bytes (what is past it is cut off by the caller).
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to,
                       size_t limit = std::string::npos)
{
    if (from.empty())
        return text;
    // Built anew in one pass: replacing in place moves the tail on every match, which a text from
    // a peer full of matches turns into quadratic time.
    size_t position = text.find(from);
    if (position == std::string::npos)
        return text;
    std::string result;
    size_t copied = 0;
    do {
        result.append(text, copied, position - copied).append(to);
        copied = position + from.length();
        if (result.size() > limit)
            return result;
        position = text.find(from, copied);
    } while (position != std::string::npos);
    result.append(text, copied, std::string::npos);
    return result;
}

std::string FormatTime(std::time_t moment, const char* pattern)
{
    std::tm local {};
    localtime_r(&moment, &local);
    char buffer[256];
    const size_t length = std::strftime(buffer, sizeof(buffer), pattern, &local);
    return std::string(buffer, length);
}

bool IsDigits(const std::string& text, size_t from, size_t count)
{
    for (size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    return true;
}

// Midnight at the start of a "yyyy/mm/dd" date in local time; none when it does not parse.
std::optional<std::time_t> ParseCountdownDate(const std::string& date)
{
    if (date.length() != 10 || !IsDigits(date, 0, 4) || !IsDigits(date, 5, 2) || !IsDigits(date, 8, 2))
        return std::nullopt;
    const char separator = date[4];
    if ((separator != '/' && separator != '-' && separator != '.') || date[7] != separator)
        return std::nullopt;
    const int year = std::stoi(date.substr(0, 4));
    const int month = std::stoi(date.substr(5, 2));
    const int day = std::stoi(date.substr(8, 2));
    if (year < 1900 || month < 1 || month > 12 || day < 1)
        return std::nullopt;
    std::tm moment {};
    moment.tm_year = year - 1900;
    moment.tm_mon = month - 1;
    moment.tm_mday = day;
    moment.tm_isdst = -1;
    const std::time_t result = std::mktime(&moment);
    // mktime moves 31 April to 1 May; such a date does not exist.
    if (result == static_cast<std::time_t>(-1) || moment.tm_mday != day || moment.tm_mon != month - 1)
        return std::nullopt;
    return result;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CMacro

CMacro::CMacro(std::string name, std::string definition, std::int64_t created, std::int64_t updated)
    : m_Name(std::move(name)), m_Definition(std::move(definition)), m_Created(created ? created : Now()),
      m_Updated(updated ? updated : Now())
{
}

bool CMacro::SetName(const std::string& name)
{
    if (name.empty())
        return false;
    m_Name = name;
    m_Updated = Now();
    return true;
}

bool CMacro::SetDefinition(const std::string& definition)
{
    if (definition.empty())
        return false;
    m_Definition = definition;
    m_Updated = Now();
    return true;
}

// ---------------------------------------------------------------------------------------------
// CMacroTable

CMacroTable::CMacroTable(const CPreferenceContext& /*context*/)
{
    ResetDefaults();
}

bool CMacroTable::Add(const std::string& name, const std::string& definition)
{
    // A macro without a name could never be expanded, renamed or told apart.
    if (name.empty() || m_Macros.count(name))
        return false;
    m_Macros.emplace(name, std::make_unique<CMacro>(name, definition));
    return true;
}

bool CMacroTable::Set(const std::string& name, const std::string& definition)
{
    CMacro* macro = Find(name);
    if (!macro)
        return false;
    macro->SetDefinition(definition);
    return true;
}

bool CMacroTable::Rename(const std::string& oldName, const std::string& newName)
{
    if (oldName.empty() || newName.empty())
        return false;
    auto found = m_Macros.find(oldName);
    if (found == m_Macros.end())
        return false;
    std::unique_ptr<CMacro> macro = std::move(found->second);
    m_Macros.erase(found);
    macro->SetName(newName);
    m_Macros[newName] = std::move(macro);
    return true;
}

bool CMacroTable::Remove(const std::string& name)
{
    return m_Macros.erase(name) > 0;
}

CMacro* CMacroTable::Find(const std::string& name)
{
    const auto found = m_Macros.find(name);
    return found == m_Macros.end() ? nullptr : found->second.get();
}

const CMacro* CMacroTable::Find(const std::string& name) const
{
    const auto found = m_Macros.find(name);
    return found == m_Macros.end() ? nullptr : found->second.get();
}

bool CMacroTable::Load(wxConfigBase& config)
{
    CConfigGroupScope scope(config, GetGroupName());
    for (const wxString& name : ConfigSubGroups(config)) {
        if (name.empty())
            continue;
        CConfigGroupScope entry(config, name);
        wxString macroName;
        wxString definition;
        ReadPlainText(config, "Name", macroName);
        ReadPlainText(config, "Definition", definition);
        Add(macroName.utf8_string(), definition.utf8_string());
    }
    return true;
}

bool CMacroTable::Save(wxConfigBase& config) const
{
    config.DeleteGroup(GetGroupName());
    CConfigGroupScope scope(config, GetGroupName());
    long number = 100;
    for (const auto& [name, macro] : m_Macros) {
        CConfigGroupScope entry(config, wxString::Format("%ld", number++));
        config.Write("Name", wxString::FromUTF8(macro->GetName()));
        config.Write("Definition", wxString::FromUTF8(macro->GetDefinition()));
    }
    return true;
}

std::string CMacroTable::ExpandMacros(const std::string& text) const
{
    std::vector<const CMacro*> order;
    order.reserve(m_Macros.size());
    for (const auto& entry : m_Macros)
        order.push_back(entry.second.get());
    std::stable_sort(order.begin(), order.end(), [](const CMacro* a, const CMacro* b) {
        return a->GetName().length() > b->GetName().length();
    });
    std::vector<const CMacro*> expanding;
    return Expand(text, order, expanding);
}

std::string CMacroTable::Expand(const std::string& text, const std::vector<const CMacro*>& order,
                                std::vector<const CMacro*>& expanding) const
{
    std::string result = text;
    std::vector<const CMacro*> done;
    const auto contains = [](const std::vector<const CMacro*>& list, const CMacro* macro) {
        return std::find(list.begin(), list.end(), macro) != list.end();
    };
    // Every restart adds a macro to `done`, so the walk ends.
    for (size_t i = 0; i < order.size(); ++i) {
        const CMacro* macro = order[i];
        const std::string& name = macro->GetName();
        if (name.empty())
            continue;
        if (contains(expanding, macro)) {
            result = ReplaceAll(result, name, std::string());
        } else if (!contains(done, macro) && result.find(name) != std::string::npos) {
            expanding.push_back(macro);
            const std::string expansion = Expand(macro->GetDefinition(), order, expanding);
            expanding.pop_back();
            result = ReplaceAll(result, name, expansion);
            done.push_back(macro);
            i = static_cast<size_t>(-1);
        }
    }
    return result;
}

std::string CMacroTable::FormatCountdown(const std::string& date, std::time_t now)
{
    const auto midnight = ParseCountdownDate(date);
    if (!midnight)
        return "unknown days";
    std::tm today {};
    localtime_r(&now, &today);
    std::tm target {};
    localtime_r(&*midnight, &target);
    long long seconds = 0;
    const char* sign = "";
    if (today.tm_year == target.tm_year && today.tm_yday == target.tm_yday) {
        seconds = 0;
    } else if (*midnight > now) {
        // Counted to the end of that day: tomorrow is one day away at any time today.
        seconds = static_cast<long long>(*midnight - now) + 24 * 3600;
    } else {
        seconds = static_cast<long long>(now - *midnight);
        sign = "-";
    }
    const long long days = seconds / 3600 / 24;
    char buffer[64];
    if (days == 1)
        std::snprintf(buffer, sizeof(buffer), "%s1 day", sign);
    else
        std::snprintf(buffer, sizeof(buffer), "%s%lld days", sign, days);
    return buffer;
}

std::string CMacroTable::ExpandVariables(const std::string& text, const CMacroVariables& variables,
                                         bool replaceMe, bool countdown, size_t limit)
{
    const std::time_t now = variables.m_Now ? variables.m_Now : std::time(nullptr);
    // Every step stops growing the text past the limit, so a peer's text full of variables costs
    // no more than the limit, whatever it would have become.
    std::string result = text;
    if (variables.m_Contact) {
        result = ReplaceAll(result, "%na", variables.m_Contact->m_UserName, limit);
        result = ReplaceAll(result, "%al", variables.m_Contact->m_Alias, limit);
    }
    result = ReplaceAll(result, "%ip", variables.m_ExternalIp, limit);
    // Long forms name the weekday, the month and the year in full.
    if (result.find("%da") != std::string::npos)
        result = ReplaceAll(result, "%da", FormatTime(now, "%A, %B %d, %Y"), limit);
    if (result.find("%ti") != std::string::npos)
        result = ReplaceAll(result, "%ti", FormatTime(now, "%X"), limit);
    if (result.find("%lt") != std::string::npos)
        result = ReplaceAll(result, "%lt", FormatTime(variables.m_LoginTime, "%A, %B %d, %Y %X"), limit);
    if (replaceMe && result.compare(0, 4, "/me ") == 0)
        result.replace(0, 4, variables.m_OwnUserName + " ");

    if (variables.m_Contact || countdown) {
        // One pass from the left: a countdown never contains a marker, so each marker with ten
        // characters after it is replaced where it stands (the same date the same way), and a
        // text from a peer with many different dates is not searched once per date.
        static const std::string marker = "%cd:";
        constexpr size_t kDateLength = 10;
        std::string expanded;
        size_t copied = 0;
        size_t position = result.find(marker);
        while (position != std::string::npos && result.length() - position - marker.length() >= kDateLength &&
               expanded.size() <= limit) {
            const std::string date = result.substr(position + marker.length(), kDateLength);
            expanded.append(result, copied, position - copied).append(FormatCountdown(date, now));
            copied = position + marker.length() + kDateLength;
            position = result.find(marker, copied);
        }
        if (copied > 0) {
            if (expanded.size() <= limit)
                expanded.append(result, copied, std::string::npos);
            result = std::move(expanded);
        }
    }
    return limit == std::string::npos ? result : CutWithMarker(result, limit);
}

wxDEFINE_EVENT(EVT_MACROS_CHANGED, CMacroEvent);

CMacroEvent::CMacroEvent(wxEventType type, std::unique_ptr<CMacro> macro)
    : wxCommandEvent(type), m_Macro(std::make_shared<std::unique_ptr<CMacro>>(std::move(macro)))
{
}

std::unique_ptr<CMacro> CMacroEvent::TakeMacro()
{
    return m_Macro ? std::move(*m_Macro) : nullptr;
}
