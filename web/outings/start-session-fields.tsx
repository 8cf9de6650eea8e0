// The six fields of the start form, and the comment field the end form shares.
// Each is a plain controlled view; the form binds them to its values and validation.
import { useMemo, useState } from 'react';
import { components, type GroupBase, type MenuListProps, type MultiValue } from 'react-select';
import { pad2 } from '@/model/dates';
import { isOngoing, useSessionStore } from '@/model/session-store';
import { filterBoatsByTypes, getTypelessBoats, isBoatAvailable } from '@/model/boat-types';
import { getRowerTypeLabel } from '@/model/rower-levels';
import { normalizeSearchText } from '@/model/search';
import { BoatType, type Route, type Rower, type RowerCategory, type RowerType } from '@/model/types';
import { describedField, FieldError, FormLabel, Label } from '@/shell/ui/form';
import { ThemedSelect } from '@/shell/ui/themed-select';
import { DateInput } from '@/shell/ui/date-input';

/** A boat as the start form handles it: reduced, with its minimal levels. */
export interface StartSessionBoat {
  id: string;
  name: string;
  isInMaintenance: boolean;
  type: BoatType;
  ageCategory: RowerCategory | null;
  seriousnessCategory: RowerType | null;
}

interface RouteOption {
  id: string;
  name: string;
}

export const noRouteOption: RouteOption = { id: 'null', name: 'Aucun parcours' };

interface ChosenRower {
  id: string;
  name: string;
}

/** Hands the field's element to the form, which focuses the first field it refuses. */
type FieldRef = (element: { focus: () => void } | null) => void;

const levelsSuffix = (parts: Array<string | null | undefined>) => {
  const present = parts.filter((part): part is string => Boolean(part));
  return present.length > 0 ? ` (${present.join(' - ')})` : '';
};

const boatEntryName = (boat: StartSessionBoat) =>
  boat.name + levelsSuffix([boat.ageCategory, getRowerTypeLabel(boat.seriousnessCategory)]);

const boatGroups: Array<{ label: string; types: BoatType[] | null; withLevels: boolean }> = [
  { label: '1x', types: [BoatType.ONE_ROWER_COXLESS], withLevels: true },
  { label: '2x / 2-', types: [BoatType.TWO_ROWERS_COXLESS, BoatType.TWO_ROWERS_COXED], withLevels: true },
  { label: '4x / 4- / 4+', types: [BoatType.FOUR_ROWERS_COXLESS, BoatType.FOUR_ROWERS_COXED], withLevels: true },
  { label: '8x / 8+', types: [BoatType.EIGHT_ROWERS_COXED], withLevels: true },
  { label: 'Autre', types: [BoatType.OTHER], withLevels: false },
  { label: 'Type non précisé', types: null, withLevels: false },
];

export function BoatField({
  boats,
  value,
  onChange,
}: {
  boats: StartSessionBoat[];
  value: StartSessionBoat;
  onChange: (boat: StartSessionBoat) => void;
}) {
  const sessions = useSessionStore((s) => s.session);
  const ongoing = useMemo(() => sessions.filter(isOngoing), [sessions]);
  return (
    <div className="flex min-w-0 flex-1 flex-col gap-1">
      <FormLabel htmlFor="boat">Bateau</FormLabel>
      <select
        id="boat"
        name="boats"
        className="input w-full min-w-0"
        title={boatEntryName(value)}
        value={value.id}
        onChange={(event) => {
          const chosen = boats.find((boat) => boat.id === event.target.value);
          if (chosen) onChange(chosen);
        }}
      >
        {boatGroups.map((group) => {
          const members = group.types ? filterBoatsByTypes(boats, group.types) : getTypelessBoats(boats);
          return (
            <optgroup key={group.label} label={group.label}>
              {members.map((boat) => {
                const free = isBoatAvailable(boat, ongoing);
                return (
                  <option key={boat.id} value={boat.id} disabled={!free || boat.isInMaintenance}>
                    {group.withLevels ? boatEntryName(boat) : boat.name}
                  </option>
                );
              })}
            </optgroup>
          );
        })}
      </select>
    </div>
  );
}

export function RouteField({
  routes,
  value,
  onChange,
}: {
  routes: Route[];
  value: RouteOption;
  onChange: (route: RouteOption) => void;
}) {
  if (routes.length === 0) return null;
  return (
    <div className="flex min-w-0 flex-1 flex-col gap-1">
      <FormLabel htmlFor="route">Parcours</FormLabel>
      <select
        id="route"
        name="route"
        className="input w-full min-w-0"
        value={value.id}
        onChange={(event) => {
          const chosen = routes.find((route) => route.id === event.target.value);
          onChange(chosen ?? noRouteOption);
        }}
      >
        <option value={noRouteOption.id}>{noRouteOption.name}</option>
        {routes.map((route) => (
          <option key={route.id} value={route.id}>
            {route.name}
          </option>
        ))}
      </select>
    </div>
  );
}

interface RowerOption {
  value: string;
  label: string;
}

const rowerOptionLabel = (rower: Rower) => rower.name + levelsSuffix([rower.category, getRowerTypeLabel(rower.type)]);

const collator = new Intl.Collator('fr');

/** The options offered for the typed text: alphabetical, those starting with it first. */
function offerRowerOptions(options: readonly RowerOption[], typed: string): RowerOption[] {
  const search = normalizeSearchText(typed);
  const offered = options
    .filter((option) => normalizeSearchText(option.label).includes(search))
    .sort((a, b) => collator.compare(a.label, b.label));
  const starting = offered.filter((option) => normalizeSearchText(option.label).startsWith(search));
  const others = offered.filter((option) => !normalizeSearchText(option.label).startsWith(search));
  return [...starting, ...others];
}

const MENU_LIMIT = 5;

/** Draws only the first five entries: the user narrows a big club by typing. */
export function LimitedMenuList(props: MenuListProps<RowerOption, true, GroupBase<RowerOption>>) {
  const entries = Array.isArray(props.children) ? props.children.slice(0, MENU_LIMIT) : props.children;
  return <components.MenuList {...props}>{entries}</components.MenuList>;
}

const isOptionList = (value: unknown): value is RowerOption[] =>
  Array.isArray(value) &&
  value.every(
    (option) =>
      typeof option === 'object' &&
      option !== null &&
      typeof (option as RowerOption).value === 'string' &&
      typeof (option as RowerOption).label === 'string',
  );

export function RowersField({
  rowers,
  values,
  onChange,
  errorMessage,
  fieldRef,
  hasHelp = false,
}: {
  rowers: Rower[];
  values: ChosenRower[];
  onChange: (chosen: ChosenRower[]) => void;
  errorMessage?: string;
  fieldRef?: FieldRef;
  /** A help line with the id `helpLineId("rowersIds")` is drawn under the field. */
  hasHelp?: boolean;
}) {
  const [typed, setTyped] = useState('');
  const [menuOpen, setMenuOpen] = useState(false);
  const options = useMemo(() => rowers.map((rower) => ({ value: rower.id, label: rowerOptionLabel(rower) })), [rowers]);
  const selected = useMemo(() => values.map((chosen) => ({ value: chosen.id, label: chosen.name })), [values]);
  // The select may highlight and take only what the menu draws: the first five not yet chosen. Fresh
  // objects at each change, since the select keeps its highlight on an option it still finds by identity,
  // and after typing the highlight must be on the first one shown.
  const offered = useMemo(() => {
    const chosen = new Set(values.map((rower) => rower.id));
    return offerRowerOptions(
      options.filter((option) => !chosen.has(option.value)),
      typed,
    )
      .slice(0, MENU_LIMIT)
      .map((option) => ({ ...option }));
  }, [options, typed, values]);

  return (
    <div className="flex flex-col gap-1">
      <FormLabel htmlFor="rowersIds">Rameurs</FormLabel>
      <ThemedSelect<RowerOption, true>
        isMulti
        inputId="rowersIds"
        name="rowersIds"
        selectRef={fieldRef}
        aria-invalid={errorMessage ? true : undefined}
        aria-describedby={describedField('rowersIds', { error: errorMessage, help: hasHelp })['aria-describedby']}
        options={offered}
        value={selected}
        filterOption={null}
        inputValue={typed}
        onInputChange={(text) => setTyped(text)}
        onMenuOpen={() => setMenuOpen(true)}
        onMenuClose={() => setMenuOpen(false)}
        // With nothing to choose, the select lets Enter through, and it would submit the start.
        onKeyDown={(event) => {
          if (event.key === 'Enter' && menuOpen && offered.length === 0) event.preventDefault();
        }}
        closeMenuOnSelect
        maxMenuHeight={208}
        components={{ MenuList: LimitedMenuList }}
        onChange={(next: MultiValue<RowerOption>) => {
          if (!isOptionList(next)) return;
          onChange(next.map((option) => ({ id: option.value, name: option.label })));
        }}
      />
      <FieldError fieldId="rowersIds" message={errorMessage} className="mt-1" />
    </div>
  );
}

export function StartDateTimeField({
  value,
  onChange,
  errorMessage,
  fieldRef,
}: {
  value: string;
  onChange: (value: string) => void;
  errorMessage?: string;
  fieldRef?: FieldRef;
}) {
  return (
    <div className="flex min-w-0 flex-1 flex-col gap-1">
      <FormLabel htmlFor="startDateTime">Date et heure du début</FormLabel>
      <DateInput
        ref={fieldRef}
        id="startDateTime"
        name="startDateTime"
        type="datetime-local"
        className="input"
        value={value}
        onChange={(event) => onChange(event.target.value)}
        {...describedField('startDateTime', { error: errorMessage })}
      />
      <FieldError fieldId="startDateTime" message={errorMessage} className="mt-1" />
    </div>
  );
}

export const durationValues = [
  'na',
  '15',
  '30',
  '45',
  '60',
  '75',
  '90',
  '105',
  '120',
  '135',
  '150',
  '165',
  '180',
] as const;
type DurationValue = (typeof durationValues)[number];

function durationLabel(value: DurationValue): string {
  if (value === 'na') return 'Aucune estimation';
  const total = Number(value);
  return `~${pad2(Math.floor(total / 60))}h${pad2(total % 60)}`;
}

export function DurationField({
  value,
  onChange,
  errorMessage,
  fieldRef,
}: {
  value: string;
  onChange: (value: string) => void;
  errorMessage?: string;
  fieldRef?: FieldRef;
}) {
  return (
    <div className="flex min-w-0 flex-1 flex-col gap-1">
      <FormLabel htmlFor="estimatedEndDateTime">Durée estimée</FormLabel>
      <select
        ref={fieldRef}
        id="estimatedEndDateTime"
        name="estimatedEndDateTime"
        className="input"
        value={value}
        onChange={(event) => onChange(event.target.value)}
        {...describedField('estimatedEndDateTime', { error: errorMessage })}
      >
        {durationValues.map((duration) => (
          <option key={duration} value={duration}>
            {durationLabel(duration)}
          </option>
        ))}
      </select>
      <FieldError fieldId="estimatedEndDateTime" message={errorMessage} className="mt-1" />
    </div>
  );
}

export function CommentField({ value, onChange }: { value: string; onChange: (value: string) => void }) {
  return (
    <div className="flex flex-col gap-1">
      <Label htmlFor="comment">Commentaire</Label>
      <textarea
        id="comment"
        name="comment"
        rows={3}
        className="input"
        value={value}
        onChange={(event) => onChange(event.target.value)}
      />
    </div>
  );
}
