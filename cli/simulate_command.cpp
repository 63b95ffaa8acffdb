// simulate: runs the animation clock frame by frame over a document and reports
// where every drive and object ends up.
#include "cli/command.h"
#include "train/motion.h"
#include "train/animation_clock.h"
#include "train/train_model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace cogsmith::cli {
namespace {

struct Event {
    double t = 0;
    std::string action;
};

Event parseEvent(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) throw UsageError{"--event needs T:ACTION, got \"" + text + "\""};
    const std::string time = text.substr(0, colon), action = text.substr(colon + 1);
    char* end = nullptr;
    const double t = std::strtod(time.c_str(), &end);
    // strtod must use up the whole text, which refuses "2s"; it accepts "inf" and "nan", hence the
    // isfinite test. An empty text leaves nothing over and would pass the end test, so it is
    // tested separately.
    if (time.empty() || end != time.c_str() + time.size() || !std::isfinite(t) || t < 0)
        throw UsageError{"--event time must be a number of seconds >= 0, got \"" + time + "\""};
    if (action != "stop" && action != "start" && action != "freeze" && action != "reset" && action != "reverse")
        throw UsageError{"--event action must be stop, start, freeze, reset or reverse, got \"" + action + "\""};
    return {t, action};
}

int commandSimulate(const std::vector<std::string>& args) {
    // --event may repeat, so it is taken out before the other options are read.
    std::vector<std::string> rest;
    std::vector<Event> events;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--") {
            // From "--" on, the arguments go to Options untouched, so a later "--event" is not
            // read as an event.
            rest.insert(rest.end(), args.begin() + static_cast<long>(i), args.end());
            break;
        }
        if (args[i] == "--event") {
            if (i + 1 >= args.size()) throw UsageError{"--event needs a value"};
            events.push_back(parseEvent(args[++i]));
        } else {
            rest.push_back(args[i]);
        }
    }
    Options opts(rest, {"seconds", "fps"}, {}, 1);
    if (opts.positional().size() != 1) throw UsageError{"simulate needs a FILE (or - for standard input)"};
    if (!opts.has("seconds")) throw UsageError{"simulate needs --seconds"};
    const double seconds = *opts.number("seconds", 0, 86400);
    const double fps = opts.number("fps", 1, 1000).value_or(60);
    // Stable, so events with the same time act in the order given; the frame loop walks this list
    // once from front to back.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.t < b.t; });

    Document doc = loadDocument(opts.positional()[0]);
    TrainModel train;
    train.rebuild(doc);
    MotionState& state = train.motion();
    AnimationClock clock;

    // Stop and start share togglePlay, so each first looks at clock.target: a stop while the
    // target is already 0 does nothing.
    auto apply = [&](const std::string& action) {
        if (action == "stop" && clock.target > 0) togglePlay(clock, state);
        else if (action == "start" && !(clock.target > 0)) togglePlay(clock, state);
        else if (action == "freeze") freeze(clock);
        else if (action == "reset") resetAnimation(clock, state);
        else if (action == "reverse") {
            Json& drive = doc["drives"][0];
            // Reversing edits the document in memory and rebuilds the train from it, so a second
            // reverse brings the old sign back.
            drive["rpm"] = -numberOr(drive, "rpm", 0);
            train.rebuild(doc);
            train.settle(clock.handCoordinate);
        }
    };

    // Frame i runs at i/fps seconds and covers the time since the previous
    // frame; events due by then are applied right after it.
    const long frames = std::lround(seconds * fps);
    // Index of the first event still to apply. It only grows, so an event acts once, and one later
    // than the last frame is not applied. The 1e-9 slack in the loop absorbs rounding in i / fps.
    size_t next = 0;
    for (long i = 0; i <= frames; ++i) {
        const double t = static_cast<double>(i) / fps;
        train.step(clock, t * 1000);
        while (next < events.size() && events[next].t <= t + 1e-9) apply(events[next++].action);
    }

    Json objects = Json::object();
    for (int id : state.kinematics.order) {
        const ObjectPlacement& s = state.kinematics.states.at(id);
        // A travel form wins over a rotation form; an object with neither still appears in the
        // report, without a position.
        Json o = Json::object();
        if (s.travel) o["travel"] = evaluateForm(*s.travel, state.angles);
        else if (s.rot) o["rotation"] = evaluateForm(*s.rot, state.angles);
        if (s.pairKind && wheelPair(*s.pairKind)) o["flank"] = s.flank;
        objects[std::to_string(id)] = std::move(o);
    }
    printReport(Json{{"thetas", state.angles}, {"speed", clock.speed}, {"stopped", clock.stopped},
                     {"objects", std::move(objects)}});
    return 0;
}

const CommandRegistration simulateCommand(
    {"simulate", "FILE --seconds S [--fps F] [--event T:ACTION]...", commandSimulate, "run the train of a document for some time"});

} // namespace
} // namespace cogsmith::cli
