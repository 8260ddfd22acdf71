// A library importing a function that no library exports.

extern "C" int functionNobodyExports();

extern "C" int probeUnresolvedValue()
{
    return functionNobodyExports();
}
