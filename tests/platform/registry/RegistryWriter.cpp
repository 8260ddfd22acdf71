// A process that writes the racing values: veyra_registry_writer WRITER COUNT.
// Each write stores the same pattern in the shared value "shared" and in the
// writer's own "writer-N", then adds one to "counter" in a transaction. Once
// all three calls have returned success, the write's number goes to standard
// output on a line of its own: the write is acknowledged.

#include "platform/com/HResult.h"
#include "platform/registry/Registry.h"
#include "platform/registry/RegistryTransaction.h"
#include "tests/platform/registry/RacePattern.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

bool Set(HKEY key, const std::u16string& name, DWORD type, const std::string& data)
{
    return RegSetValueExW(key, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.data()),
                          static_cast<DWORD>(data.size())) == 0;
}

bool Increment(HKEY key)
{
    veyra::platform::RegistryTransaction transaction;
    if (transaction.Begin() != 0) {
        return false;
    }
    DWORD counter = 0;
    DWORD size = sizeof counter;
    const LONG read = RegQueryValueExW(key, u"counter", nullptr, nullptr,
                                       reinterpret_cast<BYTE*>(&counter), &size);
    if (read != 0 && read != static_cast<LONG>(ERROR_FILE_NOT_FOUND)) {
        return false;
    }
    ++counter;
    return Set(key, u"counter", REG_DWORD,
               std::string(reinterpret_cast<const char*>(&counter), sizeof counter)) &&
           transaction.Commit() == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WRITER COUNT\n", argv[0]);
        return 2;
    }
    const auto writer = static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10));
    const auto count = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    const std::u16string own = u"writer-" + std::u16string(1, static_cast<char16_t>(u'0' + writer));
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\Race", 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) != 0) {
        std::fprintf(stderr, "writer %u: cannot create the key\n", writer);
        return 1;
    }
    for (unsigned write = 0; write < count; ++write) {
        const std::string pattern = veyra::test::RacePattern(writer, write);
        if (!Set(key, u"shared", REG_BINARY, pattern) || !Set(key, own, REG_BINARY, pattern) ||
            !Increment(key)) {
            std::fprintf(stderr, "writer %u: write %u failed\n", writer, write);
            return 1;
        }
        // Unbuffered, so that nothing acknowledged waits in this process.
        const std::string acknowledged = std::to_string(write) + "\n";
        if (::write(STDOUT_FILENO, acknowledged.data(), acknowledged.size()) < 0) {
            return 1;
        }
    }
    RegCloseKey(key);
    return 0;
}
