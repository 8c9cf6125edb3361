  // The benchmark's variant of the page only: inlined into page.js where it leaves room, so that
  // bench.js reaches the steps it times in the page's own scope.
  window.dunmarrowBench = {showMazes, page, remember, workloadFigures: core.workloadFigures,
                           archiveDeflated: core.archiveDeflated, inflateRaw};
