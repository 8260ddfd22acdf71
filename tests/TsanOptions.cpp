// Built into every test program of the ThreadSanitizer build: the options its
// runtime starts with. Any report fails the program (it exits with 66); the
// suppressions file holds only what lies wholly inside libraries that are not
// instrumented. TSAN_OPTIONS in the environment still adds to these.

extern "C" const char* __tsan_default_options()
{
    return "suppressions=" VEYRA_TSAN_SUPPRESSIONS ":second_deadlock_stack=1";
}
