#pragma once
// Copies a window as the screen shows it into a PNG file and says so on standard output.
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/window.h>

#include <cstdio>

inline bool SaveWindowPicture(wxWindow* window, const wxString& output)
{
    const wxRect rect = window->GetScreenRect();
    wxBitmap picture(rect.width, rect.height);
    {
        wxScreenDC screen;
        wxMemoryDC memory(picture);
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    const bool saved = picture.SaveFile(output, wxBITMAP_TYPE_PNG);
    std::printf("%s %dx%d\n", saved ? "saved" : "could not save", rect.width, rect.height);
    return saved;
}

// An application that opens one window of the kind named on its command line
// (<tool> <kind> <out.png>), lets it settle, saves its picture and exits (0 when saved). Settings
// live in memory for the run.
#include <wx/app.h>
#include <wx/image.h>
#include <wx/memconf.h>
#include <wx/timer.h>
#include <wx/toplevel.h>

class CWindowPictureApp : public wxApp
{
public:
    bool OnInit() override
    {
        if (argc < 3) {
            std::fprintf(stderr, "usage: %s <out.png>\n", GetUsage());
            return false;
        }
        const wxString kind = argv[1];
        m_Output = argv[2];
        wxInitAllImageHandlers();
        wxConfigBase::Set(new wxMemoryConfig());
        wxTopLevelWindow* window = OpenWindow(kind);
        if (!window) {
            std::fprintf(stderr, "unknown window \"%s\"\n", static_cast<const char*>(kind.utf8_str()));
            return false;
        }
        window->Move(20, 20);
        m_Timer.Bind(wxEVT_TIMER, [this, window](wxTimerEvent&) {
            m_Result = SaveWindowPicture(window, m_Output) ? 0 : 1;
            window->Destroy();
            ExitMainLoop();
        });
        m_Timer.StartOnce(1500);
        return true;
    }

    int OnExit() override
    {
        Release();
        delete wxConfigBase::Set(nullptr);
        return m_Result;
    }

protected:
    // "tool kind|kind", for the usage line.
    virtual const char* GetUsage() const = 0;
    // The window of that kind, shown; null for an unknown kind.
    virtual wxTopLevelWindow* OpenWindow(const wxString& kind) = 0;
    // Frees what the windows used, before the settings go.
    virtual void Release() {}

private:
    wxString m_Output;
    wxTimer m_Timer;
    int m_Result = 1;
};
