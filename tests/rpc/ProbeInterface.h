#pragma once
// A one-procedure interface that the identification tests serve and their
// caller programs call, so that identification runs inside real calls.

#include "platform/rpc/Interface.h"
#include "platform/rpc/ServerCall.h"
#include "platform/rpc/Wire.h"

namespace veyra::test {

inline RPC_STATUS ProbeProcedure(platform::rpc::ServerCall&, platform::rpc::WireReader&,
                                 platform::rpc::WireWriter&)
{
    return RPC_S_OK;
}

inline constexpr platform::rpc::ServerStub kProbeProcedures[] = {ProbeProcedure};

inline const platform::rpc::InterfaceSpec kProbeInterface{
    {{0x5e1f0a57, 0x2c1d, 0x4b8e, {0x9a, 0x61, 0x0d, 0x3b, 0x7c, 0x44, 0x12, 0xe8}}, 1, 0},
    kProbeProcedures,
    1,
};

}  // namespace veyra::test
