#pragma once

namespace vorn
{

/** Runs a stage over numFrames frames in pieces of up to `piece`, each piece in three passes:
    first (start, i, slot) per frame, then middle (slot, length) over the piece at once, then
    last (start, i, slot) per frame, where frame start + i is the i-th of its piece and slot (0 or
    1) names the scratch the piece's passes share.

    The first pass of the next piece runs in one loop with the last pass of this one: a stage
    whose passes each carry a recursion (a filter's state) then has two independent chains in
    flight, which the processor overlaps, instead of waiting on one and then the other. Each
    pass still sees its frames in order, so the arithmetic is that of running the passes one
    after the other. */
template <int piece, typename First, typename Middle, typename Last>
inline void runPipelinedPieces (int numFrames, First&& first, Middle&& middle, Last&& last) noexcept
{
    auto lengthFrom = [numFrames] (int start) noexcept
    {
        const int left = numFrames - start;
        return left < 0 ? 0 : (left < piece ? left : piece);
    };

    for (int i = 0; i < lengthFrom (0); ++i)
        first (0, i, 0);

    int slot = 0;
    for (int start = 0; start < numFrames; start += piece, slot ^= 1)
    {
        const int length = lengthFrom (start);
        const int next = start + piece;
        const int nextLength = lengthFrom (next);   // at most length

        middle (slot, length);

        int i = 0;
        for (; i < nextLength; ++i)
        {
            first (next, i, slot ^ 1);
            last (start, i, slot);
        }

        for (; i < length; ++i)
            last (start, i, slot);
    }
}

} // namespace vorn
