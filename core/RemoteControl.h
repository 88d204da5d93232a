#pragma once
// Hand-over between two starts of the program. The running copy serves a local inter-process
// service; a second start connects to it, sends the command "Login" on the topic "MRemote" and
// exits, and the running copy then shows its login window.
//
// The service is a Unix-domain socket ".talvera-<login name>.ipc" in a folder only the user can
// enter: "$XDG_RUNTIME_DIR" when it is such a folder, else "/tmp/talvera-<uid>", created with mode
// 0700 and used only while it is a real folder of the user's with no access for others. Nothing
// else may reach the service, and it accepts no other topic or command.

#include <wx/ipc.h>

#include <functional>
#include <string>
#include <sys/types.h>

inline constexpr char kRemoteTopic[] = "MRemote";
inline constexpr char kRemoteLoginCommand[] = "Login";

// True when the path is a folder (not a link) owned by the user with no rights for others.
bool IsPrivateFolder(const std::string& path, uid_t user);
// The private folder for the service: the runtime folder when private, else the /tmp folder
// (created when missing); empty when neither can be used.
std::string FindPrivateRuntimeFolder(const std::string& runtimeFolder, const std::string& tmpFolder, uid_t user);
// "<folder>/.talvera-<login name>.ipc" with the name's unsafe characters replaced; empty when
// the folder is empty or the path would not fit a socket address.
std::string BuildIpcServiceName(const std::string& folder, const std::string& loginName);

// The service name of this user, built once per process and kept; empty when no private folder
// could be found (the program then runs without the service).
const std::string& GetIpcServiceName();

class CRemoteServer : public wxServer
{
public:
    // onLogin runs on the main thread for every accepted "Login" command.
    explicit CRemoteServer(std::function<void()> onLogin);
    wxConnectionBase* OnAcceptConnection(const wxString& topic) override;

private:
    std::function<void()> m_OnLogin;
};

class CRemoteConnection : public wxConnection
{
public:
    explicit CRemoteConnection(const std::function<void()>& onLogin);
    bool OnExec(const wxString& topic, const wxString& data) override;

private:
    std::function<void()> m_OnLogin;
};

// Asks the copy serving the service to show its login window; false when it could not be
// reached or refused the topic.
bool SendRemoteLogin(const std::string& serviceName);
