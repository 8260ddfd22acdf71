// A library with resources, for the look-up's tests; its resources come from
// probe/Probe.resources.

extern "C" __attribute__((visibility("default"))) int ResourceProbeAnchor()
{
    return 1;
}
