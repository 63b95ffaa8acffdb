{
 "future": {
  "b": 1,
  "a": 2
 },
 "version": 7,
 "objects": {
  "1": {
   "surfaceFinish": "polished",
   "type": "gear",
   "N": 20
  }
 },
 "rootId": 1
}
