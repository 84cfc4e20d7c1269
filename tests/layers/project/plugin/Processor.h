/*
 * Declares processedLength, the one function that main calls.
 */
#pragma once

int processedLength (const char* name);
