#pragma once
// The preferences of one logged-in account: one object per settings group, the saved away
// messages and the macro table, all below the account's group "Preferences".
//
// The account data owns the store and passes its feature test (administrator feature bits) to
// Load and Save; the store reads nothing else from the account. Groups behind a feature bit that
// is off are neither read nor written: what the settings hold for them stays as it was.
// A store writes nothing until it has been loaded once, so defaults never overwrite stored
// settings that were not read yet.
//
// The encryption group needs the account's key holder, which lives above this folder; the
// account data plugs it in with SetEncryptionGroup. It is saved last and reset with the others,
// but never loaded by the store: its owner loads it when the main window opens.

#include "core/AlertsPreferences.h"
#include "core/AwayMessageStore.h"
#include "core/AwayPreferences.h"
#include "core/BuddyIconsPreferences.h"
#include "core/ChatPreferences.h"
#include "core/ContactListClientPreferences.h"
#include "core/FileSharingPreferences.h"
#include "core/FileTransferPreferences.h"
#include "core/FontPreferences.h"
#include "core/HelpersPreferences.h"
#include "core/KeysPreferences.h"
#include "core/LoggingPreferences.h"
#include "core/MacroTable.h"
#include "core/PreferenceGroup.h"
#include "core/StatusProfilePreferences.h"
#include "core/ThemePreferences.h"
#include "core/VoicePreferences.h"
#include "core/WhiteboardPreferences.h"

#include <functional>
#include <memory>

// Administrator feature bits that decide about preference groups.
enum PreferenceFeature : int {
    FEATURE_THEMES = 23,
    FEATURE_BUDDY_ICONS = 24,
    FEATURE_ALERT_SOUNDS = 25,
    FEATURE_FILE_SHARING = 29
};

// Whether the account's administrator enabled a feature bit. An empty test enables nothing.
using FeatureTest = std::function<bool(int bit)>;

class CPreferenceStore
{
public:
    // Every group comes up with its defaults. The context outlives the store.
    explicit CPreferenceStore(const CPreferenceContext& context);
    virtual ~CPreferenceStore();
    CPreferenceStore(const CPreferenceStore&) = delete;
    CPreferenceStore& operator=(const CPreferenceStore&) = delete;

    // The config must be positioned at the account's node; it is left there. Save flushes the
    // config. Save returns false and writes nothing while the store has never been loaded.
    bool Save(wxConfigBase& config, const FeatureTest& isFeatureEnabled) const;
    // Save for an exported preferences file: the encryption group goes through its export form,
    // which writes the private key only when `includePrivateKey`.
    bool Export(wxConfigBase& config, const FeatureTest& isFeatureEnabled, bool includePrivateKey) const;
    // Always starts from the defaults, so a missing group or key gives its default. True.
    bool Load(wxConfigBase& config, const FeatureTest& isFeatureEnabled);
    void ResetDefaults();
    bool IsLoaded() const { return m_Loaded; }

    // Takes the encryption group (null removes it).
    void SetEncryptionGroup(std::unique_ptr<CPreferenceGroup> group);
    CPreferenceGroup* GetEncryptionGroup() const { return m_Encryption.get(); }

    // The groups, in the order in which they are constructed (destroyed in reverse).
    CAwayMessageStore m_AwayMessages;
    CMacroTable m_Macros;
    CChatPreferences m_Chat;
    CLoggingPreferences m_Logging;
    CAwayPreferences m_Away;
    CStatusProfilePreferences m_StatusProfile;
    CContactListClientPreferences m_ContactListClient;
    CHelpersPreferences m_Helpers;
    CFileTransferPreferences m_FileTransfer;
    CBuddyIconsPreferences m_BuddyIcons;
    CFontPreferences m_Fonts;
    CKeysPreferences m_Keys;
    CThemePreferences m_Theme;
    CFileSharingPreferences m_FileSharing;
    CAlertsPreferences m_Alerts;
    CVoicePreferences m_Voice;
    CWhiteboardPreferences m_Whiteboard;

private:
    bool SaveGroups(wxConfigBase& config, const FeatureTest& isFeatureEnabled,
                    const std::function<void(wxConfigBase&)>& saveEncryption) const;

    std::unique_ptr<CPreferenceGroup> m_Encryption;
    bool m_Loaded = false;
};
