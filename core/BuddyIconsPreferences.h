#pragma once
// "Buddy Icons Preferences": the user's own contact icon, whether and where contacts' icons
// are kept, and when contacts' icons are shown.
//
// The own icon is at most 64 pixels on its longer side. "BuddyIconLastUpdated" tells other
// clients when the icon changed: a load that finds the icon file with another modification
// time than the one seen last sets it to the time of that load.

#include <ctime>

#include <wx/image.h>
#include <wx/string.h>

#include "core/PreferenceGroup.h"

class CBuddyIconsPreferences : public CPreferenceGroup
{
public:
    // When contacts' icons are shown.
    enum { ShowAlways = 0, ShowAsk = 1, ShowNever = 2 };
    static constexpr int kIconSize = 64;

    explicit CBuddyIconsPreferences(const CPreferenceContext& context);

    wxString GetGroupName() const override { return "Buddy Icons Preferences"; }
    void ResetDefaults() override;
    bool Load(wxConfigBase& config) override;
    bool Save(wxConfigBase& config) const override;

    // The program's "ContactIcons" folder in native form; empty when it does not exist.
    wxString GetDefaultIconStoreFolder() const;
    // The icon store in native form ending in a separator; empty when there is none.
    wxString GetIconStoreFolder() const;

    // Makes the image file the own icon (scaled to the icon size) and marks it changed at
    // `now`. False, and nothing changes, when the file is no readable image.
    bool SetOwnIconFile(const wxString& file, std::time_t now);
    // Back to no own icon.
    void ClearOwnIcon();
    // An image file as the own icon would be made of it (scaled to the icon size); an invalid
    // image when the file is no readable image.
    static wxImage LoadIconImage(const wxString& file);

    // The picture shown for a contact without an icon.
    static wxImage GetMissingIconImage();

    wxImage GetOwnIcon() const { return m_OwnIcon; }
    const wxString& GetOwnIconFile() const { return m_OwnIconFile; }
    long GetLastUpdated() const { return m_LastUpdated; }
    long GetFileTime() const { return m_FileTime; }
    bool IsStoreIcons() const { return m_StoreIcons; }
    const wxString& GetIconStore() const { return m_IconStore; }
    int GetOnList() const { return m_OnList; }
    void SetOnList(int onList);

    // Written directly by the preferences page.
    bool m_StoreIcons = false;
    wxString m_IconStore;

private:
    const CPreferenceContext& m_Context;
    wxImage m_OwnIcon;
    wxString m_OwnIconFile;
    long m_LastUpdated = 0; // seconds since 1970 UTC
    long m_FileTime = 0;    // modification time of the icon file at the last load
    int m_OnList = ShowAlways;
};
