#pragma once
// CServerPage: the "Server" overview page, one line per server page. On a network (network id
// above 0) the Contacts page offers only the add notifications, and its line says so.
#include "preferences/ServerPreferencesPage.h"

class CServerPage : public CServerPreferencesPage
{
public:
    CServerPage(const CClientCore& account, wxWindow* pageWindow);
};
