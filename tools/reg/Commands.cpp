#include "tools/reg/Commands.h"

#include "platform/com/HResult.h"
#include "platform/text/Utf.h"
#include "tools/reg/KeyContents.h"
#include "tools/reg/RegFile.h"
#include "tools/reg/ValueText.h"

#include <filesystem>
#include <fstream>

namespace veyra::reg {
namespace {

constexpr LONG kSuccess = static_cast<LONG>(ERROR_SUCCESS);
constexpr LONG kNotFound = static_cast<LONG>(ERROR_FILE_NOT_FOUND);
constexpr const char* kCompleted = "The operation completed successfully.\n";

constexpr const char* kUsage = R"(The registry of the platform prefix.

  veyra-reg query  KEY [/v NAME | /ve]
  veyra-reg add    KEY [/v NAME | /ve] [/t TYPE] [/s SEPARATOR] [/d DATA] [/f]
  veyra-reg delete KEY [/v NAME | /ve | /va] /f
  veyra-reg export KEY FILE [/y]

  KEY     HKCU\path or HKCR\path (also HKEY_CURRENT_USER, HKEY_CLASSES_ROOT)
  /v /ve  a value by name, or the key's default value; /va all of its values
  /t      REG_SZ (the default), REG_MULTI_SZ, REG_EXPAND_SZ, REG_DWORD,
          REG_QWORD, REG_BINARY or REG_NONE
  /s      the one character between REG_MULTI_SZ strings in DATA ("\0" otherwise)
  /d      the data: text, a number (decimal or 0x hex) or hex bytes
  /f /y   overwrite or delete without asking: there is no one to ask here,
          so without them nothing is overwritten or deleted
  FILE    a host path; the export is UTF-16LE with a byte-order mark

Exit codes: 0 done, 1 not found or not done, 2 bad arguments.
)";

// Closes the handle it holds when it goes.
class KeyHandle {
public:
    KeyHandle() = default;
    ~KeyHandle()
    {
        if (handle_ != nullptr) {
            RegCloseKey(handle_);
        }
    }
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    HKEY* Out() { return &handle_; }
    HKEY Get() const { return handle_; }

private:
    HKEY handle_ = nullptr;
};

std::string ErrorText(LONG code)
{
    switch (static_cast<DWORD>(code)) {
        case ERROR_FILE_NOT_FOUND:
            return "The system was unable to find the specified registry key or value.";
        case ERROR_ACCESS_DENIED:
            return "Access is denied.";
        case ERROR_BADDB:
            return "The configuration registry database is corrupt. (1009)";
        case ERROR_CANTOPEN:
            return "The configuration registry key could not be opened. (1011)";
        case ERROR_CANTREAD:
            return "The configuration registry key could not be read. (1012)";
        case ERROR_CANTWRITE:
            return "The configuration registry key could not be written. (1013)";
        case ERROR_REGISTRY_CORRUPT:
            return "The registry is corrupted. (1015)";
        default:
            return "The registry answered error " + std::to_string(code) + ".";
    }
}

int Fail(std::ostream& err, LONG code)
{
    err << "ERROR: " << ErrorText(code) << '\n';
    return kExitFailure;
}

std::string ShownName(const std::u16string& name)
{
    return name.empty() ? "(Default)" : platform::Utf16ToUtf8(name);
}

void PrintValue(std::ostream& out, const RegistryValue& value)
{
    out << "    " << ShownName(value.name) << "    " << TypeName(value.type) << "    "
        << DisplayData(value.type, value.data) << '\n';
}

int Query(const Command& command, std::ostream& out, std::ostream& err)
{
    KeyHandle key;
    LONG result =
        RegOpenKeyExW(command.key.root, command.key.subkey.c_str(), 0, KEY_READ, key.Out());
    if (result != kSuccess) {
        return Fail(err, result);
    }
    const std::string full = platform::Utf16ToUtf8(command.key.full);
    if (command.valueName) {
        RegistryValue value;
        result = ReadValue(key.Get(), *command.valueName, value);
        if (result == kNotFound && command.valueName->empty()) {
            out << '\n' << full << "\n    (Default)    REG_SZ    (value not set)\n\n";
            return kExitSuccess;
        }
        if (result != kSuccess) {
            return Fail(err, result);
        }
        out << '\n' << full << '\n';
        PrintValue(out, value);
        out << '\n';
        return kExitSuccess;
    }
    std::vector<RegistryValue> values;
    std::vector<std::u16string> subkeys;
    result = ReadValues(key.Get(), values);
    if (result == kSuccess) {
        result = ReadSubkeys(key.Get(), subkeys);
    }
    if (result != kSuccess) {
        return Fail(err, result);
    }
    out << '\n' << full << '\n';
    for (const RegistryValue& value : values) {
        PrintValue(out, value);
    }
    if (!subkeys.empty()) {
        out << '\n';
    }
    for (const std::u16string& name : subkeys) {
        out << platform::Utf16ToUtf8(SubkeyFullName(command.key, name)) << '\n';
    }
    return kExitSuccess;
}

int Add(const Command& command, std::ostream& out, std::ostream& err)
{
    const std::string typeText = command.typeText.value_or("REG_SZ");
    const std::optional<DWORD> type = TypeFromName(typeText);
    if (!type) {
        err << "ERROR: Invalid type \"" << typeText << "\".\n";
        return kExitBadArguments;
    }
    const std::optional<std::string> data =
        ParseData(*type, command.data.value_or(""), command.separator);
    if (!data) {
        err << "ERROR: Invalid data for " << TypeName(*type) << ": \"" << *command.data << "\".\n";
        return kExitBadArguments;
    }
    // Type or data without a name set the default value, as the platform's tool does.
    const bool setsValue = command.valueName || command.typeText || command.data;
    const std::u16string name = command.valueName.value_or(u"");

    KeyHandle key;
    LONG result =
        RegCreateKeyExW(command.key.root, command.key.subkey.c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.Out(), nullptr);
    if (result != kSuccess) {
        return Fail(err, result);
    }
    if (setsValue) {
        // No one can be asked to confirm an overwrite here: without /f, refuse.
        if (!command.force && RegQueryValueExW(key.Get(), name.c_str(), nullptr, nullptr, nullptr,
                                               nullptr) == kSuccess) {
            err << "ERROR: The value \"" << ShownName(name)
                << "\" exists; add /f to overwrite it.\n";
            return kExitFailure;
        }
        result = RegSetValueExW(key.Get(), name.c_str(), 0, *type,
                                reinterpret_cast<const BYTE*>(data->data()),
                                static_cast<DWORD>(data->size()));
        if (result != kSuccess) {
            return Fail(err, result);
        }
    }
    out << kCompleted;
    return kExitSuccess;
}

int DeleteValues(const Command& command, std::ostream& err)
{
    KeyHandle key;
    LONG result =
        RegOpenKeyExW(command.key.root, command.key.subkey.c_str(), 0, KEY_ALL_ACCESS, key.Out());
    if (result != kSuccess) {
        return Fail(err, result);
    }
    std::vector<RegistryValue> values;
    if (command.allValues) {
        result = ReadValues(key.Get(), values);
    } else {
        values.push_back(RegistryValue{*command.valueName, REG_NONE, {}});
    }
    for (auto value = values.begin(); result == kSuccess && value != values.end(); ++value) {
        result = RegDeleteValueW(key.Get(), value->name.c_str());
    }
    return result == kSuccess ? kExitSuccess : Fail(err, result);
}

int Delete(const Command& command, std::ostream& out, std::ostream& err)
{
    if (!command.force) {
        err << "ERROR: Nothing was deleted: there is no one to confirm it here; add /f to "
               "delete without asking.\n";
        return kExitFailure;
    }
    int exit = kExitSuccess;
    if (command.valueName || command.allValues) {
        exit = DeleteValues(command, err);
    } else if (command.key.subkey.empty()) {
        return Fail(err, static_cast<LONG>(ERROR_ACCESS_DENIED));  // a hive root stays
    } else if (const LONG result = RegDeleteTreeW(command.key.root, command.key.subkey.c_str());
               result != kSuccess) {
        exit = Fail(err, result);
    }
    if (exit == kExitSuccess) {
        out << kCompleted;
    }
    return exit;
}

int Export(const Command& command, std::ostream& out, std::ostream& err)
{
    std::error_code ignored;
    if (!command.force && std::filesystem::exists(command.file, ignored)) {
        err << "ERROR: The file \"" << command.file << "\" exists; add /y to overwrite it.\n";
        return kExitFailure;
    }
    std::u16string text;
    if (const LONG result = ExportText(command.key, text); result != kSuccess) {
        return Fail(err, result);
    }
    const std::string bytes = EncodeRegFile(text);
    std::ofstream file(command.file, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        err << "ERROR: The file \"" << command.file << "\" could not be written.\n";
        return kExitFailure;
    }
    out << kCompleted;
    return kExitSuccess;
}

}  // namespace

int RunCommand(const Command& command, std::ostream& out, std::ostream& err)
{
    switch (command.operation) {
        case Operation::Query:
            return Query(command, out, err);
        case Operation::Add:
            return Add(command, out, err);
        case Operation::Delete:
            return Delete(command, out, err);
        case Operation::Export:
            return Export(command, out, err);
        case Operation::Help:
            out << kUsage;
            break;
    }
    return kExitSuccess;
}

}  // namespace veyra::reg
