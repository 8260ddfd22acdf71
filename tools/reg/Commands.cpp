/*
 * Carries out a parsed command on the registry and turns the outcome into text and an exit code.
 * RunCommand picks the function for the operation; results go to out, and errors go to err with an
 * "ERROR: " prefix, those with a registry code by way of Fail. Query and export check the prefix
 * folder before they read. Import groups its writes in one transaction, while add and delete write
 * directly, so what they changed before a failure stays changed.
 */
#include "tools/reg/Commands.h"

#include "platform/com/HResult.h"
#include "platform/prefix/Prefix.h"
#include "platform/registry/RegistryTransaction.h"
#include "platform/text/CaseFolding.h"
#include "platform/text/Utf.h"
#include "tools/common/Conventions.h"
#include "tools/common/RegistryAdvice.h"
#include "tools/reg/KeyContents.h"
#include "tools/reg/RegFile.h"
#include "tools/reg/RegFileReader.h"
#include "tools/reg/Usage.h"
#include "tools/reg/ValueText.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace veyra::reg {
namespace {

// Registry calls return LONG; the codes are cast once here so that comparisons have the same type
// on both sides.
constexpr LONG kSuccess = static_cast<LONG>(ERROR_SUCCESS);
constexpr LONG kNotFound = static_cast<LONG>(ERROR_FILE_NOT_FOUND);
constexpr const char* kCompleted = "The operation completed successfully.\n";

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
    // Two copies would close the same handle twice, so copying is ruled out.
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    // For the calls that open or create a key. Use it once per object: a second open would
    // overwrite the first handle, which would then never be closed.
    HKEY* Out() { return &handle_; }
    HKEY Get() const { return handle_; }

private:
    HKEY handle_ = nullptr;
};

// A code without a case of its own is shown by number, so 87 gives "The registry answered error
// 87."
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

// Returns the failure exit code, so that a caller can report and leave in one statement. Codes
// that mean an unreadable registry get a line of advice after the error.
int Fail(std::ostream& err, LONG code)
{
    err << "ERROR: " << ErrorText(code) << '\n';
    if (tools::IsUnreadableRegistry(code)) {
        err << tools::DamagedRegistryAdvice() << '\n';
    }
    return kExitFailure;
}

// A read of a prefix that is not there would show an empty registry, which is
// not what the prefix holds: it is refused, naming the folder.
bool PrefixReadable(std::ostream& err)
{
    const std::filesystem::path prefix = platform::PrefixFolder();
    std::error_code error;
    // The overload with an error_code does not throw. A missing folder gives a status that is
    // neither a directory nor existing, and so ends in the second message below.
    const std::filesystem::file_status status = std::filesystem::status(prefix, error);
    if (std::filesystem::is_directory(status)) {
        return true;
    }
    if (std::filesystem::exists(status)) {
        err << "ERROR: The prefix " << prefix.string()
            << " is not a folder; set VEYRA_PREFIX to the prefix to read.\n";
    } else {
        err << "ERROR: The prefix folder " << prefix.string()
            << " does not exist; set VEYRA_PREFIX to the prefix to read (installing Veyra, or "
               "adding a key, makes one).\n";
    }
    return false;
}

// The registry keeps a key's default value under an empty name, which would print as nothing.
std::string ShownName(const std::u16string& name)
{
    return name.empty() ? "(Default)" : platform::Utf16ToUtf8(name);
}

// Four spaces stand before each of the three columns, the same layout as the line Query writes for
// a default value that is not set.
void PrintValue(std::ostream& out, const RegistryValue& value)
{
    out << "    " << ShownName(value.name) << "    " << TypeName(value.type) << "    "
        << DisplayData(value.type, value.data) << '\n';
}

// The key and every key below it (query /s): all their values, or the one
// asked for wherever it is, then how many were found.
int QuerySubtree(HKEY handle, const Command& command, std::ostream& out, std::ostream& err)
{
    std::size_t matches = 0;
    // The callback prints as it is called, so part of the listing may already be in out when an
    // error ends the visit.
    const LONG result = VisitTree(
        handle, command.key, [&](const KeyName& name, const std::vector<RegistryValue>& values) {
            if (!command.valueName) {
                out << '\n' << platform::Utf16ToUtf8(name.full) << '\n';
                for (const RegistryValue& value : values) {
                    PrintValue(out, value);
                }
                return;
            }
            for (const RegistryValue& value : values) {
                // Registry names ignore case, so "path" finds "Path". A key without the value
                // prints nothing, not even its name.
                if (platform::EqualIgnoringCase(value.name, *command.valueName)) {
                    out << '\n' << platform::Utf16ToUtf8(name.full) << '\n';
                    PrintValue(out, value);
                    ++matches;
                }
            }
        });
    if (result != kSuccess) {
        return Fail(err, result);
    }
    if (!command.valueName) {
        out << '\n';
        return kExitSuccess;
    }
    // A search that finds nothing still prints its count but ends with the failure code, which
    // lets a script test for the value.
    out << "\nEnd of search: " << matches << " match(es) found.\n";
    return matches > 0 ? kExitSuccess : kExitFailure;
}

int Query(const Command& command, std::ostream& out, std::ostream& err)
{
    if (!PrefixReadable(err)) {
        return kExitFailure;
    }
    KeyHandle key;
    LONG result =
        RegOpenKeyExW(command.key.root, command.key.subkey.c_str(), 0, KEY_READ, key.Out());
    if (result != kSuccess) {
        return Fail(err, result);
    }
    if (command.subtree) {
        return QuerySubtree(key.Get(), command, out, err);
    }
    const std::string full = platform::Utf16ToUtf8(command.key.full);
    if (command.valueName) {
        RegistryValue value;
        result = ReadValue(key.Get(), *command.valueName, value);
        // A default value that was never set is no error and is shown as such; a missing named
        // value goes on to Fail.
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
    // Values and subkeys are both read before the first line is printed, so a failure here leaves
    // no partial listing, unlike in QuerySubtree.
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
    // Type and data are checked before the key is created, so a bad argument leaves the registry
    // untouched.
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
    // Opens the key if it exists and creates it otherwise. A failure further down does not remove
    // a key created here.
    LONG result =
        RegCreateKeyExW(command.key.root, command.key.subkey.c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.Out(), nullptr);
    if (result != kSuccess) {
        return Fail(err, result);
    }
    // With none of /v, /ve, /t and /d the command is done once the key exists.
    if (setsValue) {
        // No one can be asked to confirm an overwrite here: without /f, refuse.
        if (!command.force && RegQueryValueExW(key.Get(), name.c_str(), nullptr, nullptr, nullptr,
                                               nullptr) == kSuccess) {
            // The query passed no buffers, so it asked only whether the value is there. An answer
            // other than success goes on to the write, which reports an error of its own.
            err << "ERROR: The value \"" << ShownName(name)
                << "\" exists; add /f to overwrite it.\n";
            return kExitFailure;
        }
        // The length is counted in bytes. The parsed data is a string of raw bytes, so its size()
        // is that count and zero bytes inside it are kept.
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

// Needs either allValues or valueName to be set, since the name is dereferenced below; Delete
// calls it only then, and ParseCommandLine refuses both together.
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
        // All values are read before the first is deleted, because deleting during an enumeration
        // shifts the indexes and would skip some.
        result = ReadValues(key.Get(), values);
    } else {
        // A list of one lets the loop below serve both cases. Only the name is used there; type
        // and data are fillers.
        values.push_back(RegistryValue{*command.valueName, REG_NONE, {}});
    }
    // Stops at the first failure, and values deleted before it stay deleted. With /va on a key
    // without values the loop does not run and the result is success.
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
    // Values are tested for first, so those of a hive root can be deleted although the root itself
    // is refused in the next branch. Without a value option the key goes with everything below it.
    if (command.valueName || command.allValues) {
        exit = DeleteValues(command, err);
    } else if (command.key.subkey.empty()) {
        return Fail(err, static_cast<LONG>(ERROR_ACCESS_DENIED));  // a hive root stays
    } else if (const LONG result = RegDeleteTreeW(command.key.root, command.key.subkey.c_str());
               result != kSuccess) {
        exit = Fail(err, result);
    }
    // A failure has been reported by now, in DeleteValues or just above, so only success is left
    // to announce.
    if (exit == kExitSuccess) {
        out << kCompleted;
    }
    return exit;
}

int Export(const Command& command, std::ostream& out, std::ostream& err)
{
    if (!PrefixReadable(err)) {
        return kExitFailure;
    }
    // Passing an error_code keeps exists from throwing. If the path turns out to be unusable, the
    // test after the file is closed reports it.
    std::error_code ignored;
    if (!command.force && std::filesystem::exists(command.file, ignored)) {
        err << "ERROR: The file \"" << command.file << "\" exists; add /y to overwrite it.\n";
        return kExitFailure;
    }
    std::u16string text;
    // The text is complete before the file is opened, because trunc empties an existing file at
    // once: a registry error leaves the old file intact.
    if (const LONG result = ExportText(command.key, text); result != kSuccess) {
        return Fail(err, result);
    }
    const std::string bytes = EncodeRegFile(text);
    std::ofstream file(command.file, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing writes out what is still buffered, so the stream is tested only afterwards; that one
    // test covers opening, writing and closing.
    file.close();
    if (!file) {
        err << "ERROR: The file \"" << command.file << "\" could not be written.\n";
        return kExitFailure;
    }
    out << kCompleted;
    return kExitSuccess;
}

// Every key and value of the file, in one transaction: a file that cannot be
// read or stored whole changes nothing.
int Import(const Command& command, std::ostream& out, std::ostream& err)
{
    std::ifstream in(command.file, std::ios::binary);
    if (!in) {
        err << "ERROR: The file \"" << command.file << "\" cannot be read: " << std::strerror(errno)
            << ".\n";
        return kExitFailure;
    }
    // Binary mode hands ParseRegFile the bytes unaltered, with no line break translated on the
    // way.
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const ParsedRegFile parsed = ParseRegFile(bytes);
    // An empty error is the sign of success. The whole file is parsed before the transaction
    // begins, so a mistake in its last line is found before the first write.
    if (!parsed.error.empty()) {
        err << "ERROR: The file \"" << command.file << "\" is no registry file that can be "
            << "imported: " << parsed.error << ". Nothing was changed.\n";
        return kExitFailure;
    }
    platform::RegistryTransaction transaction;
    // From here result carries the first failure: both loops test it and stop, the commit is
    // skipped, and Fail reports it at the end.
    LONG result = transaction.Begin();
    for (auto section = parsed.sections.begin();
         result == kSuccess && section != parsed.sections.end(); ++section) {
        // Made anew for each section, so each key is closed before the next is opened and the last
        // one before the commit.
        KeyHandle key;
        result =
            RegCreateKeyExW(section->key.root, section->key.subkey.c_str(), 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, key.Out(), nullptr);
        for (auto value = section->values.begin();
             result == kSuccess && value != section->values.end(); ++value) {
            // Replaces a value that exists without asking, as import has no option to confirm it.
            // A section without values still creates its key.
            result = RegSetValueExW(key.Get(), value->name.c_str(), 0, value->type,
                                    reinterpret_cast<const BYTE*>(value->data.data()),
                                    static_cast<DWORD>(value->data.size()));
        }
    }
    if (result == kSuccess) {
        result = transaction.Commit();
    }
    // Covers a failed begin, write or commit alike; success is announced only after the commit has
    // gone through.
    if (result != kSuccess) {
        return Fail(err, result);
    }
    out << kCompleted;
    return kExitSuccess;
}

}  // namespace

// Commands that work on the registry return their own exit code from the switch; Help and Version
// only print, then leave it and succeed. There is no default case, so a compiler can warn when a
// new Operation is not handled here.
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
        case Operation::Import:
            return Import(command, out, err);
        case Operation::Help:
            out << UsageOf(command.helpFor);
            break;
        case Operation::Version:
            out << tools::VersionText("veyra-reg");
            break;
    }
    return kExitSuccess;
}

}  // namespace veyra::reg
