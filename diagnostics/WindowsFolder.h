#pragma once
// The Windows folder ("C:\Windows"), under which the log file and the crash
// dump live.

#include <string>

// The shell's CSIDL_WINDOWS folder; empty when the shell cannot give it.
std::string GetWindowsFolder();
