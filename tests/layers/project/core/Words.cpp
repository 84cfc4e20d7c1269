/*
 * Counts a string's characters up to its terminating zero.
 */
#include "core/Words.h"

int wordLength (const char* word)
{
    int n = 0;
    while (word[n] != 0)
        ++n;
    return n;
}
