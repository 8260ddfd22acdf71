// A library with an export of its own and a dependency of its own.

extern "C" int probeDependencyValue();

extern "C" int probeValue()
{
    return 35 + probeDependencyValue();
}
