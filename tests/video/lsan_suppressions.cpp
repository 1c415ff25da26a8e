// The show drawn in this process looks fonts up through fontconfig, which
// keeps a small cache for the life of the process; the leak checker should
// not count it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
