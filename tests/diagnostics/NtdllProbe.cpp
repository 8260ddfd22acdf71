// A library with the file name of the platform's ntdll.dll and data of its own.
extern "C" {
__attribute__((visibility("default"))) volatile unsigned long long veyraNtdllProbeData =
    0x0dd5ec7104dd5ec7ULL;
}
