#pragma once
// The settings start-up that every construction of the transform runs.

// Loads the record from the registry, stores the record it then holds when no
// whole record could be read (the defaults, or the defaults partly overwritten
// by a shorter stored value), and applies it with CMft0::SetSettingsFromStructure.
void InitSettings();
