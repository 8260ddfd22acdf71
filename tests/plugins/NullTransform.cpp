// A plug-in library that has the export but no object to hand out.

#include "veyra/Transform.h"

VEYRA_PLUGIN_EXPORT Transform* getTransform()
{
    return nullptr;
}
