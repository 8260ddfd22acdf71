#pragma once
// The objects behind the WMI interfaces: a connection to ROOT\CIMV2 of a
// machine, the enumerator of a query's objects, and each object.

#include "platform/wmi/MachineRoot.h"
#include "platform/wmi/ManagementObject.h"
#include "platform/wmi/Wbem.h"

#include <vector>

namespace veyra::platform::wmi {

// A connection that reads the machine below `machine` at each query. May throw
// std::bad_alloc.
IWbemServices* NewServices(MachineRoot machine);

// An enumerator handing out the objects once, in order. May throw std::bad_alloc.
IEnumWbemClassObject* NewObjectEnumerator(std::vector<ManagementObject> objects);

}  // namespace veyra::platform::wmi
