// The page has painted two frames: the time the bench reads, with the page's own timing of its load (the floor
// ends once this answers; the real window is closed by its probe).
await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
return pageTiming();
