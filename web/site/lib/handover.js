// A check's report handed to the page as far as the page shows it. The JSON
// report holds a summary of every object (its counts, bounding box, surface
// values, ...): for 100,000 small objects that is 21 MB of JSON, and copying
// it to the page cost more than the checker's reading. The page names only
// the objects it leaves out (those with errors) and the first (whose name a
// run from the form takes); what it shows of the others (their surface
// values, how they face) the worker adds up for the whole file (mesh.js's
// shownOf). So the report keeps, of its objects, only those.

// `report` (the checker's, one file) with only the objects the page names:
// those that `geometry` (the file form of the sound objects) leaves out,
// and the first.
export function leanReport(report, geometry) {
  const [file] = report.files;
  const drawn = new Set(geometry.index);
  const named = file.objects.filter(({ index }, i) => i === 0 || !drawn.has(index));
  return { ...report, files: [{ ...file, objects: named }] };
}
