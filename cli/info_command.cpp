// info: the laid-out train of a document (objects, pairs, warnings) and its
// crossed-axis pairs.
#include "cli/command.h"
#include "exchange/train_report.h"
#include "train/train_model.h"

#include <iostream>

namespace cogsmith::cli {
namespace {

int commandInfo(const std::vector<std::string>& args) {
    Options opts(args, {}, {}, 1);
    if (opts.positional().size() != 1) throw UsageError{"info needs a FILE (or - for standard input)"};
    const Document doc = loadDocument(opts.positional()[0]);
    TrainModel model;
    model.rebuild(doc);
    std::cout << trainReport(model, readPairs(doc)) << '\n';
    return 0;
}

const CommandRegistration infoCommand({"info", "FILE", commandInfo, "the train of a document: geometry, motion, loads, warnings"});

} // namespace
} // namespace cogsmith::cli
