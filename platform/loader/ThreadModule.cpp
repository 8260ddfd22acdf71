#include "platform/loader/ThreadModule.h"

#include "platform/loader/Loader.h"

#include <pthread.h>

#include <vector>

namespace veyra::platform {
namespace {

using Modules = std::vector<HMODULE>;

// Thread-specific values are destroyed after thread-local objects, when
// nothing of the thread's own code is left to run. The platform library
// itself is loaded by the host (its loader lives here), so it outlives every
// library it frees.
void FreeModules(void* value)
{
    const Modules* modules = static_cast<const Modules*>(value);
    for (HMODULE module : *modules) {
        FreeLibrary(module);
    }
    delete modules;
}

pthread_key_t ModulesKey()
{
    static const pthread_key_t key = [] {
        pthread_key_t created{};
        pthread_key_create(&created, FreeModules);
        return created;
    }();
    return key;
}

}  // namespace

void FreeLibraryWhenThreadEnds(HMODULE module)
{
    if (module == nullptr) {
        return;
    }
    const pthread_key_t key = ModulesKey();
    auto* modules = static_cast<Modules*>(pthread_getspecific(key));
    if (modules == nullptr) {
        modules = new Modules;
        pthread_setspecific(key, modules);
    }
    modules->push_back(module);
}

}  // namespace veyra::platform
