#pragma once
// What client identification found out about the process behind a call.

#include <cstdint>
#include <string>

namespace Tavrel::Veyra::RpcServer {

enum class ClientKind : std::uint32_t { Uwp = 0, Win32 = 1 };

// The common beginning of both records; `name` is the name admission compares.
// Records are held by shared pointers made for the derived record, which
// destroy them as what they are.
struct ClientInformation {
    explicit ClientInformation(ClientKind recordKind) : kind(recordKind) {}
    ClientKind kind;
    std::u16string name;
};

// A packaged application, described by its package identity.
struct UwpInformation : ClientInformation {
    UwpInformation() : ClientInformation(ClientKind::Uwp) {}

    std::u16string packageName;
    std::u16string packageFamilyName;  // packageName "_" publisherId
    std::uint16_t majorVersion = 0;
    std::uint16_t minorVersion = 0;
    std::u16string fullName;
    std::u16string publisherId;
    std::int32_t origin = 0;
    std::u16string installPath;
};

// A desktop program, described by its executable.
struct Win32Information : ClientInformation {
    Win32Information() : ClientInformation(ClientKind::Win32) {}

    std::u16string processName;  // the file name without its last extension
    std::u16string modulePath;
    std::uint16_t majorVersion = 0;  // of the product version, not the file version
    std::uint16_t minorVersion = 0;
};

}  // namespace Tavrel::Veyra::RpcServer
