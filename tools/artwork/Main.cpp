// vorn_artwork: paints the control panel's background and plates into PNG files.
//
//   vorn_artwork --out <folder> [--fonts <folder>] [--preview <folder>]
//
// --out writes vorn_background.png and the four plates (the files in resources/ are its output).
// --fonts is where Inter Bold is, as Inter-Bold.ttf or Inter-Bold.otf: the build passes resources/,
// which holds the faces the plug-in embeds; Debian's fonts-inter by default. --preview also writes
// pictures of the panel with its own widgets drawn over the artwork, at full and at half size,
// for checking the artwork by eye.

#include "ArtworkPainter.h"
#include "PreviewComposer.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdio>
#include <map>

namespace
{
    constexpr juce::int64 maxFontBytes = 16 * 1024 * 1024;

    /** The face named stem in folder, the TrueType file first. */
    juce::File findFace (const juce::File& folder, const juce::String& stem)
    {
        const auto ttf = folder.getChildFile (stem + ".ttf");
        return ttf.existsAsFile() ? ttf : folder.getChildFile (stem + ".otf");
    }

    juce::Typeface::Ptr loadTypeface (const juce::File& file, juce::MemoryBlock& data)
    {
        juce::FileInputStream in (file);
        if (! in.openedOk() || ! file.existsAsFile() || in.getTotalLength() <= 0 || in.getTotalLength() > maxFontBytes)
            return nullptr;

        if (in.readIntoMemoryBlock (data, maxFontBytes) != (size_t) in.getTotalLength())
            return nullptr;

        return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    }

    /** Writes beside the target and renames over it, so a failed run never leaves half a PNG. */
    bool writePng (const juce::Image& image, const juce::File& target)
    {
        juce::TemporaryFile temp (target);
        {
            juce::FileOutputStream out (temp.getFile());
            if (! out.openedOk())
                return false;

            juce::PNGImageFormat png;
            if (! png.writeImageToStream (image, out))
                return false;

            out.flush();
            if (out.getStatus().failed() || temp.getFile().getSize() != out.getPosition())
                return false;
        }
        return temp.overwriteTargetFileWithTemporary();
    }

    juce::String argumentAfter (const juce::StringArray& args, const juce::String& name)
    {
        const auto i = args.indexOf (name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : juce::String();
    }

    int fail (const juce::String& message)
    {
        std::fprintf (stderr, "vorn_artwork: %s\n", message.toRawUTF8());
        return 1;
    }
}

int main (int argc, char* argv[])
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto outPath = argumentAfter (args, "--out");
    const auto previewPath = argumentAfter (args, "--preview");
    auto fontsPath = argumentAfter (args, "--fonts");
    if (fontsPath.isEmpty())
        fontsPath = "/usr/share/fonts/opentype/inter";

    if (outPath.isEmpty() || args.contains ("--help"))
        return fail ("usage: vorn_artwork --out <folder> [--fonts <folder>] [--preview <folder>]");

    const juce::File fonts (juce::File::getCurrentWorkingDirectory().getChildFile (fontsPath));
    juce::MemoryBlock boldData;
    const auto bold = loadTypeface (findFace (fonts, "Inter-Bold"), boldData);
    if (bold == nullptr)
        return fail ("cannot read Inter Bold in " + fonts.getFullPathName());

    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (outPath));
    if (! out.createDirectory())
        return fail ("cannot create " + out.getFullPathName());

    const vorn::artwork::ArtworkPainter painter (bold);
    const auto background = painter.paintBackground();
    if (! writePng (background, out.getChildFile (vorn::artwork::layout::backgroundFileName)))
        return fail ("cannot write " + out.getChildFile (vorn::artwork::layout::backgroundFileName).getFullPathName());

    std::map<juce::String, juce::Image> plates;
    for (const auto& plate : vorn::artwork::layout::plates)
    {
        plates[plate.fileName] = painter.paintPlate (plate);
        if (! writePng (plates[plate.fileName], out.getChildFile (plate.fileName)))
            return fail ("cannot write " + out.getChildFile (plate.fileName).getFullPathName());
    }

    if (previewPath.isNotEmpty())
    {
        const juce::File preview (juce::File::getCurrentWorkingDirectory().getChildFile (previewPath));
        if (! preview.createDirectory())
            return fail ("cannot create " + preview.getFullPathName());

        for (const auto& scene : vorn::artwork::PreviewComposer::scenes())
            for (const auto scale : { 1.0f, 0.5f })
            {
                const auto stem = "preview-" + scene.name + "-" + juce::String (juce::roundToInt (2000.0f * scale));
                const auto picture = vorn::artwork::PreviewComposer::compose (scene, background, plates, scale);
                if (! writePng (picture, preview.getChildFile (stem + ".png")))
                    return fail ("cannot write " + preview.getChildFile (stem + ".png").getFullPathName());

                // The full-size picture also in quarters, to look at closely.
                if (scale == 1.0f)
                    for (int quarter = 0; quarter < 4; ++quarter)
                    {
                        const juce::Rectangle<int> area ((quarter % 2) * 1000, (quarter / 2) * 500, 1000, 500);
                        const auto name = stem + "-q" + juce::String (quarter + 1) + ".png";
                        if (! writePng (picture.getClippedImage (area).createCopy(), preview.getChildFile (name)))
                            return fail ("cannot write " + preview.getChildFile (name).getFullPathName());
                    }
            }
    }

    return 0;
}
