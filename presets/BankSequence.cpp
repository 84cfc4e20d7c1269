/*
 * Lists the bank's folders lazily, as the folder index a question reaches, and caches each listing
 * in listed for the life of the object. Positions are (folder index, item index) pairs into those
 * cached listings. The folders array is held by reference, so it must outlive the sequence.
 */
#include "presets/BankSequence.h"

#include "platform/Platform.h"

#include <algorithm>

namespace vorn
{
    BankSequence::BankSequence (const juce::Array<juce::File>& f, Lister l, Lister u)
        : folders (f), lister (std::move (l)), unordered (std::move (u))
    {
    }

    const juce::StringArray& BankSequence::presetsIn (int folder)
    {
        // Out of range gives the member none, so the returned reference always stays valid.
        if (! juce::isPositiveAndBelow (folder, folders.size()))
            return none;

        // Each folder is listed at most once. std::map insertions do not invalidate references to
        // other elements, so lists returned earlier stay valid as more folders are listed.
        auto it = listed.find (folder);
        if (it == listed.end())
            it = listed.emplace (folder, lister (folders.getReference (folder))).first;

        return it->second;
    }

    juce::String BankSequence::pathAt (Position p)
    {
        // An invalid position gives an empty path, and so does an item index past the end, since
        // StringArray's operator[] returns an empty string there.
        return p.isValid() ? presetsIn (p.folder)[p.item] : juce::String();
    }

    int BankSequence::countUpTo (int limit)
    {
        int count = 0;
        // Stops listing folders once limit is reached. With a limit of 10 and folders of 6 and 7
        // presets, the count reaches 13 after two folders, the loop stops, and the result is 10.
        for (int i = 0; i < folders.size() && count < limit; ++i)
            count += presetsIn (i).size();

        return juce::jmin (count, limit);
    }

    BankSequence::Position BankSequence::first()
    {
        for (int i = 0; i < folders.size(); ++i)
            if (! presetsIn (i).isEmpty())
                return { i, 0 };

        return {};
    }

    BankSequence::Position BankSequence::last()
    {
        for (int i = folders.size(); --i >= 0;)
            if (const auto& list = presetsIn (i); ! list.isEmpty())
                return { i, list.size() - 1 };

        return {};
    }

    BankSequence::Position BankSequence::step (Position p, int delta)
    {
        if (! p.isValid())
            return {};

        if (const int k = p.item + delta; juce::isPositiveAndBelow (k, presetsIn (p.folder).size()))
            return { p.folder, k };

        // Past the end of its folder: the nearest folder that has presets, wrapping around
        // the bank (back to p's own folder when no other has any).
        const int n = folders.size();
        for (int i = 1; i <= n; ++i)
        {
            // C++ % can be negative, hence the second modulo. With n = 4, folder 0 and delta -1:
            // (0 - 1) % 4 = -1, plus 4 gives 3, the last folder. Stepping back lands on that
            // folder's last preset, stepping forward on its first.
            const int f = ((p.folder + (delta < 0 ? -i : i)) % n + n) % n;
            if (const auto& list = presetsIn (f); ! list.isEmpty())
                return { f, delta < 0 ? list.size() - 1 : 0 };
        }

        // Reached only when every folder, p's own included, has no presets.
        return p;
    }

    BankSequence::Position BankSequence::find (const juce::String& path)
    {
        // An empty path finds nothing, without listing any folder.
        if (path.isEmpty())
            return {};

        // A path equal to it ignoring case lies in a folder equal to its parent ignoring case.
        return findInFolder (juce::File (path).getParentDirectory(),
                             [&path] (const juce::String& p) { return Platform::equalsIgnoringCase (p, path); });
    }

    BankSequence::Position BankSequence::findInFolder (const juce::File& folder, const std::function<bool (const juce::String&)>& test)
    {
        for (int i = 0; i < folders.size(); ++i)
        {
            // The loop goes on after a matching folder, since more than one entry may equal folder
            // ignoring case.
            if (! Platform::equalsIgnoringCase (folders.getReference (i).getFullPathName(), folder.getFullPathName()))
                continue;

            const auto& list = presetsIn (i);
            for (int k = 0; k < list.size(); ++k)
                if (test (list[k]))
                    return { i, k };
        }

        return {};
    }

    BankSequence::Position BankSequence::findFirst (const std::function<bool (const juce::String&)>& test)
    {
        for (int i = 0; i < folders.size(); ++i)
        {
            // A folder not listed yet is put in order only when one of its presets passes.
            if (unordered != nullptr && listed.find (i) == listed.end())
            {
                // The cheap unordered listing only decides whether to skip the folder. The ordered
                // listing runs when some path passes, so test may run twice on that folder's
                // paths.
                const auto paths = unordered (folders.getReference (i));
                if (std::none_of (paths.begin(), paths.end(), test))
                    continue;
            }

            const auto& list = presetsIn (i);
            for (int k = 0; k < list.size(); ++k)
                if (test (list[k]))
                    return { i, k };
        }

        return {};
    }
}
