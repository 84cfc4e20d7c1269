/*
 * Gives a name's length through wordLength, in the same way as stagedLength.
 */
#include "presets/Store.h"

int storedLength (const char* name)
{
    return wordLength (name);
}
