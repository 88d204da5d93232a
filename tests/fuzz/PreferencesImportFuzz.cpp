// Feeds arbitrary bytes as a file to the Preferences window's imports. The first byte chooses the
// import (bits 0-1: all, away messages, macros, font settings) and whether the user lets the file
// change the protected settings (bit 2); the rest is the file. A file that cannot hold a
// "Preferences" group is refused before anything is read; an import never leaves the account with
// a key pair other than its own unless the user let it and the new pair is valid; the account's
// settings still save afterwards.
#include "core/CryptoKeys.h"
#include "core/EncryptionPreferences.h"
#include "preferences/PreferencesTransfer.h"
#include "session/ClientCore.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/FuzzGui.h"

#include <wx/fileconf.h>
#include <wx/memconf.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int kBits = 1024;

void Check(bool condition, const char* what)
{
    FuzzCheck("PreferencesImportFuzz", condition, what);
}

// Every question answered the same way; no private key is ever loaded.
class CAnsweringQuestions : public CPreferencesImportQuestions, public CEncryptionPrompts
{
public:
    bool m_Take = false;

    bool AskTakeProtectedSettings(const wxString&, const wxString&) override { return m_Take; }
    CEncryptionPrompts* GetEncryptionPrompts() override { return this; }
    bool AskYesNo(const wxString&, const wxString&) override { return m_Take; }
    void ShowError(const wxString&, const wxString&) override {}
    wxString ChooseFileToOpen(const wxString&) override { return wxString(); }
    bool LoadPrivateKey(std::string&, wxString&) override { return false; }
};

struct CWorld
{
    CWorld()
    {
        StartFuzzGui();
        if (!CCryptoKeys::GenerateIdentityKeyPair(kBits, m_Private, m_Public))
            std::abort();
        m_File = "/tmp/talvera-preferences-import-" + std::to_string(::getpid()) + ".txt";
        CClientCoreEnvironment environment;
        environment.m_Config = &m_Config;
        environment.m_PreferenceContext = &m_Context;
        environment.m_Resolve = [](const std::string&, wxIPV4address&) { return false; };
        m_Account = std::make_unique<CClientCore>("bob", "secret", false, false, "login.invalid", 0, true, 10, 120,
                                                  environment);
        m_Account->SetUserId(202);
        std::array<std::uint8_t, 16> everything{};
        everything.fill(0xFF);
        m_Account->SetFeatureMask(everything);
        if (!m_Account->LoadPreferences())
            std::abort();
    }
    ~CWorld() { std::remove(m_File.c_str()); }

    CEncryptionPreferences& Keys() { return *GetEncryptionPreferences(m_Account->GetPreferences()); }

    wxMemoryConfig m_Config;
    CPreferenceContext m_Context;
    std::string m_Public;
    std::string m_Private;
    std::string m_File;
    std::unique_ptr<CClientCore> m_Account;
};

bool AtTop(const wxFileConfig& file)
{
    return file.GetPath().empty() || file.GetPath() == "/";
}

CWorld& World()
{
    static CWorld world;
    return world;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CWorld& world = World();
    if (size == 0)
        return 0;
    CClientCore& account = *world.m_Account;
    account.GetPreferences().ResetDefaults();
    world.Keys().SetKeyPair(world.m_Public, world.m_Private);

    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    {
        std::ofstream out(world.m_File, std::ios::binary | std::ios::trunc);
        out << text;
    }
    const std::unique_ptr<wxFileConfig> file = ReadPreferencesFile(wxString::FromUTF8(world.m_File));
    if (!file)
        return 0;
    // A group is named in the file's own bytes.
    Check(text.find("Preferences") != std::string::npos, "a file without a Preferences group was taken");
    Check(AtTop(*file), "the file is not read from its top");

    static const EPreferencesImport kKinds[] = {EPreferencesImport::All, EPreferencesImport::AwayMessages,
                                                EPreferencesImport::Macros, EPreferencesImport::FontSettings};
    CAnsweringQuestions questions;
    questions.m_Take = data[0] & 4;
    ImportPreferences(account, *file, kKinds[data[0] & 3], questions);

    const std::string held = world.Keys().GetPublicText();
    Check(held == account.GetCryptoKeys().GetPublicKey(), "the held pair and the key holder disagree");
    if (held != world.m_Public)
        Check(questions.m_Take && ValidatePublicKey(held, kBits) == KEY_CHECK_OK, "the own pair went unasked");
    Check(AtTop(*file), "the file was left inside a group");
    Check(account.SaveUserSettings(), "the settings no longer save");
    return 0;
}
