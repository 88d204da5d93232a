#pragma once
// The Preferences window's client pages under Xvfb: the window fixture, plus the choosers these
// pages use (open file, colour, the key pickers' open and save choosers) answered from lists and
// recorded, and small helpers to reach a page's controls.
#include "layouts/PreferencesClientPagesLayouts.h"
#include "preferences/PreferencesPickers.h"
#include "tests/preferences/PreferencesFixture.h"

#include <wx/colourdata.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>

class ClientPagesFixture : public PreferencesFixture
{
protected:
    struct CFileRequest
    {
        std::string Title;
        std::string Start;
        std::string Wildcard;
    };

    void SetUp() override
    {
        PreferencesFixture::SetUp();
        // The window opens on "Basic / Quick", which stores some of these groups too: a page of the
        // tests' own stands in for it, so each test sees only the page it drives.
        UseTestPage("Basic / Quick", wxSize(100, 100), m_FirstPage);
        m_SavedPickers = GetPreferencesPickers();
        CPreferencesPickers& pickers = GetPreferencesPickers();
        pickers.m_ChooseFile = [this](wxWindow*, const wxString& title, const wxString& start,
                                      const wxString& wildcard) {
            m_FileRequests.push_back({title.utf8_string(), start.utf8_string(), wildcard.utf8_string()});
            return wxString::FromUTF8(Next(m_FilesToOpen));
        };
        pickers.m_ChooseColour = [this](wxWindow*, const wxString& title, wxColourData& data) {
            m_ColourRequests.push_back({title.utf8_string(), data.GetColour()});
            if (!m_ChosenColour.IsOk())
                return false;
            data.SetColour(m_ChosenColour);
            return true;
        };
        CKeyWindowDialogs& keys = GetKeyWindowDialogs();
        keys.m_ChooseFileToOpen = [this](wxWindow*, const wxString& title) {
            m_KeyFileRequests.push_back(title.utf8_string());
            return wxString::FromUTF8(Next(m_KeyFilesToOpen));
        };
        keys.m_ChooseSaveFile = [this](wxWindow*, const wxString& title, const wxString& defaultName,
                                       const wxString& wildcard) {
            m_SaveRequests.push_back({title.utf8_string(), defaultName.utf8_string(), wildcard.utf8_string()});
            return wxString::FromUTF8(Next(m_FilesToSave));
        };
    }

    void TearDown() override
    {
        PreferencesFixture::TearDown();
        GetPreferencesPickers() = m_SavedPickers;
    }

    // The next answer of a list; empty (cancel) once it runs out.
    static std::string Next(std::deque<std::string>& answers)
    {
        if (answers.empty())
            return std::string();
        std::string answer = answers.front();
        answers.pop_front();
        return answer;
    }

    // The account's window at the page; the host panel holds the page's controls.
    wxWindow* OpenPage(CClientCore& account, const wxString& page)
    {
        CPreferencesDlg* dialog = ShowPreferencesDlg(&account, nullptr);
        Select(*dialog, page);
        EXPECT_EQ(dialog->GetSelectedPageName(), page);
        return dialog->GetHostPanel();
    }
    static CPreferencesDlg* DialogOf(CClientCore& account) { return CPreferencesDlg::Find(account.GetUserId()); }
    // Leaves the page for "Client" (the page commits); false when the page refused.
    static bool Leave(CClientCore& account)
    {
        CPreferencesDlg* dialog = DialogOf(account);
        Select(*dialog, "Client");
        return dialog->GetSelectedPageName() == "Client";
    }

    static bool Checked(wxWindow* page, int id)
    {
        auto* box = Control<wxCheckBox>(page, id);
        EXPECT_TRUE(box) << id;
        return box && box->GetValue();
    }
    static bool Enabled(wxWindow* page, int id)
    {
        wxWindow* control = page->FindWindow(id);
        EXPECT_TRUE(control) << id;
        return control && control->IsEnabled();
    }
    static std::string Label(wxWindow* page, int id)
    {
        wxWindow* control = page->FindWindow(id);
        EXPECT_TRUE(control) << id;
        return control ? control->GetLabel().utf8_string() : std::string();
    }
    static void SetText(wxWindow* page, int id, const std::string& text)
    {
        auto* field = Control<wxTextCtrl>(page, id);
        ASSERT_TRUE(field) << id;
        field->ChangeValue(wxString::FromUTF8(text));
    }
    // Picks a radio button or a radio box item as a user does.
    static void PickRadio(wxWindow* page, int id)
    {
        auto* radio = Control<wxRadioButton>(page, id);
        ASSERT_TRUE(radio) << id;
        radio->SetValue(true);
        wxCommandEvent pick(wxEVT_RADIOBUTTON, id);
        pick.SetEventObject(radio);
        pick.SetInt(1);
        radio->GetEventHandler()->ProcessEvent(pick);
    }
    static void PickRadioBox(wxWindow* page, int id, int item)
    {
        auto* box = Control<wxRadioBox>(page, id);
        ASSERT_TRUE(box) << id;
        box->SetSelection(item);
        wxCommandEvent pick(wxEVT_RADIOBOX, id);
        pick.SetEventObject(box);
        pick.SetInt(item);
        box->GetEventHandler()->ProcessEvent(pick);
    }
    static void PickChoice(wxWindow* page, int id, const wxString& item)
    {
        auto* choice = Control<wxChoice>(page, id);
        ASSERT_TRUE(choice) << id;
        ASSERT_TRUE(choice->SetStringSelection(item)) << item;
        wxCommandEvent pick(wxEVT_CHOICE, id);
        pick.SetEventObject(choice);
        pick.SetInt(choice->GetSelection());
        choice->GetEventHandler()->ProcessEvent(pick);
    }

    // Lets posted events run (a question's Yes posts the click that opens the chooser).
    static void RunPosted()
    {
        if (wxTheApp)
            wxTheApp->ProcessPendingEvents();
        TestSupport::PumpFor(std::chrono::milliseconds(10));
    }

    // The same pixels (and size).
    static bool SamePixels(const wxImage& a, const wxImage& b)
    {
        if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
            return false;
        const std::size_t bytes = static_cast<std::size_t>(a.GetWidth()) * a.GetHeight() * 3;
        return std::equal(a.GetData(), a.GetData() + bytes, b.GetData());
    }
    static wxImage PictureOf(wxWindow* window, int id)
    {
        auto* picture = Control<wxStaticBitmap>(window, id);
        return picture ? picture->GetBitmap().ConvertToImage() : wxImage();
    }

    CTestPage::CCounts m_FirstPage;
    std::vector<CFileRequest> m_FileRequests;
    std::deque<std::string> m_FilesToOpen;
    std::vector<std::pair<std::string, wxColour>> m_ColourRequests;
    wxColour m_ChosenColour;
    std::vector<std::string> m_KeyFileRequests;
    std::deque<std::string> m_KeyFilesToOpen;
    std::vector<CFileRequest> m_SaveRequests;
    std::deque<std::string> m_FilesToSave;

private:
    CPreferencesPickers m_SavedPickers;
};
