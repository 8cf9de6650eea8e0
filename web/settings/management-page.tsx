// The management page "parameters": the current tab above a bar of four tab buttons.
// The tab key lives only while the page is shown, so the page always opens on the rowers.
import { useState } from 'react';
import { matchEnum } from '@/model/match-enum';
import { mergeClassNames } from '@/model/class-names';
import { RowersTab } from '@/management/rowers-tab';
import { RoutesTab } from '@/management/routes-tab';
import { BoatsTab } from '@/management/boats-tab';
import { MiscSettingsTab } from './misc-settings-tab';

type ParametersTab = 'rowers' | 'routes' | 'boats' | 'misc';

export function ParametersTabButton({
  label,
  page,
  currentPage,
  setPage,
}: {
  label: string;
  page: ParametersTab;
  currentPage: ParametersTab;
  setPage: (page: ParametersTab) => void;
}) {
  const current = page === currentPage;
  return (
    <button
      type="button"
      aria-pressed={current}
      onClick={() => setPage(page)}
      className={mergeClassNames(
        'h-8 flex-1 rounded-md bg-white text-sm font-medium text-steel-blue-800 shadow hover:bg-gray-50',
        current && 'border border-steel-blue-800/75',
      )}
    >
      {label}
    </button>
  );
}

export function ParametersPage() {
  const [page, setPage] = useState<ParametersTab>('rowers');
  return (
    <div className="flex h-full min-h-0 flex-col gap-2">
      <div className="min-h-0 flex-1">
        {matchEnum(page, {
          rowers: () => <RowersTab />,
          routes: () => <RoutesTab />,
          boats: () => <BoatsTab />,
          misc: () => <MiscSettingsTab />,
        })}
      </div>
      <nav aria-label="Onglets de gestion" className="flex gap-2">
        <ParametersTabButton label="Paramètres divers" page="misc" currentPage={page} setPage={setPage} />
        <ParametersTabButton label="Parcours" page="routes" currentPage={page} setPage={setPage} />
        <ParametersTabButton label="Bateaux" page="boats" currentPage={page} setPage={setPage} />
        <ParametersTabButton label="Rameurs" page="rowers" currentPage={page} setPage={setPage} />
      </nav>
    </div>
  );
}
