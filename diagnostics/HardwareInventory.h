#pragma once
// The machine's inventory in the process log: the user, the operating system,
// the video controllers, disks, base board, BIOS, memory modules and
// processors, between two " HardwareInfo==========" records.

namespace veyra {

// Runs every query whether or not the logger takes the records. Its records
// name the function of `prettyFunction` (a __PRETTY_FUNCTION__ text), the one
// the inventory runs for. A WMIC_ERROR ends the queries and is logged at error
// level; any other exception (exhausted memory) leaves the routine.
void LogHardwareInventory(const char* prettyFunction);

}  // namespace veyra
