{
 "version": 1,
 "settings": {
  "unitSystem": "metric",
  "scale": 4,
  "theme": "blueprint",
  "grid": true,
  "guides": true,
  "labels": true,
  "centerMarks": true,
  "curveTypes": false,
  "bezierNodes": false,
  "lineOfAction": true,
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
   }
  }
 ],
 "objects": {
  "1": {
   "id": 1,
   "type": "gear",
   "name": "",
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
    "type": "round",
    "d": 5
   },
   "screws": {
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
   }
  },
  "2": {
   "id": 2,
   "type": "gear",
   "name": "",
   "parentId": 1,
   "connection": "mesh",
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
    "type": "round",
    "d": 5
   },
   "screws": {
    "count": 0,
    "r": 0,
    "d": 3,
    "angle": 0
   },
   "helix": {
    "form": "spur",
    "angle": 0.3490658503988659,
    "hand": "left",
    "gap": null
   }
  },
  "3": {
   "id": 3,
   "type": "rack",
   "name": "",
   "parentId": 1,
   "connection": "mesh",
   "angle": -1.5707963267948966,
   "loadShare": null,
   "x": 0,
   "y": 0,
   "teeth": 16,
   "module": 2,
   "pressureAngle": 0.3490658503988659,
   "bodyHeight": 6,
   "thickness": 6,
   "display": "fade",
   "endMargin": null,
   "helix": {
    "form": "spur",
    "angle": 0.3490658503988659,
    "hand": "right",
    "gap": null
   }
  },
  "4": {
   "id": 4,
   "type": "chain",
   "name": "",
   "parentId": 2,
   "connection": "axle",
   "angle": 0,
   "loadShare": null,
   "x": 0,
   "y": 0,
   "chain": "04C",
   "wheels": [
    {
     "N": 18,
     "hole": {
      "type": "round",
      "d": 5
     },
     "screws": {
      "count": 0,
      "r": 0,
      "d": 3,
      "angle": 0
     },
     "hub": {
      "side": "none",
      "d": 0,
      "w": 0
     }
    },
    {
     "N": 12,
     "hole": {
      "type": "round",
      "d": 4
     },
     "screws": {
      "count": 0,
      "r": 0,
      "d": 3,
      "angle": 0
     },
     "hub": {
      "side": "none",
      "d": 0,
      "w": 0
     }
    }
   ],
   "distanceTarget": 70,
   "chamfer": 0.17453292519943295,
   "helix": {
    "form": "spur",
    "angle": 0.3490658503988659,
    "hand": "right",
    "gap": null
   }
  },
  "5": {
   "id": 5,
   "type": "gear",
   "name": "",
   "parentId": 4,
   "connection": "axle",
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
    "type": "round",
    "d": 5
   },
   "screws": {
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
   }
  },
  "6": {
   "id": 6,
   "type": "internal",
   "name": "",
   "parentId": 5,
   "connection": "mesh",
   "angle": 0,
   "loadShare": null,
   "x": 0,
   "y": 0,
   "N": 30,
   "module": 2,
   "pressureAngle": 0.3490658503988659,
   "shift": 0,
   "backlash": 0,
   "rim": 6,
   "thickness": 6,
   "screws": {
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
   }
  },
  "7": {
   "id": 7,
   "type": "belt",
   "name": "",
   "parentId": 1,
   "connection": "axle",
   "angle": 2.0943951023931953,
   "loadShare": null,
   "x": 0,
   "y": 0,
   "belt": "HTD5M",
   "wheels": [
    {
     "N": 20,
     "D": 30,
     "hole": {
      "type": "round",
      "d": 6
     },
     "screws": {
      "count": 0,
      "r": 0,
      "d": 3,
      "angle": 0
     }
    },
    {
     "N": 32,
     "D": 50,
     "hole": {
      "type": "round",
      "d": 8
     },
     "screws": {
      "count": 0,
      "r": 0,
      "d": 3,
      "angle": 0
     }
    }
   ],
   "distanceTarget": 90,
   "thickness": 8,
   "helix": {
    "form": "spur",
    "angle": 0.3490658503988659,
    "hand": "right",
    "gap": null
   }
  },
  "8": {
   "id": 8,
   "type": "planetary",
   "name": "",
   "parentId": 7,
   "connection": "axle",
   "angle": 0,
   "loadShare": null,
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
    "ring": "fixed"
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
   }
  }
 },
 "rootId": 1,
 "nextId": 9,
 "nextDriveId": 2,
 "selectedId": 2
}