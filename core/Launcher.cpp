/*
 * Turns a file, a link or an argument vector into a running program. For a registered file type,
 * OpenWithRegisteredProgram fetches the open command, BuildOpenArguments splits it and puts the
 * file in, and StartProgram finds the program and executes it. Default applications and browser
 * links go to the matching wx call after a check of their input. GetLauncher and SetLauncher share
 * one pointer that decides which launcher is in force. Failures come back as false, empty text or
 * nullopt, which leaves any message to the caller.
 */
#include "core/Launcher.h"

#include <memory>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/mimetype.h>
#include <wx/log.h>
#include <wx/tokenzr.h>
#include <wx/utils.h>

// Made of letters and digits so that SplitWords passes it through unchanged; a blank or a shell
// character in it would break the comparison in BuildOpenArguments.
const wxChar* const kOpenCommandPlaceholder = wxS("TalveraOpenCommandFile7Q");

namespace
{

// Null while the system launcher is in force. A replacement must stay alive until the next
// SetLauncher call.
CLauncher* s_Launcher = nullptr;

bool IsBlank(wxUniChar c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A word of a split command; a bare "<" is kept apart so BuildOpenArguments can recognise
// mailcap's "< file" form.
struct CCommandWord
{
    wxString m_Text;
    bool m_InputRedirection = false;
};

// Walks the command once and collects a word until an unquoted blank ends it. Quoted text joins
// whatever touches it: a 'b c'd gives the two words "a" and "b cd".
std::optional<std::vector<CCommandWord>> SplitWords(const wxString& command)
{
    std::vector<CCommandWord> words;
    wxString current;
    // Tracked apart from the text, so that a pair of quotes with nothing between them still counts
    // as an empty word.
    bool inWord = false;
    const size_t length = command.length();
    for (size_t i = 0; i < length; ++i) {
        const wxUniChar c = command[i];
        if (IsBlank(c)) {
            if (inWord) {
                words.push_back({current, false});
                current.clear();
                inWord = false;
            }
            continue;
        }
        if (c == '\'') {
            // Nothing is special inside single quotes, not even a backslash, so the next single
            // quote ends the run.
            const size_t end = command.find('\'', i + 1);
            if (end == wxString::npos)
                return std::nullopt;
            current += command.substr(i + 1, end - i - 1);
            inWord = true;
            i = end;
            continue;
        }
        if (c == '"') {
            size_t j = i + 1;
            for (; j < length && command[j] != '"'; ++j) {
                const wxUniChar d = command[j];
                // A shell still expands these two inside double quotes, so the text cannot be
                // taken literally.
                if (d == '$' || d == '`')
                    return std::nullopt;
                if (d == '\\' && j + 1 < length) {
                    const wxUniChar next = command[j + 1];
                    // Before a character outside this set the backslash itself is kept: "\d" in
                    // double quotes yields both characters.
                    if (next == '"' || next == '\\' || next == '$' || next == '`' || next == '\n') {
                        current += next;
                        ++j;
                        continue;
                    }
                }
                current += d;
            }
            if (j >= length)
                return std::nullopt;
            inWord = true;
            i = j;
            continue;
        }
        if (c == '\\') {
            if (i + 1 >= length)
                return std::nullopt;
            current += command[++i];
            inWord = true;
            continue;
        }
        // Only at the start of a word; in a<b the sign reaches the refusal below. The flag marks
        // the redirection, not the text, so a quoted "<" stays an ordinary word.
        if (c == '<' && !inWord) {
            words.push_back({wxS("<"), true});
            continue;
        }
        // Quoted and escaped characters were consumed above, so '&' in single quotes is plain text
        // while a bare & refuses the command.
        if (c == '|' || c == ';' || c == '&' || c == '<' || c == '>' || c == '`' || c == '$' || c == '(' ||
            c == ')')
            return std::nullopt;
        current += c;
        inWord = true;
    }
    // The last word has no blank after it to end it.
    if (inWord)
        words.push_back({current, false});
    if (words.empty())
        return std::nullopt;
    return words;
}

} // namespace

CLauncher& GetLauncher()
{
    // Built on the first call and kept until the program ends, so the reference stays valid.
    static CSystemLauncher systemLauncher;
    return s_Launcher ? *s_Launcher : systemLauncher;
}

CLauncher* SetLauncher(CLauncher* launcher)
{
    // Read through GetLauncher before the switch, so the result is not null even when the system
    // launcher was in force; passing it back to SetLauncher restores the earlier state.
    CLauncher* previous = &GetLauncher();
    s_Launcher = launcher;
    return previous;
}

bool IsOpenableUrl(const wxString& url)
{
    const wxString lower = url.Lower();
    for (const wxChar* scheme : {wxS("http://"), wxS("https://"), wxS("ftp://")}) {
        if (lower.StartsWith(scheme) && lower.length() > wxStrlen(scheme))
            return true;
    }
    // 7 is the length of "mailto:".
    return lower.StartsWith(wxS("mailto:")) && lower.length() > 7;
}

std::optional<CArgumentVector> SplitCommandLine(const wxString& command)
{
    const auto words = SplitWords(command);
    if (!words)
        return std::nullopt;
    CArgumentVector result;
    for (const CCommandWord& word : *words) {
        // There is no file to stand in for the redirection here, so the command cannot be
        // expressed as plain arguments.
        if (word.m_InputRedirection)
            return std::nullopt;
        result.push_back(word.m_Text);
    }
    return result;
}

std::optional<CArgumentVector> BuildOpenArguments(const wxString& command, const wxString& placeholder,
                                                  const wxString& file)
{
    // An empty placeholder could not be told from an empty word.
    if (placeholder.empty())
        return std::nullopt;
    const auto words = SplitWords(command);
    if (!words)
        return std::nullopt;
    CArgumentVector result;
    bool placed = false;
    for (size_t i = 0; i < words->size(); ++i) {
        const CCommandWord& word = (*words)[i];
        if (word.m_InputRedirection) {
            // Only "< file" is accepted; the program then gets the file as its argument.
            if (i + 1 >= words->size() || (*words)[i + 1].m_Text != placeholder)
                return std::nullopt;
            // Drops only the sign; the next round meets the placeholder and puts the file in, so
            // "viewer < placeholder" becomes viewer and the file.
            continue;
        }
        if (word.m_Text == placeholder) {
            if (result.empty())
                return std::nullopt; // the file itself would be the program
            result.push_back(file);
            placed = true;
        } else if (word.m_Text.Contains(placeholder)) {
            return std::nullopt;
        } else {
            result.push_back(word.m_Text);
        }
    }
    if (result.empty())
        return std::nullopt;
    // For example, "viewer -n" with /tmp/a.txt gives viewer, -n, /tmp/a.txt.
    if (!placed)
        result.push_back(file);
    return result;
}

wxString FindProgramPath(const wxString& program)
{
    if (program.empty())
        return wxString();
    if (program.Contains(wxFileName::GetPathSeparator())) {
        return wxFileName::FileExists(program) && wxFileName::IsFileExecutable(program) ? program : wxString();
    }
    wxString path;
    if (!wxGetEnv(wxS("PATH"), &path))
        return wxString();
    // Empty entries must be kept, because on PATH they mean the current folder: "/bin::/usr/bin"
    // gives three folders, the second searched as ".".
    wxStringTokenizer folders(path, wxS(":"), wxTOKEN_RET_EMPTY_ALL);
    while (folders.HasMoreTokens()) {
        wxString folder = folders.GetNextToken();
        if (folder.empty())
            folder = wxS(".");
        const wxString candidate = folder + wxFileName::GetPathSeparator() + program;
        if (wxFileName::FileExists(candidate) && wxFileName::IsFileExecutable(candidate))
            return candidate;
    }
    return wxString();
}

bool CLauncher::OpenWithRegisteredProgram(const wxString& path)
{
    wxFileName name(path);
    const wxString extension = name.GetExt();
    if (extension.empty())
        return false;
    const wxString command = GetRegisteredOpenCommand(extension);
    if (command.empty())
        return false;
    // An absolute path can never be taken for an option by the program.
    name.MakeAbsolute();
    // The file name joins only after the split, so blanks or quotes in it cannot change the words.
    const auto arguments = BuildOpenArguments(command, kOpenCommandPlaceholder, name.GetFullPath());
    return arguments && StartProgram(*arguments);
}

bool CSystemLauncher::StartProgram(const CArgumentVector& arguments)
{
    if (arguments.empty())
        return false;
    // wxExecute reports a program that cannot be executed only from the child, so look first.
    const wxString program = FindProgramPath(arguments[0]);
    if (program.empty())
        return false;

    // These buffers own the bytes argv points to and must outlive the wxExecute call. The first
    // holds the path found above, so the program that was checked is the one started.
    std::vector<wxCharBuffer> buffers;
    buffers.reserve(arguments.size());
    buffers.push_back(program.fn_str());
    for (size_t i = 1; i < arguments.size(); ++i)
        buffers.push_back(arguments[i].fn_str());
    std::vector<const char*> argv;
    argv.reserve(buffers.size() + 1);
    for (const wxCharBuffer& buffer : buffers) {
        if (!buffer.data())
            return false; // not representable in the file-name encoding
        argv.push_back(buffer.data());
    }
    // wxExecute finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    // An asynchronous start returns the process id, or 0 on failure.
    return wxExecute(argv.data(), wxEXEC_ASYNC) > 0;
}

bool CSystemLauncher::OpenWithDefaultApplication(const wxString& path)
{
    if (path.empty())
        return false;
    return wxLaunchDefaultApplication(path);
}

bool CSystemLauncher::OpenUrlInBrowser(const wxString& url)
{
    if (!IsOpenableUrl(url))
        return false;
    // wx would show its own raw system error ("error 2: ..."); the caller tells the user instead.
    wxLogNull quiet;
    return wxLaunchDefaultBrowser(url);
}

wxString CSystemLauncher::GetRegisteredOpenCommand(const wxString& extension)
{
    if (!wxTheMimeTypesManager)
        return wxString();
    // The caller owns the returned object, hence the unique_ptr.
    std::unique_ptr<wxFileType> fileType(wxTheMimeTypesManager->GetFileTypeFromExtension(extension));
    if (!fileType)
        return wxString();
    wxString mimeType;
    fileType->GetMimeType(&mimeType);
    wxString command;
    // wx fills in the placeholder as if it were the file name, so the real name does not go
    // through the command's own quoting.
    if (!fileType->GetOpenCommand(&command, wxFileType::MessageParameters(kOpenCommandPlaceholder, mimeType)))
        return wxString();
    return command;
}
