#pragma once
// The transform as the frame server gets it: an instance of the registered
// class {9F46D504-F8DF-42AB-B534-142B001BD6EE}, created in-process.

#include "platform/mf/Transform.h"

namespace veyra::frameserver {

// COM on the frame server's thread, in the multithreaded apartment, for the
// life of the object.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    HRESULT Result() const { return result_; }

private:
    HRESULT result_;
};

HRESULT CreateTransform(ComPtr<IMFTransform>& transform);

}  // namespace veyra::frameserver
