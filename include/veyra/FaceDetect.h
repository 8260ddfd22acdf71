#pragma once
// The face-detection library "FaceDetect.dll", which the module imports.

#include <string>

class __attribute__((visibility("default"))) FaceDetect {
public:
    static std::string getVersion();
};
