/*
 * Keeps one picture per numbered theme slot in m_Images and hands the pictures out as images,
 * bitmaps, single icons and icon bundles. Loading works in two layers: built-in pictures fill all
 * slots first, then a theme archive overwrites the slots that its top-level images match by name
 * and size, so whatever a theme lacks stays built-in. The accessors address slots by literal
 * number, and those numbers must agree with the row order of the default table. Icons and bundles
 * are built anew at each call, so ones handed out before a load keep their old pictures.
 */
#include "core/ThemeImages.h"

#include "core/BuiltinImages.h"
#include "core/PngHeader.h"
#include "resources/BuiltinImageData.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{

// Names the built-in picture that fills a slot until a theme replaces it: a picture set and a
// position inside that set.
struct CSlotDefault
{
    EBuiltinImageSet m_Set;
    int m_Index; // for the tray forms: index 3 on old systems, else 0
};

// Looks the slot up by row position, without a range check, so `slot` must lie in 0 to
// kThemeSlotCount-1.
CSlotDefault SlotDefault(int slot)
{
    using S = EBuiltinImageSet;
    // Row n belongs to slot n, so inserting or moving a row shifts the meaning of the numbers used
    // by the accessors further down. For example, row 20 is {ContactChatty, 0}, and GetChattyIcons
    // reads slots 20, 21 and 22. Rows 23 to 28 repeat the first picture of six contact sets that
    // already appear above. Too many rows fail to compile, but too few would silently leave zeroed
    // entries at the end.
    static const CSlotDefault kDefaults[kThemeSlotCount] = {
        {S::ContactGroup, 0},     {S::ContactSystem, 0},    {S::ContactSystem, 1},    {S::ContactMessaged, 0},
        {S::ContactMessaged, 1},  {S::ContactMessaged, 2},  {S::ContactAlert, 0},     {S::ContactAlert, 1},
        {S::ContactAlert, 2},     {S::ContactOnline, 0},    {S::ContactOnline, 1},    {S::ContactOnline, 2},
        {S::ContactAway, 0},      {S::ContactAway, 1},      {S::ContactAway, 2},      {S::ContactDetached, 0},
        {S::ContactDetached, 1},  {S::ContactDetached, 2},  {S::ContactOffline, 0},   {S::ContactOffline, 1},
        {S::ContactChatty, 0},    {S::ContactChatty, 1},    {S::ContactChatty, 2},    {S::ContactMessaged, 0},
        {S::ContactAlert, 0},     {S::ContactOnline, 0},    {S::ContactAway, 0},      {S::ContactDetached, 0},
        {S::ContactChatty, 0},    {S::File, 0},             {S::File, 1},             {S::FileIn, 0},
        {S::FileIn, 1},           {S::FileOut, 0},          {S::FileOut, 1},          {S::FileOut, 2},
        {S::FileManager, 0},      {S::FileManager, 1},      {S::FileManager, 2},      {S::FileShared, 0},
        {S::FileShared, 1},       {S::FileShared, 2},       {S::Conference, 0},       {S::Conference, 1},
        {S::Voice, 0},            {S::Voice, 1},            {S::Voice, 2},            {S::VoiceFlash, 0},
        {S::VoiceFlash, 1},       {S::VoiceSettings, 0},    {S::VoiceSettings, 1},    {S::StatusProfile, 0},
        {S::StatusProfile, 1},    {S::StatusProfile, 2},    {S::DirectoryInfo, 0},    {S::DirectoryInfo, 1},
        {S::DirectoryInfo, 2},    {S::Whiteboard, 0},       {S::Whiteboard, 1},       {S::Whiteboard, 2},
        {S::WhiteboardFlash, 0},  {S::WhiteboardFlash, 1},  {S::UrlHistory, 0},       {S::UrlHistory, 1},
        {S::Logs, 0},             {S::Logs, 1},             {S::Logs, 2},             {S::Preferences, 0},
        {S::Preferences, 1},      {S::Preferences, 2},      {S::Add, 0},              {S::Add, 1},
        {S::Add, 2},              {S::Remove, 0},           {S::Remove, 1},           {S::Question, 0},
        {S::Question, 1},         {S::Info, 0},             {S::Info, 1},
    };
    // Works on a copy because the table is shared and constant, while the tray choice below
    // depends on the system the program runs on.
    CSlotDefault entry = kDefaults[slot];
    if (GetThemeSlotInfo(slot).m_TrayForm && IsPreXPWindows())
        entry.m_Index = 3;
    return entry;
}

// Converts by way of a bitmap. An invalid image gives an invalid icon, since wxBitmap must not be
// built from an image that holds no pixels; callers test IsOk.
wxIcon IconFromImage(const wxImage& image)
{
    wxIcon icon;
    if (image.IsOk())
        icon.CopyFromBitmap(wxBitmap(image));
    return icon;
}

// Skips pictures that give no icon, because wxIconBundle rejects invalid ones. The bundle keeps
// one icon per size, so a later picture of the same width and height replaces the earlier one.
void AddImage(wxIconBundle& bundle, const wxImage& image)
{
    const wxIcon icon = IconFromImage(image);
    if (icon.IsOk())
        bundle.AddIcon(icon);
}

// The whole entry in memory (image detection needs a seekable stream), at most the bound.
bool ReadEntry(wxInputStream& in, wxMemoryOutputStream& out)
{
    char buffer[16384];
    std::size_t total = 0;
    // Ends at the end of the entry or at the first read that delivers nothing; the second test
    // also stops the loop when a read fails without reaching the end.
    while (!in.Eof()) {
        in.Read(buffer, sizeof buffer);
        const std::size_t got = in.LastRead();
        if (got == 0)
            break;
        total += got;
        // Counts the bytes really unpacked rather than a size the archive declares, and tests
        // before writing, so `out` never grows beyond the bound however far an entry expands.
        if (total > CThemeImages::MaxEntryBytes)
            return false;
        out.Write(buffer, got);
    }
    // An empty entry counts as a failure, like one that is too long; the caller skips both and
    // goes on with the next entry.
    return total > 0;
}

// A PNG says its size in its first chunk; one larger than a theme picture is not decoded (it
// could ask for a huge buffer). Other formats, and other sizes, are checked after decoding.
bool IsUnusablePng(const wxMemoryOutputStream& content)
{
    // 24 bytes reach exactly to the end of the PNG dimensions: 8 of signature, 4 of chunk length,
    // 4 of chunk type, 4 of width and 4 of height.
    std::uint8_t head[24];
    // Content that is too short or has no PNG header is not refused here; false passes it on to
    // the general image decoder.
    if (content.GetSize() < sizeof head || content.CopyTo(head, sizeof head) != sizeof head ||
        !ReadPngHeader(head, sizeof head))
        return false;
    // The cast comes before the multiplication, so the pixel limit is computed in 64 bits whatever
    // type the constant has.
    return !IsPngSizeWithin(head, sizeof head, MaxThemePictureSide,
                            std::uint64_t(MaxThemePictureSide) * MaxThemePictureSide);
}

} // namespace

void CThemeImages::LoadDefaultImages()
{
    for (int slot = 0; slot < kThemeSlotCount; ++slot) {
        const CSlotDefault entry = SlotDefault(slot);
        m_Images[slot] = MakeBuiltinImage(entry.m_Set, entry.m_Index);
    }
}

// Puts the image into each slot that fits both its entry name and its exact pixel size, and tells
// whether there was one. One image can fill several slots; these share the pixel data, as wxImage
// copies are reference counted.
bool CThemeImages::AssignThemeImage(const wxString& location, const wxImage& image)
{
    if (!image.IsOk())
        return false;
    // Returned numbers index m_Images directly below, so FindThemeSlots must give only valid slot
    // numbers.
    const std::vector<int> slots =
        FindThemeSlots(CutThemeEntryName(location.utf8_string()), image.GetWidth(), image.GetHeight());
    for (int slot : slots)
        m_Images[slot] = image;
    return !slots.empty();
}

// Replaces the whole picture set with the theme at `path`. The result tells how far loading got;
// in every case the slots the archive did not fill hold built-in pictures.
EThemeArchiveResult CThemeImages::LoadThemeArchive(const wxString& path)
{
    // Comes before any check so that an early return leaves the built-in set, and no picture of a
    // previously loaded theme survives into the new one.
    LoadDefaultImages();
    if (path.empty() || !wxFileName::FileExists(path))
        return EThemeArchiveResult::Missing;

    // A broken archive or an entry that is no image makes wx log errors; a theme reports
    // nothing itself, its caller decides.
    wxLogNull quiet;
    // The entries are read in order straight from the zip stream. wx's archive file-system
    // handler is not used: it keeps entries in a map by name and leaks one of every two entries
    // of the same name, which an archive may repeat as often as it likes.
    wxFFileInputStream file(path);
    // A file can exist and still refuse to open, for instance for lack of access rights; that is
    // reported differently from a missing one.
    if (!file.IsOk())
        return EThemeArchiveResult::Unreadable;
    // The zip stream reads through `file`, which therefore has to be declared first and outlive
    // it.
    wxZipInputStream zip(file);
    bool anyEntry = false;
    bool taken = false;
    std::unique_ptr<wxZipEntry> entry;
    // GetNextEntry hands over ownership, so reset frees the previous entry on each round, and null
    // ends the loop. Folders and skipped entries count towards MaxArchiveEntries too; whatever
    // follows the limit is ignored without an error.
    for (int count = 0; count < MaxArchiveEntries && (entry.reset(zip.GetNextEntry()), entry); ++count) {
        anyEntry = true;
        // Only entries at the top level of the archive count.
        const wxString name = entry->GetInternalName();
        // The internal name uses "/" as separator on every platform, so this one test finds nested
        // entries.
        if (entry->IsDir() || name.empty() || name.Find('/') != wxNOT_FOUND)
            continue;
        wxMemoryOutputStream content;
        // Leaving an entry half read is fine: GetNextEntry closes it and moves to the next one.
        if (!ReadEntry(zip, content) || IsUnusablePng(content))
            continue;
        wxMemoryInputStream in(content);
        wxImage image;
        // The format is detected from the content, not from the file extension. When two entries
        // match the same slot, the later one in the archive wins.
        if (image.LoadFile(in, wxBITMAP_TYPE_ANY) && image.IsOk() && AssignThemeImage("#" + name, image))
            taken = true;
    }
    // A file that is no zip and a zip without entries both end here, as neither yields an entry.
    if (!anyEntry)
        return EThemeArchiveResult::Unreadable;
    // A single accepted picture is enough for Loaded; NoImages means that entries were found but
    // none filled a slot.
    return taken ? EThemeArchiveResult::Loaded : EThemeArchiveResult::NoImages;
}

// Accepts any number: one outside the table gives an invalid image instead of reading past the
// array.
wxImage CThemeImages::GetSlotImage(int slot) const
{
    return slot >= 0 && slot < kThemeSlotCount ? m_Images[slot] : wxImage();
}

wxBitmap CThemeImages::GetBitmap(int index) const
{
    if (index < 0 || index >= kThemeSlotCount || !m_Images[index].IsOk())
        return wxNullBitmap;
    return wxBitmap(m_Images[index]);
}

// Unlike GetSlotImage and GetBitmap, the two bundle helpers and SlotIcon do not check their slot
// numbers; they are meant for the constants below, the highest of which is 78.
wxIconBundle CThemeImages::Bundle2(int first, int second) const
{
    return MakeIconBundle2(m_Images[first], m_Images[second]);
}

wxIconBundle CThemeImages::Bundle3(int first, int second, int third) const
{
    return MakeIconBundle3(m_Images[first], m_Images[second], m_Images[third]);
}

wxIcon CThemeImages::SlotIcon(int slot) const
{
    return IconFromImage(m_Images[slot]);
}

// Each accessor names a run of neighbouring slots that the default table fills from one set, such
// as 44, 45 and 46 with pictures 0, 1 and 2 of Voice.
wxIconBundle CThemeImages::GetChattyIcons() const { return Bundle3(20, 21, 22); }
wxIconBundle CThemeImages::GetContactTalveraIcons() const { return Bundle2(1, 2); }
wxIconBundle CThemeImages::GetMessagedIcons() const { return Bundle3(3, 4, 5); }
wxIconBundle CThemeImages::GetAlertIcons() const { return Bundle3(6, 7, 8); }
wxIconBundle CThemeImages::GetOnlineIcons() const { return Bundle3(9, 10, 11); }
wxIconBundle CThemeImages::GetAwayIcons() const { return Bundle3(12, 13, 14); }
wxIconBundle CThemeImages::GetDetachedIcons() const { return Bundle3(15, 16, 17); }
wxIconBundle CThemeImages::GetOfflineIcons() const { return Bundle2(18, 19); }
wxIconBundle CThemeImages::GetFileIcons() const { return Bundle2(29, 30); }
wxIconBundle CThemeImages::GetFileInIcons() const { return Bundle2(31, 32); }
wxIconBundle CThemeImages::GetFileOutIcons() const { return Bundle3(33, 34, 35); }
wxIconBundle CThemeImages::GetFileManagerIcons() const { return Bundle3(36, 37, 38); }
wxIconBundle CThemeImages::GetFileSharedIcons() const { return Bundle3(39, 40, 41); }
wxIconBundle CThemeImages::GetConferenceIcons() const { return Bundle2(42, 43); }
wxIconBundle CThemeImages::GetVoiceIcons() const { return Bundle3(44, 45, 46); }
wxIconBundle CThemeImages::GetVoiceTwoIcons() const { return Bundle2(47, 48); }
wxIconBundle CThemeImages::GetVoiceSettingsIcons() const { return Bundle2(49, 50); }
wxIconBundle CThemeImages::GetStatusProfileIcons() const { return Bundle3(51, 52, 53); }
wxIconBundle CThemeImages::GetDirectoryInfoIcons() const { return Bundle3(54, 55, 56); }
wxIconBundle CThemeImages::GetWhiteboardIcons() const { return Bundle3(57, 58, 59); }
wxIconBundle CThemeImages::GetWhiteboardTwoIcons() const { return Bundle2(60, 61); }
wxIconBundle CThemeImages::GetUrlHistoryIcons() const { return Bundle2(62, 63); }
wxIconBundle CThemeImages::GetLogsIcons() const { return Bundle3(64, 65, 66); }
wxIconBundle CThemeImages::GetPreferencesIcons() const { return Bundle3(67, 68, 69); }
wxIconBundle CThemeImages::GetAddIcons() const { return Bundle3(70, 71, 72); }
wxIconBundle CThemeImages::GetRemoveIcons() const { return Bundle2(73, 74); }
wxIconBundle CThemeImages::GetQuestionIcons() const { return Bundle2(75, 76); }
wxIconBundle CThemeImages::GetInfoIcons() const { return Bundle2(77, 78); }
// The tray bundles pair a slot from 23 to 28 with the third picture of the same contact set: 28
// and 22 both come from ContactChatty by default, with index 0 and 2.
wxIconBundle CThemeImages::GetTrayChattyIcons() const { return Bundle2(28, 22); }
wxIconBundle CThemeImages::GetTrayOnlineIcons() const { return Bundle2(25, 11); }
wxIconBundle CThemeImages::GetTrayAwayIcons() const { return Bundle2(26, 14); }
wxIconBundle CThemeImages::GetTrayDetachedIcons() const { return Bundle2(27, 17); }
wxIconBundle CThemeImages::GetTrayMessagedIcons() const { return Bundle2(23, 5); }

// Finds a bundle by its text key. The comparison is exact and case-sensitive, and an unknown key
// gives an empty bundle. The tray bundles have no key here.
wxIconBundle CThemeImages::GetIconsForKey(const wxString& key) const
{
    using Accessor = wxIconBundle (CThemeImages::*)() const;
    static const struct
    {
        const char* m_Key;
        Accessor m_Accessor;
    } kAccessors[] = {
        {"contactchatty", &CThemeImages::GetChattyIcons},
        {"contacttalvera", &CThemeImages::GetContactTalveraIcons},
        {"contactmessaged", &CThemeImages::GetMessagedIcons},
        {"contactalert", &CThemeImages::GetAlertIcons},
        {"contactonline", &CThemeImages::GetOnlineIcons},
        {"contactaway", &CThemeImages::GetAwayIcons},
        {"contactdetached", &CThemeImages::GetDetachedIcons},
        {"contactoffline", &CThemeImages::GetOfflineIcons},
        {"file", &CThemeImages::GetFileIcons},
        {"filein", &CThemeImages::GetFileInIcons},
        {"fileout", &CThemeImages::GetFileOutIcons},
        {"filemanager", &CThemeImages::GetFileManagerIcons},
        {"fileshared", &CThemeImages::GetFileSharedIcons},
        {"conference", &CThemeImages::GetConferenceIcons},
        {"voice", &CThemeImages::GetVoiceIcons},
        {"voicetwo", &CThemeImages::GetVoiceTwoIcons},
        {"voicesettings", &CThemeImages::GetVoiceSettingsIcons},
        {"statusprofile", &CThemeImages::GetStatusProfileIcons},
        {"directoryinfo", &CThemeImages::GetDirectoryInfoIcons},
        {"whiteboard", &CThemeImages::GetWhiteboardIcons},
        {"whiteboardtwo", &CThemeImages::GetWhiteboardTwoIcons},
        {"urlhistory", &CThemeImages::GetUrlHistoryIcons},
        {"logs", &CThemeImages::GetLogsIcons},
        {"preferences", &CThemeImages::GetPreferencesIcons},
        {"add", &CThemeImages::GetAddIcons},
        {"remove", &CThemeImages::GetRemoveIcons},
        {"question", &CThemeImages::GetQuestionIcons},
        {"info", &CThemeImages::GetInfoIcons},
    };
    for (const auto& entry : kAccessors) {
        if (key == entry.m_Key)
            return (this->*entry.m_Accessor)();
    }
    // Stands outside the table because the group has a single slot, and its accessor returns a
    // wxIcon, which does not fit the Accessor type.
    if (key == "contactgroup")
        return wxIconBundle(GetGroupIcon());
    return wxIconBundle();
}

wxIcon CThemeImages::GetGroupIcon() const { return SlotIcon(0); }
wxIcon CThemeImages::GetContactTalveraIcon() const { return SlotIcon(1); }
wxIcon CThemeImages::GetMessagedIcon() const { return SlotIcon(3); }
wxIcon CThemeImages::GetOnlineIcon() const { return SlotIcon(9); }
wxIcon CThemeImages::GetAwayIcon() const { return SlotIcon(12); }
wxIcon CThemeImages::GetDetachedIcon() const { return SlotIcon(15); }
wxIcon CThemeImages::GetOfflineIcon() const { return SlotIcon(18); }
wxIcon CThemeImages::GetChattyIcon() const { return SlotIcon(20); }

// Asks the bundle for its 32x32 icon. Nothing is scaled, so if the bundle falls back to another
// size the bitmap has that size; an empty bundle gives an invalid bitmap.
wxBitmap CThemeImages::IconToBitmap32(wxIconBundle bundle)
{
    const wxIcon icon = bundle.GetIcon(wxSize(32, 32));
    wxBitmap bitmap;
    if (icon.IsOk())
        bitmap.CopyFromIcon(icon);
    return bitmap;
}

wxIconBundle CThemeImages::MakeIconBundle2(const wxImage& first, const wxImage& second)
{
    wxIconBundle bundle;
    AddImage(bundle, first);
    AddImage(bundle, second);
    return bundle;
}

wxIconBundle CThemeImages::MakeIconBundle3(const wxImage& first, const wxImage& second, const wxImage& third)
{
    wxIconBundle bundle;
    AddImage(bundle, first);
    AddImage(bundle, second);
    AddImage(bundle, third);
    return bundle;
}
