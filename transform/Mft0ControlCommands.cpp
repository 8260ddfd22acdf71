// The transform's side of the remote control service: the callbacks that
// open and close a context and run one numbered command with a JSON reply.

#include "diagnostics/Log.h"
#include "diagnostics/TextConversion.h"
#include "settings/SettingsJson.h"
#include "settings/SettingsRegistry.h"
#include "transform/Mft0.h"
#include "transform/ProcessState.h"

#include <json/json.h>

#include <cstdint>
#include <mutex>
#include <string>

using veyra::Severity;

namespace {

// Two 1003 commands never interleave: each copies, applies and stores as a whole.
std::mutex g_settingsCommand;

// Builds the settings to apply from the text; false when the text is refused.
bool ApplySettingsText(const std::u16string& msg)
{
    const std::lock_guard lock(g_settingsCommand);
    DmftSettings working = CurrentSettings.load();
    if (!unpackSettings(WideToUtf8(msg), working)) {
        return false;
    }
    CMft0::SetSettingsFromStructure(working);
    // The record as parsed, without what the applied copy gained.
    saveSettingsToRegistry(&working);
    return true;
}

}  // namespace

std::int32_t CMft0::RPC_D_RemoteOpen(RPC_BINDING_HANDLE* /*hBinding*/, std::u16string* client,
                                     std::int32_t* /*cchBuffer*/, std::u16string* /*reply*/,
                                     RpcContextHandle* /*pphContext*/)
{
    VEYRA_LOG(Severity::Info) << "===RPC_D_RemoteOpen::" << *client;
    return 0;
}

void CMft0::RPC_D_RemoteClose(RpcContextHandle* pphContext)
{
    VEYRA_LOG(Severity::Info) << "===RPC_D_RemoteClose::"
                              << veyra::Hex(reinterpret_cast<std::uintptr_t>(pphContext));
}

std::int32_t CMft0::RPC_D_ExecuteCommand(RpcContextHandle /*phContext*/, std::u16string* client,
                                         std::uint32_t cmd, std::u16string* msg,
                                         std::int32_t* pcchOut, std::u16string* reply,
                                         std::int64_t* /*llValue*/)
{
    Json::Value root(Json::objectValue);
    const Json::StreamWriterBuilder writer;
    bool written = false;
    switch (cmd) {
        case GetMaxResolution:
            root["w"] = Json::UInt(CameraMaxWidth.load());
            root["h"] = Json::UInt(CameraMaxHeight.load());
            break;
        case GetSettings: {
            std::string json;
            packSettings(CurrentSettings.load(), json);
            *reply = Utf8ToWide(json);
            written = true;
            break;
        }
        case SetSettings:
            if (ApplySettingsText(*msg)) {
                root["code"] = Json::UInt(0);
                root["msg"] = "OK";
            } else {
                root["code"] = Json::UInt(3);
                root["msg"] = "Parse json failed";
            }
            break;
        case GetDmftStatus:
            root["dmft_status"] = Json::UInt(static_cast<std::uint32_t>(DmftStatus.load()));
            break;
        default:
            root["code"] = Json::UInt(2);
            root["msg"] = "Invalid command";
            break;
    }
    if (!written) {
        *reply = Utf8ToWide(Json::writeString(writer, root));
    }
    *pcchOut = static_cast<std::int32_t>(reply->size());
    VEYRA_LOG(Severity::Info) << "===RPC_D_ExecuteCommand::" << *client << ", cmd:" << cmd
                              << ", msg:" << *msg << ",out:" << *reply;
    return 0;
}
