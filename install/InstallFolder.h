#pragma once
// Where the system's libraries and files are installed.

#include <string>

// The Program Files folder followed by "\Tavrel\Veyra\" (a Windows path ending
// with a backslash). Computed once per process, also when threads ask at once.
std::string GetInstallFolder();
