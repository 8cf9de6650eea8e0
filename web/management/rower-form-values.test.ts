import {
  NONE,
  UNCHANGED,
  bulkRowerChangesFromForm,
  rowerChangesFromForm,
  rowerFormDefaults,
} from './rower-form-values';

describe('the bulk edit writes only the fields the user chose', () => {
  it.each([
    [{ category: UNCHANGED, type: UNCHANGED }, {}],
    [{ category: 'J16', type: UNCHANGED }, { category: 'J16' }],
    [{ category: UNCHANGED, type: 'competitor' }, { type: 'competitor' }],
    [{ category: NONE, type: UNCHANGED }, { category: undefined }],
    [
      { category: 'Senior', type: NONE },
      { category: 'Senior', type: undefined },
    ],
  ])('%j gives %j', (values, changes) => {
    const result = bulkRowerChangesFromForm(values);
    expect(result).toEqual(changes);
    expect(Object.keys(result).sort()).toEqual(Object.keys(changes).sort());
  });
});

describe('the single edit', () => {
  it('starts from the rower, "null" for what it lacks', () => {
    expect(rowerFormDefaults({ id: '1', name: 'Anne', category: 'J14' })).toEqual({
      rowerName: 'Anne',
      category: 'J14',
      type: NONE,
    });
  });

  it('writes every field, "null" clearing it', () => {
    expect(rowerChangesFromForm({ rowerName: ' Anne ', category: NONE, type: 'recreational' })).toEqual({
      name: ' Anne ',
      category: undefined,
      type: 'recreational',
    });
  });
});
