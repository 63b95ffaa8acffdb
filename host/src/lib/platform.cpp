// Which platform runs: chosen here, once, at start.
#include "host/src/lib/platform.h"

#include "host/src/files/file_rules.h"
#include "host/src/lib/test_script.h"

#include <cstdlib>

namespace cogsmith {

Platform choosePlatform(std::function<GtkWindow*()> parent) {
    // The lookup is passed in as a function, so testSettings gets the environment only through it.
    // When the scripted set is chosen, `parent` goes unused: scripted dialogs belong to no window.
    if (const auto test = testSettings([](const char* name) { return std::getenv(name); }))
        return scriptedPlatform(*test);
    return realPlatform(std::move(parent));
}

std::string replaceQuestion(const std::string& path) {
    return "A file named \"" + fileName(path) + "\" already exists. Do you want to replace it?";
}

} // namespace cogsmith
