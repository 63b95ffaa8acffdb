// The 50-object train the benchmarks share.
#pragma once

#include "document/document.h"

#include <string>

namespace cogsmith::bench {

// A chain of 10 stations, each: a gear meshing with the previous station's
// last gear, a helical pair on its axle, a ring, a rack and (alternately) a
// chain or belt set, 50 objects with the root.
inline Document fiftyObjects() {
    Document doc = defaultDocument();
    int next = 2;
    auto add = [&](const char* type, int parent, const char* connection, double angle) {
        Json o = createObject(type, next);
        o["parentId"] = parent;
        o["connection"] = connection;
        o["angle"] = angle;
        doc["objects"][std::to_string(next)] = o;
        return next++;
    };
    int last = 1;
    for (int station = 0; station < 10 && next <= 50; ++station) {
        int g = add("gear", last, "mesh", 0.3);
        doc["objects"][std::to_string(g)]["N"] = 17 + station;
        int helical = add("gear", g, "axle", 0);
        doc["objects"][std::to_string(helical)]["helix"]["form"] = "helical";
        doc["objects"][std::to_string(helical)]["helix"]["angle"] = 0.2;
        int ring = add("internal", g, "mesh", 1.2);
        doc["objects"][std::to_string(ring)]["N"] = 45;
        add("rack", g, "mesh", -1.5);
        if (next <= 50) add(station % 2 ? "belt" : "chain", helical, "axle", 0.5);
        last = g;
    }
    doc["nextId"] = next;
    return doc;
}

} // namespace cogsmith::bench
