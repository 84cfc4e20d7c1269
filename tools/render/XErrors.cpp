/*
 * Installs a process-wide Xlib handler that returns 0 for every error.
 */
#include "XErrors.h"

#include <X11/Xlib.h>

void ignoreXErrors()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}
