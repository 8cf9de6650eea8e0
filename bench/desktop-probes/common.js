// Put before each probe by bench/desktop-floor.mjs: timing helpers shared by both sides.
const perRequest = async (n, send) => {
  for (let i = 0; i < 20; i++) await send();
  const t0 = performance.now();
  for (let i = 0; i < n; i++) await send();
  return (performance.now() - t0) / n;
};
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
// Now, and the page's load as epoch milliseconds: navigation start, document answered, DOM ready, load ended;
// with the slowest subresources.
const pageTiming = () => {
  const origin = performance.timeOrigin;
  const nav = performance.getEntriesByType('navigation')[0];
  const at = (ms) => Math.round(origin + ms);
  const resources = performance
    .getEntriesByType('resource')
    .map((r) => ({ name: r.name.replace(/^.*\//, ''), start: Math.round(r.startTime), end: Math.round(r.responseEnd) }))
    .sort((a, b) => b.end - b.start - (a.end - a.start))
    .slice(0, 4);
  return {
    painted: Date.now(),
    navigationStart: Math.round(origin),
    documentAnswered: nav ? at(nav.responseEnd) : null,
    domReady: nav ? at(nav.domContentLoadedEventEnd) : null,
    loaded: nav ? at(nav.loadEventEnd) : null,
    resources,
  };
};
