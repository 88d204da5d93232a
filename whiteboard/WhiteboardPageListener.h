#pragma once
// What a whiteboard page model tells the window that shows it. All calls come on the main thread,
// from inside the page's own operations; the listener must not change the page while it is called.
//
// - SendElement: a "Whiteboard" element for the peers (attributes "ID" and "Page", one command
//   child). The listener takes it and passes it on (IWhiteboardOwner::SendWrapped,
//   conversations/ConversationWindowServices.h, which takes ownership in turn).
// - RefreshArea / RefreshPage: what must be painted again, in page (virtual) coordinates.
// - OnContentChanged: shapes were added, removed or changed their place, so the scrolled area may
//   have to follow (GetContentSize).
// - OnSelectionDropped: the page let go of the selected shape and a gesture on it must end (drag
//   state idle, mouse released): it was removed, the page was cleared, or a peer's command took it
//   out of the gesture. The shape pointer must not be used afterwards unless the page still has it.
// - DiscardTextBox: the user cleared the page: an open text box is emptied and closed without
//   adding its text.
#include <memory>

class CXmlNode;
class wxRect;

class IWhiteboardPageListener
{
public:
    virtual ~IWhiteboardPageListener() = default;
    virtual void SendElement(std::unique_ptr<CXmlNode> element) = 0;
    virtual void RefreshArea(const wxRect& area) = 0;
    virtual void RefreshPage() = 0;
    virtual void OnContentChanged() = 0;
    virtual void OnSelectionDropped() = 0;
    virtual void DiscardTextBox() = 0;
};
