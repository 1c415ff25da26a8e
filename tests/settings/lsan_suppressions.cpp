// fontconfig keeps its configuration for the life of the process once the
// screen's device context has asked for the system font; that is no leak of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
