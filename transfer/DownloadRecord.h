#pragma once
// The record of parts (CDownloadFiles) in the account's settings: the group "PartialDownloads"
// below the account's node, one subgroup a part with its "ContactID", "Name" (as offered), "Size"
// and "Path". Read when the account's File Transfer Manager is made, written after every change.
// An entry that does not read cleanly is left out. Main thread only.
#include "transfer/DownloadFiles.h"

class wxConfigBase;

// `config` is at the account's node; it is left there.
CDownloadFiles::CFiles ReadDownloadRecord(wxConfigBase& config);
bool WriteDownloadRecord(wxConfigBase& config, const CDownloadFiles::CFiles& record);
