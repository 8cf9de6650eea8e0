import type { Rower } from '@/model/types';
import { paginate } from './paginate';
import { getRowerCardBadge, getRowerTypeBadgeLabel, groupPageByCategory, selectShownRowers } from './rower-list';

const rower = (name: string, category?: Rower['category'], type?: Rower['type']): Rower => ({
  id: `${name}-${category ?? 'none'}-${type ?? 'none'}`,
  name,
  ...(category ? { category } : {}),
  ...(type ? { type } : {}),
});

const names = (rowers: Rower[]) => rowers.map((r) => r.name);

describe('selectShownRowers', () => {
  it('orders a category by type (competitor, recreational, none) and puts higher categories first', () => {
    const rowers = [
      rower('Bea', 'Senior'),
      rower('Jo', 'J18', 'competitor'),
      rower('Alan', 'Senior', 'recreational'),
      rower('Nobody'),
      rower('Cid', 'Senior', 'competitor'),
      rower('Kid', 'J10'),
    ];
    expect(names(selectShownRowers(rowers, ''))).toEqual(['Cid', 'Alan', 'Bea', 'Jo', 'Kid', 'Nobody']);
  });

  it('orders rowers of the same category and type by name, locale-aware', () => {
    const rowers = [rower('émile', 'J14'), rower('Zoé', 'J14'), rower('eric', 'J14'), rower('Anne', 'J14')];
    expect(names(selectShownRowers(rowers, ''))).toEqual(['Anne', 'émile', 'eric', 'Zoé']);
  });

  it('leaves the given list as it was', () => {
    const rowers = [rower('B', 'J10'), rower('A', 'Senior')];
    selectShownRowers(rowers, '');
    expect(names(rowers)).toEqual(['B', 'A']);
  });

  it.each([
    ['helene', ['Hélène']],
    ['ANNE DUPONT', ['Anne']],
    ['  anne ', ['Anne']],
    ['xyz', []],
  ])('searching %j finds %j', (search, expected) => {
    const rowers = [rower('Hélène', 'Senior'), rower('Anne', 'Senior'), rower('Marc', 'Senior')];
    expect(names(selectShownRowers(rowers, search))).toEqual(expected);
  });

  it('keeps rowers with a stored category or type it does not know, sorted with those without', () => {
    const odd = { id: 'odd', name: 'Odd', category: 'J11', type: 'coach' } as unknown as Rower;
    expect(names(selectShownRowers([odd, rower('Sen', 'Senior')], ''))).toEqual(['Sen', 'Odd']);
  });
});

describe('groupPageByCategory', () => {
  const headers = (items: ReturnType<typeof groupPageByCategory>) =>
    items.map((item) => (item.kind === 'header' ? `#${item.label}` : '.')).join('');

  it('repeats the header of a category that continues on the next page', () => {
    const rowers = selectShownRowers(
      [
        ...Array.from({ length: 20 }, (_, i) => rower(`S${String(i).padStart(2, '0')}`, 'Senior')),
        ...Array.from({ length: 5 }, (_, i) => rower(`J${i}`, 'J18')),
      ],
      '',
    );
    const page1 = groupPageByCategory(paginate(rowers, { currentPage: 1, pageSize: 16 }));
    const page2 = groupPageByCategory(paginate(rowers, { currentPage: 2, pageSize: 16 }));
    expect(headers(page1)).toBe(`#Senior${'.'.repeat(16)}`);
    expect(headers(page2)).toBe('#Senior....#J18.....');
  });

  it('labels rowers without category "Sans catégorie"', () => {
    expect(headers(groupPageByCategory([rower('A', 'J10'), rower('B'), rower('C')]))).toBe('#J10.#Sans catégorie..');
  });

  it('gives nothing for an empty page', () => {
    expect(groupPageByCategory([])).toEqual([]);
  });
});

describe('type badge', () => {
  it.each([
    [undefined, 'Non renseigné'],
    ['competitor', 'Compétiteur'],
    ['recreational', 'Loisir'],
  ] as const)('getRowerTypeBadgeLabel(%j) is %j', (type, label) => {
    expect(getRowerTypeBadgeLabel(type)).toBe(label);
  });

  it('raises UNKNOWN_ENUM_VALUE for a value that is no rower type', () => {
    expect(() => getRowerTypeBadgeLabel('coach' as never)).toThrow('UNKNOWN_ENUM_VALUE');
  });

  it.each([
    [undefined, null],
    ['competitor', 'Compétiteur'],
    ['coach', null],
  ] as const)('a card with type %j shows the badge %j', (type, badge) => {
    expect(getRowerCardBadge(type as never)).toBe(badge);
  });
});
