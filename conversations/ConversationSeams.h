#pragma once
// Connects the conversations to the folders built before this one, at start-up (before any
// login): the single conversation windows behind the facade, the dispatcher's conversation
// route, the direct connections' notices and offline results, the server's presence notices, the
// pop-up notice's click, the contact list's window services and the session's expansion of the
// extended away message.
// Handlers that other folders installed before keep running; the conversations' run after them.
void InstallConversations();
