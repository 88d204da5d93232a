#pragma once
// Installs the whiteboard window as the conversations' whiteboard maker
// (CConversationWindowServices::m_CreateWhiteboard). Called once at start-up.
void InstallWhiteboard();
