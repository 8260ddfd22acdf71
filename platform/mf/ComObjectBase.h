#pragma once
// Reference counting as COM defines it, for the layer's own objects: the count
// starts at one for the creator, changes atomically, and the last Release
// destroys the object. QueryInterface stays with each class, which alone knows
// the interfaces it answers.

#include "platform/com/Unknown.h"

#include <atomic>

template <class... Interfaces>
class ComObjectBase : public Interfaces... {
public:
    ComObjectBase(const ComObjectBase&) = delete;
    ComObjectBase& operator=(const ComObjectBase&) = delete;

    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG remaining = --references_;
        if (remaining == 0) {
            delete this;
        }
        return remaining;
    }

protected:
    ComObjectBase() = default;
    virtual ~ComObjectBase() = default;

    // Hands out `self` as the interface the caller asked for, with a reference.
    template <class Interface>
    HRESULT Answer(Interface* self, void** result)
    {
        *result = self;
        AddRef();
        return S_OK;
    }

private:
    std::atomic<ULONG> references_{1};
};
