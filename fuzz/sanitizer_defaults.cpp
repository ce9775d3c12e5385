// AddressSanitizer settings built into every fuzz target (the sanitizer
// builds of the tests keep ASan's own defaults). ASAN_OPTIONS still overrides
// them, e.g. quarantine_size_mb=256 to replay a finding as the tests would.
//
// quarantine_size_mb=64 (ASan's own is 256): a fuzz target frees and
// allocates the same objects millions of times in one process. With 256 MB
// on hold, every input works in memory that was freed long ago and must be
// faulted in again, which cost a fifth of the time. 64 MB still holds what
// any one input here frees (a list of 100,000 rows, the largest, frees about
// 20 MB), so a use after free within an input, or by the next input of
// what a previous one left behind, is still caught at the access.
extern "C" __attribute__((used, visibility("default"), no_sanitize("address", "undefined")))
const char* __asan_default_options() {
  return "quarantine_size_mb=64";
}
