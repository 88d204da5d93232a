#pragma once
// The conference windows plugged into the program: the window hooks of ConferenceSeams.h (the
// conference, invitation, Create Conference and conference-list windows) and the conference
// entries of the conversation windows' and the contact list's services (open conference names,
// inviting into one, creating one). Run once at start-up, after InstallConferences. Also what the
// conference windows share.
class wxFrame;
class wxString;
class wxWindow;

void InstallConferenceWindows();

// Fits the frame around its panel and centres it on the screen.
void FitConferenceFrame(wxFrame& frame, wxWindow* panel);
// The administrator switched a conference feature off: a "Feature Disabled" box with the text.
void ShowConferenceFeatureDisabled(wxWindow* parent, const wxString& text);
