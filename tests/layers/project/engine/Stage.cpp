/*
 * Gives a name's length by passing it straight to wordLength.
 */
#include "engine/Stage.h"

int stagedLength (const char* name)
{
    return wordLength (name);
}
