#pragma once

namespace vorn::links
{
    // The maker's addresses, in one place. Placeholders under the reserved .example domain until
    // the real pages exist.

    /** The maker's web site: the about box's link (its text is this without the scheme). */
    inline constexpr const char* makerWebsite = "https://www.orvane.example";

    /** The quick-guide web page that the editor menu opens. */
    inline constexpr const char* quickGuide = "https://www.orvane.example/vorn/quick-guide";
}
