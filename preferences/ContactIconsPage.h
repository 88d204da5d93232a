#pragma once
// CContactIconsPage: "Contact Icons" (only when the administrator allows contact icons): the
// user's own contact icon, when contacts' icons are shown, and whether and where icons received
// from contacts are stored ("Buddy Icons Preferences").
//
// A chosen picture is worked on in the page (fitted into 64 x 64, never enlarged, as contacts get
// it) and becomes the own icon when the page commits; an icon that changed then counts as new
// from that moment, so contacts fetch it. A file that is no readable image is refused with a
// question whose Yes opens the chooser again. A store folder or icon file that has gone is shown
// and stored as none. Leaving with storing on and no folder asks first; Yes keeps the page and
// opens the folder chooser once the question has closed.
#include "preferences/PreferencesPage.h"

#include <wx/image.h>

class wxCommandEvent;
class wxSizer;

class CContactIconsPage : public CPreferencesPage
{
public:
    CContactIconsPage(CClientCore& account, wxWindow* pageWindow);
    ~CContactIconsPage() override;

    bool Validate(bool leaving) override;
    void ResetDefaults() override;
    void TransferToControls() override;
    void TransferFromControls() override;

    // The picture the preview shows and a commit makes the own icon.
    const wxImage& GetIcon() const { return m_Icon; }

private:
    void UpdatePreview();
    void UpdateEnabling();
    void OnSelectIcon(wxCommandEvent& event);
    void OnNoIcon(wxCommandEvent& event);
    void OnStoreIcons(wxCommandEvent& event);
    void OnBrowseStoreFolder(wxCommandEvent& event);

    wxImage m_Icon;
    wxSizer* m_PreviewSizer = nullptr;
};
