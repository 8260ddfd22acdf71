#pragma once
// The plug-in loader: a table of plug-in libraries with their priorities, and
// the plug-in objects loaded from it in the order of those priorities.

#include "veyra/Transform.h"

#include <cstdint>
#include <string>
#include <vector>

// One library of the table. The magnitude of the priority places its object in
// the loaded list (smaller first); a negative one loads it disabled.
struct PluginLibrary {
    std::string name;
    std::int32_t priority;
};

// "FaceDetectDLL.dll" 1, "AutoFramingDLL.dll" 2, "AutoScene.dll" 3, "ImageScalingDLL.dll" 10.
std::vector<PluginLibrary> ShippedPluginLibraries();

class Connection {
public:
    // The shipped table, nothing loaded yet.
    Connection();
    explicit Connection(std::vector<PluginLibrary> libraries);

    // Loads each library of the table from the install folder and appends the
    // objects they hand out to the loaded list, by priority. Throws
    // std::filesystem::filesystem_error when the existence of a library's file
    // cannot be established; what was loaded before stays loaded.
    void loadTransforms();

    // The loaded list. The objects belong to their libraries, which stay loaded
    // for the life of the process.
    const std::vector<Transform*>& transforms() const { return m_transforms; }

private:
    // Tests run the frame path over plug-in objects of their own.
    friend struct Mft0TestPeer;

    std::vector<Transform*> m_transforms;
    std::vector<PluginLibrary> m_libraries;
};
