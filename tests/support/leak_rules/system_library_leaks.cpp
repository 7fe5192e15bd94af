// LeakSanitizer rules for memory that system libraries keep for the life of the process; none of
// it is a leak of ours. Sanitized builds link this file into every program, tool, test and fuzz
// target (cmake/Veyrun.cmake): the rules are one strong definition, which the sanitizer runtime's
// own empty one yields to whether the runtime is linked statically (clang) or shared (gcc).
// - fontconfig (Debian 12's 2.14) loses a few small blocks when it reads its configuration files
//   at its start; every handle the system font code takes from fontconfig is released.
// - D-Bus, which SDL's X11 driver opens, and the Mesa GL driver with its LLVM JIT: matching needs
//   the libraries still loaded at exit, so the tests that use them pin them
//   (PinSystemGraphicsLibraries, tests/support/system_leaks.cpp).
// - libvorbisfile loses a few bytes of its serial-number list when some malformed streams fail
//   to open (reproduced with its own stdio callbacks).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:_dri.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libLLVM\n"
           "leak:libglapi.so\n"
           "leak:libvorbisfile.so\n";
}
