#pragma once
// The tool's command line, in the manner of the platform's reg.exe:
//   query  KEY [/v NAME | /ve] [/s]
//   add    KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]
//   delete KEY [/v NAME | /ve | /va] [/f]
//   export KEY FILE [/y]
//   import FILE
// Options start with "/" or "-" and are read without regard to case. /?, -h
// or --help alone asks for the usage, after a command for that command's;
// --version for the version.

#include "tools/reg/KeyName.h"

#include <optional>
#include <string>
#include <vector>

namespace veyra::reg {

enum class Operation { Help, Version, Query, Add, Delete, Export, Import };

struct Command {
    Operation operation = Operation::Help;
    Operation helpFor = Operation::Help;  // the command whose usage Help prints
    std::string keyText;
    KeyName key{};
    std::optional<std::u16string> valueName;  // "" for /ve
    bool allValues = false;                   // /va
    std::optional<std::string> typeText;      // /t
    std::optional<std::string> data;          // /d
    std::string separator = "\\0";            // /s
    bool force = false;                       // /f for add and delete, /y for export
    bool subtree = false;                     // /s for query
    std::string file;                         // of export and import
};

// The command, or none with the reason in error.
std::optional<Command> ParseCommandLine(const std::vector<std::string>& arguments,
                                        std::string& error);

}  // namespace veyra::reg
