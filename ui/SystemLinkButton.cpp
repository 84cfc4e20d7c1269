/*
 * A click opens the button's URL through the platform's system handler, and a URL that is not well
 * formed is ignored.
 */
#include "ui/SystemLinkButton.h"

#include "platform/Platform.h"

namespace vorn
{
    void SystemLinkButton::clicked()
    {
        const auto target = getURL();
        if (target.isWellFormed())
            Platform::openWithSystemHandler (target.toString (true));
    }
}
