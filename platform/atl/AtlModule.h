#pragma once
// The module side of the ATL contract, its base: the module's lock count and
// the pointer through which a module's objects reach their module.
//
// Every library (or program) built on these headers has a module object of
// its own; _pAtlModule is that library's copy, since each library keeps its
// own symbols to itself. Objects created while no module exists (a program
// that uses the object side only) count in no lock.

#include "platform/com/CriticalSection.h"
#include "platform/com/HResult.h"

#include <atomic>

namespace ATL {

class CAtlModule;

inline CAtlModule* _pAtlModule = nullptr;

// A critical section whose initialisation reports failure instead of throwing.
class CComCriticalSection {
public:
    CComCriticalSection() = default;
    ~CComCriticalSection() { Term(); }
    CComCriticalSection(const CComCriticalSection&) = delete;
    CComCriticalSection& operator=(const CComCriticalSection&) = delete;

    HRESULT Init() noexcept
    {
        try {
            InitializeCriticalSection(&section_);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
        initialised_ = true;
        return S_OK;
    }
    void Term() noexcept
    {
        if (initialised_) {
            DeleteCriticalSection(&section_);
            initialised_ = false;
        }
    }
    void Lock() { EnterCriticalSection(&section_); }
    void Unlock() { LeaveCriticalSection(&section_); }

private:
    CRITICAL_SECTION section_{};
    bool initialised_ = false;
};

// Holds a CComCriticalSection for the scope it lives in.
class CComCritSecLock {
public:
    explicit CComCritSecLock(CComCriticalSection& section) : section_(section) { section_.Lock(); }
    ~CComCritSecLock() { section_.Unlock(); }
    CComCritSecLock(const CComCritSecLock&) = delete;
    CComCritSecLock& operator=(const CComCritSecLock&) = delete;

private:
    CComCriticalSection& section_;
};

class CAtlModule {
public:
    CAtlModule() noexcept { _pAtlModule = this; }
    virtual ~CAtlModule()
    {
        if (_pAtlModule == this) {
            _pAtlModule = nullptr;
        }
    }
    CAtlModule(const CAtlModule&) = delete;
    CAtlModule& operator=(const CAtlModule&) = delete;

    // Interlocked; the new count.
    LONG Lock() noexcept { return ++m_nLockCnt; }
    LONG Unlock() noexcept { return --m_nLockCnt; }
    LONG GetLockCount() const noexcept { return m_nLockCnt.load(); }

protected:
    std::atomic<LONG> m_nLockCnt{0};
};

// One module lock for as long as it lives: the first base of every object a
// client holds, so that the count covers the object's whole construction and
// destruction.
class CComModuleLock {
public:
    CComModuleLock() noexcept
    {
        if (_pAtlModule != nullptr) {
            _pAtlModule->Lock();
        }
    }
    ~CComModuleLock()
    {
        if (_pAtlModule != nullptr) {
            _pAtlModule->Unlock();
        }
    }
    CComModuleLock(const CComModuleLock&) = delete;
    CComModuleLock& operator=(const CComModuleLock&) = delete;
};

}  // namespace ATL
