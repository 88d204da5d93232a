/*
 * Runs each store-wide operation over the settings groups held as members. Load resets them, reads
 * them below "Preferences", settles what depends on more than one group and then sets the loaded
 * flag. Save and Export share SaveGroups, which refuses to write until that flag is set; they
 * differ only in the callback that writes the encryption group. The feature test is consulted
 * afresh on each call, so a group can be skipped in one call and handled in the next.
 */
#include "core/PreferenceStore.h"

#include "core/EncryptionPreferences.h"

#include <wx/confbase.h>
#include <wx/log.h>

namespace {
const char kPreferencesGroup[] = "Preferences";

bool IsEnabled(const FeatureTest& isFeatureEnabled, int bit)
{
    // Calling an empty std::function throws, so it is tested first.
    return isFeatureEnabled && isFeatureEnabled(bit);
}
} // namespace

CPreferenceStore::CPreferenceStore(const CPreferenceContext& context)
    : m_Macros(context),
      m_Chat(context),
      m_Logging(context),
      m_StatusProfile(context),
      m_ContactListClient(context),
      m_Helpers(context),
      m_FileTransfer(context),
      m_BuddyIcons(context),
      m_Fonts(context),
      m_Keys(context),
      m_Theme(context),
      m_FileSharing(context),
      m_Alerts(context),
      m_Voice(context),
      m_Whiteboard(context)
{
}

CPreferenceStore::~CPreferenceStore() = default;

void CPreferenceStore::SetEncryptionGroup(std::unique_ptr<CPreferenceGroup> group)
{
    // Destroys the group held before, so a pointer obtained earlier from GetEncryptionGroup must
    // not be used after this.
    m_Encryption = std::move(group);
}

// Leaves the loaded flag alone: after a load, a reset followed by Save writes the defaults over
// the stored values.
void CPreferenceStore::ResetDefaults()
{
    m_Chat.ResetDefaults();
    m_AwayMessages.ResetDefaults();
    m_Logging.ResetDefaults();
    m_Away.ResetDefaults();
    m_StatusProfile.ResetDefaults();
    m_Macros.ResetDefaults();
    m_ContactListClient.ResetDefaults();
    m_Helpers.ResetDefaults();
    m_FileTransfer.ResetDefaults();
    m_BuddyIcons.ResetDefaults();
    m_Fonts.ResetDefaults();
    m_Keys.ResetDefaults();
    m_Theme.ResetDefaults();
    m_FileSharing.ResetDefaults();
    m_Alerts.ResetDefaults();
    m_Voice.ResetDefaults();
    m_Whiteboard.ResetDefaults();
    if (m_Encryption)
        m_Encryption->ResetDefaults();
}

bool CPreferenceStore::Save(wxConfigBase& config, const FeatureTest& isFeatureEnabled) const
{
    // The callback runs inside SaveGroups before this call returns, so capturing `this` is enough.
    return SaveGroups(config, isFeatureEnabled, [this](wxConfigBase& target) {
        if (m_Encryption)
            m_Encryption->Save(target);
    });
}

bool CPreferenceStore::Export(wxConfigBase& config, const FeatureTest& isFeatureEnabled, bool includePrivateKey) const
{
    return SaveGroups(config, isFeatureEnabled, [this, includePrivateKey](wxConfigBase& target) {
        // The export form exists only on the concrete class, hence the cast. A group of another
        // type is written by its ordinary Save, and with no group the cast gives null and nothing
        // is written.
        if (const auto* encryption = dynamic_cast<const CEncryptionPreferences*>(m_Encryption.get()))
            encryption->Export(target, includePrivateKey);
        else if (m_Encryption)
            m_Encryption->Save(target);
    });
}

bool CPreferenceStore::SaveGroups(wxConfigBase& config, const FeatureTest& isFeatureEnabled,
                                  const std::function<void(wxConfigBase&)>& saveEncryption) const
{
    // Before the first load the groups hold defaults, not the user's settings.
    if (!m_Loaded)
        return false;
    {
        // The inner block ends the scope before the flush, so the config has left the group by
        // then.
        CConfigGroupScope scope(config, kPreferencesGroup);
        m_AwayMessages.Save(config);
        m_Away.Save(config);
        m_Chat.Save(config);
        m_Logging.Save(config);
        m_StatusProfile.Save(config);
        m_Macros.Save(config);
        m_Whiteboard.Save(config);
        m_Voice.Save(config);
        m_Alerts.Save(config);
        m_ContactListClient.Save(config);
        m_Helpers.Save(config);
        m_FileTransfer.Save(config);
        if (IsEnabled(isFeatureEnabled, FEATURE_BUDDY_ICONS))
            m_BuddyIcons.Save(config);
        m_Fonts.Save(config);
        m_Keys.Save(config);
        if (IsEnabled(isFeatureEnabled, FEATURE_THEMES))
            m_Theme.Save(config);
        if (IsEnabled(isFeatureEnabled, FEATURE_FILE_SHARING))
            m_FileSharing.Save(config);
        // Still inside the scope, so the callback writes below "Preferences" like the other
        // groups.
        saveEncryption(config);
    }
    config.Flush();
    return true;
}

bool CPreferenceStore::Load(wxConfigBase& config, const FeatureTest& isFeatureEnabled)
{
    // Missing groups and keys are normal here and must not produce log output.
    wxLogNull noLog;
    // Groups skipped below because their feature bit is off end up with defaults, not with values
    // from an earlier load. The encryption group is reset here too and not read again, so its
    // owner has to load it after this call.
    ResetDefaults();
    {
        CConfigGroupScope scope(config, kPreferencesGroup);
        m_AwayMessages.Load(config);
        m_Away.Load(config);
        // The idle message refers to an entry among the saved away messages, so both groups must
        // be loaded before this check. A reference that finds no entry is dropped.
        if (!m_AwayMessages.Find(m_Away.GetAwayIdleMessage()))
            m_Away.ClearIdleMessage();
        m_Whiteboard.Load(config);
        m_Voice.Load(config);
        m_Chat.Load(config);
        m_Logging.Load(config);
        m_StatusProfile.Load(config);
        m_Macros.Load(config);
        m_Alerts.Load(config);
        m_ContactListClient.Load(config);
        m_Helpers.Load(config);
        m_FileTransfer.Load(config);
        if (IsEnabled(isFeatureEnabled, FEATURE_BUDDY_ICONS))
            m_BuddyIcons.Load(config);
        m_Fonts.Load(config);
        m_Keys.Load(config);
        if (IsEnabled(isFeatureEnabled, FEATURE_THEMES))
            m_Theme.Load(config);
        if (IsEnabled(isFeatureEnabled, FEATURE_FILE_SHARING))
            m_FileSharing.Load(config);
        // The master switch keeps its value: only the per-event flags go off.
        if (!IsEnabled(isFeatureEnabled, FEATURE_ALERT_SOUNDS))
            m_Alerts.DisableAllSounds();
    }
    // Set after the groups have been read; from here on Save and Export may write.
    m_Loaded = true;
    return true;
}
