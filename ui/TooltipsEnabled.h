#pragma once

#include <functional>

namespace vorn
{
    /** Whether hover help is on, for code that cannot see the editor (the browser). Empty until
        the first editor sets it; callers treat an empty function as "help on". The editor's
        function reads only the process-wide switch, so it stays valid after that editor closes.
        Message thread. */
    std::function<bool()>& tooltipsEnabledProvider();
}
