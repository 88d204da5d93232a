#pragma once
// The private key question of a login. The main window loads the account's preferences while it
// is being built, before it is on the screen, so the encryption group loads without prompts and
// keeps the question it could not ask: the private key is kept by "Prompt", or it could not be
// read from the settings or its file. Once the login has opened the main window, the question is
// asked over it (the boxes come from CSessionServices::m_MakeEncryptionPrompts), as soon as no
// box of the account is open; another account's boxes do not hold it back. Cancelling leaves the
// account without its own key pair. Main thread only.

class CClientCore;

// Nothing happens when no question is due or the account has no main window.
void AskPrivateKeyAfterLogin(CClientCore& account);
