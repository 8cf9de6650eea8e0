import { describe, expect, it } from 'vitest';
import { AppError, TechnicalError, getErrorMessage } from './errors';
import { err, ok } from './result';
import { matchEnum } from './match-enum';
import { matchesSearch, normalizeSearchText, removeDiacritics } from './search';
import { dedent, isBlank, replaceLast, splitNames } from './text';
import { mergeClassNames } from './class-names';

describe('errors and results', () => {
  it('defaults the message to the code', () => {
    for (const error of [
      new AppError({ code: 'BOAT_NOT_FOUND' }),
      new AppError({ code: 'BOAT_NOT_FOUND', message: '' }),
    ]) {
      expect(error).toBeInstanceOf(Error);
      expect(error.message).toBe('BOAT_NOT_FOUND');
      expect(error.details).toBeUndefined();
      expect(getErrorMessage(error)).toBe('BOAT_NOT_FOUND: BOAT_NOT_FOUND');
    }
  });

  it('wraps a cause into a technical error', () => {
    const technical = new TechnicalError(new AppError({ code: 'BOAT_NOT_FOUND' }));
    expect(technical).toBeInstanceOf(AppError);
    expect(technical.message).toBe('BOAT_NOT_FOUND: BOAT_NOT_FOUND');
    expect(getErrorMessage(technical)).toBe('TECHNICAL_ERROR: BOAT_NOT_FOUND: BOAT_NOT_FOUND');
    expect(new TechnicalError(new Error('')).message).toBe('TECHNICAL_ERROR');
  });

  it.each([
    [null, 'Unknown error'],
    [42, 'Unknown error'],
    [{ message: 'x' }, 'Unknown error'],
    [undefined, 'Unknown error'],
    ['plain text', 'plain text'],
    [new Error('boom'), 'boom'],
    [new Error('UNKNOWN_ENUM_VALUE'), 'UNKNOWN_ENUM_VALUE'],
  ])('getErrorMessage(%o) is %j', (failure, text) => expect(getErrorMessage(failure)).toBe(text));

  it('builds result pairs, copying an existing error', () => {
    expect(ok(null)).toEqual([null, null]);
    const original = new AppError({ code: 'BAD_AMOUNT_OF_ROWERS', message: 'm', details: { count: 3 } });
    const [error, value] = err(original);
    expect(value).toBeNull();
    expect(error).not.toBe(original);
    expect(error).toMatchObject({ code: 'BAD_AMOUNT_OF_ROWERS', message: 'm', details: { count: 3 } });
    expect(err({ code: 'X' })[0]?.message).toBe('X');
  });
});

describe('matchEnum', () => {
  type Page = 'boathouse' | 'logbook';
  const handlers = { boathouse: () => 1, logbook: () => 2 };
  it.each([
    ['boathouse', 1],
    ['logbook', 2],
  ])('runs the handler of %s', (value, result) => expect(matchEnum(value as Page, handlers)).toBe(result));

  it.each(['parameters', 'constructor', 'toString', 'hasOwnProperty', '__proto__', 'valueOf'])(
    'throws UNKNOWN_ENUM_VALUE for %s',
    (value) => {
      expect(() => matchEnum(value as Page, handlers)).toThrow(new Error('UNKNOWN_ENUM_VALUE'));
      try {
        matchEnum(value as Page, handlers);
      } catch (e) {
        expect(e).not.toBeInstanceOf(AppError);
      }
    },
  );

  it('lets a handler return nothing', () => expect(matchEnum<'a', void>('a', { a: () => {} })).toBeUndefined());
});

describe('search', () => {
  it.each([
    ['Hélène', '', true],
    ['Hélène', '   ', true],
    ['Marc Élodie', 'ELO', true],
    ['Paul', 'Paul Martin', true],
    ['Paul Martin', '  martin ', true],
    ['Paul', 'Pierre', false],
    ['Søren', 'soren', false],
    ['Curaçao', 'curacao', true],
  ])('matchesSearch(%j, %j) is %s', (text, search, expected) => expect(matchesSearch(text, search)).toBe(expected));

  it('removes combining marks only', () => {
    expect(removeDiacritics('éèêçï')).toBe('eeeci');
    expect(removeDiacritics('øæœß')).toBe('øæœß');
    expect(normalizeSearchText('  ÉLO ')).toBe('elo');
  });
});

describe('text helpers', () => {
  it('dedents an indented template, dropping empty lines and collapsing blanks', () => {
    const missing = undefined;
    expect(dedent`
        Exemple:
          100   Swift ${missing}
        ${'101 Hudson'}

    `).toBe('Exemple:\n100 Swift\n101 Hudson');
  });

  it.each([
    [undefined, true],
    ['', true],
    [' \n\t', true],
    [' a ', false],
  ])('isBlank(%j) is %s', (text, blank) => expect(isBlank(text)).toBe(blank));

  it.each([
    [undefined, []],
    ['', []],
    ['  \n\t\n   ', []],
    ['  Anne  \n\n', ['Anne']],
    ['  Big   Hudson ', ['Big   Hudson']],
    ['Anne\nBob\r\nAnne', ['Anne', 'Bob', 'Anne']],
  ])('splitNames(%j) gives %j', (text, names) => expect(splitNames(text)).toEqual(names));

  it('replaces the last separator', () => expect(replaceLast('A, B, C', ', ', ' et ')).toBe('A, B et C'));

  it('merges class names, the later conflicting utility winning', () => {
    expect(mergeClassNames('px-2 py-1', ['bg-steel-blue-700'], { hidden: false, block: true }, undefined, 'px-4')).toBe(
      'py-1 bg-steel-blue-700 block px-4',
    );
  });

  it("keeps the style sheet's background classes beside a background colour", () => {
    expect(mergeClassNames('bg-gray-100 bg-pattern', 'bg-steel-blue-50', 'bg-radial-white')).toBe(
      'bg-pattern bg-steel-blue-50 bg-radial-white',
    );
  });
});
