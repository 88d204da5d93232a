#pragma once
// The addresses of the product's web site: the About box's link and the download links of
// the New Version dialog. The site (scheme and host) is an installation value: start-up may
// set it from the installation's settings; until then it is the built-in default.

#include <wx/string.h>

// "https://www.talvera.net" unless set; never ends in "/".
wxString GetProductWebSite();
// Takes an http or https address without query or fragment; false (site unchanged) otherwise.
bool SetProductWebSite(const wxString& site);

// "<site>/download.php".
wxString GetDownloadPageUrl();
// "<site>/download.php?<query>".
wxString GetDownloadUrl(const wxString& query);
// The download page for the operating-system letter of a login ('L' Linux, 'M' / 'm' / 't'
// Mac, the Windows letters); the general page for any other letter.
wxString GetPlatformDownloadUrl(char osLetter);
