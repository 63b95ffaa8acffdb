// A document to grow a train in for a test: object 1 is the default root gear
// and every object added hangs off the parent given.
#pragma once

#include "document/document.h"
#include "train/placement.h"
#include "train/train_geometry.h"

#include <string>

namespace cogsmith::testing_support {

struct TrainDocument {
    Document doc = defaultDocument();

    Json& root() { return doc["objects"]["1"]; }

    Json& add(int id, const char* type, int parent, const char* connection, double angle = 0) {
        Json o = createObject(type, id);
        o["parentId"] = parent;
        o["connection"] = connection;
        o["angle"] = angle;
        doc["objects"][std::to_string(id)] = o;
        doc["nextId"] = id + 1;
        return doc["objects"][std::to_string(id)];
    }

    // Objects 2 and 3: default gears meshing in a row after the root; the root
    // and both carry `backlash` mm.
    void addGearRow(double backlash) {
        root()["backlash"] = backlash;
        for (int id : {2, 3}) add(id, "gear", id - 1, "mesh")["backlash"] = backlash;
    }
};

// The same document built and placed at rest, as the exporters take it.
struct PlacedTrain : TrainDocument {
    Design design;
    GeometryCache cache;
    TrainGeometry geometry;
    TrainKinematics kin;
    void place() {
        design = readDesign(doc);
        geometry = buildTrainGeometry(design, cache);
        kin = placeTrain(design, geometry);
    }
};

} // namespace cogsmith::testing_support
