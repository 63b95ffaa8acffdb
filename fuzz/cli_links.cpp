// What the edit command's source needs of the command line's main file,
// which also holds main() and so cannot be linked into a fuzz program. The
// fuzz target calls the operations directly: no command is registered, and
// documents are neither loaded from files nor printed.
#include "cli/command.h"

#include <stdexcept>

namespace cogsmith::cli {

CommandRegistration::CommandRegistration(Command) {}

Document loadDocument(const std::string&) { throw std::logic_error("no files in the fuzz target"); }

void printDocument(const Document&) { throw std::logic_error("no output in the fuzz target"); }

} // namespace cogsmith::cli
