/*
 * Declares stagedLength and includes Words.h, so wordLength comes with it.
 */
#pragma once

#include "core/Words.h"

int stagedLength (const char* name);
