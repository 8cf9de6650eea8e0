// The page has mounted its first page (it may mount after the load, once that page's code is in) and painted two
// frames: the time the bench reads, with the page's own timing of its load.
await new Promise((resolve) => {
  const root = document.getElementById('root');
  if (root.childElementCount > 0) return resolve();
  const watch = new MutationObserver(() => root.childElementCount > 0 && (watch.disconnect(), resolve()));
  watch.observe(root, { childList: true });
});
await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
const timing = pageTiming();
setTimeout(() => window.__VANTREL_IPC__.invoke('plugin:window|close', { label: 'main' }), 50);
return timing;
