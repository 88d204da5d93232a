#pragma once
// The owner's side of file sharing, run by the incoming-message dispatcher on the main thread:
//  - "FileListReq" "sendlist": the shared-file list, walked by a CSharedFilesListThread and sent
//    here text by text ("FileList", queue flag 0), or the refusal (an empty "FileList", flag 1);
//  - "FileReq" / "FileReqMultiple": found files are offered at once or after the user's approval
//    (the "Shared File Request" window), refusals are answered with "FileReqResp" (flag 1);
//  - "FileList" from a contact goes to that contact's shared-files browser;
//  - "FileReqResp" from a contact is shown as "File Request Denied", but only as the answer to a
//    request this account sent that contact (BuildFileRequest notes them) and only once; the
//    File Transfer Manager hears of it first (a download waiting for the file may ask again).
// The file-sharing windows reuse the permission test and the answers built here (the approval
// window's Deny sends BuildFileRequestDenial).
//
// The sender is always the user id the receiving connection stamped on the message. A user who is
// not in the contact list gets nothing: there is no record to test or to answer. The file-list
// map (one running list per contact) is kept on the main thread only; its threads reach it by
// posting.
#include "session/Contact.h"
#include "session/SharedFilesRules.h"

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CClientCore;
class CServerSession;
class CXmlDocument;
class CXmlMessage;

// Administrator feature bit of shared file lists.
constexpr int FEATURE_SHARED_FILE_LISTS = 29;
// At most this many names of one "FileReqMultiple" are looked at.
constexpr std::size_t MaxRequestedFiles = 1000;

CSharingSettings ReadSharingSettings(const CClientCore& account);
// The permission test of SharedFilesRules.h for a contact of the account; false for null.
bool MayShareFilesWith(const CClientCore& account, const CContact* contact);

// "FileReqResp" with "File" = the name and "Response" = the translated sentence, whose "%s" the
// requester fills in. The texts for one name or for several ("... and others ...").
std::unique_ptr<CXmlMessage> BuildFileRequestAnswer(const std::string& fileName, const wxString& response);
std::unique_ptr<CXmlMessage> BuildFileRequestDenial(const std::string& firstName, std::size_t count);
std::unique_ptr<CXmlMessage> BuildFileRequestNotFound(const std::string& firstName, std::size_t count);

// The message handlers (main thread). `sender` may be null (not in the contact list).
void HandleFileListRequest(CServerSession& session, const ContactPtr& sender, const std::string& text);
void HandleFileList(CServerSession& session, std::unique_ptr<CXmlDocument> message);
void HandleFileRequest(CServerSession& session, std::int32_t senderId, const ContactPtr& sender,
                       const std::string& name);
void HandleFileRequestMultiple(CServerSession& session, std::int32_t senderId, const ContactPtr& sender,
                               const std::vector<std::string>& names);
void HandleFileRequestAnswer(CServerSession& session, std::int32_t senderId, std::unique_ptr<CXmlDocument> message);

// The request for shared files of a contact: "FileReq" with the name as its text for one name,
// "FileReqMultiple" with a "FileReq" child per name for several; null without names. It is noted
// as sent, so that one answer naming one of its names is taken. At most the last
// MaxPendingFileRequests requests to a contact wait for their answer.
constexpr std::size_t MaxPendingFileRequests = 20;
std::unique_ptr<CXmlMessage> BuildFileRequest(const CClientCore& account, std::int32_t contactId,
                                              const std::vector<std::string>& names);
// Forgets the requests the account sent (log-off).
void ForgetFileRequests(std::int32_t accountId);

// The lists being built for the account's contacts (the log-off may wait for them).
int CountSharedFileLists(std::int32_t accountId);
// Stops the account's lists (every account's with 0) and waits for their threads; their
// remaining texts are not sent. Program end calls it with 0.
void StopSharedFileLists(std::int32_t accountId = 0);
// Tests: enters a list to the contact that has no thread and ends only through
// StopSharedFileLists, like a list whose sending never finishes.
void HoldSharedFileList(std::int32_t accountId, std::int32_t contactId);
