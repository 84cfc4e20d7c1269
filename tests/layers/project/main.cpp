/*
 * Exits with 0 when processedLength gives 5 for "house", and with 1 otherwise.
 */
#include "plugin/Processor.h"

int main()
{
    return processedLength ("house") == 5 ? 0 : 1;
}
