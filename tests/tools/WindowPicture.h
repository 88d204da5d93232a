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
