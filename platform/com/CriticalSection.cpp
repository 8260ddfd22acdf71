/*
 * Backs the critical-section calls with a heap-allocated std::recursive_mutex, so a section must
 * be initialized before it is entered and deleted only when no thread holds or awaits it.
 */
#include "platform/com/CriticalSection.h"

extern "C" void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    if (section == nullptr) {
        return;
    }
    section->mutex = new std::recursive_mutex();
}

extern "C" void EnterCriticalSection(LPCRITICAL_SECTION section)
{
    section->mutex->lock();
}

extern "C" void LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    section->mutex->unlock();
}

extern "C" BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section)
{
    return section->mutex->try_lock() ? TRUE : FALSE;
}

extern "C" void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    if (section == nullptr) {
        return;
    }
    delete section->mutex;
    // A second delete then finds null and does nothing.
    section->mutex = nullptr;
}
