import { normalizePageSize, pageCount, paginate } from './paginate';

describe('paginate', () => {
  const items = Array.from({ length: 10 }, (_, i) => i + 1);

  it.each([
    [1, 4, [1, 2, 3, 4]],
    [3, 4, [9, 10]],
    [4, 4, []],
    [1, 32, items],
  ])('page %i of size %i', (currentPage, pageSize, expected) => {
    expect(paginate(items, { currentPage, pageSize })).toEqual(expected);
  });

  it.each([
    [0, 16, 0],
    [16, 16, 1],
    [17, 16, 2],
    [25, 16, 2],
  ])('%i rowers at %i per page make %i pages', (count, size, pages) => {
    expect(pageCount(count, size)).toBe(pages);
  });
});

describe('normalizePageSize', () => {
  it.each([16, 32, 64, 128, 256])('keeps the offered size %i', (size) => {
    expect(normalizePageSize(size)).toBe(size);
  });

  it.each([0, -16, 100, 1e9, 32.5, '64', null, undefined, {}, [64], NaN])('turns %j into 32', (stored) => {
    expect(normalizePageSize(stored)).toBe(32);
  });
});
