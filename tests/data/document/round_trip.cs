{
 "version": 1,
 "settings": {
  "unitSystem": "metric",
  "scale": 4,
  "theme": "blueprint",
  "gridColour": "#102030",
  "grid": true,
  "guides": true,
  "labels": true,
  "centerMarks": true,
  "curveTypes": false,
  "bezierNodes": false,
  "lineOfAction": false,
  "lostMotion": true,
  "visibility": "all",
  "projection": "axonometric",
  "curveTolerance": 0.002
 },
 "drives": [
  {
   "id": 1,
   "target": {
    "objectId": 1,
    "member": null
   },
   "rpm": 6,
   "load": {
    "mode": "torque",
    "value": 1
   },
   "backForth": {
    "on": true,
    "interval": 2,
    "ease": 0.3
   }
  },
  {
   "id": 3,
   "target": {
    "objectId": 2,
    "member": "ring"
   },
   "rpm": -12.5,
   "load": {
    "mode": "power",
    "value": 0
   },
   "label": "aux"
  }
 ],
 "objects": {
  "1": {
   "id": 1,
   "type": "gear",
   "name": "Driver",
   "parentId": null,
   "connection": null,
   "angle": 0,
   "loadShare": null,
   "x": 0,
   "y": 0,
   "N": 15,
   "module": 2,
   "pressureAngle": 0.3490658503988659,
   "shift": 0,
   "backlash": 0,
   "thickness": 6,
   "hole": {
    "type": "keyway",
    "d": 8,
    "key": "auto",
    "futureFit": "H7"
   },
   "screws": {
    "count": 3
   },
   "helix": {
    "form": "helical",
    "angle": 0.25,
    "hand": "left",
    "profile": "future",
    "gap": null
   },
   "note": "kept é ☃ \"quoted\"\n"
  },
  "2": {
   "id": 2,
   "type": "planetary",
   "name": "",
   "parentId": 1,
   "connection": "axle",
   "angle": 0,
   "loadShare": 0.5,
   "x": 0,
   "y": 0,
   "sunN": 12,
   "planetN": 9,
   "ringN": 30,
   "planets": 3,
   "module": 2,
   "pressureAngle": 0.3490658503988659,
   "backlash": 0,
   "autoShift": true,
   "rim": 6,
   "thickness": 6,
   "roles": {
    "sun": "input",
    "carrier": "output",
    "ring": "input2"
   },
   "sunHole": {
    "type": "round",
    "d": 4
   },
   "planetHole": {
    "type": "round",
    "d": 3
   },
   "ringScrews": {
    "count": 0,
    "r": 0,
    "d": 3,
    "angle": 0
   },
   "helix": {
    "form": "spur",
    "angle": 0.3490658503988659,
    "hand": "right",
    "gap": null
   },
   "colour": [
    0.1,
    1e-7,
    1.5e+21,
    -2.5
   ]
  }
 },
 "futureTopLevel": {
  "nested": [
   [],
   {}
  ],
  "flag": false
 },
 "rootId": 1,
 "nextId": 3,
 "nextDriveId": 4,
 "selectedId": 2,
 "gears3d": [],
 "illustrations": [
  {
   "id": "w1",
   "title": "Front"
  }
 ],
 "view": {
  "mode": "2d",
  "v2": {
   "c": [
    1.25,
    -3
   ],
   "k": 0.1234567
  }
 }
}