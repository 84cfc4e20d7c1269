#pragma once

/** Keeps X protocol errors from ending the program. Without a window manager some of JUCE's
    requests name atoms that do not exist, and Xlib's default handler exits on the first error;
    JUCE installs a handler of its own only in standalone applications. */
void ignoreXErrors();
