// Resolves once the page has painted two frames; the bench reads the time it prints.
await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
const painted = Date.now();
setTimeout(() => window.__VANTREL_IPC__.invoke('plugin:window|close', { label: 'main' }), 50);
return { painted };
