/*
 * Holds the two program-wide voice tables, each built on first use.
 */
#include "voice/VoiceServices.h"

CVoiceServices& GetVoiceServices()
{
    static CVoiceServices services;
    return services;
}

CVoiceNetworkSettings& GetVoiceNetworkSettings()
{
    static CVoiceNetworkSettings settings;
    return settings;
}
