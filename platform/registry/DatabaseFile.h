#pragma once
// Making the registry's database file the first time a prefix needs one.

#include <filesystem>

namespace veyra::platform::registry {

// Puts a database holding `schema` at `file`, whole or not at all: the database
// is built in memory and written to an unnamed file of the folder, which is
// linked into place only once it is complete and on disk, so that a process
// killed on the way leaves nothing behind. When another process linked its own
// first, that one stays. Throws RegistryFailure.
void CreateDatabaseFile(const std::filesystem::path& file, const char* schema);

}  // namespace veyra::platform::registry
