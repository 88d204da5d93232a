/*
 * Lets a test run a log window without a user at the screen. A CPromptsScope puts a
 * CRecordingPrompts in place of the installed prompts; each question is noted as text joined with
 * "|" and gets the answer the test stored beforehand. The free functions send wx events straight
 * to a handler, which has finished when they return, though work it started may go on in later
 * turns of the event loop. Settle and DestroyNow turn that loop.
 */
#pragma once
// Shared by the log windows' tests: prompts that answer from the test instead of showing modal
// dialogs, and helpers that drive controls the way a click would.
#include "conversations/LogWindowPrompts.h"
#include "support/EventPump.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace LogWindowTest {

class CRecordingPrompts : public CLogWindowPrompts
{
public:
    void ShowMessage(wxWindow*, const wxString& caption, const wxString& text, bool error) override
    {
        // An error is told from a plain message by a leading "!", so "Caption|Text" and
        // "!Caption|Text" are different entries.
        m_Messages.push_back(((error ? "!" : "") + caption + "|" + text).utf8_string());
    }
    std::optional<wxDateTime> AskDate(wxWindow*, const wxString& title, const wxDateTime& date) override
    {
        m_DateTitles.push_back(title.utf8_string());
        m_AskedDates.push_back(date);
        return m_DateAnswer;
    }
    wxString AskSaveFile(wxWindow*, const wxString& title, const wxString& wildcard, const wxString&) override
    {
        m_SaveAsked.push_back((title + "|" + wildcard).utf8_string());
        return m_SaveAnswer;
    }
    std::optional<wxString> AskText(wxWindow*, const wxString& message, const wxString& caption,
                                    const wxString& defaultValue) override
    {
        m_TextAsked.push_back((message + "|" + caption + "|" + defaultValue).utf8_string());
        // The callback is taken out of the member before it runs, so a question asked from inside
        // it does not start it again. The answer is read afterwards, so the callback may still
        // change it.
        if (m_WhileAsking)
            std::exchange(m_WhileAsking, nullptr)();
        return m_TextAnswer;
    }
    std::unique_ptr<CLogProgress> BeginProgress(wxWindow*, const wxString& title, const wxString& message,
                                                int maximum) override
    {
        m_Progress.push_back((title + "|" + message).utf8_string() + "|" + std::to_string(maximum));
        // No progress object is handed out, so the code that asks has to work with a null one.
        return nullptr;
    }
    // Chooses the item with m_MenuChoice (when there is one) as a click on it would.
    void PopupMenu(wxWindow& window, wxMenu& menu, const wxPoint&) override
    {
        // Only the labels of the latest menu are kept.
        m_MenuLabels.clear();
        for (const wxMenuItem* item : menu.GetMenuItems())
            m_MenuLabels.push_back(item->GetItemLabel().utf8_string());
        // Zero stands for a menu dismissed without a choice.
        if (m_MenuChoice == 0)
            return;
        wxCommandEvent command(wxEVT_MENU, m_MenuChoice);
        command.SetEventObject(&menu);
        window.GetEventHandler()->ProcessEvent(command);
    }

    std::vector<std::string> m_Messages;
    std::vector<std::string> m_DateTitles;
    std::vector<wxDateTime> m_AskedDates;
    std::optional<wxDateTime> m_DateAnswer;
    std::vector<std::string> m_SaveAsked;
    wxString m_SaveAnswer;
    std::vector<std::string> m_TextAsked;
    std::optional<wxString> m_TextAnswer;
    // Runs once while the next text question is open, as events do under a modal dialog.
    std::function<void()> m_WhileAsking;
    std::vector<std::string> m_Progress;
    std::vector<std::string> m_MenuLabels;
    int m_MenuChoice = 0;
};

// Installs recording prompts for a test's lifetime.
class CPromptsScope
{
public:
    CPromptsScope()
    {
        auto prompts = std::make_unique<CRecordingPrompts>();
        // The plain pointer is taken before ownership moves to the installed prompts; it stays
        // valid while they are installed.
        m_Prompts = prompts.get();
        m_Previous = SetLogWindowPrompts(std::move(prompts));
    }
    // Installing the previous prompts hands back the recording ones, which are destroyed here with
    // everything they noted.
    ~CPromptsScope() { SetLogWindowPrompts(std::move(m_Previous)); }
    CPromptsScope(const CPromptsScope&) = delete;
    CPromptsScope& operator=(const CPromptsScope&) = delete;

    CRecordingPrompts& operator*() { return *m_Prompts; }
    CRecordingPrompts* operator->() { return m_Prompts; }

private:
    CRecordingPrompts* m_Prompts = nullptr;
    std::unique_ptr<CLogWindowPrompts> m_Previous;
};

inline void Settle()
{
    // Idle processing is where wxWidgets deletes top-level windows that were destroyed earlier.
    if (wxTheApp)
        wxTheApp->ProcessIdle();
    TestSupport::PumpFor(std::chrono::milliseconds(20));
}

// Destroys the window, if it is still there, and lets wx delete it.
inline void DestroyNow(wxWindow* window)
{
    wxWeakRef<wxWindow> alive(window);
    // With a null window the reference is empty from the start, so nothing is destroyed and the
    // wait is already satisfied.
    if (alive)
        alive->Destroy();
    TestSupport::PumpUntil([&alive] { return !alive; }, std::chrono::seconds(5));
}

// A button, check box, choice or menu item used as a click uses it.
inline void Click(wxWindow* window, int id)
{
    // An id that is not found does nothing. The control's enabled state is not looked at, so a
    // test that cares has to check it separately.
    wxWindow* control = window->FindWindow(id);
    if (!control)
        return;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(click);
}

inline void SetCheck(wxWindow* window, int id, bool checked)
{
    auto* box = wxDynamicCast(window->FindWindow(id), wxCheckBox);
    if (!box)
        return;
    // SetValue sends no event, so the check box event is built by hand. It carries the new state
    // as its integer, where IsChecked reads it, and travels up to the parent as command events do.
    box->SetValue(checked);
    wxCommandEvent click(wxEVT_CHECKBOX, id);
    click.SetInt(checked ? 1 : 0);
    click.SetEventObject(box);
    box->GetEventHandler()->ProcessEvent(click);
}

inline void Choose(wxWindow* window, int id, int selection)
{
    auto* choice = wxDynamicCast(window->FindWindow(id), wxChoice);
    if (!choice)
        return;
    // SetSelection is silent as well, so the choice event follows with the index in it.
    choice->SetSelection(selection);
    wxCommandEvent chosen(wxEVT_CHOICE, id);
    chosen.SetInt(selection);
    chosen.SetEventObject(choice);
    choice->GetEventHandler()->ProcessEvent(chosen);
}

inline void MenuCommand(wxWindow* window, int id)
{
    // Goes directly to the window and leaves the item's check mark alone, so a mark read
    // afterwards was set by the window's own code.
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(command);
}

} // namespace LogWindowTest
