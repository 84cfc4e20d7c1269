/*
 * Declares one function that takes a C string name and returns an int.
 */
#pragma once

#include "core/Words.h"

int storedLength (const char* name);
