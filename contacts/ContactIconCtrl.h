#pragma once
// CContactIconCtrl: the picture of a contact's icon in a conversation window. A right click pops
// up the icon's menu ("Open contact icon preferences" 10700, "Do not display this icon again"
// 10701, greyed unless SetCanDisable(true)); a chosen command is posted unchanged to the control's
// top-level window, which handles it. Main thread only.
#include <wx/statbmp.h>

#include <memory>

class wxMenu;

class CContactIconCtrl : public wxStaticBitmap
{
public:
    CContactIconCtrl(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = 0,
                     const wxString& name = wxASCII_STR(wxStaticBitmapNameStr));

    void SetCanDisable(bool canDisable) { m_CanDisable = canDisable; }
    bool GetCanDisable() const { return m_CanDisable; }
    // The menu a right click pops up (the caller owns it).
    std::unique_ptr<wxMenu> MakeMenu() const;

private:
    void OnRightDown(wxMouseEvent& event);
    void OnMenu(wxCommandEvent& event);

    bool m_CanDisable = false;
};
