#pragma once
// The record of parts (CDownloadFiles) in the account's settings: the group "PartialDownloads"
// below the account's node, one subgroup a part with its "ContactID", "Alias", "Name" (as offered),
// "Size", "Path", "OwnerPath" (what its request named, when known), and the file it is: "Device",
// "Inode", "Links", "Length", "Modified", "ModifiedNanoseconds", and "Settled" (1: as its bytes
// stopped). A name or path that is not UTF-8 is kept byte for byte in hex ("NameBytes",
// "PathBytes", "OwnerPathBytes") instead. Read when the account's File Transfer Manager is made,
// written after every change. An entry that does not read cleanly is left out. Main thread only.
#include "transfer/DownloadFiles.h"

class wxConfigBase;

// `config` is at the account's node; it is left there.
CDownloadFiles::CFiles ReadDownloadRecord(wxConfigBase& config);
bool WriteDownloadRecord(wxConfigBase& config, const CDownloadFiles::CFiles& record);
