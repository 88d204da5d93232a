#pragma once
// The message box through which windows of this folder tell the user about a failure. Tests
// replace it with a recorder (a real modal box would stop a test run). Main thread only.

#include <wx/string.h>

#include <functional>

class wxWindow;

// (parent or null, caption, text). The box is placed over the parent's top-level window.
using CErrorMessageHandler = std::function<void(wxWindow* parent, const wxString& caption, const wxString& text)>;

// Shows a modal error box (OK button, error icon) unless a handler is installed; nothing over a
// window of an account whose log-off waits for a box to return.
void ShowErrorMessage(wxWindow* parent, const wxString& caption, const wxString& text);
// Installs a handler (empty: the message box again) and returns the previous one.
CErrorMessageHandler SetErrorMessageHandler(CErrorMessageHandler handler);
