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
  }
 },
 "rootId": 1,
 "nextId": 2,
 "nextDriveId": 2,
 "selectedId": 1
}
