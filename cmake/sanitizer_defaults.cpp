// The sanitizer run-time settings that every program linking a Lumenbench
// library built with LB_SANITIZE=ON starts with: the tests, the examples,
// the demo and an application's own program alike. The libraries compile
// this file in only then, and ask the linker of every program that links
// them for lb_sanitizer_defaults_linked, which brings this object along.
// The run time reads __asan_default_options before ASAN_OPTIONS, so the
// environment can still change or add to what is set here.
//
// intercept_tls_get_addr=0. The run time of GCC 12 and 13 watches every
// __tls_get_addr call to keep a list of each thread's dynamic TLS blocks,
// which LeakSanitizer scans at exit. It tells the block layouts of old and
// new glibc apart by where a block starts in its page, and takes a block
// that starts 16 bytes into a page for the old layout: it then reads the two
// words before the block as a start and a size. The GL driver, a library
// loaded at run time with TLS of its own, gets such blocks now and then,
// and the leak check at exit then scans a wild range and dies ("Tracer
// caught signal 11", "LeakSanitizer has encountered a fatal error"), in a
// run that otherwise passed, as the memory layout happens to fall.
//
// The leak check loses nothing by it. LeakSanitizer still scans each
// thread's static TLS and thread descriptor, whose vector of dynamic TLS
// blocks leads to them, and glibc allocates those blocks and that vector
// from the dynamic linker, whose allocations LeakSanitizer counts as
// reachable and scans: what only dynamic TLS points to is not reported
// as leaked, and a block nothing points to is reported as before.
// tests/harness/leak_check_test.cpp shows a leak planted in a GL program
// still reported, and tests/harness/sanitizer_defaults_test.cpp the setting
// in force.
//
// The definition is weak, so that a program that defines its own options
// keeps them; the run time calls it before it has set itself up, so it is
// not instrumented.

extern "C" {

// What the libraries' link option names.
int lb_sanitizer_defaults_linked = 1;

__attribute__((weak, visibility("default"), used, no_sanitize("address", "undefined")))
const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}

}  // extern "C"
