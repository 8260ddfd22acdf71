/*
 * Checks the bookkeeping behind CoInitializeEx and CoUninitialize, using ThreadCanUseCom to
 * observe it. There is no fixture, so each test must balance its own successful initialisations,
 * or a later test on the same thread would start inside an apartment.
 */
#include "platform/com/Apartment.h"
#include "platform/com/HResult.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using veyra::platform::ThreadCanUseCom;

TEST(Apartment, FirstInitialisationSucceedsAndFurtherOnesCount)
{
    EXPECT_FALSE(ThreadCanUseCom());
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // S_FALSE still counts: the count goes to 2 here, and the two calls below take it to 1 and
    // then 0. The extra flag does not change the model.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE), S_FALSE);
    EXPECT_TRUE(ThreadCanUseCom());
    CoUninitialize();
    EXPECT_TRUE(ThreadCanUseCom());
    CoUninitialize();
    EXPECT_FALSE(ThreadCanUseCom());
    // Once left, the apartment may be entered in the other model.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
}

TEST(Apartment, OtherModelIsRefusedAndNotCounted)
{
    struct Case {
        DWORD first;
        DWORD second;
    };
    for (const Case c : {Case{COINIT_APARTMENTTHREADED, COINIT_MULTITHREADED},
                         Case{COINIT_MULTITHREADED, COINIT_APARTMENTTHREADED}}) {
        ASSERT_EQ(CoInitializeEx(nullptr, c.first), S_OK);
        EXPECT_EQ(CoInitializeEx(nullptr, c.second), RPC_E_CHANGED_MODE);
        // One CoUninitialize balances the one initialisation that counted.
        CoUninitialize();
        EXPECT_FALSE(ThreadCanUseCom());
    }
}

TEST(Apartment, RefusesReservedPointerAndUnknownFlags)
{
    int reserved = 0;
    EXPECT_EQ(CoInitializeEx(&reserved, COINIT_MULTITHREADED), E_INVALIDARG);
    EXPECT_EQ(CoInitializeEx(nullptr, 0x100), E_INVALIDARG);
    EXPECT_FALSE(ThreadCanUseCom());
}

TEST(Apartment, UninitialiseWithoutInitialiseDoesNothing)
{
    // The surplus call must leave no trace; the next initialisation still has to be a first one
    // and return S_OK.
    CoUninitialize();
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
}

TEST(Apartment, EachThreadHasItsOwn)
{
    // The model matters: a multithreaded apartment here would let the new thread use COM without
    // its own initialisation, as the next test shows.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // Both results start out opposite to what is expected, so a thread that did not set them would
    // fail the test.
    HRESULT other = E_FAIL;
    bool otherCouldUseCom = true;
    std::thread([&] {
        otherCouldUseCom = ThreadCanUseCom();
        other = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        CoUninitialize();
    }).join();
    EXPECT_FALSE(otherCouldUseCom);
    EXPECT_EQ(other, S_OK);
    CoUninitialize();
}

TEST(Apartment, ThreadsWithoutOneBelongToALiveMultithreadedApartment)
{
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    bool whileAlive = false;
    // This thread initialises nothing itself. It is joined before CoUninitialize, so it is sure to
    // look while the apartment is alive.
    std::thread([&] { whileAlive = ThreadCanUseCom(); }).join();
    CoUninitialize();
    bool afterwards = true;
    std::thread([&] { afterwards = ThreadCanUseCom(); }).join();
    EXPECT_TRUE(whileAlive);
    EXPECT_FALSE(afterwards);
}

}  // namespace
