#pragma once
// The pages on conversations and attention (Conversation, Keys, Fonts, Macros, Alerts, Away /
// Idle) in the Preferences window under Xvfb, driven through their real controls. On top of the
// window's fixture: the font and colour pickers and the file chooser answered by the test, a
// recording sound player, a tray icon that works (or not), the New Macro and New Away Message
// windows finding the test's accounts, and a way to write a group out as its settings text so
// that two states compare whole.
#include "contacts/PresenceWindowSupport.h"
#include "conversations/NewMacroDlg.h"
#include "core/PreferenceStore.h"
#include "layouts/ConversationPreferencesLayouts.h"
#include "preferences/ConversationPage.h"
#include "preferences/PreferencesPickers.h"
#include "support/FakeSoundPlayer.h"
#include "tests/preferences/PreferencesFixture.h"

#include <wx/colourdata.h>
#include <wx/fontdata.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sstream.h>

#include <optional>

class ConversationPagesFixture : public PreferencesFixture
{
protected:
    void SetUp() override
    {
        PreferencesFixture::SetUp();
        m_SavedPickers = GetPreferencesPickers();
        GetPreferencesPickers().m_ChooseFont = [this](wxWindow*, wxFontData& data) {
            ++m_FontPickers;
            if (!m_ChosenFont)
                return false;
            data.SetChosenFont(*m_ChosenFont);
            return true;
        };
        GetPreferencesPickers().m_ChooseColour = [this](wxWindow*, const wxString& title, wxColourData& data) {
            m_ColourTitles.push_back(title.utf8_string());
            m_ColourShown.push_back(data.GetColour());
            if (!m_ChosenColour)
                return false;
            data.SetColour(*m_ChosenColour);
            if (m_CustomColour)
                data.SetCustomColour(0, *m_CustomColour);
            return true;
        };
        GetPreferencesPickers().m_ChooseFile = [this](wxWindow*, const wxString& title, const wxString& folder,
                                                      const wxString& wildcard) {
            m_FileRequests.push_back(title.utf8_string() + "|" + folder.utf8_string() + "|" + wildcard.utf8_string());
            return wxString::FromUTF8(m_ChosenSound);
        };
        m_SavedTrayTest = CConversationPage::TrayTest();
        CConversationPage::TrayTest() = [this](CClientCore&) { return m_TrayWorks; };
        m_SavedPlayer = SetSoundPlayer(std::make_unique<CFakeSoundPlayer>());
        m_Player = dynamic_cast<CFakeSoundPlayer*>(&GetSoundPlayer());
        const auto find = [this](std::int32_t id) -> CClientCore* {
            for (const auto& account : m_Accounts)
                if (account->GetUserId() == id)
                    return account.get();
            return nullptr;
        };
        m_SavedPresenceLookup = PresenceAccountLookup();
        PresenceAccountLookup() = find;
        m_SavedMacroLookup = CNewMacroDlg::AccountLookup();
        CNewMacroDlg::AccountLookup() = find;
    }

    void TearDown() override
    {
        PreferencesFixture::TearDown();
        CNewMacroDlg::AccountLookup() = m_SavedMacroLookup;
        PresenceAccountLookup() = m_SavedPresenceLookup;
        SetSoundPlayer(std::move(m_SavedPlayer));
        CConversationPage::TrayTest() = m_SavedTrayTest;
        GetPreferencesPickers() = m_SavedPickers;
    }

    // The window opened at a page of the tree.
    CPreferencesDlg* OpenAt(CClientCore& account, const wxString& page)
    {
        CPreferencesDlg* dialog = ShowPreferencesDlg(&account, nullptr);
        Select(*dialog, page);
        EXPECT_EQ(dialog->GetSelectedPageName(), page);
        return dialog;
    }
    static wxWindow* Page(CPreferencesDlg* dialog) { return dialog->GetHostPanel(); }
    // The page goes (and stores what its controls hold) as the user picks another.
    static void Leave(CPreferencesDlg* dialog) { Select(*dialog, "Client"); }
    // Opens the page on the account and leaves it at once.
    void OpenAndLeave(CClientCore& account, const wxString& page)
    {
        CPreferencesDlg* dialog = OpenAt(account, page);
        Leave(dialog);
        dialog->Destroy();
    }

    static bool Checked(CPreferencesDlg* dialog, int id)
    {
        auto* box = Control<wxCheckBox>(Page(dialog), id);
        EXPECT_TRUE(box) << id;
        return box && box->GetValue();
    }
    static bool Selected(CPreferencesDlg* dialog, int id)
    {
        auto* radio = Control<wxRadioButton>(Page(dialog), id);
        EXPECT_TRUE(radio) << id;
        return radio && radio->GetValue();
    }
    static bool Enabled(CPreferencesDlg* dialog, int id)
    {
        wxWindow* control = Page(dialog)->FindWindow(id);
        EXPECT_TRUE(control) << id;
        return control && control->IsEnabled();
    }
    static std::string Text(CPreferencesDlg* dialog, int id)
    {
        auto* text = Control<wxTextCtrl>(Page(dialog), id);
        EXPECT_TRUE(text) << id;
        return text ? text->GetValue().utf8_string() : std::string();
    }

    // A radio button chosen as a user chooses it.
    static void Choose(wxWindow* window, int id)
    {
        auto* radio = wxDynamicCast(window->FindWindow(id), wxRadioButton);
        ASSERT_TRUE(radio) << id;
        radio->SetValue(true);
        wxCommandEvent chosen(wxEVT_RADIOBUTTON, id);
        chosen.SetEventObject(radio);
        chosen.SetInt(1);
        radio->GetEventHandler()->ProcessEvent(chosen);
    }
    // A list entry picked as a user picks it.
    static void Pick(wxWindow* window, int id, int index)
    {
        auto* list = wxDynamicCast(window->FindWindow(id), wxListBox);
        ASSERT_TRUE(list) << id;
        list->SetSelection(index);
        wxCommandEvent picked(wxEVT_LISTBOX, id);
        picked.SetEventObject(list);
        picked.SetInt(index);
        list->GetEventHandler()->ProcessEvent(picked);
    }
    // Text put into a field as typing does (the field tells its handlers).
    static void Type(wxWindow* window, int id, const std::string& text)
    {
        auto* field = wxDynamicCast(window->FindWindow(id), wxTextCtrl);
        ASSERT_TRUE(field) << id;
        field->SetValue(wxString::FromUTF8(text));
    }
    static std::vector<std::string> Entries(wxWindow* window, int id)
    {
        std::vector<std::string> entries;
        if (auto* items = dynamic_cast<wxItemContainerImmutable*>(window->FindWindow(id)))
            for (unsigned index = 0; index < items->GetCount(); ++index)
                entries.push_back(items->GetString(index).utf8_string());
        return entries;
    }
    // The entry chosen in a list or choice, or none.
    static std::optional<std::string> Chosen(wxWindow* window, int id)
    {
        auto* items = dynamic_cast<wxItemContainerImmutable*>(window->FindWindow(id));
        if (!items || items->GetSelection() == wxNOT_FOUND)
            return std::nullopt;
        return items->GetString(static_cast<unsigned>(items->GetSelection())).utf8_string();
    }

    // The group as its settings text: equal texts, equal groups.
    static std::string Stored(const CPreferenceGroup& group)
    {
        wxStringInputStream empty(wxString{});
        wxFileConfig config(empty);
        group.Save(config);
        wxStringOutputStream out;
        config.Save(out);
        return out.GetString().utf8_string();
    }

    // A sound file that loads (a 16-bit PCM wave), written into the test's folder.
    std::string MakeWave(const std::string& name)
    {
        const std::string path = Path(name);
        WriteText(path, ReadText(std::string(TALVERA_SOURCE_DIR) + "/tests/data/fuzz/WaveHeaderFuzz/pcm-16"));
        return path;
    }

    // Answers and records.
    std::optional<wxFont> m_ChosenFont;
    int m_FontPickers = 0;
    std::optional<wxColour> m_ChosenColour;
    std::optional<wxColour> m_CustomColour;
    std::vector<std::string> m_ColourTitles;
    std::vector<wxColour> m_ColourShown;
    std::vector<std::string> m_FileRequests;
    std::string m_ChosenSound;
    bool m_TrayWorks = true;
    CFakeSoundPlayer* m_Player = nullptr;

private:
    CPreferencesPickers m_SavedPickers;
    std::function<bool(CClientCore&)> m_SavedTrayTest;
    std::unique_ptr<CSoundPlayer> m_SavedPlayer;
    std::function<CClientCore*(std::int32_t)> m_SavedPresenceLookup;
    std::function<CClientCore*(std::int32_t)> m_SavedMacroLookup;
};
