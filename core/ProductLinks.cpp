/*
 * Builds the web and download addresses from one stored site value. The getters read it anew on
 * each call, so a successful SetProductWebSite affects later results, while strings already handed
 * out keep the old site.
 */
#include "core/ProductLinks.h"

namespace
{

wxString& WebSite()
{
    static wxString site = "https://www.talvera.net";
    return site;
}

} // namespace

wxString GetProductWebSite()
{
    return WebSite();
}

bool SetProductWebSite(const wxString& site)
{
    wxString value = site;
    while (value.EndsWith("/"))
        value.RemoveLast();
    const bool web = value.StartsWith("http://") || value.StartsWith("https://");
    const wxString host = value.AfterFirst(':').Mid(2);
    if (!web || host.empty() || value.find_first_of("?# \t\r\n\"") != wxString::npos)
        return false;
    WebSite() = value;
    return true;
}

wxString GetDownloadPageUrl()
{
    return GetProductWebSite() + "/download.php";
}

wxString GetDownloadUrl(const wxString& query)
{
    return GetDownloadPageUrl() + "?" + query;
}

wxString GetPlatformDownloadUrl(char osLetter)
{
    // Case matters: 'M', 'm', 'T' and 't' lead to four different results.
    switch (osLetter) {
    case '3':
    case 'K':
    case 'N':
    case 'T':
    case 'V':
    case 'X':
    case 'x':
        return GetDownloadUrl("Windows2000");
    case '5':
    case '8':
    case 'E':
        return GetDownloadUrl("Windows98");
    case 'L':
        return GetDownloadUrl("Linux224");
    case 'M':
        return GetDownloadUrl("MacPanther");
    case 'm':
        return GetDownloadUrl("MacJaguar");
    case 't':
        return GetDownloadUrl("MacTiger");
    default:
        return GetDownloadPageUrl();
    }
}
