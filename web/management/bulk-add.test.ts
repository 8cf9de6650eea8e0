import { addOneByOne, judgeBulkAdd } from './bulk-add';

describe('addOneByOne', () => {
  it('adds every name in order', () => {
    const added: string[] = [];
    expect(addOneByOne(['a', 'b'], (name) => added.push(name))).toEqual({ added: 2, total: 2 });
    expect(added).toEqual(['a', 'b']);
  });

  it('stops at the first failure and tells how many were added', () => {
    const failure = new Error('storage full');
    const added: string[] = [];
    const outcome = addOneByOne(['a', 'b', 'c'], (name) => {
      if (name === 'b') throw failure;
      added.push(name);
    });
    expect(outcome).toEqual({ added: 1, total: 3, failure });
    expect(added).toEqual(['a']);
  });

  it.each([
    [0, 0, 'none'],
    [0, 3, 'none'],
    [1, 3, 'some'],
    [3, 3, 'all'],
  ] as const)('%i added of %i is judged %j', (added, total, verdict) => {
    expect(judgeBulkAdd({ added, total })).toBe(verdict);
  });
});
