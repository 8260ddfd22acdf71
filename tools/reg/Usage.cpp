/*
 * Builds the help texts from string literals. Each command with options of its own returns from
 * its case in the switch; Help and Version leave the switch and get the summary of all commands.
 * The lines on keys and exit codes are shared constants, so their wording stays the same wherever
 * they appear.
 */
#include "tools/reg/Usage.h"

namespace veyra::reg {
namespace {

// Ends with a single line break, so that a command's option lines can follow directly in the same
// table.
constexpr const char* kKey =
    "  KEY     HKCU\\path or HKCR\\path (also HKEY_CURRENT_USER, HKEY_CLASSES_ROOT)\n";

// Repeats in words the constants of Commands.h; a change to the codes there has to be made here
// too.
constexpr const char* kExitCodes =
    "Exit codes: 0 done, 1 not found or not done, 2 bad arguments.\n";

}  // namespace

std::string UsageOf(Operation operation)
{
    switch (operation) {
        case Operation::Query:
            // The first literal is wrapped in a std::string because two character pointers cannot
            // be added. Adjacent literals are joined before any + applies, so the option lines
            // after kKey form one operand.
            return std::string("veyra-reg query KEY [/v NAME | /ve] [/s]\n\n") + kKey +
                   "  /v /ve  one value by name, or the key's default value\n"
                   "  /s      the key and every key below it; with /v or /ve, that value\n"
                   "          wherever it is below the key\n\n" +
                   kExitCodes;
        case Operation::Add:
            // Here /s takes an argument, the separator, whereas for query it is a plain switch.
            // The doubled backslash in "\\0" prints as \0.
            return std::string(
                       "veyra-reg add KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] "
                       "[/f]\n\n") +
                   kKey +
                   "  /v /ve  the value by name, or the key's default value\n"
                   "  /t      REG_SZ (the default), REG_MULTI_SZ, REG_EXPAND_SZ, REG_DWORD,\n"
                   "          REG_QWORD, REG_BINARY or REG_NONE\n"
                   "  /s      the one character between REG_MULTI_SZ strings in DATA (\"\\0\"\n"
                   "          otherwise)\n"
                   "  /d      the data: text, a number (decimal or 0x hex) or hex bytes\n"
                   "  /f      overwrite without asking: there is no one to ask here, so\n"
                   "          without it nothing is overwritten\n\n" +
                   kExitCodes;
        case Operation::Delete:
            // /f stands outside the brackets because delete does nothing without it.
            return std::string("veyra-reg delete KEY [/v NAME | /ve | /va] /f\n\n") + kKey +
                   "  /v /ve  one value by name, or the key's default value; /va all of its\n"
                   "          values; without them the key and everything below it\n"
                   "  /f      delete without asking: there is no one to ask here, so\n"
                   "          without it nothing is deleted\n\n" +
                   kExitCodes;
        case Operation::Export:
            return std::string("veyra-reg export KEY FILE [/y]\n\n") + kKey +
                   "  FILE    a host path; the key and everything below it as a .reg file,\n"
                   "          UTF-16LE with a byte-order mark\n"
                   "  /y      replace an existing FILE without asking\n\n" +
                   kExitCodes;
        case Operation::Import:
            // kKey is left out, since the keys come from the file and not from the command line.
            // The promise of all or none for an unreadable file rests on ParseRegFile, which
            // returns no sections along with an error.
            return std::string("veyra-reg import FILE\n\n") +
                   "  FILE    a .reg file as export writes it (UTF-16LE with a byte-order\n"
                   "          mark, or UTF-8); its keys are created and its values stored\n"
                   "          with their exact types and bytes, all of them or, when the\n"
                   "          file cannot be read whole, none\n\n" +
                   kExitCodes;
        // Named instead of covered by a default, so that compilers which check switches over enums
        // can warn when a new operation has no text.
        case Operation::Help:
        case Operation::Version:
            break;
    }
    return std::string(
               "The registry of the platform prefix (VEYRA_PREFIX), in the manner of reg.\n\n"
               "  veyra-reg query  KEY [/v NAME | /ve] [/s]\n"
               "  veyra-reg add    KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]\n"
               "  veyra-reg delete KEY [/v NAME | /ve | /va] /f\n"
               "  veyra-reg export KEY FILE [/y]\n"
               "  veyra-reg import FILE\n"
               "  veyra-reg --version\n\n") +
           kKey + "\n\"veyra-reg COMMAND /?\" explains a command's options.\n" + kExitCodes;
}

}  // namespace veyra::reg
