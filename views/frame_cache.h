// What the 3D view builds once per part identity and tolerance and draws
// frame after frame (uploaded meshes, decoration buffers), kept while frames
// use it: every 60 frames, entries no frame has used for more than 120 frames
// leave the cache. Generic over the stored value, so the drawing layer can
// keep its buffer handles here and release what comes back.
//
// Invariants: an entry's last-used frame is never above the current frame;
// references handed out stay valid until their entry leaves the cache.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cogsmith {

template <class T>
class FrameCache {
public:
    static constexpr long kSweepEvery = 60;
    static constexpr long kUnusedFrames = 120;

    // Starts a frame: the frame counter advances.
    void beginFrame() { ++frame_; }
    long frame() const { return frame_; }
    size_t size() const { return entries_.size(); }

    // The value under (key, tol), made by `make()` on a miss; used this frame.
    template <class Make>
    T& use(const std::string& key, double tol, Make&& make) {
        auto it = entries_.find({key, tol});
        if (it == entries_.end()) it = entries_.emplace(Key{key, tol}, Entry{make(), frame_}).first;
        it->second.lastUsed = frame_;
        return it->second.value;
    }
    // The value under (key, tol) if cached (then used this frame), else null.
    T* find(const std::string& key, double tol) {
        auto it = entries_.find({key, tol});
        if (it == entries_.end()) return nullptr;
        it->second.lastUsed = frame_;
        return &it->second.value;
    }

    // Ends a frame. On every 60th frame, the entries unused for more than 120
    // frames leave the cache; they are handed back for their resources to be
    // released.
    std::vector<T> endFrame() {
        std::vector<T> released;
        if (frame_ % kSweepEvery != 0) return released;
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (frame_ - it->second.lastUsed > kUnusedFrames) {
                released.push_back(std::move(it->second.value));
                it = entries_.erase(it);
            } else {
                ++it;
            }
        }
        return released;
    }
    // Every entry leaves (dispose, a restored rendering context).
    std::vector<T> clear() {
        std::vector<T> released;
        released.reserve(entries_.size());
        for (auto& [key, entry] : entries_) released.push_back(std::move(entry.value));
        entries_.clear();
        return released;
    }

private:
    using Key = std::pair<std::string, double>;
    struct Entry {
        T value;
        long lastUsed = 0;
    };
    std::map<Key, Entry> entries_;
    long frame_ = 0;
};

} // namespace cogsmith
