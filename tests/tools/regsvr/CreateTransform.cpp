// A process of its own that creates the transform as the frame server does:
// through the registered class. Prints the result and the stream counts.

#include "platform/com/Activation.h"
#include "platform/com/Apartment.h"
#include "platform/mf/Transform.h"
#include "veyra/IMft0.h"

#include <cstdio>

int main()
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
        return 2;
    }
    IMFTransform* transform = nullptr;
    const HRESULT hr = CoCreateInstance(CLSID_Mft0, nullptr, CLSCTX_INPROC_SERVER, IID_IMFTransform,
                                        reinterpret_cast<void**>(&transform));
    std::printf("CoCreateInstance 0x%08x\n", static_cast<unsigned>(hr));
    if (FAILED(hr)) {
        CoUninitialize();
        return 1;
    }
    DWORD inputs = 0;
    DWORD outputs = 0;
    transform->GetStreamCount(&inputs, &outputs);
    std::printf("streams %u %u\n", static_cast<unsigned>(inputs), static_cast<unsigned>(outputs));
    transform->Release();
    CoUninitialize();
    return 0;
}
