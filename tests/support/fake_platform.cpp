/*
 * Keeps storage, time, questions and host commands in memory, so a test decides what the
 * application gets back and can look up what it sent. Callbacks run inside the call that triggers
 * them: timers during advance(), answers to questions within ask(), and host replies within send()
 * unless the host is holding, when they queue for answerHeld().
 */
#include "support/fake_platform.h"

#include <algorithm>

namespace cogsmith::testing_support {

std::optional<std::string> FakeStorage::read(const std::string& key) {
    if (failing) return std::nullopt;
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

bool FakeStorage::write(const std::string& key, const std::string& value) {
    if (failing) return false;
    values[key] = value;
    writes.push_back(key);
    return true;
}

int FakeStorage::writeCount(const std::string& key) const {
    int n = 0;
    for (const auto& k : writes) n += k == key;
    return n;
}

int FakeTimers::start(double delayMs, std::function<void()> fire) {
    const int id = next_++;
    timers_[id] = Timer{time + delayMs, std::move(fire)};
    return id;
}

void FakeTimers::cancel(int id) { timers_.erase(id); }

// The end is fixed before the first timer fires. From 1000, advance(100) fires a 40 ms timer at
// 1040; if that starts another of 40 ms, it fires at 1080 in the same call, while a third, due at
// 1120, stays pending.
void FakeTimers::advance(double ms) {
    const double end = time + ms;
    for (;;) {
        // The earliest due timer (ties by start order); a fired timer may start others.
        auto due = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.due <= end && (due == timers_.end() || it->second.due < due->second.due)) due = it;
        if (due == timers_.end()) break;
        time = std::max(time, due->second.due);
        // Taken out of the map before it runs, since the callback may itself cancel timers and so
        // invalidate `due`.
        auto fire = std::move(due->second.fire);
        timers_.erase(due);
        if (fire) fire();
    }
    time = end;
}

void FakePage::ask(const Question& question, std::function<void(const std::string&)> done) {
    questions.push_back(question);
    std::string answer = "cancel";
    if (!answers.empty()) {
        answer = answers.front();
        answers.erase(answers.begin());
    }
    done(answer);
}

void FakeHost::command(const std::string& name, const Json& args, Answer answer) {
    send(name, args, platform::HostRequest{}, std::move(answer));
}

void FakeHost::send(const std::string& name, const Json& args, const platform::HostRequest& request,
                    Answer answer) {
    commands.emplace_back(name, args);
    requests.push_back(request);
    Reply reply;
    // The script runs at sending time even while holding, so changing `script` later does not
    // alter a held reply.
    if (auto it = script.find(name); it != script.end() && it->second) reply = it->second(args);
    auto deliver = [answer = std::move(answer), reply] {
        if (answer) answer(reply.result, reply.error);
    };
    if (holding) held_.push_back(std::move(deliver));
    else deliver();
}

void FakeHost::answerHeld() {
    while (!held_.empty()) {
        auto next = std::move(held_.front());
        // Removed before the call, because the answer may send another command and append to
        // `held_`.
        held_.erase(held_.begin());
        next();
    }
}

std::vector<std::string> FakeHost::names() const {
    std::vector<std::string> out;
    for (const auto& c : commands) out.push_back(c.first);
    return out;
}

Json FakeHost::last(const std::string& name) const {
    for (auto it = commands.rbegin(); it != commands.rend(); ++it)
        if (it->first == name) return it->second;
    return Json(nullptr);
}

} // namespace cogsmith::testing_support
