// Every record of the contact list's server exchanges from arbitrary bytes: a parser never reads
// past the input and gives nothing for a short one; a parsed record written back and parsed again
// keeps its numbers and letters, and each text comes back as the same text or a shorter start of
// it (a field holds width - 1 bytes, and bytes that were not UTF-8 grow when converted).
#include "contacts/ContactListRecords.h"
#include "session/RequestHeader.h"
#include "session/ServerSession.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Calls abort instead of using assert, so the checks also run in a build with NDEBUG and a failed
// one stops the fuzzer on the input that caused it.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Passes when again is a beginning of first: "Bobby" then "Bob" is fine, "Bob" then "Bobby" is
// not, because compare takes at most the characters first has. An empty again always passes, so a
// text lost entirely goes unnoticed here.
void CheckText(const std::string& first, const std::string& again)
{
    Check(first.compare(0, again.size(), again) == 0);
}

// A copy on the heap of exactly the bytes given, so that a read past them is seen.
std::vector<std::uint8_t> Exact(const std::uint8_t* data, std::size_t size)
{
    return std::vector<std::uint8_t>(data, data + size);
}

// Parses into the caller's optional and returns a pointer into it, or null for a short input. The
// optional must therefore outlive every use of the pointer, which is why each block below has its
// own declared outside the if.
template <class Record>
const Record* ParseAndCheckSize(const std::vector<std::uint8_t>& bytes, std::optional<Record>& parsed)
{
    parsed = Record::Parse(bytes.data(), bytes.size());
    // Length alone decides: Size - 1 bytes must be refused, while Size bytes or more must be taken
    // whatever they contain. A parser that starts to reject bad field values would fail here.
    Check(parsed.has_value() == (bytes.size() >= Record::Size));
    if (!parsed)
        return nullptr;
    // The callers lean on this length: they parse the written bytes again and use the result
    // without testing it.
    Check(parsed->Write().size() == Record::Size);
    return &*parsed;
}

} // namespace

// There is no selector byte: every record type reads the same input from its first byte, so one
// long input exercises them all. An empty input is not turned away, since each parser must refuse
// it too.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::uint8_t> bytes = Exact(data, size);

    std::optional<ContactGroupRecord> groups;
    if (const ContactGroupRecord* record = ParseAndCheckSize(bytes, groups)) {
        const std::vector<std::uint8_t> written = record->Write();
        // Dereferenced without a test, because Write gave exactly Size bytes and Parse has to
        // accept that many.
        const ContactGroupRecord again = *ContactGroupRecord::Parse(written.data(), written.size());
        for (std::size_t k = 0; k < ContactGroupRecord::EntryCount; ++k) {
            Check(again.m_Entries[k].m_GroupId == record->m_Entries[k].m_GroupId);
            CheckText(record->m_Entries[k].m_Name, again.m_Entries[k].m_Name);
            // The last byte of each 36-byte entry must be written as zero, whatever the input held
            // there: byte 35 for entry 0, byte 71 for entry 1.
            Check(written[36 * k + 35] == 0);
        }
    }

    std::optional<ContactPage> page;
    if (const ContactPage* record = ParseAndCheckSize(bytes, page)) {
        const std::vector<std::uint8_t> written = record->Write();
        const ContactPage again = *ContactPage::Parse(written.data(), written.size());
        for (std::size_t k = 0; k < ContactPage::EntryCount; ++k) {
            const ContactPageEntry& first = record->m_Entries[k];
            const ContactPageEntry& second = again.m_Entries[k];
            // Numbers and letters must survive exactly; only the two texts may come back shorter.
            Check(first.m_Position == second.m_Position && first.m_GroupIndex == second.m_GroupIndex &&
                  first.m_UserId == second.m_UserId && first.m_Visibility == second.m_Visibility);
            CheckText(first.m_Username, second.m_Username);
            CheckText(first.m_Alias, second.m_Alias);
        }
    }

    std::optional<PresencePage> presence;
    if (const PresencePage* record = ParseAndCheckSize(bytes, presence)) {
        // Parsed fields are compared with the raw input here, not with a second parse. Records are
        // 72 bytes apart, so record 2 has its kind at byte 144 and its contact ID at byte 152,
        // both little-endian.
        for (std::size_t k = 0; k < PresencePage::RecordCount; ++k) {
            ServerNotice notice = record->m_Records[k];
            Check(notice.m_Kind == GetLittleInt32(&bytes[72 * k]));
            Check(notice.m_ContactId == GetLittleInt32(&bytes[72 * k + 8]));
            // Works on the copy, as the record is const. The outcome is not compared; the call
            // only puts arbitrary record contents through the adjustment with a negative offset.
            notice.ApplyClockOffset(-3600);
        }
    }

    std::optional<UserIdList> ids;
    if (const UserIdList* record = ParseAndCheckSize(bytes, ids)) {
        Check(record->m_UserIds.size() <= UserIdList::SlotCount);
        const std::vector<std::uint8_t> written = record->Write();
        // Comparing whole vectors means the number of IDs and their order must survive as well as
        // the values.
        Check(UserIdList::Parse(written.data(), written.size())->m_UserIds == record->m_UserIds);
    }

    std::optional<AddContactRequest> add;
    if (const AddContactRequest* record = ParseAndCheckSize(bytes, add)) {
        const std::vector<std::uint8_t> written = record->Write();
        const AddContactRequest again = *AddContactRequest::Parse(written.data(), written.size());
        Check(again.m_MemberCount == record->m_MemberCount && again.m_GroupIndex == record->m_GroupIndex &&
              again.m_Visibility == record->m_Visibility);
        CheckText(record->m_Username, again.m_Username);
    }

    std::optional<UserLookupRecord> lookup;
    if (const UserLookupRecord* record = ParseAndCheckSize(bytes, lookup)) {
        const std::vector<std::uint8_t> written = record->Write();
        const UserLookupRecord again = *UserLookupRecord::Parse(written.data(), written.size());
        Check(again.m_UserId == record->m_UserId && again.m_Unread == record->m_Unread);
        CheckText(record->m_Username, again.m_Username);
    }

    std::optional<UserDirectoryRecord> user;
    if (const UserDirectoryRecord* record = ParseAndCheckSize(bytes, user)) {
        const std::vector<std::uint8_t> written = record->Write();
        const UserDirectoryRecord again = *UserDirectoryRecord::Parse(written.data(), written.size());
        Check(again.m_UserId == record->m_UserId && again.m_LastLogin == record->m_LastLogin &&
              again.m_Unused == record->m_Unused);
        for (std::size_t field = 0; field < UserDirectoryRecord::FieldCount; ++field)
            CheckText(record->m_Fields[field], again.m_Fields[field]);
    }

    std::optional<DirectoryInfoRecord> directory;
    if (const DirectoryInfoRecord* record = ParseAndCheckSize(bytes, directory)) {
        const std::vector<std::uint8_t> written = record->Write();
        const DirectoryInfoRecord again = *DirectoryInfoRecord::Parse(written.data(), written.size());
        for (std::size_t field = 0; field < DirectoryInfoRecord::FieldCount; ++field)
            CheckText(record->m_Fields[field], again.m_Fields[field]);
    }

    // This record is read and built by static functions of the session, not by a type with Parse
    // and Write, so the length rule is checked by hand instead of through ParseAndCheckSize.
    const std::optional<CExtendedAwayRecord> away = CServerSession::ParseExtendedAwayRecord(bytes.data(), bytes.size());
    Check(away.has_value() == (bytes.size() >= CServerSession::ExtendedAwaySize));
    if (away) {
        const std::vector<std::uint8_t> written = CServerSession::BuildExtendedAwayRecord(away->m_UserId, away->m_Text);
        const auto again = CServerSession::ParseExtendedAwayRecord(written.data(), written.size());
        // The second parse is tested before use, since nothing above has checked the length of
        // what BuildExtendedAwayRecord returned.
        Check(again && again->m_UserId == away->m_UserId);
        CheckText(away->m_Text, again->m_Text);
    }
    return 0;
}
