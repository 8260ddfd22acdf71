#include "transform/SettingsStartup.h"

#include "settings/SettingsRegistry.h"
#include "transform/Mft0.h"

void InitSettings()
{
    DmftSettings settings;
    if (!loadSettingsFromRegistry(&settings)) {
        // Start-up goes on whether or not the record could be stored.
        static_cast<void>(saveSettingsToRegistry(&settings));
    }
    CMft0::SetSettingsFromStructure(settings);
}
