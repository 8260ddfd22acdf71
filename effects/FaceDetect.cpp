// "FaceDetect.dll": the library the module imports when it loads.

#include "veyra/FaceDetect.h"

std::string FaceDetect::getVersion()
{
    return "1.0.0";
}
