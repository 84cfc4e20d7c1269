/*
 * Declares wordLength, which both the engine and presets layers call.
 */
#pragma once

int wordLength (const char* word);
