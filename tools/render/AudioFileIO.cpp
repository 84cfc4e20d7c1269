/*
 * Reads a whole mono or stereo WAV or AIFF file into a float buffer, and writes a buffer as a WAV
 * file. Both report failure through a bool return and a message in error. Writing goes to a
 * temporary file beside the target, and that file replaces the target only after the writer has
 * been closed.
 */
#include "AudioFileIO.h"

#include <limits>

bool AudioFileIO::read (const juce::File& file, juce::AudioBuffer<float>& out, double& sampleRate,
                        juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "input file " + file.getFullPathName().quoted() + " does not exist";
        return false;
    }

    juce::AudioFormatManager formats;
    // Only the basic formats are registered, so a file in any other format gives a null reader
    // below.
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr)
    {
        error = "cannot read " + file.getFullPathName().quoted() + " as a WAV or AIFF file";
        return false;
    }

    if (reader->numChannels < 1 || reader->numChannels > 2)
    {
        error = "input file " + file.getFullPathName().quoted() + " has " + juce::String (reader->numChannels)
                + " channels; only mono and stereo are supported";
        return false;
    }

    // The length is checked before it is cast to int, so the buffer sizes below cannot overflow.
    if (reader->lengthInSamples > std::numeric_limits<int>::max() / 2)
    {
        error = "input file " + file.getFullPathName().quoted() + " is too long";
        return false;
    }

    const int length = (int) reader->lengthInSamples;
    out.setSize ((int) reader->numChannels, length);
    // Clearing the buffer first leaves silence in any part the reader does not fill.
    out.clear();

    // An empty file skips the read and succeeds with a zero-length buffer; sampleRate is set only
    // on success.
    if (length > 0 && ! reader->read (&out, 0, length, 0, true, true))
    {
        error = "reading " + file.getFullPathName().quoted() + " failed";
        return false;
    }

    sampleRate = reader->sampleRate;
    return true;
}

bool AudioFileIO::writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio,
                            double sampleRate, int bits, juce::String& error)
{
    const auto folder = file.getParentDirectory();
    // A missing parent folder is created; an existing one is used as it is.
    if (! folder.isDirectory() && ! folder.createDirectory())
    {
        error = "cannot create the folder " + folder.getFullPathName().quoted();
        return false;
    }

    // Written beside the target and moved into place, so a failed write never leaves half a file.
    juce::TemporaryFile temp (file);
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temp.getFile());
        if (! stream->openedOk())
        {
            error = "cannot write " + temp.getFile().getFullPathName().quoted() + ": "
                    + stream->getStatus().getErrorMessage();
            return false;
        }

        juce::WavAudioFormat wav;
        // If no writer is made, the stream is still held by its unique_ptr and is freed on return.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), bits, {}, 0));

        if (writer == nullptr)
        {
            error = "cannot make a " + juce::String (bits) + "-bit WAV writer for "
                    + juce::String (audio.getNumChannels()) + " channels at " + juce::String (sampleRate) + " Hz";
            return false;
        }

        stream.release();   // the writer owns the stream now

        // A failed sample write or flush stops the function before the target is touched.
        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()) || ! writer->flush())
        {
            error = "writing " + file.getFullPathName().quoted() + " failed (is the disk full?)";
            return false;
        }
    }

    // The inner scope has already destroyed the writer, which closes the stream and completes the
    // file before it is moved over the target.
    if (! temp.overwriteTargetFileWithTemporary())
    {
        error = "cannot replace " + file.getFullPathName().quoted();
        return false;
    }

    return true;
}
