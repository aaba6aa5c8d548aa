// Linked into every program of a sanitized build (PM_SANITIZE): libraries, once loaded, stay
// loaded. unixODBC unloads a driver when its last connection closes; at the leak check the
// driver's frames would then name no library, so the leak suppressions could not match them,
// and looking up a module for each such frame makes the check take tens of seconds per program.
#include <dlfcn.h>

extern "C" int dlclose(void *)
{
    return 0;
}
