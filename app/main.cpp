#include <wx/app.h>
#include <wx/frame.h>

// Placeholder until the application object lands.
class CPlaceholderApp : public wxApp {
public:
    bool OnInit() override
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Talvera");
        frame->Show();
        return true;
    }
};
wxIMPLEMENT_APP(CPlaceholderApp);
