/* Linked into every test program of the musl builds. zig links a musl
 * program statically unless it links some shared library, and a static musl
 * program cannot dlopen() the library under test: this empty one makes the
 * program dynamic, run by musl's loader. */
void project_dynamic_anchor(void) {}
