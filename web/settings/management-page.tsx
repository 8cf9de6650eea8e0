// The management page "parameters": the current tab above a bar of four tab buttons.
// The tab key lives only while the page is shown, so the page always opens on the rowers.
import { useState } from 'react';
import { matchEnum } from '@/model/match-enum';
import { mergeClassNames } from '@/model/class-names';
import { RowersTab } from '@/management/rowers-tab';
import { RoutesTab } from '@/management/routes-tab';
import { BoatsTab } from '@/management/boats-tab';
import { ErrorBoundary } from '@/shell/error-boundary';
import { MiscSettingsTab } from './misc-settings-tab';

type ParametersTab = 'rowers' | 'routes' | 'boats' | 'misc';

const tabLabels: Record<ParametersTab, string> = {
  misc: 'Paramètres divers',
  routes: 'Parcours',
  boats: 'Bateaux',
  rowers: 'Rameurs',
};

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
  const wayBack: ParametersTab = page === 'misc' ? 'rowers' : 'misc';
  return (
    <div className="flex h-full min-h-0 flex-col gap-2">
      <div className="min-h-0 flex-1">
        {/* Each tab fails alone: the tab bar stays, and the way back opens another tab (deleting all data lives in
            "Paramètres divers"). */}
        <ErrorBoundary key={page} backLabel={`Ouvrir l'onglet ${tabLabels[wayBack]}`} back={() => setPage(wayBack)}>
          {matchEnum(page, {
            rowers: () => <RowersTab />,
            routes: () => <RoutesTab />,
            boats: () => <BoatsTab />,
            misc: () => <MiscSettingsTab />,
          })}
        </ErrorBoundary>
      </div>
      <nav aria-label="Onglets de gestion" className="flex gap-2">
        <ParametersTabButton label={tabLabels.misc} page="misc" currentPage={page} setPage={setPage} />
        <ParametersTabButton label={tabLabels.routes} page="routes" currentPage={page} setPage={setPage} />
        <ParametersTabButton label={tabLabels.boats} page="boats" currentPage={page} setPage={setPage} />
        <ParametersTabButton label={tabLabels.rowers} page="rowers" currentPage={page} setPage={setPage} />
      </nav>
    </div>
  );
}
