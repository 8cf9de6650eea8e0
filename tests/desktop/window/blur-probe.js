// Paints the first-run page, sharp or under the blur the overlays lay on what they cover (@MODE@), and leaves
// the window open for a screenshot.
const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
// The page mounts just after the document has loaded.
let root = null;
for (let i = 0; i < 600 && !(root = document.querySelector('#root > *')); i++) await frame();
await document.fonts.ready;
if ('@MODE@' === 'blurred') root.setAttribute('data-blurred-beneath', 'on');
// The blur comes in over a short transition.
for (let i = 0; i < 600 && getComputedStyle(root).filter !== ('@MODE@' === 'blurred' ? 'blur(4px)' : 'none'); i++) {
  await frame();
}
await frame();
await frame();
return { filter: getComputedStyle(root).filter };
