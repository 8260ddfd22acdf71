// A library that another probe library depends on.

extern "C" int probeDependencyValue()
{
    return 7;
}
