/*
 * Chooses a per-user socket path, answers login requests on it and sends such a request from a
 * second start. Both processes must arrive at the same path, so it is derived from the user id,
 * the login name and the runtime folder. On the serving side each accepted connection carries a
 * copy of the login callback and runs it in OnExec. The asking side connects, sends one command
 * and disconnects.
 */
#include "core/RemoteControl.h"

#include <wx/log.h>
#include <wx/utils.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The command arrives as text, with or without its terminating zero.
bool IsLoginCommand(const wxString& data)
{
    return data == kRemoteLoginCommand;
}

} // namespace

bool IsPrivateFolder(const std::string& path, uid_t user)
{
    if (path.empty() || path[0] != '/')
        return false;
    struct stat info {};
    // lstat does not follow links, so a link to a folder is reported as a link and fails the
    // folder test below.
    if (::lstat(path.c_str(), &info) != 0)
        return false;
    // The mask 0077 covers the rights of group and others: mode 0700 passes, 0750 does not.
    return S_ISDIR(info.st_mode) && info.st_uid == user && (info.st_mode & 0077) == 0;
}

std::string FindPrivateRuntimeFolder(const std::string& runtimeFolder, const std::string& tmpFolder, uid_t user)
{
    if (IsPrivateFolder(runtimeFolder, user))
        return runtimeFolder;
    if (tmpFolder.empty())
        return std::string();
    // EEXIST is not a failure, since the folder may remain from an earlier start; the check below
    // decides whether it can be used.
    if (::mkdir(tmpFolder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    // Someone else may have made it first; then it is not ours to use.
    return IsPrivateFolder(tmpFolder, user) ? tmpFolder : std::string();
}

std::string BuildIpcServiceName(const std::string& folder, const std::string& loginName)
{
    if (folder.empty())
        return std::string();
    std::string name;
    for (const char c : loginName) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '.' || c == '_' || c == '-';
        // Works byte by byte, so "a/b" becomes "a_b" and a two-byte UTF-8 letter becomes two
        // underscores. With '/' replaced, the login name cannot add a level to the path.
        name += safe ? c : '_';
    }
    if (name.empty())
        name = std::to_string(::getuid());
    std::string path = folder;
    if (path.back() != '/')
        path += '/';
    path += ".talvera-" + name + ".ipc";
    // The comparison includes equality to leave room for the terminating zero: with a 108-byte
    // sun_path, 107 characters are the longest path accepted.
    if (path.size() >= sizeof(sockaddr_un{}.sun_path))
        return std::string();
    return path;
}

const std::string& GetIpcServiceName()
{
    // An empty result is kept as well, so a folder that becomes usable later is not noticed by
    // this process.
    static const std::string name = [] {
        const uid_t user = ::getuid();
        const std::string login = wxGetUserId().utf8_string();
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        const std::string tmpFolder = "/tmp/talvera-" + std::to_string(user);
        std::string service;
        if (runtime && IsPrivateFolder(runtime, user))
            service = BuildIpcServiceName(runtime, login);
        // A runtime folder too deep for a socket address falls back to the /tmp folder.
        if (service.empty())
            service = BuildIpcServiceName(FindPrivateRuntimeFolder(std::string(), tmpFolder, user), login);
        return service;
    }();
    return name;
}

CRemoteServer::CRemoteServer(std::function<void()> onLogin)
    : m_OnLogin(std::move(onLogin))
{
}

wxConnectionBase* CRemoteServer::OnAcceptConnection(const wxString& topic)
{
    // Returning null refuses the connection.
    if (topic != kRemoteTopic)
        return nullptr;
    return new CRemoteConnection(m_OnLogin);
}

CRemoteConnection::CRemoteConnection(const std::function<void()>& onLogin)
    : m_OnLogin(onLogin)
{
}

bool CRemoteConnection::OnExec(const wxString& /*topic*/, const wxString& data)
{
    if (!IsLoginCommand(data))
        return false;
    if (m_OnLogin)
        m_OnLogin();
    return true;
}

bool SendRemoteLogin(const std::string& serviceName)
{
    if (serviceName.empty())
        return false;
    // Finding no running copy is an ordinary outcome here and should not produce log output.
    wxLogNull noLog;
    wxClient client;
    // Declared after the client, so the connection is destroyed before it.
    std::unique_ptr<wxConnectionBase> connection(
        client.MakeConnection(wxEmptyString, wxString::FromUTF8(serviceName), kRemoteTopic));
    if (!connection)
        return false;
    const bool sent = connection->Execute(kRemoteLoginCommand);
    connection->Disconnect();
    return sent;
}
