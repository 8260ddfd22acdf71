#pragma once
// The tool's command line, in the manner of the platform's reg.exe:
//   query  KEY [/v NAME | /ve]
//   add    KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]
//   delete KEY [/v NAME | /ve | /va] [/f]
//   export KEY FILE [/y]
// Options start with "/" or "-" and are read without regard to case.

#include "tools/reg/KeyName.h"

#include <optional>
#include <string>
#include <vector>

namespace veyra::reg {

enum class Operation { Help, Query, Add, Delete, Export };

struct Command {
    Operation operation = Operation::Help;
    std::string keyText;
    KeyName key{};
    std::optional<std::u16string> valueName;  // "" for /ve
    bool allValues = false;                   // /va
    std::optional<std::string> typeText;      // /t
    std::optional<std::string> data;          // /d
    std::string separator = "\\0";            // /s
    bool force = false;                       // /f for add and delete, /y for export
    std::string file;
};

// The command, or none with the reason in error.
std::optional<Command> ParseCommandLine(const std::vector<std::string>& arguments,
                                        std::string& error);

}  // namespace veyra::reg
