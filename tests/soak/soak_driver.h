// The soak's user: random actions on the application, each as the page would
// send it (panel events on the widgets shown now, menu items, keys, pointer
// input, frames, chosen files and links), with a log of what was done.
//
// Invariants: the same seed gives the same actions on the same build (the
// generator is std::mt19937_64, whose sequence the standard fixes, and every
// draw goes through Random); an action never reaches into the application
// past what the page could do, except the round trips, which read back what
// the page was handed (a download, the clipboard) to open it again, and now
// and then an event on a disabled widget (as a stale report would be).
#pragma once

#include "document/result.h"
#include "soak/soak_app.h"

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace cogsmith::soak {

class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}
    // A whole number in [0, n); 0 when n is 0.
    std::size_t below(std::size_t n) { return n ? engine_() % n : 0; }
    bool chance(double p) { return uniform(0, 1) < p; }
    double uniform(double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(engine_() >> 11) * 0x1.0p-53;
    }
    template <class T>
    const T& pick(const std::vector<T>& items) {
        return items[below(items.size())];
    }

private:
    std::mt19937_64 engine_;
};

class SoakDriver {
public:
    static constexpr std::size_t kRecent = 20;

    SoakDriver(SoakApp& app, std::uint64_t seed) : app_(app), random_(seed) {}

    // One random action. A refusal is a fault the action itself found (a
    // round trip that did not come back as it went); what the application
    // refuses the user is an ordinary outcome and goes into the log.
    Status step();
    // The last kRecent actions, oldest first.
    const std::deque<std::string>& recent() const { return recent_; }
    // How many actions were logged so far.
    std::size_t actionsTaken() const { return taken_; }
    // Every action is printed as it is taken (--trace).
    void trace(bool on) { trace_ = on; }
    // The number of objects above which the user prunes more than he adds.
    static constexpr std::size_t kCrowded = 24;

private:
    using Action = Status (SoakDriver::*)();
    struct Choice {
        Action action;
        int weight;
    };
    std::vector<Choice> choices() const;
    void note(std::string text);

    // Actions.
    Status panelWidget();
    Status addObject();
    Status selectObject();
    Status removeObject();
    Status undoRun();
    Status redoRun();
    Status menuItem();
    Status key();
    Status pointer();
    Status pointer3d();
    Status animate();
    Status viewMode();
    Status pairs();
    Status webViews();
    Status fileRoundTrip();
    Status linkRoundTrip();
    Status pause();
    Status startAgain();
    Status sheet();
    Status cropBox();

    // Panel events as the page sends them.
    Status send(const std::string& key, const std::string& event, const std::string& text = "", bool shift = false);
    Status act(const PanelWidget& w);
    Status valueEvent(const PanelWidget& w);
    Status optionEvent(const PanelWidget& w);
    std::string numberText(const PanelWidget& w);
    std::string nameText();
    std::vector<PanelWidget> shownWidgets() const;
    std::vector<int> objectIds() const;
    void to2d();
    // The page's question box answers with one of these next.
    void answerNext(const std::string& answer);

    SoakApp& app_;
    Random random_;
    std::deque<std::string> recent_;
    bool trace_ = false;
    std::size_t taken_ = 0;
};

} // namespace cogsmith::soak
