#pragma once
// The owner of one process or token handle.

#include "platform/security/Handles.h"

namespace Tavrel::Veyra::RpcServer {

// Holds a handle and the function that closes it. 0 and -1 (INVALID_HANDLE_VALUE)
// both mean "no handle" and are never closed.
class ScopedHandle {
public:
    using CloseFunction = BOOL (*)(HANDLE);

    ScopedHandle() = default;
    explicit ScopedHandle(HANDLE handle, CloseFunction close = CloseHandle)
        : close_(close), handle_(handle)
    {
    }
    ~ScopedHandle() { closeHeld(); }

    ScopedHandle(ScopedHandle&& other) noexcept : close_(other.close_), handle_(other.handle_)
    {
        other.handle_ = nullptr;
    }
    ScopedHandle& operator=(ScopedHandle&& other) noexcept
    {
        if (this != &other) {
            closeHeld();
            close_ = other.close_;
            handle_ = other.handle_;
            other.handle_ = nullptr;
        }
        return *this;
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;

    // Closes the handle held before, unless it is the same one.
    void reset(HANDLE handle = nullptr)
    {
        if (handle != handle_) {
            closeHeld();
            handle_ = handle;
        }
    }

    HANDLE get() const { return handle_; }
    bool empty() const { return IsEmpty(handle_); }

    static bool IsEmpty(HANDLE handle)
    {
        return handle == nullptr || handle == INVALID_HANDLE_VALUE;
    }

private:
    void closeHeld()
    {
        if (!IsEmpty(handle_) && close_ != nullptr) {
            close_(handle_);
        }
        handle_ = nullptr;
    }

    CloseFunction close_ = CloseHandle;
    HANDLE handle_ = nullptr;
};

}  // namespace Tavrel::Veyra::RpcServer
