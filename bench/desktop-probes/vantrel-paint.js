// The page has painted two frames: the time the bench reads, with the page's own timing of its load.
await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
const timing = pageTiming();
setTimeout(() => window.__VANTREL_IPC__.invoke('plugin:window|close', { label: 'main' }), 50);
return timing;
