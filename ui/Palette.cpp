/*
 * Builds the single colour table once and hands out a reference to it. makePalette fills every
 * entry from literal colours. A few local base colours feed several entries each, so a whole
 * family of roles follows its base. palette() keeps the result in a function-local static: the
 * first call builds the table, and every later call returns that same object.
 */
#include "ui/Palette.h"

namespace vorn
{
    namespace
    {
        // Derived entries take their base colour with an alpha byte: 0.06, 0.55, 0.8, 0.22, 0.3
        // and 0.45 of 255, rounded half up (0.3 gives 0x4d; float arithmetic would give 0x4c).
        Palette makePalette()
        {
            // These four bases each feed entries that carry their own alpha byte. Retuning
            // textDim, for instance, also moves textDisabled and textFaint.
            const juce::Colour white (0xffffffff);
            const juce::Colour textDim (0xff8d9aab);
            const juce::Colour accent (0xff1b6f80);
            const juce::Colour outline (0xff34404f);

            // Entries are set role by role. Roles that share a value, such as panelFill and
            // menuFill, still get separate literals, so changing one leaves the other as it is.
            Palette p;
            p.panelFill = juce::Colour (0xff1a2029);
            p.aboutFill = juce::Colour (0xff151a22);
            p.fieldFill = juce::Colour (0xff212833);
            p.menuFill = juce::Colour (0xff1a2029);
            p.buttonFaceDark = juce::Colour (0xff27313d);
            p.barFill = juce::Colour (0xff0b0e14);
            // withAlpha replaces only the base's alpha, so the derived entry keeps the base's red,
            // green and blue.
            p.fieldFillSoft = white.withAlpha ((juce::uint8) 0x0f);
            p.buttonFace = juce::Colour (0xff27313d);
            p.buttonFaceHot = juce::Colour (0xff313d4c);
            p.shade = juce::Colour (0xff000000);
            p.text = juce::Colour (0xffe6f0ff);
            p.textDim = textDim;
            p.textDisabled = textDim.withAlpha ((juce::uint8) 0x8c);
            p.textFaint = textDim.withAlpha ((juce::uint8) 0xcc);
            p.barText = juce::Colour (0xffc8fbff);
            p.glyph = juce::Colour (0xffe6f0ff);
            p.textOnAccent = juce::Colour (0xff0b0e14);
            p.textInactive = juce::Colour (0xff5d6977);
            p.labelFaint = white.withAlpha ((juce::uint8) 0x8c);
            p.accent = accent;
            p.clear = juce::Colour (0x00000000);
            p.accentBright = juce::Colour (0xff27e6ff);
            p.link = juce::Colour (0xff27e6ff);
            p.rowSelected = accent.withAlpha ((juce::uint8) 0x38);
            p.rowMarked = accent.withAlpha ((juce::uint8) 0x4d);
            p.menuHover = accent.withAlpha ((juce::uint8) 0x38);
            p.outline = outline;
            p.separator = outline.withAlpha ((juce::uint8) 0x73);
            p.buttonOutline = juce::Colour (0xff3a4757);

            // The second group draws from these named tones so that the strip, help bar and
            // control panel share their text and edge colours. ink alone feeds seven entries, two
            // of them with an alpha of their own.
            const juce::Colour ink (0xffe6f0ff);
            const juce::Colour slate (0xff2a3340);
            const juce::Colour night (0xff0b0e14);
            const juce::Colour quiet (0xff4a5664);
            const juce::Colour well (0xff070a10);

            p.stripFill = juce::Colour (0xff181c23);
            p.stripLine = slate;
            p.helpBarFill = night;
            p.helpText = ink;
            p.helpOffText = quiet;

            p.panelGround = juce::Colour (0xff181c23);
            p.valueBoxFill = well;
            p.valueBoxOutline = slate;
            p.valueText = ink;
            p.caption = ink;
            p.boxText = ink;
            p.chevronQuiet = quiet;
            p.knobPointer = ink;
            p.knobPointerGlow = ink.withAlpha ((juce::uint8) 0x40);
            p.knobValueText = juce::Colour (0xffd0d4dc);
            p.scopeInput = ink.withAlpha ((juce::uint8) 0x47);
            p.matchBezel = juce::Colour (0xff2b434c);
            p.matchFace = juce::Colour (0xff0d2630);
            p.matchEdge = juce::Colour (0xff070d12);
            p.matchCaption = juce::Colour (0xffb4c2c8);
            p.matchCaptionOn = juce::Colour (0xffd6ecf2);

            // The lights are stored fully opaque. The components that stroke them build their
            // glows at draw time from lower-alpha copies.
            p.lightPink = juce::Colour (0xffff2a6d);
            p.lightCyan = juce::Colour (0xff27e6ff);
            p.lightGreen = juce::Colour (0xff3dff8a);
            p.lightTeal = juce::Colour (0xff19e6c8);
            p.lightPale = juce::Colour (0xffc8fbff);

            p.panelTop = juce::Colour (0xff1f252e);
            p.panelBottom = juce::Colour (0xff151920);
            p.printedCaption = juce::Colour (0xffaab6c6);
            p.captionShadow = juce::Colour (0xcc05070a);
            p.tickMajor = juce::Colour (0xff66727f);
            p.tickMinor = juce::Colour (0xff3c4754);
            p.groove = juce::Colour (0xff06080c);
            p.capTop = juce::Colour (0xff353e4a);
            p.capBottom = juce::Colour (0xff181d24);
            p.makerText = juce::Colour (0xff7f8c9c);
            p.boxFloor = juce::Colour (0xff0a1118);
            p.wellTop = juce::Colour (0xff080a0e);
            p.wellBottom = juce::Colour (0xff13171d);
            p.faceTop = juce::Colour (0xff1b2028);
            p.faceBottom = juce::Colour (0xff2b333e);
            p.bezelTop = juce::Colour (0xff2d3540);
            p.bezelBottom = juce::Colour (0xff171b22);
            p.glassTop = juce::Colour (0xff020407);
            p.glassBottom = juce::Colour (0xff070b10);
            p.holeTop = juce::Colour (0xff010203);
            p.holeBottom = juce::Colour (0xff0b0e12);
            p.metalTop = juce::Colour (0xfff4f8ff);
            p.metalMiddle = juce::Colour (0xffdbe4f0);
            p.metalBottom = juce::Colour (0xff93a3b8);
            return p;
        }
    }

    const Palette& palette()
    {
        // A function-local static is initialised exactly once, even if several threads make the
        // first call together, and it lives until the program ends.
        static const Palette instance = makePalette();
        return instance;
    }
}
