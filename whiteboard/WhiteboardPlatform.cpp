/*
 * Supplies the real dialogs, menu and clipboard behind the whiteboard's replaceable functions. The
 * constructor fills each entry with a default built on wxWidgets, GTK or the session's account
 * lookup, and GetWhiteboardPlatform hands out the one shared instance. Callers go through its
 * entries, so replacing an entry changes the behaviour for all of them at once. The two shorthands
 * at the end also cope with an entry that has been left empty.
 */
#include "whiteboard/WhiteboardPlatform.h"

#include "session/ServerSession.h"
#include "whiteboard/WhiteboardParagraphDlg.h"

#include <wx/clipbrd.h>
#include <wx/colordlg.h>
#include <wx/dataobj.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/numdlg.h>
#include <wx/window.h>

#include <gtk/gtk.h>

namespace {

using CClipboardCallback = std::function<void()>;

// Matches the signature of GTK's "owner-change" signal; the user data is the heap-allocated
// callback made in WatchGtkClipboard.
void OnClipboardOwnerChange(GtkClipboard*, GdkEvent*, gpointer callback)
{
    (*static_cast<CClipboardCallback*>(callback))();
}

void DeleteClipboardCallback(gpointer callback, GClosure*)
{
    // GTK calls this when it releases the signal connection, so the callback lives exactly as long
    // as the handler and nobody else may delete it.
    delete static_cast<CClipboardCallback*>(callback);
}

// GTK tells of every new owner of the clipboard, in this program or another.
std::function<void()> WatchGtkClipboard(CClipboardCallback changed)
{
    GdkDisplay* display = gdk_display_get_default();
    // Without this support the display would not report new owners, so the caller gets an empty
    // function and must test for it before calling it.
    if (!display || !gdk_display_supports_selection_notification(display))
        return {};
    GtkClipboard* clipboard = gtk_clipboard_get_for_display(display, GDK_SELECTION_CLIPBOARD);
    if (!clipboard)
        return {};
    // The callback is moved to the heap because the signal outlives this call; ownership passes to
    // the connection together with DeleteClipboardCallback.
    const gulong handler =
        g_signal_connect_data(clipboard, "owner-change", G_CALLBACK(OnClipboardOwnerChange),
                              new CClipboardCallback(std::move(changed)), DeleteClipboardCallback, GConnectFlags(0));
    // Call it once only: the handler id is no longer valid after the disconnect, which also frees
    // the callback.
    return [clipboard, handler] { g_signal_handler_disconnect(clipboard, handler); };
}

} // namespace

CWhiteboardPlatform::CWhiteboardPlatform()
{
    m_FindAccount = [](std::int32_t accountId) { return FindClientCore(accountId); };
    m_MessageBox = [](wxWindow* parent, const wxString& caption, const wxString& text, long style) {
        // The entry takes the caption before the text, while wxMessageBox wants the text first.
        return wxMessageBox(text, caption, style, parent);
    };
    m_AskNumber = [](wxWindow* parent, const wxString& message, const wxString& prompt, const wxString& caption,
                     long value, long min, long max) {
        return wxGetNumberFromUser(message, prompt, caption, value, min, max, parent);
    };
    m_ChooseColour = [](wxWindow* parent, wxColourData& data, const wxString& title) -> std::optional<wxColour> {
        wxColourDialog dialog(parent, &data);
        dialog.SetTitle(title);
        if (dialog.ShowModal() != wxID_OK)
            return std::nullopt;
        // Copied back only after OK, so a cancelled dialog leaves the caller's data unchanged.
        data = dialog.GetColourData();
        return data.GetColour();
    };
    m_ChooseFont = [](wxWindow* parent, wxFontData& data, const wxString& title) {
        wxFontDialog dialog(parent, data);
        dialog.SetTitle(title);
        if (dialog.ShowModal() != wxID_OK)
            return false;
        data = dialog.GetFontData();
        return true;
    };
    m_ChooseFile = [](wxWindow* parent, const wxString& title, const wxString& folder, const wxString& file,
                      const wxString& wildcard, long style) {
        wxFileDialog dialog(parent, title, folder, file, wildcard, style);
        // The path is returned as UTF-8, and an empty string means that the user cancelled.
        return dialog.ShowModal() == wxID_OK ? dialog.GetPath().utf8_string() : std::string();
    };
    m_PopupMenu = [](wxWindow* window, wxMenu& menu, const wxPoint& position) {
        return window->GetPopupMenuSelectionFromUser(menu, position);
    };
    m_RunParagraphDialog = [](CWhiteboardParagraphDlg& dialog) { return dialog.ShowModal(); };
    m_ClipboardHasPasteable = [] {
        // The locker opens the clipboard and closes it again on leaving the scope, on every return
        // path; it tests false when the clipboard could not be opened.
        wxClipboardLocker locker;
        return !!locker && (wxTheClipboard->IsSupported(wxDF_BITMAP) || wxTheClipboard->IsSupported(wxDF_UNICODETEXT));
    };
    m_ClipboardPicture = [] {
        // Stays invalid when the clipboard cannot be opened, holds no bitmap or fails to deliver
        // it, so callers need only test IsOk.
        wxImage picture;
        wxClipboardLocker locker;
        if (!!locker && wxTheClipboard->IsSupported(wxDF_BITMAP)) {
            wxBitmapDataObject data;
            if (wxTheClipboard->GetData(data))
                picture = data.GetBitmap().ConvertToImage();
        }
        return picture;
    };
    m_ClipboardText = []() -> std::optional<std::string> {
        wxClipboardLocker locker;
        // No value means no text could be had, which differs from an empty string that was really
        // on the clipboard.
        if (!locker || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
            return std::nullopt;
        wxTextDataObject data;
        if (!wxTheClipboard->GetData(data))
            return std::nullopt;
        return data.GetText().utf8_string();
    };
    m_WatchClipboard = WatchGtkClipboard;
}

CWhiteboardPlatform& GetWhiteboardPlatform()
{
    // Built on the first call and kept until the program ends. Returned by reference, so assigning
    // to the result replaces the entries for everyone.
    static CWhiteboardPlatform platform;
    return platform;
}

CClientCore* FindWhiteboardAccount(std::int32_t accountId)
{
    const auto& find = GetWhiteboardPlatform().m_FindAccount;
    // An empty entry counts as no account, so callers need only one null test.
    return find ? find(accountId) : nullptr;
}

int WhiteboardMessageBox(wxWindow* parent, const wxString& caption, const wxString& text, long style)
{
    const auto& box = GetWhiteboardPlatform().m_MessageBox;
    // With no box to show, the answer is wxCANCEL, so a question is never taken as agreed to.
    return box ? box(parent, caption, text, style) : wxCANCEL;
}
