/*
 * Returns the length when the staged and stored counts agree, and -1 when they differ.
 */
#include "plugin/Processor.h"

#include "engine/Stage.h"
#include "presets/Store.h"

int processedLength (const char* name)
{
    return stagedLength (name) == storedLength (name) ? stagedLength (name) : -1;
}
