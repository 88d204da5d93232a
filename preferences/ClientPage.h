#pragma once
// CClientPage: the "Client" overview page, one line per client page and what it is for. It holds
// no setting; its list is fixed, whatever pages the tree has.
#include "preferences/ServerPreferencesPage.h"

class CClientPage : public CServerPreferencesPage
{
public:
    explicit CClientPage(wxWindow* pageWindow);
};
